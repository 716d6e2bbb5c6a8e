// The paint handler and its seven drawing modes. The picture lives on the view's surface: each
// paint scrolls what is already there and draws only the newest slice of time over it.
#include "view/VirelmoView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();

// 255 / 80: a level of 0 dB is full brightness, -80 dB black.
constexpr double BRIGHTNESS_PER_DB = 3.1875;
// 1 / 80: a 0 dB line's flame is as tall as the baseline row is low.
constexpr double FLAME_PER_DB = 0.0125;
constexpr double LEVEL_OFFSET_DB = 80.0;
// Flames are never taller than this, which keeps the lean of a bonfire flame (up to 574 lines
// times the height, over 8) inside the coordinate range of the DC however loud a line is.
constexpr int MAX_FLAME_HEIGHT = 1 << 20;
// Lines per box in the record of what the bonfire with sonogram's flames changed: seven boxes
// per channel, which with the top step's leave the record room to spare.
constexpr int FLAME_GROUP_LINES = (SPECTRUM_LINES + 6) / 7;

// Lines of one channel, with one extra entry at each end for the neighbours of lines 0 and 575
// in the peak tests: outside the spectrum there is silence.
using PaddedLines = double[578];

// A silent line is minus infinity, as the logarithm makes it, without the logarithm's handling
// of its pole, which costs several times a real logarithm; the lines above an encoder's cut-off
// (a quarter of them, often) are all silent.
double LevelDb(double dEnergy)
{
    if (dEnergy == 0.0)
        return MINUS_INFINITY;
    return 10 * std::log10(dEnergy);
}

// Level of line i over both granule slots.
double CombinedLevel(const double (*spectrum)[2][SPECTRUM_LINES], int ch, int i)
{
    const double a = spectrum[1][ch][i];
    const double b = spectrum[0][ch][i];
    return LevelDb(a * a + b * b);
}

int ColumnOfLine(int xMid, int ch, int i)
{
    return ch == 0 ? xMid - i : xMid + i;
}

} // namespace

struct CVirelmoView::PaintArea
{
    CDC* pDC;
    CPen* pPen;  // the paint's pen, re-created for every colour
    CRect rc;    // where this paint may draw
    int nWidth;  // W: rc's right edge
    int xMid;    // column of line 0 of both channels
    int yBottom; // bottom row, at least 1
    int yHalf;
    // Granules and channels of the spectrum to draw: what the frame drawn wrote, read once per
    // paint and limited to what the spectrum array holds.
    int nGranules;
    int nChannels;
};

namespace {

// Brightness 0..255 (before clamping) of a line at dLevel dB.
double Brightness(const CVirelmoView& view, double dLevel, int i)
{
    return (dLevel - view.m_dLowerLevel[i]) * 255 / (view.m_dUpperLevel[i] - view.m_dLowerLevel[i]);
}

// Height of a flame standing on the baseline: 1 pixel at -80 dB or below, the baseline's row
// number at 0 dB.
int FlameHeight(double dLevel, int nRow)
{
    const double v = (dLevel + LEVEL_OFFSET_DB) * nRow * FLAME_PER_DB;
    if (std::isnan(v) || v < 1)
        return 1;
    if (v >= MAX_FLAME_HEIGHT)
        return MAX_FLAME_HEIGHT;
    return static_cast<int>(v);
}

// A count of granules or channels limited to the two the spectrum array holds of each.
int LimitToSpectrumArray(int n)
{
    return std::clamp(n, 0, 2);
}

} // namespace

void CVirelmoView::UpdateFrameCaption()
{
    // The caption is the status text followed directly by the path. When the frame already
    // shows exactly that, nothing is built or set, so a paint needs no new string.
    const QWidget* pFrame = window();
    if (pFrame != this) {
        const QString strTitle = pFrame->windowTitle();
        if (strTitle.size() == m_strStatus.size() + m_strPathName.size() &&
            strTitle.startsWith(m_strStatus) && strTitle.endsWith(m_strPathName))
            return;
    }
    SetFrameCaption(m_strStatus + m_strPathName);
}

// Columns the rolling waves wrap at: half the drawing width, but never more than the colour
// history holds (a window wider than the screen would otherwise index past it).
int CVirelmoView::WaveSpan(int nWidth) const
{
    return std::max(0, std::min(nWidth / 2, m_nColorRefLen));
}

void CVirelmoView::SelectPen(const PaintArea& area, COLORREF crColor)
{
    area.pPen->DeleteObject();
    area.pPen->CreatePen(PS_SOLID, 1, crColor);
    area.pDC->SelectObject(area.pPen);
}

void CVirelmoView::OnDraw(CDC* pDC)
{
    if (!GetDocument() || !pDC)
        return;
    UpdateFrameCaption();
    if (!PickPictureLines())
        return;

    const QSize szPicture = PictureSize();
    CRect rc(0, 0, szPicture.width(), szPicture.height());
    if (rc.right - rc.left > MAX_DRAW_WIDTH)
        rc.right = MAX_DRAW_WIDTH;
    if (m_bSmallWindow) {
        rc.right = m_nSmallWidth;
        rc.bottom = m_nSmallHeight;
    }
    pDC->IntersectClipRect(&rc);

    CPen pen(PS_SOLID, 1, m_crBackground);
    PaintArea area;
    area.pDC = pDC;
    area.pPen = &pen;
    area.rc = rc;
    area.nWidth = rc.right;
    area.xMid = (rc.right - rc.left) / 2;
    area.yBottom = std::max(1, rc.bottom - rc.top - 1);
    area.yHalf = area.yBottom / 2;
    area.nGranules = LimitToSpectrumArray(m_nPictureGranules);
    area.nChannels = LimitToSpectrumArray(m_nPictureChannels);

    m_nRow = std::clamp(m_nRow, 0, area.yBottom);
    CPen* pOldPen = pDC->SelectObject(&pen);

    AnalyseSpectrum();
    if (m_nPaintCount < std::numeric_limits<int>::max())
        m_nPaintCount += 1;

    if (m_bRandomView) {
        const uint32_t nPattern = DetectSoundEvents();
        SelectViewByEvent(nPattern);
        if (nPattern != 0)
            s_dEventThreshold = 1.0;
    }

    switch (m_nViewMode) {
    case VIEW_SONOGRAM:
        DrawSonogram(area);
        break;
    case VIEW_BONFIRE_SONOGRAM:
        DrawBonfireSonogram(area);
        break;
    case VIEW_BONFIRE:
        DrawBonfire(area);
        break;
    case VIEW_SMALL_BONFIRE:
        DrawSmallBonfire(area);
        break;
    case VIEW_ROLLING_WAVES:
        DrawRollingWaves(area);
        break;
    case VIEW_FENCES:
        DrawFences(area);
        break;
    case VIEW_BETWEEN_SONOGRAMS:
        DrawBetweenSonograms(area);
        break;
    default:
        break;
    }

    if (pOldPen)
        pDC->SelectObject(pOldPen);
    pen.DeleteObject();

    // The wave column advances in every mode. An area under 2 pixels wide has no column to
    // move to, and the column stays at the centre.
    const int nSpan = WaveSpan(area.nWidth);
    m_nWavePos = nSpan > 0 ? (m_nWavePos + 1) % nSpan : 0;
}

// Stereo sonogram: the picture moves up a row and the bottom row gets one pixel per line,
// frequency running outward from the centre, left channel to the left.
void CVirelmoView::DrawSonogram(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    pDC->ScrollDC(0, -1, &area.rc, &area.rc, nullptr, nullptr);
    const int nChannels = area.nChannels;
    for (int ch = 0; ch < nChannels; ++ch) {
        for (int i = 0; i < SPECTRUM_LINES; ++i) {
            const double L = CombinedLevel(m_pPictureLines, ch, i);
            pDC->SetPixelV(ColumnOfLine(area.xMid, ch, i), area.yBottom,
                           ColourFromLevel(Brightness(*this, L, i), ch));
        }
    }
    m_nRow -= 1;
}

// The top of the bonfire modes: while the baseline walks down to just below the middle the
// picture sinks two rows per paint, once it is there one row, and a baseline left lower by
// another mode climbs back a row per paint without scrolling.
void CVirelmoView::DrawTopStep(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    SelectPen(area, m_crBackground);
    if (m_nRow <= area.yHalf) {
        pDC->MoveTo(0, 0);
        pDC->LineTo(area.nWidth, 0);
        pDC->MoveTo(0, 1);
        pDC->LineTo(area.nWidth, 1);
        pDC->ScrollDC(0, 2, &area.rc, &area.rc, nullptr, nullptr);
    } else if (m_nRow == area.yHalf + 1) {
        pDC->MoveTo(0, 0);
        pDC->LineTo(area.nWidth, 0);
        pDC->ScrollDC(0, 1, &area.rc, &area.rc, nullptr, nullptr);
    } else {
        m_nRow -= 1;
    }
}

// Bonfire with sonogram: every line burns a flame upward from the baseline, as tall as it is
// loud; the flames' feet sink into the lower half as a sonogram.
void CVirelmoView::DrawBonfireSonogram(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    DrawTopStep(area);
    // The flames go on record as a box per group of neighbouring lines rather than line by line
    // (which would run out of boxes and take in the whole top half): a window is then sent
    // little more than the flames themselves.
    CDrawDamage* pDamage = pDC->Damage();
    pDC->SetDamage(nullptr);
    const int nChannels = area.nChannels;
    for (int ch = 0; ch < nChannels; ++ch) {
        for (int iGroup = 0; iGroup < SPECTRUM_LINES; iGroup += FLAME_GROUP_LINES) {
            const int iEnd = std::min(iGroup + FLAME_GROUP_LINES, SPECTRUM_LINES);
            int nHeight[FLAME_GROUP_LINES];
            COLORREF crFlame[FLAME_GROUP_LINES];
            int nTallest = 1;
            for (int i = iGroup; i < iEnd; ++i) {
                const double L = CombinedLevel(m_pPictureLines, ch, i);
                crFlame[i - iGroup] = ColourFromLevel(Brightness(*this, L, i), ch);
                nHeight[i - iGroup] = FlameHeight(L, m_nRow);
                nTallest = std::max(nTallest, nHeight[i - iGroup]);
            }
            // Neighbouring lines stand in neighbouring columns, outward from the centre.
            const int xFirst = ColumnOfLine(area.xMid, ch, iGroup);
            pDC->DrawColumnsUp(xFirst, ch == 0 ? -1 : 1, iEnd - iGroup, m_nRow, nHeight, crFlame);
            if (pDamage) {
                // Each line covers its column from the baseline up to, not including, its tip.
                const int xLast = ColumnOfLine(area.xMid, ch, iEnd - 1);
                pDamage->AddRect(std::min(xFirst, xLast), m_nRow - nTallest + 1,
                                 std::max(xFirst, xLast) + 1, m_nRow + 1);
            }
        }
    }
    pDC->SetDamage(pDamage);
    if (m_nRow <= area.yHalf)
        m_nRow += 1;
}

// Bonfire: flames on the bottom row at the peaks of the first granule, leaning toward where
// the peak has moved in the second granule; the picture sinks by a 32nd of its height.
void CVirelmoView::DrawBonfire(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    m_nRow = area.yBottom;
    const int d = std::max(1, area.yBottom / 32);
    pDC->FillSolidRect(0, 0, area.nWidth, d, m_crBackground);
    pDC->ScrollDC(0, d, &area.rc, &area.rc, nullptr, nullptr);

    const int nChannels = area.nChannels;
    for (int ch = 0; ch < nChannels; ++ch) {
        SelectPen(area,
                  ColourFromLevel(
                      (m_dTotalLevel[ch] + LEVEL_OFFSET_DB) * m_nRow * BRIGHTNESS_PER_DB, ch));
        // Magnitudes of both granules; entry i + 1 is line i, the ends are silence.
        PaddedLines g0;
        PaddedLines g1;
        g0[0] = g1[0] = g0[577] = g1[577] = 0.0;
        for (int i = 0; i < SPECTRUM_LINES; ++i) {
            g0[i + 1] = std::fabs(m_pPictureLines[0][ch][i]);
            g1[i + 1] = std::fabs(m_pPictureLines[1][ch][i]);
        }
        const double* G0 = g0 + 1; // G0[-1] .. G0[SPECTRUM_LINES]
        const double* G1 = g1 + 1;
        for (int i = 0; i < SPECTRUM_LINES; ++i) {
            if (!(G0[i - 1] < G0[i] && G0[i + 1] < G0[i]))
                continue;
            int j = i;
            if (G1[i - 1] < G1[i] && G1[i + 1] < G1[i]) {
                j = i;
            } else if (G1[i + 1] > G1[i - 1]) {
                for (int k = i + 1; k <= 574; ++k) {
                    if (G1[k] > G1[k + 1]) {
                        j = k;
                        break;
                    }
                }
            } else {
                for (int k = i - 1; k >= 2; --k) {
                    if (G1[k - 1] < G1[k]) {
                        j = k;
                        break;
                    }
                }
            }
            const int h = FlameHeight(CombinedLevel(m_pPictureLines, ch, i), m_nRow);
            const int dx = (j - i) * h / 8;
            if (ch == 1) {
                pDC->MoveTo(area.xMid + i, m_nRow);
                pDC->LineTo(area.xMid + i + dx, m_nRow - h);
            } else {
                pDC->MoveTo(area.xMid - i, m_nRow);
                pDC->LineTo(area.xMid - i - dx, m_nRow - h);
            }
        }
    }
}

// Small bonfire: only the peaks of the combined spectrum burn; the baseline is black between
// them and sinks like the sonogram of the bonfire with sonogram.
void CVirelmoView::DrawSmallBonfire(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    DrawTopStep(area);
    const int nChannels = area.nChannels;
    for (int ch = 0; ch < nChannels; ++ch) {
        // Combined levels; entry i + 1 is line i, the ends are silence (minus infinity).
        PaddedLines levels;
        levels[0] = levels[577] = MINUS_INFINITY;
        for (int i = 0; i < SPECTRUM_LINES; ++i)
            levels[i + 1] = CombinedLevel(m_pPictureLines, ch, i);
        const double* L = levels + 1;
        for (int i = 0; i < SPECTRUM_LINES; ++i) {
            const COLORREF cr = ColourFromLevel(Brightness(*this, L[i], i), ch);
            if (cr == 0)
                continue; // only with a black background: quiet lines leave the row alone
            const int x = ColumnOfLine(area.xMid, ch, i);
            if (L[i - 1] < L[i] && L[i + 1] <= L[i]) {
                pDC->SetPixelV(x, m_nRow, cr);
                SelectPen(area, cr);
                pDC->MoveTo(x, m_nRow);
                pDC->LineTo(x, m_nRow - FlameHeight(L[i], m_nRow));
            } else {
                pDC->SetPixelV(x, m_nRow, 0);
            }
        }
    }
    if (m_nRow <= area.yHalf)
        m_nRow += 1;
}

// Rolling waves: the colour of the total level is stored at the wave column and drawn there
// as a full-height line, with a 20-column fade from it toward the colours stored on earlier
// rounds; the two channels mirror each other about the centre.
void CVirelmoView::DrawRollingWaves(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    const int nSpan = WaveSpan(area.nWidth);
    if (nSpan <= 0)
        return;
    const int nPos = m_nWavePos % nSpan;
    const int N = m_nWaveLength;
    const int nGranules = area.nGranules;
    const int nChannels = area.nChannels;
    for (int k = 0; k < nGranules; ++k) {
        for (int ch = 0; ch < nChannels; ++ch) {
            COLORREF* pHistory = pColorRef[ch];
            if (!pHistory)
                continue; // its allocation failed: this channel has no waves
            // The total level is taken by the granule pass, not by the channel.
            const COLORREF crNew =
                ColourFromLevel((m_dTotalLevel[k] + LEVEL_OFFSET_DB) * BRIGHTNESS_PER_DB, ch);
            // Stored at the wave column itself, which after the drawing width has shrunk (the
            // small window) may lie beyond the span the fade wraps at; it always lies inside
            // the history, whose length bounds every span the column advanced in.
            pHistory[m_nWavePos < m_nColorRefLen ? m_nWavePos : nPos] = crNew;
            for (int n = 0; n < N; ++n) {
                const int idx = (nPos + n) % nSpan;
                const COLORREF crOld = pHistory[idx];
                auto blend = [&](BYTE nOld, BYTE nNew) {
                    return static_cast<BYTE>(static_cast<double>(nOld) * n / N +
                                             static_cast<double>(nNew) * (N - n) / N);
                };
                SelectPen(area, RGB(blend(GetRValue(crOld), GetRValue(crNew)),
                                    blend(GetGValue(crOld), GetGValue(crNew)),
                                    blend(GetBValue(crOld), GetBValue(crNew))));
                const int x = ch == 1 ? area.xMid + idx : area.xMid - idx;
                pDC->MoveTo(x, 0);
                pDC->LineTo(x, area.rc.bottom);
            }
        }
    }
}

// Moves a channel's half of the area nColumns outward: the right half right, the left half
// left. Spreading the centre covers the two columns a two-column move uncovers, which is all a
// step moves (there are at most two granules).
void CVirelmoView::ScrollHalfOutward(const PaintArea& area, int ch, int nColumns,
                                     bool bSpreadCentre)
{
    const int nHalf = area.nWidth / 2;
    if (ch == 1) {
        const CRect rcHalf(nHalf, area.rc.top, area.nWidth, area.rc.bottom);
        area.pDC->ScrollDC(nColumns, 0, &rcHalf, &rcHalf, nullptr, nullptr);
        if (bSpreadCentre && nColumns == 2) {
            const CRect rcCentre(nHalf, area.rc.top, std::min(nHalf + 2, area.nWidth),
                                 area.rc.bottom);
            area.pDC->ScrollDC(1, 0, &rcCentre, &rcCentre, nullptr, nullptr);
        }
    } else {
        const CRect rcHalf(area.rc.left, area.rc.top, nHalf, area.rc.bottom);
        area.pDC->ScrollDC(-nColumns, 0, &rcHalf, &rcHalf, nullptr, nullptr);
        if (bSpreadCentre && nColumns == 2) {
            const CRect rcCentre(std::max(nHalf - 2, area.rc.left), area.rc.top, nHalf,
                                 area.rc.bottom);
            area.pDC->ScrollDC(-1, 0, &rcCentre, &rcCentre, nullptr, nullptr);
        }
    }
}

// The column of channel ch's half that a granule pass draws into, once the passes after it
// (nLater of them) have each moved the half outward by a column.
int CVirelmoView::CentreColumn(const PaintArea& area, int ch, int nLater)
{
    return ch == 1 ? area.xMid + nLater : area.xMid - 1 - nLater;
}

// Between fences: a full-height post in the colour of the total level is set at the centre
// each granule pass and marches outward.
void CVirelmoView::DrawFences(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    const int nGranules = area.nGranules;
    const int nChannels = area.nChannels;
    // Each half moves once by a column per granule pass (moving half the picture is most of
    // this mode's cost), and each pass's post goes where the later passes' moves would have
    // taken it: a post covers its whole column, so the picture is the same.
    for (int ch = 0; ch < nChannels && nGranules > 0; ++ch)
        ScrollHalfOutward(area, ch, nGranules, false);
    for (int k = 0; k < nGranules; ++k) {
        for (int ch = 0; ch < nChannels; ++ch) {
            SelectPen(area, ColourFromLevel(
                                (m_dTotalLevel[k] + LEVEL_OFFSET_DB) * BRIGHTNESS_PER_DB, ch));
            const int x = CentreColumn(area, ch, nGranules - 1 - k);
            pDC->MoveTo(x, 0);
            pDC->LineTo(x, area.rc.bottom);
        }
    }
}

// Between sonograms: two sonograms grow outward from the centre, one column per granule pass,
// line 0 at the bottom row.
void CVirelmoView::DrawBetweenSonograms(const PaintArea& area)
{
    CDC* pDC = area.pDC;
    const int nGranules = area.nGranules;
    const int nChannels = area.nChannels;
    // Each half moves once by a column per granule pass, as in the fences. A pass's column is
    // drawn only where a line is not black, over what the column beside the centre held: so
    // the uncovered columns first take the centre column's pixels, and each pass draws into
    // every column its own and the later passes' moves would have carried it to.
    for (int ch = 0; ch < nChannels && nGranules > 0; ++ch)
        ScrollHalfOutward(area, ch, nGranules, true);
    for (int k = 0; k < nGranules; ++k) {
        for (int ch = 0; ch < nChannels; ++ch) {
            const int nLater = nGranules - 1 - k;
            // Lines above the top row would be clipped anyway.
            const int nLines = std::min(SPECTRUM_LINES, area.yBottom + 1);
            for (int i = 0; i < nLines; ++i) {
                const double x2 = m_pPictureLines[k][ch][i] * m_pPictureLines[k][ch][i];
                const COLORREF cr = ColourFromLevel(Brightness(*this, LevelDb(x2), i), ch);
                if (cr == 0)
                    continue;
                for (int j = 0; j <= nLater; ++j)
                    pDC->SetPixelV(CentreColumn(area, ch, j), area.yBottom - i, cr);
            }
        }
    }
}
