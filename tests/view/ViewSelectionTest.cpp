// The view-mode commands and their check marks, and the choice of mode by the event pattern,
// alone and inside the paint handler.
#include "ViewTestSupport.h"
#include "view/Resource.h"

#include <cmath>

namespace {

class ViewSelection : public CViewTestBase
{
};

using Handler = void (CVirelmoView::*)();
using UpdateHandler = void (CVirelmoView::*)(CCmdUI*);

struct ModeCommand
{
    const char* pszName;
    Handler fnCommand;
    UpdateHandler fnUpdate;
    int nMode;
};

const ModeCommand MODE_COMMANDS[] = {
    {"sonogram", &CVirelmoView::OnViewSonogram, &CVirelmoView::OnUpdateViewSonogram, VIEW_SONOGRAM},
    {"bonfire", &CVirelmoView::OnViewBonfire, &CVirelmoView::OnUpdateViewBonfire, VIEW_BONFIRE},
    {"bonfire with sonogram", &CVirelmoView::OnViewBonfireSonogram,
     &CVirelmoView::OnUpdateViewBonfireSonogram, VIEW_BONFIRE_SONOGRAM},
    {"small bonfire", &CVirelmoView::OnViewSmallBonfire, &CVirelmoView::OnUpdateViewSmallBonfire,
     VIEW_SMALL_BONFIRE},
    {"rolling waves", &CVirelmoView::OnViewRollingWaves, &CVirelmoView::OnUpdateViewRollingWaves,
     VIEW_ROLLING_WAVES},
    {"fences", &CVirelmoView::OnViewFences, &CVirelmoView::OnUpdateViewFences, VIEW_FENCES},
    {"between sonograms", &CVirelmoView::OnViewBetweenSonograms,
     &CVirelmoView::OnUpdateViewBetweenSonograms, VIEW_BETWEEN_SONOGRAMS},
};

} // namespace

// Each command sets its mode, and exactly its own item shows the check mark; all stay enabled.
TEST_F(ViewSelection, ModeCommandsAndCheckMarks)
{
    CTestView view(160, 100);
    EXPECT_EQ(view->m_nViewMode, VIEW_BONFIRE_SONOGRAM); // from construction
    for (const ModeCommand& command : MODE_COMMANDS) {
        SCOPED_TRACE(command.pszName);
        (view.View().*command.fnCommand)();
        EXPECT_EQ(view->m_nViewMode, command.nMode);
        for (const ModeCommand& item : MODE_COMMANDS) {
            CRecordingCmdUI cmdUI;
            cmdUI.m_nCheck = -1;
            (view.View().*item.fnUpdate)(&cmdUI);
            EXPECT_EQ(cmdUI.m_nCheck, item.nMode == command.nMode ? 1 : 0) << item.pszName;
            EXPECT_TRUE(cmdUI.m_bEnabled) << item.pszName;
        }
    }
}

TEST_F(ViewSelection, TextileItemDoesNothingAndNeverShowsAMark)
{
    CTestView view(160, 100);
    for (int nMode = 0; nMode <= 6; ++nMode) {
        view->m_nViewMode = nMode;
        view->m_nWavePos = 7;
        view->OnViewSmallBonfireTextile();
        EXPECT_EQ(view->m_nViewMode, nMode);
        EXPECT_EQ(view->m_nWavePos, 7);
        CRecordingCmdUI cmdUI;
        view->OnUpdateViewSmallBonfireTextile(&cmdUI);
        EXPECT_EQ(cmdUI.m_nCheck, 0);
        EXPECT_TRUE(cmdUI.m_bEnabled);
    }
    // Through the message map as well.
    CRecordingCmdUI cmdUI;
    EXPECT_TRUE(view->OnUpdateCmdMsg(ID_VIEW_SMALL_BONFIRE_TEXTILE, &cmdUI));
    EXPECT_EQ(cmdUI.m_nCheck, 0);
}

TEST_F(ViewSelection, RollingWavesRestartsTheWaveColumnEvenWhenChosenAgain)
{
    CTestView view(160, 100);
    view->OnViewRollingWaves();
    view->m_nWavePos = 25;
    view->OnViewRollingWaves();
    EXPECT_EQ(view->m_nViewMode, VIEW_ROLLING_WAVES);
    EXPECT_EQ(view->m_nWavePos, 0);
    // Other mode commands leave the wave column alone.
    view->m_nWavePos = 25;
    view->OnViewFences();
    EXPECT_EQ(view->m_nWavePos, 25);
}

TEST_F(ViewSelection, RandomSwitchToggles)
{
    CTestView view(160, 100);
    EXPECT_FALSE(view->m_bRandomView);
    CRecordingCmdUI cmdUI;
    view->OnViewRandom();
    view->OnUpdateViewRandom(&cmdUI);
    EXPECT_TRUE(view->m_bRandomView);
    EXPECT_EQ(cmdUI.m_nCheck, 1);
    view->OnViewRandom();
    view->OnUpdateViewRandom(&cmdUI);
    EXPECT_FALSE(view->m_bRandomView);
    EXPECT_EQ(cmdUI.m_nCheck, 0);
}

TEST_F(ViewSelection, PatternTable)
{
    struct Case
    {
        uint32_t nPattern;
        int nExpected; // from mode 5, which the selection never chooses
    };
    const Case cases[] = {
        {0x0000F000, VIEW_BONFIRE_SONOGRAM}, // green left only
        {0x00000F00, VIEW_BONFIRE_SONOGRAM}, // green right only
        {0x0000FF00, VIEW_BONFIRE_SONOGRAM},
        {0x00FFFFFF, VIEW_BONFIRE_SONOGRAM}, // all bands: green wins
        {0xFFFFFFFF, VIEW_BONFIRE_SONOGRAM},
        {0x000000FF, VIEW_BONFIRE},           // blue on both channels
        {0x00FF0000, VIEW_ROLLING_WAVES},     // red on both channels
        {0x00FF00FF, VIEW_SONOGRAM},          // red and blue on both
        {0x0F000000, VIEW_BETWEEN_SONOGRAMS}, // joint rise
        {0xF0000000, VIEW_SONOGRAM},          // jump
        {0x000000F0, VIEW_FENCES},            // blue left only: no change
        {0x00F00000, VIEW_FENCES},            // red left only
        {0xFF000000, VIEW_FENCES},            // jump with joint rise
        {0xF00000FF, VIEW_FENCES},            // not an exact value of the table
        {0x00FF000F, VIEW_FENCES},
        {0, VIEW_FENCES},
    };
    CTestView view(160, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nPattern);
        view->m_nViewMode = VIEW_FENCES;
        view->SelectViewByEvent(c.nPattern);
        EXPECT_EQ(view->m_nViewMode, c.nExpected);
    }
}

// The first paint in random mode after an initial update sees the total levels jump from
// -1000 dB and every band rise from its reset peak: the green bits win, the mode becomes the
// bonfire with sonogram, that mode draws in the same paint, and the threshold returns to 1 dB.
TEST_F(ViewSelection, FirstRandomPaintSwitchesAndDrawsTheNewMode)
{
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_FENCES;
    view->m_bRandomView = 1;
    view.SetAllLines(0.05);
    CVirelmoView::s_dEventThreshold = 0.3;
    ASSERT_EQ(view->m_nRow, 0);
    view.Paint();
    EXPECT_EQ(view->m_nViewMode, VIEW_BONFIRE_SONOGRAM);
    EXPECT_EQ(CVirelmoView::s_dEventThreshold, 1.0);
    EXPECT_EQ(view->m_nRow, 1); // the bonfire's baseline moved: it drew in this paint
    EXPECT_NE(view.Pixel(80, 0), view->m_crBackground); // the flame of line 0 at row 0
}

// An event that changes no mode still sets the threshold back to 1 dB; a paint without an
// event leaves it alone.
TEST_F(ViewSelection, ThresholdResetsAfterAnyEvent)
{
    CTestView view(160, 100);
    view->m_nViewMode = VIEW_FENCES;
    view->m_bRandomView = 1;
    // Steady sound in all three bands until nothing counts as an event.
    auto setLines = [&](double dBlueLeft) {
        CMpegAudioDecoder& dec = view->m_decoder;
        for (int gr = 0; gr < 2; ++gr)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < SPECTRUM_LINES; ++i)
                    dec.m_dSpectrum[gr][ch][i] = i < 300 ? 0.01 : (ch == 0 ? dBlueLeft : 0.01);
        dec.m_nSpectrumGranules = 2;
        dec.m_nSpectrumChannels = 2;
    };
    setLines(0.01);
    view.Paint();
    view.Paint();
    ASSERT_EQ(view->m_nViewMode, VIEW_BONFIRE_SONOGRAM);
    view->m_nViewMode = VIEW_FENCES;

    CVirelmoView::s_dEventThreshold = 0.8;
    view.Paint(); // steady: no event
    EXPECT_EQ(CVirelmoView::s_dEventThreshold, 0.8);

    // Blue on the left rises by about 10 dB: above 6 x 0.8, while the left total level rises
    // by less than 20 x 0.8 and the right one not at all.
    setLines(0.01 * std::sqrt(10.0));
    view.Paint();
    EXPECT_EQ(view->m_nViewMode, VIEW_FENCES);
    EXPECT_EQ(CVirelmoView::s_dEventThreshold, 1.0);
}
