// GDI-style drawing on a 32-bit pixel surface: colours as COLORREF, rectangles and points,
// solid one-pixel pens, and a device context (CDC) with the calls the view paints with.
//
// The surface is a QImage of 32-bit pixels owned by whoever shows it; the DC only borrows it.
// Colours stay COLORREF (red + 256 * green + 65536 * blue) everywhere and become the surface's
// 0xAARRGGBB only when a pixel is written. GDI's pixel rules hold: a line stops one pixel short
// of its end point, rectangles exclude their right and bottom edges, and nothing is drawn
// outside the clip rectangle or the surface.
#pragma once

#include "platform/DrawDamage.h"
#include "platform/RingSurface.h"
#include "platform/WinTypes.h"

#include <QImage>

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}
constexpr BYTE GetRValue(COLORREF cr)
{
    return static_cast<BYTE>(cr);
}
constexpr BYTE GetGValue(COLORREF cr)
{
    return static_cast<BYTE>(cr >> 8);
}
constexpr BYTE GetBValue(COLORREF cr)
{
    return static_cast<BYTE>(cr >> 16);
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// The surface's pixel for a colour (opaque), and back.
constexpr QRgb PixelFromColorRef(COLORREF cr)
{
    return 0xFF000000u | (QRgb{GetRValue(cr)} << 16) | (QRgb{GetGValue(cr)} << 8) | GetBValue(cr);
}
constexpr COLORREF ColorRefFromPixel(QRgb px)
{
    return RGB(static_cast<BYTE>(px >> 16), static_cast<BYTE>(px >> 8), static_cast<BYTE>(px));
}

struct POINT
{
    int x;
    int y;
};

struct RECT
{
    int left;
    int top;
    int right;  // exclusive
    int bottom; // exclusive
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int nX, int nY) : POINT{nX, nY} {}
    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
};

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rc) : RECT(rc) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// A pen: solid or null, one pixel wide (widths 0 and 1 both mean one pixel).
class CPen
{
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

    // FALSE for styles other than PS_SOLID and PS_NULL and for wider pens, which are not drawn.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    BOOL DeleteObject();
    bool IsCreated() const { return m_bCreated; }
    int Style() const { return m_nStyle; }
    COLORREF Color() const { return m_crColor; }

private:
    bool m_bCreated = false;
    int m_nStyle = PS_SOLID;
    COLORREF m_crColor = 0;
};

class CRgn; // regions are not kept; ScrollDC takes none

class CDC;
using HDC = CDC*;
using HRGN = struct HRGN__*;

// Indices for GetDeviceCaps.
constexpr int HORZRES = 8;  // screen width in pixels
constexpr int VERTRES = 10; // screen height in pixels

// Region kinds returned by the clip calls.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// A device context drawing into a borrowed surface. Selecting a pen takes its style and colour
// as they are at that moment (as GDI does, which will not change a selected pen), so the pen
// object may be changed or destroyed afterwards; SelectObject returns the pen object selected
// before, for restoring. A DC with no surface (a memory DC before anything is selected into it)
// draws nothing.
class CDC
{
public:
    CDC();
    // pSurface must outlive the DC; it is converted to 32-bit pixels if it is not already.
    explicit CDC(QImage* pSurface);
    // A DC on a picture kept as a ring of rows, which must outlive the DC: scrolling the whole
    // picture up or down moves its first row rather than its pixels, and scrolling one half of
    // it sideways turns that half's ring of columns. Every call sees the picture as if its rows
    // and columns were in order.
    explicit CDC(CRingSurface* pSurface);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory DC with no surface of its own, as for measuring the screen.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    CPen* SelectObject(CPen* pPen);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // Draws from the current position up to, not including, (x, y), which becomes the current
    // position. FALSE (and nothing drawn) for coordinates beyond +-2^27.
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    // Draws nColumns neighbouring columns upward from row yBase, exactly as MoveTo(x, yBase)
    // and LineTo(x, yBase - pnHeight[k]) with a solid pen of colour pcrColor[k] would, one
    // after the other: column k is x = xFirst + k * nStep, nStep being 1 or -1. A bonfire's
    // flames are drawn so, without a pen made and selected for each.
    void DrawColumnsUp(int xFirst, int nStep, int nColumns, int yBase, const int* pnHeight,
                       const COLORREF* pcrColor);

    BOOL SetPixelV(int x, int y, COLORREF crColor);
    // CLR_INVALID outside the clip rectangle or the surface.
    COLORREF GetPixel(int x, int y) const;
    void FillSolidRect(LPCRECT lpRect, COLORREF crColor);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor);

    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int GetClipBox(LPRECT lpRect) const;

    // Moves the pixels inside lpRectScroll (null: the whole surface) by (dx, dy); only pixels
    // inside lpRectClip (null: no further limit) and the DC's clip rectangle change, and those
    // the move uncovers keep what they had. lpRectUpdate, if given, receives the bounding box
    // of the uncovered pixels. pRgnUpdate must be null.
    BOOL ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* pRgnUpdate,
                  LPRECT lpRectUpdate);

    // Records every change this DC makes to the surface from now on into pDamage (null: none).
    void SetDamage(CDrawDamage* pDamage) { m_pDamage = pDamage; }
    CDrawDamage* Damage() const { return m_pDamage; }

    // HORZRES and VERTRES: the primary screen's size in pixels (the surface's size when there
    // is no screen); 0 for other indices.
    int GetDeviceCaps(int nIndex) const;

private:
    // The clip rectangle starts as the surface (empty without one) and only ever shrinks, so it
    // is exactly what may be drawn; it is asked for on every pixel.
    const RECT& DrawableRect() const { return m_rcClip; }
    // Row y of the picture (0 .. height - 1), wherever the ring keeps it.
    QRgb* Row(int y) const
    {
        int nRow = y + m_nFirstRow;
        if (nRow >= m_nHeight)
            nRow -= m_nHeight;
        return reinterpret_cast<QRgb*>(m_pBits + nRow * m_nBytesPerLine);
    }
    void PutPixel(int x, int y, QRgb px) { Row(y)[m_columns.Column(x)] = px; }
    // Sets picture columns xFrom .. xTo - 1 of row pRow to px.
    void FillRun(QRgb* pRow, int xFrom, int xTo, QRgb px) const;
    void PutColumnRun(int x, int yStart, int nPixels, int nStep, QRgb px);
    // The pixels of a line from the current position, as LineTo steps through them.
    struct SLineSteps;
    void DrawStraightLine(const SLineSteps& line, const RECT& rc, QRgb px);
    void DrawSlantedLine(const SLineSteps& line, const RECT& rc, QRgb px);
    // Scrolls the whole picture vertically by moving the ring's first row; false when the
    // scroll is not of that kind (or the DC has no ring) and the pixels must move.
    bool ScrollRing(int dx, int dy, const RECT& rcSource, const RECT& rcAffected);
    // Scrolls one whole half of the picture sideways by turning its ring of columns; false
    // when the scroll is not of that kind (or the DC has no ring).
    bool TurnHalf(int dx, int dy, const RECT& rcSource, const RECT& rcAffected);
    // Moves the pixels of rcDest from dx, dy away, as memmove would on a plain picture.
    void MovePixels(int dx, int dy, const RECT& rcDest);

    QImage* m_pSurface = nullptr;
    // The surface's pixels and row length, taken once when the DC is made: looking them up
    // per pixel costs more than the drawing itself. The DC is the only writer while it lives.
    uchar* m_pBits = nullptr;
    qsizetype m_nBytesPerLine = 0;
    int m_nHeight = 0;
    CRingSurface* m_pRing = nullptr; // the ring the surface belongs to, if any
    int m_nFirstRow = 0;             // the ring's first row (0 for a plain surface)
    SColumnRings m_columns;          // the ring's columns (straight for a plain surface)
    RECT m_rcClip;
    CPen m_stockPen; // black, selected at the start
    int m_nPenStyle; // what is drawn with: the selected pen's style and colour
    COLORREF m_crPen;
    CPen* m_pSelectedPen; // the object last selected, returned by the next SelectObject
    POINT m_ptCurrent = {0, 0};
    CDrawDamage* m_pDamage = nullptr;
};

// The Win32 forms of the calls, taking the DC as a handle.
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF crColor);
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
              HRGN hrgnUpdate, LPRECT lprcUpdate);
int GetDeviceCaps(HDC hdc, int nIndex);

// Makes GetDeviceCaps report this screen size (0 x 0: the real screen again), so that a test
// sees the same screen everywhere.
void SetScreenSizeOverride(int nWidth, int nHeight);
