// GDI-style drawing: pens, lines, pixels, fills, clipping and scrolling on a 32-bit surface.
#include "platform/Gdi.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// GDI works in 27-bit coordinates; lines reaching further are refused.
constexpr int64_t COORD_LIMIT = int64_t{1} << 27;

int s_nScreenWidthOverride = 0;
int s_nScreenHeightOverride = 0;

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT rc = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        rc = {0, 0, 0, 0};
    return rc;
}

bool IsEmpty(const RECT& rc)
{
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

// A rectangle offset by (dx, dy), kept inside int range.
RECT Offset(const RECT& rc, int dx, int dy)
{
    auto clampAdd = [](int a, int b) {
        const int64_t n = int64_t{a} + b;
        return static_cast<int>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    };
    return {clampAdd(rc.left, dx), clampAdd(rc.top, dy), clampAdd(rc.right, dx),
            clampAdd(rc.bottom, dy)};
}

// The bounding box of rcArea without rcHit (which lies inside it).
RECT UncoveredBounds(const RECT& rcArea, const RECT& rcHit)
{
    if (IsEmpty(rcHit))
        return rcArea;
    const bool bStripAbove = rcHit.top > rcArea.top;
    const bool bStripBelow = rcHit.bottom < rcArea.bottom;
    const bool bStripLeft = rcHit.left > rcArea.left;
    const bool bStripRight = rcHit.right < rcArea.right;
    RECT rc = rcArea;
    if (!bStripLeft && !bStripRight) {
        // Full rows are left above and/or below the hit part.
        if (!bStripAbove && !bStripBelow)
            return {0, 0, 0, 0};
        if (!bStripBelow)
            rc.bottom = rcHit.top;
        else if (!bStripAbove)
            rc.top = rcHit.bottom;
    } else if (!bStripAbove && !bStripBelow) {
        // Full columns are left to the left and/or right.
        if (!bStripRight)
            rc.right = rcHit.left;
        else if (!bStripLeft)
            rc.left = rcHit.right;
    }
    return rc;
}

bool IsInside(const RECT& rc, int64_t x, int64_t y)
{
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

} // namespace

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    if ((nPenStyle != PS_SOLID && nPenStyle != PS_NULL) || nWidth < 0 || nWidth > 1)
        return FALSE;
    m_bCreated = true;
    m_nStyle = nPenStyle;
    m_crColor = crColor;
    return TRUE;
}

BOOL CPen::DeleteObject()
{
    if (!m_bCreated)
        return FALSE;
    *this = CPen();
    return TRUE;
}

CDC::CDC() : m_rcClip{0, 0, 0, 0}, m_stockPen(PS_SOLID, 1, RGB(0, 0, 0))
{
    m_nPenStyle = m_stockPen.Style();
    m_crPen = m_stockPen.Color();
    m_pSelectedPen = &m_stockPen;
}

CDC::CDC(QImage* pSurface) : CDC()
{
    m_pSurface = pSurface;
    if (!m_pSurface || m_pSurface->isNull())
        return;
    const QImage::Format format = m_pSurface->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        m_pSurface->convertTo(QImage::Format_RGB32);
    m_rcClip = {0, 0, m_pSurface->width(), m_pSurface->height()};
    m_pBits = m_pSurface->bits();
    m_nBytesPerLine = m_pSurface->bytesPerLine();
    m_nHeight = m_pSurface->height();
    m_columns = SColumnRings{m_pSurface->width(), m_pSurface->width(), 0, 0};
}

CDC::CDC(CRingSurface* pSurface) : CDC(pSurface ? &pSurface->m_image : nullptr)
{
    if (!pSurface || pSurface->IsNull())
        return;
    pSurface->BeforeChange();
    m_pRing = pSurface;
    m_nFirstRow = pSurface->m_nFirstRow;
    m_columns = pSurface->m_columns;
}

BOOL CDC::CreateCompatibleDC(CDC* /*pDC*/)
{
    m_pSurface = nullptr;
    m_pBits = nullptr;
    m_pRing = nullptr;
    m_nFirstRow = 0;
    m_columns = SColumnRings();
    m_nHeight = 0;
    m_rcClip = {0, 0, 0, 0};
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    m_pSurface = nullptr;
    m_pBits = nullptr;
    m_pRing = nullptr;
    m_nFirstRow = 0;
    m_columns = SColumnRings();
    m_nHeight = 0;
    m_rcClip = {0, 0, 0, 0};
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    if (!pPen || !pPen->IsCreated())
        return nullptr;
    CPen* pPrevious = m_pSelectedPen;
    // Field by field: a pen is usually made just before it is selected, and one wide read of
    // its freshly written fields would wait for them to reach the cache.
    m_nPenStyle = pPen->Style();
    m_crPen = pPen->Color();
    m_pSelectedPen = pPen;
    return pPrevious;
}

CPoint CDC::MoveTo(int x, int y)
{
    const CPoint previous(m_ptCurrent.x, m_ptCurrent.y);
    m_ptCurrent = {x, y};
    return previous;
}

// A line as LineTo draws it: pixel i (i = 0 .. n-1, n = the longer extent) steps once along the
// major axis and round(i * minor / major) along the minor axis, a half rounding back towards the
// start; the end point itself (i = n) is not drawn. Only the steps iFirst .. iLast, whose major
// coordinate lies inside the drawable rectangle, are visited.
struct CDC::SLineSteps
{
    int64_t x0;
    int64_t y0;
    bool bXMajor;
    int64_t nMajor;
    int64_t nMinor;
    int64_t sMajor; // +1 or -1
    int64_t sMinor;
    int64_t nMajor0; // the start's major coordinate
    int64_t iFirst;
    int64_t iLast;
};

BOOL CDC::LineTo(int x, int y)
{
    const int64_t x0 = m_ptCurrent.x;
    const int64_t y0 = m_ptCurrent.y;
    if (std::llabs(x0) > COORD_LIMIT || std::llabs(y0) > COORD_LIMIT ||
        std::abs(int64_t{x}) > COORD_LIMIT || std::abs(int64_t{y}) > COORD_LIMIT)
        return FALSE;
    m_ptCurrent = {x, y};
    const RECT rc = DrawableRect();
    if (IsEmpty(rc) || m_nPenStyle == PS_NULL)
        return TRUE;

    SLineSteps line;
    line.x0 = x0;
    line.y0 = y0;
    const int64_t dx = x - x0;
    const int64_t dy = y - y0;
    line.bXMajor = std::llabs(dx) >= std::llabs(dy);
    line.nMajor = line.bXMajor ? std::llabs(dx) : std::llabs(dy);
    line.nMinor = line.bXMajor ? std::llabs(dy) : std::llabs(dx);
    if (line.nMajor == 0)
        return TRUE;
    line.sMajor = (line.bXMajor ? dx : dy) > 0 ? 1 : -1;
    line.sMinor = (line.bXMajor ? dy : dx) >= 0 ? 1 : -1;
    line.nMajor0 = line.bXMajor ? x0 : y0;
    const int64_t nLow = line.bXMajor ? rc.left : rc.top;
    const int64_t nHigh = (line.bXMajor ? rc.right : rc.bottom) - 1;
    line.iFirst = 0;
    line.iLast = line.nMajor - 1;
    if (line.sMajor > 0) {
        line.iFirst = std::max(line.iFirst, nLow - line.nMajor0);
        line.iLast = std::min(line.iLast, nHigh - line.nMajor0);
    } else {
        line.iFirst = std::max(line.iFirst, line.nMajor0 - nHigh);
        line.iLast = std::min(line.iLast, line.nMajor0 - nLow);
    }
    const QRgb px = PixelFromColorRef(m_crPen);
    if (line.nMinor == 0)
        DrawStraightLine(line, rc, px);
    else
        DrawSlantedLine(line, rc, px);
    return TRUE;
}

// Horizontal and vertical lines (most of what the picture draws): one run of pixels along a row
// or a column, stepped through directly.
void CDC::DrawStraightLine(const SLineSteps& line, const RECT& rc, QRgb px)
{
    const int64_t nFixed = line.bXMajor ? line.y0 : line.x0;
    const int64_t nFixedLow = line.bXMajor ? rc.top : rc.left;
    const int64_t nFixedHigh = line.bXMajor ? rc.bottom : rc.right;
    if (line.iFirst > line.iLast || nFixed < nFixedLow || nFixed >= nFixedHigh)
        return;
    const int64_t nStart = line.nMajor0 + line.sMajor * line.iFirst;
    const int64_t nEnd = line.nMajor0 + line.sMajor * line.iLast;
    const int nRunLow = static_cast<int>(std::min(nStart, nEnd));
    const int nRunHigh = static_cast<int>(std::max(nStart, nEnd)) + 1;
    if (line.bXMajor) {
        FillRun(Row(static_cast<int>(nFixed)), nRunLow, nRunHigh, px);
    } else {
        PutColumnRun(static_cast<int>(nFixed), static_cast<int>(nStart),
                     static_cast<int>(line.iLast - line.iFirst + 1), static_cast<int>(line.sMajor),
                     px);
    }
    if (m_pDamage) {
        const int nAt = static_cast<int>(nFixed);
        if (line.bXMajor)
            m_pDamage->AddRect(nRunLow, nAt, nRunHigh, nAt + 1);
        else
            m_pDamage->AddRect(nAt, nRunLow, nAt + 1, nRunHigh);
    }
}

// Slanted lines, pixel by pixel. The quotient and remainder of the minor offset's division are
// carried from step to step (a division per pixel cost a quarter of a slanted line's time).
void CDC::DrawSlantedLine(const SLineSteps& line, const RECT& rc, QRgb px)
{
    const int64_t x0 = line.x0;
    const int64_t y0 = line.y0;
    const bool bXMajor = line.bXMajor;
    const int64_t nMajor = line.nMajor;
    const int64_t nMinor = line.nMinor;
    const int64_t sMajor = line.sMajor;
    const int64_t sMinor = line.sMinor;
    const int64_t iFirst = line.iFirst;
    const int64_t iLast = line.iLast;
    const int64_t nDivisor = 2 * nMajor;
    const int64_t nFirstNumerator = 2 * iFirst * nMinor + nMajor - 1;
    int64_t nOffset = nFirstNumerator / nDivisor;
    int64_t nRemainder = nFirstNumerator % nDivisor;
    const int64_t nOffsetStep = 2 * nMinor / nDivisor;
    const int64_t nRemainderStep = 2 * nMinor % nDivisor;
    // Straight columns (all but two modes) need no lookup of where a column lies: per pixel,
    // that lookup made the bonfire's flames a tenth dearer.
    const auto draw = [&](auto columnOf) {
        for (int64_t i = iFirst; i <= iLast; ++i) {
            const int64_t px1 = bXMajor ? x0 + sMajor * i : x0 + sMinor * nOffset;
            const int64_t py1 = bXMajor ? y0 + sMinor * nOffset : y0 + sMajor * i;
            if (IsInside(rc, px1, py1))
                Row(static_cast<int>(py1))[columnOf(static_cast<int>(px1))] = px;
            nRemainder += nRemainderStep;
            const int64_t nCarry = nRemainder >= nDivisor ? 1 : 0;
            nOffset += nOffsetStep + nCarry;
            nRemainder -= nCarry * nDivisor;
        }
    };
    if (m_columns.IsStraight())
        draw([](int x) { return x; });
    else
        draw([this](int x) { return m_columns.Column(x); });
    if (m_pDamage && iFirst <= iLast) {
        // The minor offset grows with i, so the first and last steps bound the pixels drawn.
        auto pixelAt = [&](int64_t i, int64_t& px1, int64_t& py1) {
            const int64_t nOffsetAt = (2 * i * nMinor + nMajor - 1) / (2 * nMajor);
            px1 = bXMajor ? x0 + sMajor * i : x0 + sMinor * nOffsetAt;
            py1 = bXMajor ? y0 + sMinor * nOffsetAt : y0 + sMajor * i;
        };
        int64_t xa = 0, ya = 0, xb = 0, yb = 0;
        pixelAt(iFirst, xa, ya);
        pixelAt(iLast, xb, yb);
        const RECT rcLine = Intersect(
            rc, {static_cast<int>(std::min(xa, xb)), static_cast<int>(std::min(ya, yb)),
                 static_cast<int>(std::max(xa, xb) + 1), static_cast<int>(std::max(ya, yb) + 1)});
        m_pDamage->AddRect(rcLine.left, rcLine.top, rcLine.right, rcLine.bottom);
    }
}

// Down (nStep 1) or up (nStep -1) a column: one strided run, or two where a ring's rows
// continue at the other end of the image. The run lies inside the surface.
void CDC::PutColumnRun(int x, int yStart, int nPixels, int nStep, QRgb px)
{
    const qsizetype nStride = qsizetype{nStep} * (m_nBytesPerLine / qsizetype{sizeof(QRgb)});
    x = m_columns.Column(x);
    int nRow = yStart + m_nFirstRow;
    if (nRow >= m_nHeight)
        nRow -= m_nHeight;
    while (nPixels > 0) {
        const int nRun = std::min(nPixels, nStep > 0 ? m_nHeight - nRow : nRow + 1);
        QRgb* pPixel = reinterpret_cast<QRgb*>(m_pBits + nRow * m_nBytesPerLine) + x;
        for (int i = 0; i < nRun; ++i, pPixel += nStride)
            *pPixel = px;
        nPixels -= nRun;
        nRow = nStep > 0 ? 0 : m_nHeight - 1;
    }
}

void CDC::DrawColumnsUp(int xFirst, int nStep, int nColumns, int yBase, const int* pnHeight,
                        const COLORREF* pcrColor)
{
    if (nColumns <= 0 || (nStep != 1 && nStep != -1))
        return;
    const int64_t xLast = int64_t{xFirst} + int64_t{nStep} * (nColumns - 1);
    bool bUpward = std::llabs(xFirst) <= COORD_LIMIT && std::llabs(xLast) <= COORD_LIMIT &&
                   std::llabs(yBase) <= COORD_LIMIT;
    for (int k = 0; k < nColumns && bUpward; ++k)
        bUpward = pnHeight[k] >= 0 && int64_t{yBase} - pnHeight[k] >= -COORD_LIMIT;
    if (!bUpward) {
        // Downward or out-of-range columns: the lines themselves decide what is drawn.
        const int nPenStyle = m_nPenStyle;
        const COLORREF crPen = m_crPen;
        m_nPenStyle = PS_SOLID;
        for (int k = 0; k < nColumns; ++k) {
            const int x = xFirst + nStep * k;
            m_crPen = pcrColor[k];
            MoveTo(x, yBase);
            LineTo(x, yBase - pnHeight[k]);
        }
        m_nPenStyle = nPenStyle;
        m_crPen = crPen;
        return;
    }
    m_ptCurrent = {static_cast<int>(xLast), yBase - pnHeight[nColumns - 1]};
    const RECT rc = DrawableRect();
    if (IsEmpty(rc) || yBase < rc.top)
        return;
    const int yLast = std::min(yBase, static_cast<int>(rc.bottom) - 1);
    for (int k = 0; k < nColumns; ++k) {
        const int x = xFirst + nStep * k;
        // A height of 0 draws nothing: its first row lies below the last.
        const int yTop = std::max(yBase - pnHeight[k] + 1, static_cast<int>(rc.top));
        if (x < rc.left || x >= rc.right || yTop > yLast)
            continue;
        PutColumnRun(x, yLast, yLast - yTop + 1, -1, PixelFromColorRef(pcrColor[k]));
        if (m_pDamage)
            m_pDamage->AddRect(x, yTop, x + 1, yLast + 1);
    }
}

BOOL CDC::SetPixelV(int x, int y, COLORREF crColor)
{
    if (!IsInside(DrawableRect(), x, y))
        return FALSE;
    PutPixel(x, y, PixelFromColorRef(crColor));
    if (m_pDamage)
        m_pDamage->AddPixel(x, y);
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (!IsInside(DrawableRect(), x, y))
        return CLR_INVALID;
    return ColorRefFromPixel(Row(y)[m_columns.Column(x)]);
}

void CDC::FillRun(QRgb* pRow, int xFrom, int xTo, QRgb px) const
{
    m_columns.ForEachRun(xFrom, xTo, [&](int nColumn, int /*x*/, int nCount) {
        std::fill(pRow + nColumn, pRow + nColumn + nCount, px);
    });
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF crColor)
{
    if (!lpRect)
        return;
    const RECT rc = Intersect(*lpRect, DrawableRect());
    if (IsEmpty(rc))
        return;
    const QRgb px = PixelFromColorRef(crColor);
    for (int y = rc.top; y < rc.bottom; ++y)
        FillRun(Row(y), rc.left, rc.right, px);
    if (m_pDamage)
        m_pDamage->AddRect(rc.left, rc.top, rc.right, rc.bottom);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor)
{
    if (cx <= 0 || cy <= 0)
        return;
    const RECT rc = Offset({0, 0, cx, cy}, x, y);
    FillSolidRect(&rc, crColor);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    m_rcClip = Intersect(m_rcClip, {x1, y1, x2, y2});
    return IsEmpty(m_rcClip) ? NULLREGION : SIMPLEREGION;
}

int CDC::IntersectClipRect(LPCRECT lpRect)
{
    if (!lpRect)
        return RGN_ERROR;
    return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::GetClipBox(LPRECT lpRect) const
{
    const RECT rc = DrawableRect();
    if (lpRect)
        *lpRect = rc;
    return IsEmpty(rc) ? NULLREGION : SIMPLEREGION;
}

BOOL CDC::ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* pRgnUpdate,
                   LPRECT lpRectUpdate)
{
    if (pRgnUpdate)
        return FALSE;
    RECT rcAffected = DrawableRect();
    if (lpRectClip)
        rcAffected = Intersect(rcAffected, *lpRectClip);
    RECT rcSource = {0, 0, 0, 0};
    if (m_pSurface && !m_pSurface->isNull())
        rcSource = {0, 0, m_pSurface->width(), m_pSurface->height()};
    if (lpRectScroll)
        rcSource = Intersect(rcSource, *lpRectScroll);
    const RECT rcDest = Intersect(Offset(rcSource, dx, dy), rcAffected);

    if (!IsEmpty(rcDest) && !ScrollRing(dx, dy, rcSource, rcAffected) &&
        !TurnHalf(dx, dy, rcSource, rcAffected))
        MovePixels(dx, dy, rcDest);

    if (m_pDamage && !IsEmpty(rcDest)) {
        // A window repeats a scroll as a move within one rectangle; when the source and the
        // affected area differ, the moved pixels count as drawn instead.
        const bool bPlainScroll =
            rcSource.left == rcAffected.left && rcSource.top == rcAffected.top &&
            rcSource.right == rcAffected.right && rcSource.bottom == rcAffected.bottom;
        if (bPlainScroll)
            m_pDamage->AddScroll(dx, dy, rcSource.left, rcSource.top, rcSource.right,
                                 rcSource.bottom);
        else
            m_pDamage->AddRect(rcDest.left, rcDest.top, rcDest.right, rcDest.bottom);
    }

    if (lpRectUpdate) {
        const RECT rcArea = lpRectScroll ? Intersect(rcAffected, *lpRectScroll) : rcAffected;
        *lpRectUpdate = UncoveredBounds(rcArea, Intersect(rcArea, rcDest));
    }
    return TRUE;
}

bool CDC::ScrollRing(int dx, int dy, const RECT& rcSource, const RECT& rcAffected)
{
    // Only a move of whole rows of the whole picture, by at most half its height (the rows the
    // move uncovers keep their pixels, copied back from where the ring turned them).
    const RECT rcAll = {0, 0, m_pSurface->width(), m_nHeight};
    const auto isAll = [&rcAll](const RECT& rc) {
        return rc.left == rcAll.left && rc.top == rcAll.top && rc.right == rcAll.right &&
               rc.bottom == rcAll.bottom;
    };
    const int nRows = dy < 0 ? -dy : dy;
    if (!m_pRing || dx != 0 || dy == 0 || 2 * nRows > m_nHeight || !isAll(rcSource) ||
        !isAll(rcAffected))
        return false;
    // Row y now shows what row y - dy showed.
    m_nFirstRow -= dy;
    if (m_nFirstRow < 0)
        m_nFirstRow += m_nHeight;
    else if (m_nFirstRow >= m_nHeight)
        m_nFirstRow -= m_nHeight;
    m_pRing->m_nFirstRow = m_nFirstRow;
    // The uncovered rows keep what they had, which now lies dy rows further on.
    const size_t nBytes = static_cast<size_t>(rcAll.right) * sizeof(QRgb);
    const int nFirstUncovered = dy > 0 ? 0 : m_nHeight - nRows;
    for (int y = nFirstUncovered; y < nFirstUncovered + nRows; ++y)
        std::memcpy(Row(y), Row(y + dy), nBytes);
    return true;
}

bool CDC::TurnHalf(int dx, int dy, const RECT& rcSource, const RECT& rcAffected)
{
    // Only a sideways move of one whole half, by at most half its width (the columns the move
    // uncovers keep their pixels, copied back from where the ring turned them).
    if (!m_pRing || dy != 0 || dx == 0)
        return false;
    const auto isHalf = [this](const RECT& rc, int nStart, int nEnd) {
        return nStart < nEnd && rc.left == nStart && rc.right == nEnd && rc.top == 0 &&
               rc.bottom == m_nHeight;
    };
    const SColumnRings& c = m_columns;
    const bool bLeft = isHalf(rcSource, 0, c.nSplit) && isHalf(rcAffected, 0, c.nSplit);
    const bool bRight =
        isHalf(rcSource, c.nSplit, c.nWidth) && isHalf(rcAffected, c.nSplit, c.nWidth);
    const int nStart = bLeft ? 0 : c.nSplit;
    const int nEnd = bLeft ? c.nSplit : c.nWidth;
    const int nColumns = dx < 0 ? -dx : dx;
    if ((!bLeft && !bRight) || 2 * nColumns > nEnd - nStart)
        return false;
    // Column x now shows what column x - dx showed.
    int& nTurn = bLeft ? m_columns.nLeftTurn : m_columns.nRightTurn;
    nTurn -= dx;
    if (nTurn < 0)
        nTurn += nEnd - nStart;
    else if (nTurn >= nEnd - nStart)
        nTurn -= nEnd - nStart;
    m_pRing->m_columns = m_columns;
    // The uncovered columns keep what they had, which now lies dx columns further on.
    const int nFirstUncovered = dx > 0 ? nStart : nEnd - nColumns;
    MovePixels(-dx, 0, {nFirstUncovered, 0, nFirstUncovered + nColumns, m_nHeight});
    return true;
}

void CDC::MovePixels(int dx, int dy, const RECT& rcDest)
{
    // Rows are copied in the order that reads each source row before it is overwritten.
    const int nFirst = dy > 0 ? rcDest.bottom - 1 : rcDest.top;
    const int nStep = dy > 0 ? -1 : 1;
    for (int n = 0, y = nFirst; n < rcDest.bottom - rcDest.top; ++n, y += nStep) {
        QRgb* pTo = Row(y);
        const QRgb* pFrom = Row(y - dy);
        if (m_columns.IsStraight()) {
            // memmove takes care of overlap within a row.
            std::memmove(pTo + rcDest.left, pFrom + rcDest.left - dx,
                         static_cast<size_t>(rcDest.right - rcDest.left) * sizeof(QRgb));
        } else if (dx == 0) {
            // Each column stays where it is: the runs that hold the columns move together.
            m_columns.ForEachRun(rcDest.left, rcDest.right, [&](int nColumn, int, int nCount) {
                std::memmove(pTo + nColumn, pFrom + nColumn,
                             static_cast<size_t>(nCount) * sizeof(QRgb));
            });
        } else {
            // Pixel by pixel, each read before a move within the row overwrites it.
            const int xFirst = dx > 0 ? rcDest.right - 1 : rcDest.left;
            const int xStep = dx > 0 ? -1 : 1;
            for (int k = 0, x = xFirst; k < rcDest.right - rcDest.left; ++k, x += xStep)
                pTo[m_columns.Column(x)] = pFrom[m_columns.Column(x - dx)];
        }
    }
}

int CDC::GetDeviceCaps(int nIndex) const
{
    if (nIndex != HORZRES && nIndex != VERTRES)
        return 0;
    if (s_nScreenWidthOverride > 0 && s_nScreenHeightOverride > 0)
        return nIndex == HORZRES ? s_nScreenWidthOverride : s_nScreenHeightOverride;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
            const QSize size = pScreen->size();
            return nIndex == HORZRES ? size.width() : size.height();
        }
    }
    if (!m_pSurface)
        return 0;
    return nIndex == HORZRES ? m_pSurface->width() : m_pSurface->height();
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF crColor)
{
    return hdc ? hdc->SetPixelV(x, y, crColor) : FALSE;
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
              HRGN hrgnUpdate, LPRECT lprcUpdate)
{
    if (!hdc || hrgnUpdate)
        return FALSE;
    return hdc->ScrollDC(dx, dy, lprcScroll, lprcClip, nullptr, lprcUpdate);
}

int GetDeviceCaps(HDC hdc, int nIndex)
{
    return hdc ? hdc->GetDeviceCaps(nIndex) : 0;
}

void SetScreenSizeOverride(int nWidth, int nHeight)
{
    s_nScreenWidthOverride = nWidth;
    s_nScreenHeightOverride = nHeight;
}
