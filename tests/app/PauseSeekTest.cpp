// The transport controls in the window: the pause command holds the sound and the picture and
// lets both go on, losing and repeating nothing; the seek keys move the place, the buffers in
// flight are dropped and the cycle plays on from the new place; the status bar shows the time.
#include "AppTestSupport.h"
#include "FakeClock.h"
#include "ManualSink.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class PauseSeekTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        ASSERT_TRUE(StartPlayer(MakeNullSink(true)));
        View()->SetPaintAfterEachNotification(true);
        View()->SetAfterPaintHook([this](const QImage&) { ++m_nPaints; });
    }

    void TearDown() override
    {
        if (m_pApp && View())
            View()->SetAfterPaintHook(nullptr);
        CAppTestBase::TearDown();
    }

    // Runs the event loop for nMs whatever happens.
    static void PumpFor(int nMs)
    {
        const QDeadlineTimer deadline(nMs);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            WaveOutWaitForNotifications(10);
        }
    }

    // The check and enabled state the update handler gives command nID.
    std::pair<bool, bool> CommandState(UINT nID)
    {
        Frame()->OnIdleUpdateCmdUI();
        QAction* pAction = Frame()->CommandAction(nID);
        return {pAction->isEnabled(), pAction->isChecked()};
    }

    // Opens pszFixture (44.1 kHz) on a device that takes its sound, and with a picture that
    // reads its time, only as the test says, so that buffers come back exactly when and as many
    // at a time as the test wants: the nine empty buffers of the start come back and are
    // refilled, and the first paint erases the view.
    void OpenOnTheTestsClock(const char* pszFixture)
    {
        View()->SetPaintAfterEachNotification(false);
        View()->SetPictureClock([pClock = m_pClock] { return pClock->Now(); });
        WaveOutSetSink(m_pManualSink);
        ASSERT_TRUE(Frame()
                        ->Player()
                        ->OpenFile(QString::fromStdString(FixturePath(pszFixture)))
                        .IsPlaying());
        while (WaveOutDeliverNotifications() > 0) {
        }
        QCoreApplication::processEvents();
    }

    // The device takes nFrames frames, heard from now on; their returns are handled a
    // millisecond later (the count of those handled is returned), the event loop not turning.
    int HearFrames(int nFrames)
    {
        m_pManualSink->Take(nFrames * FRAME_BYTES, m_pClock->Now());
        m_pClock->Advance(std::chrono::milliseconds(1));
        return WaveOutDeliverNotifications();
    }

    static constexpr size_t FRAME_BYTES = 4608;                   // 1152 pairs
    static constexpr std::chrono::microseconds FRAME_TIME{26123}; // 1152 pairs at 44.1 kHz

    int m_nPaints = 0;
    std::shared_ptr<CFakeClock> m_pClock = std::make_shared<CFakeClock>();
    std::shared_ptr<CManualSink> m_pManualSink = std::make_shared<CManualSink>();
};

// ---- Pause ----

TEST_F(PauseSeekTest, PauseIsDisabledWhenNothingPlaysAndCheckedWhileHeld)
{
    EXPECT_EQ(CommandState(ID_PAUSE), std::make_pair(false, false));
    EXPECT_FALSE(Frame()->SendCommand(ID_PAUSE));

    WaveOutSetSink(MakeNullSink(false)); // real time: still playing when it is held
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3")))
                    .IsPlaying());
    EXPECT_EQ(CommandState(ID_PAUSE), std::make_pair(true, false));
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    EXPECT_TRUE(View()->IsPaused());
    EXPECT_EQ(CommandState(ID_PAUSE), std::make_pair(true, true));
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    EXPECT_FALSE(View()->IsPaused());
    EXPECT_EQ(CommandState(ID_PAUSE), std::make_pair(true, false));

    // Stop while held ends the playback as ever, and the pause goes with it.
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_FALSE(View()->IsPaused());
    EXPECT_EQ(CommandState(ID_PAUSE), std::make_pair(false, false));
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(PauseSeekTest, AHeldPlaybackDrawsNothingAndGoesOnToPlayEveryByteOnce)
{
    const std::string strFile = FixturePath("l3-44k-stereo-128.mp3");
    const std::string strWav = TempPath(".wav");
    WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
    ASSERT_TRUE(Frame()->Player()->OpenFile(QString::fromStdString(strFile)).IsPlaying());
    // Held at once, before the device has taken a buffer.
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    const size_t nBeepsBefore = m_beeps.size();
    PumpFor(200);
    const int nPaintsHeld = m_nPaints;
    const QImage picture = View()->Surface().copy();
    PumpFor(300);
    EXPECT_EQ(m_nPaints, nPaintsHeld);
    EXPECT_EQ(View()->Surface(), picture);
    EXPECT_TRUE(View()->IsDeviceOpen());
    // An exposed window shows the held picture as it is.
    View()->repaint();
    EXPECT_EQ(View()->Surface(), picture);
    EXPECT_EQ(m_beeps.size(), nBeepsBefore); // holding makes no sound

    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_GT(m_nPaints, nPaintsHeld + 50);
    const std::vector<uint8_t> played = ReadWholeFile(strWav);
    std::remove(strWav.c_str());
    const std::vector<uint8_t> expected = DecodeWithTool(strFile);
    ASSERT_GT(expected.size(), 44u);
    EXPECT_TRUE(played == expected)
        << "played " << played.size() << " bytes, expected " << expected.size();
}

TEST_F(PauseSeekTest, SpaceHoldsAndRestartsThePlayback)
{
    WaveOutSetSink(MakeNullSink(false));
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3")))
                    .IsPlaying());
    QTest::keyClick(Frame(), Qt::Key_Space);
    EXPECT_TRUE(View()->IsPaused());
    QTest::keyClick(Frame(), Qt::Key_Space);
    EXPECT_FALSE(View()->IsPaused());
}

// ---- Time and seeking ----

TEST_F(PauseSeekTest, SeekingIsDisabledWhenNothingPlays)
{
    for (UINT nID : {ID_SEEK_BACK, ID_SEEK_FORWARD, ID_SEEK_BACK_MINUTE, ID_SEEK_FORWARD_MINUTE,
                     ID_SEEK_START}) {
        SCOPED_TRACE(nID);
        EXPECT_FALSE(Frame()->IsCommandEnabled(nID));
        EXPECT_FALSE(Frame()->SendCommand(nID));
    }
    EXPECT_EQ(View()->PlayTimeText(), QString());
}

TEST_F(PauseSeekTest, TheKeysMoveThePlaceAndTheStatusBarShowsIt)
{
    WaveOutSetSink(MakeNullSink(false)); // real time
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath("bench-30s.mp3")))
                    .IsPlaying());
    // Held, so that the place moves only by the keys.
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    // 1150 frames of 1152 samples at 44.1 kHz.
    EXPECT_DOUBLE_EQ(View()->TotalSeconds(), 1150 * 1152 / 44100.0);
    for (UINT nID : {ID_SEEK_BACK, ID_SEEK_FORWARD, ID_SEEK_START})
        EXPECT_TRUE(Frame()->IsCommandEnabled(nID));
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(Frame()->TimePane()->text(), QStringLiteral("0:00 / 0:30"));

    struct SStep
    {
        int nKey;
        // The place after the key: a frame that starts there or after (steps from a place that
        // is itself a frame start add up to a frame more).
        double dSeconds;
        const char* pszText;
    };
    const SStep steps[] = {
        {Qt::Key_Right, 5.0, "0:05 / 0:30"},    {Qt::Key_Right, 10.0, "0:10 / 0:30"},
        {Qt::Key_Left, 5.0, "0:05 / 0:30"},     {Qt::Key_PageUp, 30.0, "0:30 / 0:30"},
        {Qt::Key_PageDown, 0.0, "0:00 / 0:30"}, {Qt::Key_Right, 5.0, "0:05 / 0:30"},
        {Qt::Key_Home, 0.0, "0:00 / 0:30"},     {Qt::Key_Left, 0.0, "0:00 / 0:30"},
    };
    const double dFrame = 1152.0 / 44100.0;
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.pszText);
        QTest::keyClick(Frame(), static_cast<Qt::Key>(step.nKey));
        EXPECT_GE(View()->ElapsedSeconds(), step.dSeconds - 0.001);
        EXPECT_LT(View()->ElapsedSeconds(), step.dSeconds + 2 * dFrame);
        Frame()->OnIdleUpdateCmdUI();
        EXPECT_EQ(Frame()->TimePane()->text(), QString::fromUtf8(step.pszText));
    }
    EXPECT_TRUE(View()->IsPaused());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(PauseSeekTest, ASeekDropsTheBuffersInFlightAndPlaysFromTheNewPlace)
{
    // Held before anything is played: the device holds the first frame and nine empty buffers.
    // The seek gives them back and the cycle refills them from 5 s on; frame 0 is never heard.
    const std::string strFile = FixturePath("bench-30s.mp3");
    const std::string strWav = TempPath(".wav");
    WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
    ASSERT_TRUE(Frame()->Player()->OpenFile(QString::fromStdString(strFile)).IsPlaying());
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    PumpFor(100);
    ASSERT_TRUE(Frame()->SendCommand(ID_SEEK_FORWARD));
    PumpFor(100);
    const int nPaintsHeld = m_nPaints;
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_GT(m_nPaints, nPaintsHeld + 100); // the picture goes on from the new place

    const std::vector<uint8_t> played = ReadWholeFile(strWav);
    std::remove(strWav.c_str());
    const std::vector<uint8_t> whole = DecodeWithTool(strFile);
    const size_t nHeader = 44;
    const size_t nFrameBytes = 4608;
    ASSERT_GT(played.size(), nHeader);
    ASSERT_GT(whole.size(), played.size());
    // What plays is the tail of the whole from about 5 s (frame 191, give or take one), to the
    // bit.
    const size_t nSkipped = (whole.size() - played.size()) / nFrameBytes;
    EXPECT_EQ((whole.size() - played.size()) % nFrameBytes, 0u);
    EXPECT_NEAR(static_cast<double>(nSkipped), 5.0 * 44100 / 1152, 1.5);
    EXPECT_TRUE(std::equal(played.begin() + nHeader, played.end(),
                           whole.begin() + static_cast<long>(nHeader + nSkipped * nFrameBytes)));
}

// In real time a returned buffer is drawn as the handling of its return ends, before the event
// loop turns again; buffers that come back together are drawn in one step, which the next turn
// of the event loop takes; buffers that come back unheard (a seek returns every one in flight)
// draw nothing until sound of the new place is heard. The device takes its sound and the picture
// reads its time as the test says, so that no return merges with another by chance.
TEST_F(PauseSeekTest, ABufferIsDrawnAsItsReturnEndsAndNothingUnheardIsDrawn)
{
    using namespace std::chrono_literals;
    OpenOnTheTestsClock("bench-30s.mp3");

    // Returns one at a time, each drawn as it ends: the frame it played is heard.
    int nPaintsBefore = 0;
    for (int n = 0; n < 10; ++n) {
        m_pClock->Advance(FRAME_TIME);
        nPaintsBefore = m_nPaints;
        ASSERT_EQ(HearFrames(1), 1);
        EXPECT_EQ(m_nPaints, nPaintsBefore + 1) << "return " << n;
        EXPECT_EQ(View()->PaintedFrame().nFrame, n);
    }

    // Two returns together: one step for both, which the next turn of the event loop takes; the
    // return after them is drawn as it ends again.
    m_pClock->Advance(FRAME_TIME);
    nPaintsBefore = m_nPaints;
    ASSERT_EQ(HearFrames(2), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_nPaints, nPaintsBefore + 1);
    EXPECT_EQ(View()->PaintedFrame().nFrame, 10);
    m_pClock->Advance(2 * FRAME_TIME);
    nPaintsBefore = m_nPaints;
    ASSERT_EQ(HearFrames(1), 1);
    EXPECT_EQ(m_nPaints, nPaintsBefore + 1);
    EXPECT_EQ(View()->PaintedFrame().nFrame, 12);

    // All ten returned by the seek at once and refilled from the new place: none of it is
    // heard, so nothing new is drawn, however long the device then takes nothing.
    nPaintsBefore = m_nPaints;
    ASSERT_TRUE(Frame()->SendCommand(ID_SEEK_FORWARD));
    EXPECT_EQ(WaveOutDeliverNotifications(), 10);
    EXPECT_EQ(m_nPaints, nPaintsBefore);
    m_pClock->Advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_nPaints, nPaintsBefore);

    // Once the new place is heard, its return draws it.
    ASSERT_EQ(HearFrames(1), 1);
    EXPECT_EQ(m_nPaints, nPaintsBefore + 1);
    EXPECT_GE(View()->PaintedFrame().dStreamSeconds, 5.0);
    EXPECT_LT(View()->PaintedFrame().dStreamSeconds, 5.5);
}

// A held picture stays on a window resized meanwhile, where it still fits; the first step after
// the playback goes on erases it, as the steps draw at the new size from then on.
TEST_F(PauseSeekTest, AHeldPictureStaysThroughAResizeAndTheNextStepErasesIt)
{
    View()->m_nViewMode = VIEW_SONOGRAM;
    OpenOnTheTestsClock("bench-30s.mp3");
    for (int n = 0; n < 30; ++n) {
        m_pClock->Advance(FRAME_TIME);
        ASSERT_EQ(HearFrames(1), 1);
    }
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    const QImage held = View()->Surface().copy();
    Frame()->resize(Frame()->width() - 60, Frame()->height() - 20);
    QCoreApplication::processEvents();
    const QSize szNew = View()->PictureSize();
    ASSERT_EQ(szNew, held.size() - QSize(60, 20));
    EXPECT_EQ(View()->Surface(), held.copy(QRect(QPoint(0, 0), szNew)));

    // The steps of the sonogram after the erase: a row each at the bottom, the rest erased.
    const int nPaintsHeld = m_nPaints;
    ASSERT_TRUE(Frame()->SendCommand(ID_PAUSE));
    m_pClock->Advance(FRAME_TIME);
    ASSERT_EQ(HearFrames(1), 1);
    QCoreApplication::processEvents();
    const int nSteps = m_nPaints - nPaintsHeld;
    ASSERT_GE(nSteps, 1);
    QImage erased(szNew.width(), szNew.height() - nSteps, QImage::Format_RGB32);
    erased.fill(PixelFromColorRef(View()->m_crBackground));
    EXPECT_EQ(View()->Surface().copy(erased.rect()), erased);
}

TEST_F(PauseSeekTest, TheCaptionAndTheStatusBarWhilePlaying)
{
    WaveOutSetSink(MakeNullSink(false));
    const QString strFile = QString::fromStdString(FixturePath("bench-30s.mp3"));
    ASSERT_TRUE(Frame()->Player()->OpenFile(strFile).IsPlaying());
    ASSERT_TRUE(PumpEventsUntil([this] { return View()->ElapsedSeconds() >= 1.0; }, 10000));
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(Frame()->TimePane()->text(), QStringLiteral("0:01 / 0:30"));
    EXPECT_TRUE(Frame()->windowTitle().endsWith(strFile));
    EXPECT_TRUE(Frame()->windowTitle().startsWith(QStringLiteral("Bitrate=128. ")));
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    ASSERT_TRUE(PumpUntilClosed());
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(Frame()->TimePane()->text(), QString());
}

} // namespace
