// The per-line colour weights and levels, the reset for each sampling rate, and the 10 dB level
// commands with the 1 dB gap they keep.
#include "ViewTestSupport.h"

#include <cmath>

namespace {

class LevelTables : public CViewTestBase
{
};

// A view whose last header was (id, sampling index, MPEG 2.5 flag) and whose file has been
// chosen.
void ResetForHeader(CVirelmoView& view, int nId, int nSamplingIndex, int nMpeg25 = 0)
{
    view.m_bFileChosen = 1;
    view.m_decoder.m_nId = nId;
    view.m_decoder.m_nSamplingIndex = nSamplingIndex;
    view.m_decoder.m_nMpeg25 = nMpeg25;
    view.OnResetLevels();
}

// First line at or above 440 Hz (where the upper level starts to fall).
int FirstBelowFullBrightness(const CVirelmoView& view)
{
    for (int i = 1; i < SPECTRUM_LINES; ++i)
        if (view.m_dUpperLevel[i] < 0)
            return i;
    return -1;
}

int FirstWithGreen(const CVirelmoView& view)
{
    for (int i = 1; i < SPECTRUM_LINES; ++i)
        if (view.m_dGreenWeight[i] > 0)
            return i;
    return -1;
}

int FirstWithoutRed(const CVirelmoView& view)
{
    for (int i = 1; i < SPECTRUM_LINES; ++i)
        if (view.m_dRedWeight[i] == 0)
            return i;
    return -1;
}

int FirstAllBlue(const CVirelmoView& view)
{
    for (int i = 1; i < SPECTRUM_LINES; ++i)
        if (view.m_dBlueWeight[i] == 1.0 && view.m_dGreenWeight[i] == 0.0)
            return i;
    return -1;
}

} // namespace

TEST_F(LevelTables, TellingRowsAt44100)
{
    CTestView view(160, 100);
    ASSERT_EQ(view->m_dSampleRate, 44100);
    struct Row
    {
        int nLine;
        double dRed, dGreen, dBlue, dUpper, dLower;
    };
    const Row rows[] = {
        {1, 0.4, 0, 0, 0, -80},
        {13, 0.39998, 0.00004, 0, -2.13, -82.13},
        {40, 0.11946, 0.70134, 0, -21.59, -101.59},
        {150, 0, 0.23896, 0.76104, -44.47, -124.47},
        {575, 0, 0, 1, -67.74, -147.74},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nLine);
        EXPECT_NEAR(view->m_dRedWeight[row.nLine], row.dRed, 5e-6);
        EXPECT_NEAR(view->m_dGreenWeight[row.nLine], row.dGreen, 5e-6);
        EXPECT_NEAR(view->m_dBlueWeight[row.nLine], row.dBlue, 5e-6);
        EXPECT_NEAR(view->m_dUpperLevel[row.nLine], row.dUpper, 5e-3);
        EXPECT_NEAR(view->m_dLowerLevel[row.nLine], row.dLower, 5e-3);
    }
    // Line 0 is never analysed but has defined values.
    EXPECT_EQ(view->m_dRedWeight[0], 1.0);
    EXPECT_EQ(view->m_dGreenWeight[0], 0.0);
    EXPECT_EQ(view->m_dBlueWeight[0], 0.0);
    EXPECT_EQ(view->m_dUpperLevel[0], 0.0);
    EXPECT_EQ(view->m_dLowerLevel[0], -80.0);
}

TEST_F(LevelTables, EveryLineHasTheResetShape)
{
    CTestView view(160, 100);
    for (int i = 0; i < SPECTRUM_LINES; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->m_dLowerLevel[i], view->m_dUpperLevel[i] - 80.0);
        EXPECT_LE(view->m_dUpperLevel[i], 0.0);
        for (double w : {view->m_dRedWeight[i], view->m_dGreenWeight[i], view->m_dBlueWeight[i]}) {
            EXPECT_GE(w, 0.0);
            EXPECT_LE(w, 1.0);
        }
        EXPECT_LE(view->m_dRedWeight[i], i == 0 ? 1.0 : 0.4);
    }
}

// The first line past each boundary, per sampling rate: 440 Hz, then 26, 57 and 74 semitones
// above 110 Hz (493.88, 2959.96 and 7902.13 Hz). A line exactly on a boundary takes the range
// that starts there.
TEST_F(LevelTables, RangeBoundariesPerRate)
{
    struct Case
    {
        int nId, nSamplingIndex;
        double dRate;
        int n440, n26, n57, n74;
    };
    const Case cases[] = {
        {1, 0, 44100, 12, 13, 78, 207},
        {1, 1, 48000, 11, 12, 72, 190},
        {0, 2, 16000, 32, 36, 214, 569},
    };
    CTestView view(160, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dRate);
        ResetForHeader(view.View(), c.nId, c.nSamplingIndex);
        ASSERT_EQ(view->m_dSampleRate, c.dRate);
        EXPECT_EQ(FirstBelowFullBrightness(view.View()), c.n440);
        EXPECT_EQ(FirstWithGreen(view.View()), c.n26);
        EXPECT_EQ(FirstWithoutRed(view.View()), c.n57);
        EXPECT_EQ(FirstAllBlue(view.View()), c.n74);
        // Just below 57 semitones green is still rising, just above it blue has started.
        EXPECT_GT(view->m_dRedWeight[c.n57 - 1], 0.0);
        EXPECT_EQ(view->m_dBlueWeight[c.n57 - 1], 0.0);
        EXPECT_GT(view->m_dBlueWeight[c.n57], 0.0);
        EXPECT_LT(view->m_dBlueWeight[c.n74 - 1], 1.0);
    }
}

TEST_F(LevelTables, RateComesFromTheHeaderOnceAFileIsChosen)
{
    struct Case
    {
        int nId, nSamplingIndex, nMpeg25;
        double dRate;
    };
    const Case cases[] = {{0, 0, 0, 22050}, {0, 1, 0, 24000}, {0, 2, 0, 16000},
                          {1, 0, 0, 44100}, {1, 1, 0, 48000}, {1, 2, 0, 32000},
                          {0, 0, 1, 11025}, {0, 1, 1, 12000}, {0, 2, 1, 8000}};
    CTestView view(160, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dRate);
        ResetForHeader(view.View(), c.nId, c.nSamplingIndex, c.nMpeg25);
        EXPECT_EQ(view->m_dSampleRate, c.dRate);
        EXPECT_EQ(view->m_dPeakDecay, 3456 / c.dRate);
        // Line i stands for i * fs / 1152 Hz: line 575 at fs/2 - fs/1152.
        EXPECT_NEAR(view->m_dUpperLevel[575], -12 * std::log2((575 * c.dRate / 1152) / 440), 1e-9);
    }
}

TEST_F(LevelTables, ResetBeforeAnyFileUses44100)
{
    CTestView view(160, 100);
    view->m_bFileChosen = 0;
    view->m_decoder.m_nId = 1;
    view->m_decoder.m_nSamplingIndex = 1; // 48000 Hz, but no file was chosen
    view->OnResetLevels();
    EXPECT_EQ(view->m_dSampleRate, 44100);
    EXPECT_EQ(view->m_dPeakDecay, 3456 / 44100.0);
}

// The reserved sampling index has no rate. The tables stay those of the rate they were last
// built for, so nothing becomes infinite or not a number.
TEST_F(LevelTables, ReservedRateKeepsThePreviousRate)
{
    CTestView view(160, 100);
    ResetForHeader(view.View(), 0, 3);
    EXPECT_EQ(view->m_dSampleRate, 44100); // before this, the tables were for 44100 Hz
    ResetForHeader(view.View(), 1, 1);
    ASSERT_EQ(view->m_dSampleRate, 48000);
    view->OnUpperLevelDown();
    ResetForHeader(view.View(), 1, 3);
    EXPECT_EQ(view->m_dSampleRate, 48000);
    EXPECT_EQ(view->m_dPeakDecay, 3456 / 48000.0);
    EXPECT_EQ(view->m_dUpperLevel[1], 0.0); // the level step is still discarded
    for (int i = 0; i < SPECTRUM_LINES; ++i) {
        ASSERT_TRUE(std::isfinite(view->m_dUpperLevel[i])) << i;
        ASSERT_TRUE(
            std::isfinite(view->m_dRedWeight[i] + view->m_dGreenWeight[i] + view->m_dBlueWeight[i]))
            << i;
    }
    // A paint with such tables draws normally.
    view->m_nViewMode = VIEW_SONOGRAM;
    view.SetAllLines(0.1);
    view.Paint();
    EXPECT_TRUE(std::isfinite(view->m_dTotalLevel[0]));
}

TEST_F(LevelTables, ResetRestartsTheRunningStateOnly)
{
    CTestView view(160, 100);
    view->m_nWavePos = 33;
    view->m_nRow = 40;
    view->m_nWaveLength = 3;
    view->m_dBandPeak[1][1] = -12;
    view->m_dTotalLevel[0] = -5;
    view->m_dColourVector[2][0] = 0.25;
    view->m_nViewMode = VIEW_FENCES;
    view->m_crBackground = RGB(1, 2, 3);
    view->OnLowerLevelUp();
    view->OnResetLevels();
    EXPECT_EQ(view->m_nWavePos, 0);
    EXPECT_EQ(view->m_nRow, 0);
    EXPECT_EQ(view->m_nWaveLength, 20);
    for (int band = 0; band < 3; ++band)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(view->m_dBandPeak[band][ch], -300.0);
    EXPECT_EQ(view->m_dLowerLevel[1], -80.0);
    EXPECT_EQ(view->m_dTotalLevel[0], -5);
    EXPECT_EQ(view->m_dColourVector[2][0], 0.25);
    EXPECT_EQ(view->m_nViewMode, VIEW_FENCES);
    EXPECT_EQ(view->m_crBackground, RGB(1, 2, 3));
}

// The moved level goes exactly 10 dB per press; the other one is pushed only to keep 1 dB.
TEST_F(LevelTables, LevelCommandsKeepOneDecibelApart)
{
    enum Command
    {
        UPPER_UP,
        UPPER_DOWN,
        LOWER_UP,
        LOWER_DOWN
    };
    struct Case
    {
        const char* pszName;
        Command command;
        int nPresses;
        double dUpper, dLower; // line 1 (below 440 Hz) afterwards
    };
    const Case cases[] = {
        {"lower up once", LOWER_UP, 1, 0, -70},
        {"lower up seven times", LOWER_UP, 7, 0, -10},
        {"lower up eighth press pushes upper", LOWER_UP, 8, 1, 0},
        {"lower up ninth press", LOWER_UP, 9, 11, 10},
        {"upper down once", UPPER_DOWN, 1, -10, -80},
        {"upper down eighth press pushes lower", UPPER_DOWN, 8, -80, -81},
        {"upper down tenth press", UPPER_DOWN, 10, -100, -101},
        {"upper up never pushes", UPPER_UP, 3, 30, -80},
        {"lower down never pushes", LOWER_DOWN, 3, 0, -110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTestView view(160, 100);
        const double dUpper575 = view->m_dUpperLevel[575];
        for (int n = 0; n < c.nPresses; ++n) {
            switch (c.command) {
            case UPPER_UP:
                view->OnUpperLevelUp();
                break;
            case UPPER_DOWN:
                view->OnUpperLevelDown();
                break;
            case LOWER_UP:
                view->OnLowerLevelUp();
                break;
            case LOWER_DOWN:
                view->OnLowerLevelDown();
                break;
            }
        }
        EXPECT_EQ(view->m_dUpperLevel[1], c.dUpper);
        EXPECT_EQ(view->m_dLowerLevel[1], c.dLower);
        // Every line starts 80 dB apart, so every line behaves alike relative to its start.
        EXPECT_NEAR(view->m_dUpperLevel[575] - dUpper575, c.dUpper, 1e-9);
        for (int i = 0; i < SPECTRUM_LINES; ++i)
            ASSERT_LE(view->m_dLowerLevel[i], view->m_dUpperLevel[i] - 1) << i;
    }
}

TEST_F(LevelTables, UpperUpAfterPushKeepsTheDraggedLower)
{
    CTestView view(160, 100);
    for (int n = 0; n < 9; ++n)
        view->OnLowerLevelUp(); // lower 10, upper 11
    view->OnUpperLevelUp();
    EXPECT_EQ(view->m_dUpperLevel[1], 21);
    EXPECT_EQ(view->m_dLowerLevel[1], 10);
    view->OnLowerLevelDown();
    EXPECT_EQ(view->m_dUpperLevel[1], 21);
    EXPECT_EQ(view->m_dLowerLevel[1], 0);
}

TEST_F(LevelTables, ResizeRebuildsForTheFileRateAndDropsLevelSteps)
{
    CTestView view(160, 100);
    ResetForHeader(view.View(), 1, 1); // a 48000 Hz file was opened
    view->OnUpperLevelDown();
    view->OnSize(0, 200, 120);
    EXPECT_EQ(view->m_dSampleRate, 48000);
    EXPECT_EQ(view->m_dUpperLevel[1], 0.0);
    EXPECT_EQ(view->m_dLowerLevel[1], -80.0);
}
