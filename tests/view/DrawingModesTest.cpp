// The paint handler and the seven drawing modes: each mode against a golden picture drawn from
// fixed spectra, and the edges of the drawing area, the history and the spectrum.
//
// The goldens in tests/view/golden/ are rewritten by running this program with the
// environment variable VIRELMO_UPDATE_GOLDEN=1; look at every picture before committing it.
#include "ViewTestSupport.h"

#include <QWidget>

#include <cmath>
#include <functional>

namespace {

class DrawingModes : public CViewTestBase
{
};

constexpr COLORREF SENTINEL = RGB(1, 2, 3); // a colour no mode draws in these tests

// ---- Fixed spectra for the goldens ----

// Paint p's lines: on each channel a harmonic tone (partials falling as 1/h) whose fundamental
// moves every few paints, the second granule's partials drifting a line or two upward (so the
// bonfire's flames lean), over a quiet floor; every 10th paint a burst in the middle band and
// every 7th one in the high band shift the hue. Only arithmetic, so the lines are the same
// everywhere.
int s_nPaint = 0;
double GoldenLine(int gr, int ch, int i)
{
    const int p = s_nPaint;
    double x = 0.0005 / (1 + i);
    const int nFundamental = ch == 0 ? 4 + (p / 4) % 6 : 6 + (p / 3) % 5;
    const double dLoudness = p % 8 < 4 ? 0.5 : 0.25;
    for (int h = 1; h * nFundamental + 2 < SPECTRUM_LINES; ++h) {
        const int nPeak = h * nFundamental + (gr == 1 ? h % 3 : 0);
        const double dAmp = dLoudness / h;
        if (i == nPeak)
            x += dAmp;
        else if (i == nPeak - 1 || i == nPeak + 1)
            x += dAmp / 4;
    }
    if (p % 10 == 5 && i >= 80 && i < 200)
        x += 0.02 * ((i * 7) % 5 + 1) / 5;
    if (p % 7 == 3 && i >= 220 && i < 500)
        x += 0.01 * ((i * 3) % 4 + 1) / 4;
    return (i + p) % 2 ? x : -x;
}

struct GoldenCase
{
    const char* pszName;
    int nMode;
    int nPaints;
    bool bSmallWindow;
    COLORREF crBackground;
};

const GoldenCase GOLDEN_CASES[] = {
    {"sonogram", VIEW_SONOGRAM, 40, false, 0},
    {"bonfire_sonogram", VIEW_BONFIRE_SONOGRAM, 70, false, 0},
    {"bonfire", VIEW_BONFIRE, 40, false, 0},
    {"small_bonfire", VIEW_SMALL_BONFIRE, 70, false, RGB(0, 0, 64)},
    {"rolling_waves", VIEW_ROLLING_WAVES, 60, false, 0},
    {"fences", VIEW_FENCES, 30, false, 0},
    {"between_sonograms", VIEW_BETWEEN_SONOGRAMS, 30, false, 0},
    {"small_window_sonogram", VIEW_SONOGRAM, 40, true, RGB(0, 0, 64)},
};

class DrawingModesGolden : public CViewTestBase, public testing::WithParamInterface<GoldenCase>
{
};

// A 160 x 100 view (the small-window case draws only into its top-left 98 x 65) painted
// nPaints times from the fixed spectra.
TEST_P(DrawingModesGolden, MatchesGolden)
{
    const GoldenCase& c = GetParam();
    CTestView view(160, 100);
    view->m_nViewMode = c.nMode;
    view->m_bSmallWindow = c.bSmallWindow;
    view->m_crBackground = c.crBackground;
    view.Fill(c.crBackground);
    for (s_nPaint = 0; s_nPaint < c.nPaints; ++s_nPaint) {
        view.SetSpectrum(2, 2, GoldenLine);
        view.Paint();
    }
    ExpectMatchesGolden(view.Surface(), c.pszName);
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawingModesGolden, testing::ValuesIn(GOLDEN_CASES),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.pszName);
                         });

// ---- Helpers for the edge cases ----

// Pixels of image that differ from colour, within the given columns and rows.
int CountNot(const QImage& image, COLORREF cr, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (ColorRefFromPixel(image.pixel(x, y)) != cr)
                ++n;
    return n;
}

const int ALL_MODES[] = {0, 1, 2, 3, 4, 5, 6};

} // namespace

TEST_F(DrawingModes, NothingWithoutADocument)
{
    CTestView view(160, 100);
    view->SetDocument(nullptr);
    view.SetAllLines(0.3);
    view.Fill(SENTINEL);
    view->m_nViewMode = VIEW_FENCES;
    view.Paint();
    EXPECT_EQ(view->m_nPaintCount, 100);
    EXPECT_EQ(view->m_nWavePos, 0);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 0, 160, 0, 100), 0);
}

TEST_F(DrawingModes, CaptionIsStatusFollowedByPath)
{
    QWidget frame;
    auto* pView = new CVirelmoView(&frame); // the frame owns it
    CDocument document;
    pView->resize(64, 48);
    pView->SetDocument(&document);
    pView->OnInitialUpdate();
    QImage surface(64, 48, QImage::Format_RGB32);
    pView->m_strStatus = QString::fromUtf8("Кадр 12 ");
    pView->m_strPathName = QString::fromUtf8("/музыка/a.mp3");
    {
        CDC dc(&surface);
        pView->OnDraw(&dc);
    }
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("Кадр 12 /музыка/a.mp3"));
    pView->m_strStatus = QString::fromUtf8("Кадр 13 ");
    {
        CDC dc(&surface);
        pView->OnDraw(&dc);
    }
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("Кадр 13 /музыка/a.mp3"));
    EXPECT_EQ(pView->m_nPaintCount, 102);
}

// A window wider than 1152 pixels: the two channels' 576 lines fill columns 0..1151 around
// xMid 576, and nothing is drawn right of them in any mode.
TEST_F(DrawingModes, WindowWiderThan1152)
{
    for (int nMode : ALL_MODES) {
        SCOPED_TRACE(nMode);
        CTestView view(1300, 24);
        view->m_nViewMode = nMode;
        view.SetAllLines(0.3);
        view.Fill(SENTINEL);
        for (int n = 0; n < 5; ++n)
            view.Paint();
        EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 1152, 1300, 0, 24), 0);
        EXPECT_GT(CountNot(view.Surface(), SENTINEL, 0, 1152, 0, 24), 0);
    }
    // Line 0 of the right channel is at column 576, line 575 at column 1151.
    CTestView view(1300, 24);
    view->m_nViewMode = VIEW_SONOGRAM;
    view.SetAllLines(0.3);
    view.Fill(SENTINEL);
    view.Paint();
    EXPECT_NE(view.Pixel(576, 23), SENTINEL); // yBottom is 23
    EXPECT_NE(view.Pixel(1151, 23), SENTINEL);
    EXPECT_NE(view.Pixel(1, 23), SENTINEL); // left channel's line 575
    EXPECT_EQ(view.Pixel(0, 23), SENTINEL);
    EXPECT_EQ(view.Pixel(1152, 23), SENTINEL);
}

// The small-window state draws only into the top-left 98 x 65 pixels around xMid 49, and the
// wave column wraps at 49.
TEST_F(DrawingModes, SmallWindowState)
{
    for (int nMode : ALL_MODES) {
        SCOPED_TRACE(nMode);
        CTestView view(160, 100);
        view->m_nViewMode = nMode;
        view->m_bSmallWindow = 1;
        view.SetAllLines(0.3);
        view.Fill(SENTINEL);
        for (int n = 0; n < 60; ++n)
            view.Paint();
        EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 98, 160, 0, 100), 0);
        EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 0, 98, 65, 100), 0);
        EXPECT_GT(CountNot(view.Surface(), SENTINEL, 0, 98, 0, 65), 0);
    }
    // The fences' posts start at columns 48 (left) and 49 (right).
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_FENCES;
    view->m_bSmallWindow = 1;
    view.SetAllLines(0.3, 1, 2); // one granule: one post per channel and paint
    view.Fill(SENTINEL);
    view.Paint();
    EXPECT_NE(view.Pixel(48, 30), SENTINEL);
    EXPECT_NE(view.Pixel(49, 30), SENTINEL);
    EXPECT_EQ(view.Pixel(47, 30), SENTINEL);
    EXPECT_EQ(view.Pixel(50, 30), SENTINEL);
    EXPECT_EQ(view.Pixel(49, 65), SENTINEL);
    // The wave column: 49 paints bring it back to 0.
    view->OnViewRollingWaves();
    for (int n = 1; n <= 49; ++n) {
        view.Paint();
        ASSERT_EQ(view->m_nWavePos, n % 49) << n;
    }
}

// A view one pixel high has yBottom 1 and yHalf 0: every mode runs; the between-sonograms
// mode puts line 1 on the only row.
TEST_F(DrawingModes, OnePixelHighView)
{
    // The baseline after every paint, by mode: the sonogram moves it up from the clamped 0 and
    // leaves -1 (the next paint clamps it back); the bonfires with the sinking top step it
    // down to yHalf + 1 = 1 and keep it there; the bonfire puts it at yBottom = 1; the other
    // modes leave the clamped 0.
    const int ROW_AFTER_PAINT[] = {-1, 1, 1, 1, 0, 0, 0};
    for (int nMode : ALL_MODES) {
        SCOPED_TRACE(nMode);
        CTestView view(160, 1);
        view->m_nViewMode = nMode;
        view.SetAllLines(0.3);
        for (int n = 0; n < 5; ++n) {
            view.Paint();
            ASSERT_EQ(view->m_nRow, ROW_AFTER_PAINT[nMode]) << "paint " << n;
        }
    }
    CTestView view(160, 1);
    view->m_nViewMode = VIEW_BETWEEN_SONOGRAMS;
    view.SetAllLines(0.0);
    view->m_decoder.m_dSpectrum[0][1][1] = 0.5;
    view->m_decoder.m_dSpectrum[1][1][1] = 0.5;
    view.Fill(SENTINEL);
    view.Paint();
    EXPECT_NE(view.Pixel(80, 0), SENTINEL);
    EXPECT_NE(view.Pixel(80, 0), view->m_crBackground);
    EXPECT_EQ(view.Pixel(79, 0), SENTINEL); // the left channel is silent: black, not drawn
}

// The rolling waves store the new colour at the wave column itself. After the small window
// has shrunk the span the fade wraps at below the column, the column and the first faded
// column differ: the colour goes to the column, and the history at the wrapped column keeps
// what it had, so later rounds fade toward the right colours.
TEST_F(DrawingModes, RollingWavesStoreTheColourAtTheWaveColumnAfterTheWidthShrinks)
{
    CTestView view(400, 100);
    view->m_nViewMode = VIEW_ROLLING_WAVES;
    view.SetAllLines(0.3);
    view->m_nWavePos = 150;      // reached while the view was 400 wide (span 200)
    view->m_bSmallWindow = TRUE; // 98 wide from now on: span 49, 150 wraps to 3
    view.Paint();
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_NE(view->pColorRef[ch][150], 0u);
        EXPECT_EQ(view->pColorRef[ch][150 % 49], 0u); // black since the initial update
    }
    EXPECT_EQ(view->m_nWavePos, (150 + 1) % 49);
}

// Drawing areas too small to hold the picture: nothing breaks, and under 2 pixels wide the
// wave column stays at the centre.
TEST_F(DrawingModes, TinyAreas)
{
    struct Size
    {
        int nWidth, nHeight;
    };
    const Size sizes[] = {{0, 0}, {1, 1}, {1, 20}, {2, 2}, {3, 1}, {20, 0}};
    for (const Size& size : sizes) {
        for (int nMode : ALL_MODES) {
            SCOPED_TRACE(testing::Message()
                         << size.nWidth << " x " << size.nHeight << " mode " << nMode);
            CTestView view(size.nWidth, size.nHeight);
            view->m_nViewMode = nMode;
            view.SetAllLines(0.3);
            for (int n = 0; n < 3; ++n)
                view.Paint();
            if (size.nWidth < 2)
                EXPECT_EQ(view->m_nWavePos, 0);
            else
                EXPECT_LT(view->m_nWavePos, size.nWidth / 2);
        }
    }
}

// A Layer I or II stream writes no spectral lines: the modes that loop over channels draw
// nothing new, and only the scrolls and fills of each mode happen.
TEST_F(DrawingModes, LayerOneOrTwoStreamOnlyScrolls)
{
    // The picture before the paint: every pixel different.
    auto pattern = [](int x, int y) { return RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), 77); };
    const COLORREF BG = RGB(0, 0, 64);
    struct Case
    {
        int nMode;
        std::function<COLORREF(int x, int y)> fnExpected; // 160 x 100, yBottom 99
    };
    const Case cases[] = {
        {VIEW_SONOGRAM, [&](int x, int y) { return y < 99 ? pattern(x, y + 1) : pattern(x, y); }},
        // The top step with the baseline at 0: background on rows 0 and 1, then down by 2.
        {VIEW_BONFIRE_SONOGRAM, [&](int x, int y) { return y < 4 ? BG : pattern(x, y - 2); }},
        {VIEW_SMALL_BONFIRE, [&](int x, int y) { return y < 4 ? BG : pattern(x, y - 2); }},
        // Background on rows 0..2 (99 / 32 = 3), then down by 3.
        {VIEW_BONFIRE, [&](int x, int y) { return y < 6 ? BG : pattern(x, y - 3); }},
        {VIEW_ROLLING_WAVES, pattern},
        {VIEW_FENCES, pattern},
        {VIEW_BETWEEN_SONOGRAMS, pattern},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMode);
        CTestView view(160, 100);
        view->m_crBackground = BG;
        view->m_nViewMode = c.nMode;
        view.SetAllLines(0.3, 0, 0); // stale lines of an earlier file: never drawn
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                view.Surface().setPixel(x, y, PixelFromColorRef(pattern(x, y)));
        view.Paint();
        int nWrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                if (view.Pixel(x, y) != c.fnExpected(x, y))
                    ++nWrong;
        EXPECT_EQ(nWrong, 0);
    }
}

// Right after a reset, paint n of the bonfire with sonogram has its baseline at row n - 1,
// until the baseline settles at yHalf + 1 (50 in a 100-pixel-high view).
TEST_F(DrawingModes, BonfireSonogramBaselineWalksDownAfterReset)
{
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_BONFIRE_SONOGRAM;
    view.SetAllLines(0.0);
    view->m_decoder.m_dSpectrum[0][1][20] = 1e-4; // -80 dB: a flame of one pixel
    view->m_decoder.m_nSpectrumGranules = 2;
    view->m_decoder.m_nSpectrumChannels = 2;
    for (int n = 1; n <= 60; ++n) {
        const int nBaseline = std::min(n - 1, 50);
        ASSERT_EQ(view->m_nRow, nBaseline) << n;
        view.Paint();
        ASSERT_NE(view.Pixel(100, nBaseline), view->m_crBackground) << n;
        ASSERT_EQ(view.Pixel(100, nBaseline - 1 >= 0 ? nBaseline - 1 : 99), view->m_crBackground)
            << n;
    }
    // Coming from a mode that left the baseline lower, it climbs back a row per paint.
    view->m_nRow = 70;
    view.Paint();
    EXPECT_EQ(view->m_nRow, 69);
}

// The bonfire's flames stand on the bottom row at the strict peaks of the first granule and
// lean toward the second granule's peak by one eighth of their height per line.
TEST_F(DrawingModes, BonfireFlames)
{
    // View 160 x 100: yBottom 99, xMid 80. The right channel's first granule is 0.01 on every
    // line and 0.5 on the peak line; its second granule has the given shape (at most 0.013, so
    // the flame is 91 pixels high in every case).
    struct Case
    {
        const char* pszName;
        int nPeak;
        std::function<double(int)> fnSecond;
        int xTop; // column of the flame's top pixel (row 99 - h + 1)
    };
    // Line 10: L = 10 log10(0.25 + g1^2) = -6.02 dB, h = int(73.98 * 99 / 80) = 91.
    const Case cases[] = {
        {"second granule peaks 3 lines up: lean of 3 * 91 / 8 = 34", 10,
         [](int i) { return i <= 13 ? 0.001 * i : 0.001 * std::max(1, 26 - i); }, 90 + 34},
        {"second granule peaks 2 lines down: lean of -2 * 91 / 8 = -22", 10,
         [](int i) { return i <= 8 ? 0.001 * (i + 1) : 0.001 * std::max(1, 17 - i); }, 90 - 22},
        {"second granule rises to the end: vertical", 10, [](int i) { return 0.001 * (i + 1); },
         90},
        {"second granule flat: vertical", 10, [](int) { return 0.01; }, 90},
        {"line 0 is a peak over the silence below it", 0, [](int) { return 0.01; }, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTestView view(160, 100);
        view->m_nViewMode = VIEW_BONFIRE;
        view.SetAllLines(0.0);
        for (int i = 0; i < SPECTRUM_LINES; ++i) {
            view->m_decoder.m_dSpectrum[0][1][i] = i == c.nPeak ? 0.5 : 0.01;
            view->m_decoder.m_dSpectrum[1][1][i] = c.fnSecond(i);
        }
        view.Paint();
        EXPECT_EQ(view->m_nRow, 99);
        const int x0 = 80 + c.nPeak;
        const COLORREF crFlame = view.Pixel(x0, 99);
        EXPECT_NE(crFlame, view->m_crBackground);
        EXPECT_EQ(view.Pixel(c.xTop, 9), crFlame);
        EXPECT_EQ(view.Pixel(c.xTop, 8), view->m_crBackground); // the end point is not drawn
        // One flame only: 91 pixels.
        EXPECT_EQ(CountNot(view.Surface(), view->m_crBackground, 0, 160, 0, 100), 91);
    }
}

TEST_F(DrawingModes, BonfireWithAllLinesEqualDrawsNoFlame)
{
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_BONFIRE;
    view.SetAllLines(0.5);
    for (int n = 0; n < 3; ++n)
        view.Paint();
    EXPECT_EQ(CountNot(view.Surface(), view->m_crBackground, 0, 160, 0, 100), 0);
}

// The small bonfire: with a black background a quiet line gives colour 0 and draws nothing,
// not even the black baseline pixel; with another background it sets the baseline pixel black.
TEST_F(DrawingModes, SmallBonfireQuietLines)
{
    struct Case
    {
        COLORREF crBackground;
        COLORREF crQuietPixel;
    };
    const Case cases[] = {{0, SENTINEL}, {RGB(0, 0, 64), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crBackground);
        CTestView view(160, 100);
        view->m_nViewMode = VIEW_SMALL_BONFIRE;
        view->m_crBackground = c.crBackground;
        view.SetAllLines(0.0);
        view->m_decoder.m_dSpectrum[0][1][10] = 0.5;
        view.Fill(SENTINEL);
        view->m_nRow = 98; // below yHalf + 1: the top step only lifts the baseline to 97
        view.Paint();
        EXPECT_EQ(view->m_nRow, 97);
        EXPECT_EQ(view.Pixel(89, 97), c.crQuietPixel);
        EXPECT_EQ(view.Pixel(91, 97), c.crQuietPixel);
        EXPECT_EQ(view.Pixel(30, 97), c.crQuietPixel); // the silent left channel
        const COLORREF crPeak = view.Pixel(90, 97);
        EXPECT_NE(crPeak, SENTINEL);
        EXPECT_NE(crPeak, 0u);
        EXPECT_EQ(view.Pixel(90, 60), crPeak); // its flame rises above the baseline
        EXPECT_EQ(view.Pixel(90, 98), SENTINEL);
    }
}

// Line 0 of both channels falls on column xMid; the right channel, drawn second, remains.
TEST_F(DrawingModes, RightChannelWinsTheCentreColumn)
{
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_SONOGRAM;
    view.SetAllLines(0.0);
    view->m_decoder.m_dSpectrum[0][0][0] = 0.5; // loud on the left, silent on the right
    view.Fill(SENTINEL);
    view.Paint();
    EXPECT_EQ(view.Pixel(80, 99), view->m_crBackground);
    EXPECT_EQ(view.Pixel(79, 99), view->m_crBackground);
}

// Rolling waves with the wave column at 10 in a 1152-wide area: columns 10..29 of each half
// are drawn full height, the one at 10 in the new colour, fading toward the stored colours.
TEST_F(DrawingModes, RollingWavesAtColumnTen)
{
    CTestView view(1152, 20);
    view->m_nViewMode = VIEW_ROLLING_WAVES;
    view->m_nWavePos = 10;
    view.SetAllLines(0.01);
    view.Fill(SENTINEL);
    view.Paint();
    EXPECT_EQ(view->m_nWavePos, 11);
    // The second granule pass is drawn last and takes the right channel's total level.
    const double dBrightness = (view->m_dTotalLevel[1] + 80) * 3.1875;
    const COLORREF crRight = view->ColourFromLevel(dBrightness, 1);
    const COLORREF crLeft = view->ColourFromLevel(dBrightness, 0);
    EXPECT_EQ(view->pColorRef[1][10], crRight);
    EXPECT_EQ(view->pColorRef[0][10], crLeft);
    EXPECT_EQ(view->pColorRef[1][11], 0u); // blends are only drawn
    for (int y : {0, 19}) {
        EXPECT_EQ(view.Pixel(576 + 10, y), crRight);
        EXPECT_EQ(view.Pixel(576 - 10, y), crLeft);
    }
    // Column 29 blends 19/20 of the stored black with 1/20 of the new colour.
    EXPECT_EQ(view.Pixel(576 + 29, 5),
              RGB(GetRValue(crRight) / 20, GetGValue(crRight) / 20, GetBValue(crRight) / 20));
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 576 + 10, 576 + 30, 0, 20), 20 * 20);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 576 - 29, 576 - 9, 0, 20), 20 * 20);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 0, 576 - 29, 0, 20) +
                  CountNot(view.Surface(), SENTINEL, 576 - 9, 576 + 10, 0, 20) +
                  CountNot(view.Surface(), SENTINEL, 576 + 30, 1152, 0, 20),
              0);
}

// A window wider than twice the colour history (the screen is 400 wide: 200 columns per
// channel) keeps the waves inside the history, and a channel whose history could not be
// allocated draws no waves.
TEST_F(DrawingModes, RollingWavesStayInsideTheHistory)
{
    SetScreenSizeOverride(400, 300);
    CTestView view(1152, 20);
    ASSERT_EQ(view->m_nColorRefLen, 200);
    view->m_nViewMode = VIEW_ROLLING_WAVES;
    view.SetAllLines(0.01);
    view.Fill(SENTINEL);
    for (int n = 0; n < 450; ++n) {
        view.Paint();
        ASSERT_LT(view->m_nWavePos, 200) << n;
    }
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 0, 576 - 199, 0, 20), 0);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 576 + 200, 1152, 0, 20), 0);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 576 - 199, 576 + 200, 0, 20), 399 * 20);

    delete[] view->pColorRef[0];
    view->pColorRef[0] = nullptr;
    view.Fill(SENTINEL);
    view.Paint();
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 0, 576, 0, 20), 0);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 576, 1152, 0, 20), 20 * 20);
}

// Fences and between sonograms march outward one pixel per granule pass.
TEST_F(DrawingModes, FencesMarchOutward)
{
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_FENCES;
    view.SetAllLines(0.01);
    view.Fill(SENTINEL);
    for (int n = 0; n < 10; ++n)
        view.Paint(); // 20 posts per side
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 60, 100, 0, 100), 40 * 100);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 0, 60, 0, 100), 0);
    EXPECT_EQ(CountNot(view.Surface(), SENTINEL, 100, 160, 0, 100), 0);
}

// Real spectra: the view's decoder walks the first second of a music fixture and the view
// paints after every frame. In every mode the picture fills and keeps changing.
TEST_F(DrawingModes, RealFileKeepsThePictureMoving)
{
    for (int nMode : ALL_MODES) {
        SCOPED_TRACE(nMode);
        CTestView view(160, 100);
        view->m_nViewMode = nMode;
        CMpegAudioDecoder& dec = view->m_decoder;
        ASSERT_TRUE(dec.Open(FixturePath("bench-30s.mp3")));
        QImage previous;
        int nChanges = 0;
        for (int nFrame = 0; nFrame < 40; ++nFrame) {
            dec.DecodeFrame();
            ASSERT_FALSE(dec.m_nStreamEnd);
            view.Paint();
            if (nFrame % 8 == 7) {
                if (!previous.isNull() && previous != view.Surface())
                    ++nChanges;
                previous = view.Surface().copy();
            }
        }
        dec.Close();
        EXPECT_EQ(nChanges, 4);
        EXPECT_GT(CountNot(view.Surface(), 0, 0, 160, 0, 100), 160 * 100 / 10);
    }
}
