// The per-paint analysis (levels, falling peaks, rises, the hue per channel), the colour of a
// brightness, and the sound-event pattern with its adaptive threshold.
#include "ViewTestSupport.h"

#include <cmath>
#include <limits>

namespace {

class SpectrumAnalysis : public CViewTestBase
{
};

const double INV_SQRT3 = 1 / std::sqrt(3.0);

// Line amplitudes by band at 44100 Hz: lines 1..12 are red only, 78..90 green with a little
// blue (and no red), 300..400 blue only.
double dRedAmp = 0.1;
double dGreenAmp = 0.01;
double dBlueAmp = 0.001;
double BandLine(int /*gr*/, int /*ch*/, int i)
{
    if (i >= 1 && i <= 12)
        return dRedAmp;
    if (i >= 78 && i <= 90)
        return dGreenAmp;
    if (i >= 300 && i <= 400)
        return dBlueAmp;
    return 0.0;
}

void SetBands(CTestView& view, double dRed, double dGreen, double dBlue)
{
    dRedAmp = dRed;
    dGreenAmp = dGreen;
    dBlueAmp = dBlue;
    view.SetSpectrum(2, 2, BandLine);
}

} // namespace

TEST_F(SpectrumAnalysis, SilenceAfterResetRisesTwoHundredDecibels)
{
    CTestView view(160, 100);
    view->AnalyseSpectrum();
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(view->m_dPrevTotalLevel[ch], -1000.0);
        EXPECT_DOUBLE_EQ(view->m_dTotalLevel[ch], -100.0);
        for (int band = 0; band < 3; ++band) {
            EXPECT_DOUBLE_EQ(view->m_dBandLevel[band][ch], -100.0);
            EXPECT_DOUBLE_EQ(view->m_dBandRise[band][ch], 200.0 + view->m_dPeakDecay);
            EXPECT_DOUBLE_EQ(view->m_dBandPeak[band][ch], -100.0);
            EXPECT_NEAR(view->m_dColourVector[band][ch], INV_SQRT3, 1e-12);
        }
    }
}

TEST_F(SpectrumAnalysis, LineZeroIsLeftOutAndBothGranulesCount)
{
    CTestView view(160, 100);
    CMpegAudioDecoder& dec = view->m_decoder;
    dec.m_dSpectrum[0][0][0] = 1000.0; // line 0: ignored
    dec.m_dSpectrum[1][1][5] = 0.1;    // second granule, right channel: -20 dB
    dec.m_dSpectrum[0][1][5] = 0.1;    // first granule adds the same energy: -16.99 dB
    view->AnalyseSpectrum();
    EXPECT_DOUBLE_EQ(view->m_dTotalLevel[0], -100.0);
    EXPECT_NEAR(view->m_dTotalLevel[1], 10 * std::log10(0.02), 1e-12);
    // Line 5 is red with weight 0.4; nothing falls into green or blue.
    EXPECT_NEAR(view->m_dBandLevel[0][1], 10 * std::log10(0.02 * 0.4), 1e-12);
    EXPECT_DOUBLE_EQ(view->m_dBandLevel[1][1], -100.0);
    EXPECT_DOUBLE_EQ(view->m_dBandLevel[2][1], -100.0);
}

// With every band steady, each peak is refreshed every paint, so every rise is the decay and
// the hue is grey-white; a band that grows pulls the hue toward it and one that falls drops out.
TEST_F(SpectrumAnalysis, SteadySoundIsGreyAndChangesPullTheHue)
{
    CTestView view(160, 100);
    SetBands(view, 0.1, 0.01, 0.001);
    view->AnalyseSpectrum();
    view->AnalyseSpectrum();
    view->AnalyseSpectrum();
    for (int ch = 0; ch < 2; ++ch)
        for (int band = 0; band < 3; ++band) {
            EXPECT_NEAR(view->m_dBandRise[band][ch], view->m_dPeakDecay, 1e-9);
            EXPECT_NEAR(view->m_dColourVector[band][ch], INV_SQRT3, 1e-12);
        }
    const double dRedPeak = view->m_dBandPeak[0][0];

    SetBands(view, 0.1, 0.1, 0.001); // green 20 dB louder
    view->AnalyseSpectrum();
    EXPECT_GT(view->m_dColourVector[1][0], view->m_dColourVector[0][0]);
    EXPECT_GT(view->m_dColourVector[1][0], view->m_dColourVector[2][0]);
    EXPECT_NEAR(view->m_dBandRise[1][0], 20.0 + view->m_dPeakDecay, 1e-6);

    SetBands(view, 0.01, 0.1, 0.001); // red 20 dB quieter: its peak falls by the decay only
    view->AnalyseSpectrum();
    EXPECT_NEAR(view->m_dColourVector[0][0], 0.0, 1e-12);
    EXPECT_NEAR(view->m_dColourVector[1][0], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(view->m_dColourVector[2][0], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(view->m_dBandPeak[0][0], dRedPeak - view->m_dPeakDecay, 1e-9);
    EXPECT_NEAR(view->m_dBandRise[0][0], -20.0 + view->m_dPeakDecay, 1e-6);
}

TEST_F(SpectrumAnalysis, ChannelsAreAnalysedApart)
{
    CTestView view(160, 100);
    view->AnalyseSpectrum();                      // silence everywhere
    view->m_decoder.m_dSpectrum[0][0][300] = 0.5; // a blue line on the left only
    view->AnalyseSpectrum();
    // Blue rises by about 94 dB, red and green by the decay only: blue gives 256, the others
    // just over 128 before normalising.
    EXPECT_NEAR(view->m_dColourVector[2][0], 2 / std::sqrt(6.0), 1e-3);
    EXPECT_DOUBLE_EQ(view->m_dColourVector[0][0], view->m_dColourVector[1][0]);
    EXPECT_NEAR(view->m_dColourVector[0][1], INV_SQRT3, 1e-12);
    EXPECT_DOUBLE_EQ(view->m_dTotalLevel[1], -100.0);
}

TEST_F(SpectrumAnalysis, ColourFromLevel)
{
    struct Case
    {
        const char* pszName;
        double dBrightness;
        double dRed, dGreen, dBlue; // colour vector of the channel
        COLORREF crBackground;
        COLORREF crExpected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const COLORREF BLUE_BG = RGB(0, 0, 128);
    const Case cases[] = {
        {"zero gives the background", 0, 1, 0, 0, BLUE_BG, BLUE_BG},
        {"full red", 255, 1, 0, 0, BLUE_BG, 255},
        {"above 255 is 255", 300, 1, 0, 0, BLUE_BG, 255},
        {"minus infinity is 0", -inf, 1, 0, 0, BLUE_BG, BLUE_BG},
        {"plus infinity is 255", inf, 0, 1, 0, BLUE_BG, RGB(0, 255, 0)},
        {"negative is 0", -3, 1, 0, 0, BLUE_BG, BLUE_BG},
        {"not a number counts as 0", nan, 1, 0, 0, BLUE_BG, BLUE_BG},
        {"grey truncates", 255, INV_SQRT3, INV_SQRT3, INV_SQRT3, BLUE_BG, RGB(147, 147, 147)},
        {"half grey", 100, INV_SQRT3, INV_SQRT3, INV_SQRT3, BLUE_BG, RGB(57, 57, 57)},
        {"below one rounds to black", 1, INV_SQRT3, INV_SQRT3, INV_SQRT3, BLUE_BG, BLUE_BG},
        {"black background returns 0", 0, 1, 0, 0, 0, 0},
        {"vector component not a number", 200, nan, 0.6, 0.8, 0, RGB(0, 120, 160)},
    };
    CTestView view(160, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        view->m_crBackground = c.crBackground;
        view->m_dColourVector[0][1] = c.dRed;
        view->m_dColourVector[1][1] = c.dGreen;
        view->m_dColourVector[2][1] = c.dBlue;
        view->m_dColourVector[0][0] = view->m_dColourVector[1][0] = 0;
        view->m_dColourVector[2][0] = 1; // channel 0 is pure blue: must not be used
        EXPECT_EQ(view->ColourFromLevel(c.dBrightness, 1), c.crExpected);
    }
}

TEST_F(SpectrumAnalysis, EventPatterns)
{
    struct Case
    {
        const char* pszName;
        double dE0, dE1;     // total level changes
        int nBand, nChannel; // a band rise, or -1
        double dRise;
        double dThreshold;
        uint32_t nExpected;
    };
    const Case cases[] = {
        {"nothing", 0, 0, -1, 0, 0, 1.0, 0},
        {"left jump", 20.5, 0, -1, 0, 0, 1.0, 0xF0000000},
        {"right jump", 0, 20.5, -1, 0, 0, 1.0, 0xF0000000},
        {"jump is strict", 20, 0, -1, 0, 0, 1.0, 0},
        {"joint rise", 7, 13, -1, 0, 0, 1.0, 0x0F000000},
        {"joint rise needs one over 12", 7, 12, -1, 0, 0, 1.0, 0},
        {"joint rise needs both over 6", 6, 13, -1, 0, 0, 1.0, 0},
        {"joint rise and jump", 21, 21, -1, 0, 0, 1.0, 0xFF000000},
        {"red left", 0, 0, 0, 0, 6.5, 1.0, 0x00F00000},
        {"red right", 0, 0, 0, 1, 6.5, 1.0, 0x000F0000},
        {"green left", 0, 0, 1, 0, 6.5, 1.0, 0x0000F000},
        {"green right", 0, 0, 1, 1, 6.5, 1.0, 0x00000F00},
        {"blue left", 0, 0, 2, 0, 6.5, 1.0, 0x000000F0},
        {"blue right", 0, 0, 2, 1, 6.5, 1.0, 0x0000000F},
        {"band rise is strict", 0, 0, 2, 1, 6.0, 1.0, 0},
        {"threshold scales the jump", 10.5, 0, -1, 0, 0, 0.5, 0xF0000000},
        {"threshold scales the band rise", 0, 0, 0, 0, 3.5, 0.5, 0x00F00000},
    };
    CTestView view(160, 100);
    view->m_nPaintCount = 200; // no decay of the threshold
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CVirelmoView::s_dEventThreshold = c.dThreshold;
        view->m_dPrevTotalLevel[0] = -40;
        view->m_dPrevTotalLevel[1] = -50;
        view->m_dTotalLevel[0] = -40 + c.dE0;
        view->m_dTotalLevel[1] = -50 + c.dE1;
        for (auto& band : view->m_dBandRise)
            band[0] = band[1] = 0.0;
        if (c.nBand >= 0)
            view->m_dBandRise[c.nBand][c.nChannel] = c.dRise;
        EXPECT_EQ(view->DetectSoundEvents(), c.nExpected);
        // The detection itself never resets the threshold; the paint handler does.
        EXPECT_EQ(CVirelmoView::s_dEventThreshold, c.dThreshold);
    }
}

TEST_F(SpectrumAnalysis, ThresholdShrinksOnlyPastPaint660)
{
    CTestView view(160, 100);
    view->m_nPaintCount = 660;
    view->DetectSoundEvents();
    EXPECT_EQ(CVirelmoView::s_dEventThreshold, 1.0);
    view->m_nPaintCount = 661;
    view->DetectSoundEvents();
    EXPECT_DOUBLE_EQ(CVirelmoView::s_dEventThreshold, 0.99);
    view->DetectSoundEvents();
    EXPECT_DOUBLE_EQ(CVirelmoView::s_dEventThreshold, 0.99 * 0.99);
}

// Through the paint handler: the first paint after the initial update sees the total level
// rise from -1000 dB, which is an event; with steady sound after it, the threshold first
// shrinks on the 561st paint (the counter then reads 661).
TEST_F(SpectrumAnalysis, ThresholdAcrossPaintsInRandomMode)
{
    CTestView view(16, 16);
    view.SetAllLines(0.05);
    view->m_bRandomView = 1;
    CVirelmoView::s_dEventThreshold = 0.5;
    view.Paint();
    EXPECT_EQ(view->m_nPaintCount, 101);
    EXPECT_EQ(CVirelmoView::s_dEventThreshold, 1.0);
    for (int n = 2; n <= 560; ++n)
        view.Paint();
    EXPECT_EQ(view->m_nPaintCount, 660);
    EXPECT_EQ(CVirelmoView::s_dEventThreshold, 1.0);
    view.Paint();
    EXPECT_DOUBLE_EQ(CVirelmoView::s_dEventThreshold, 0.99);
    view.Paint();
    EXPECT_DOUBLE_EQ(CVirelmoView::s_dEventThreshold, 0.99 * 0.99);

    // With random selection off no paint touches the threshold.
    view->m_bRandomView = 0;
    view.Paint();
    EXPECT_DOUBLE_EQ(CVirelmoView::s_dEventThreshold, 0.99 * 0.99);
}
