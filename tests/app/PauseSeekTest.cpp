// The transport controls in the window: the pause command holds the sound and the picture and
// lets both go on, losing and repeating nothing.
#include "AppResource.h"
#include "AppTestSupport.h"
#include "Beep.h"
#include "FileSinks.h"
#include "TestFiles.h"
#include "ToolRunner.h"

#include <QAction>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class PauseSeekTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        m_fnOldBeep = SetBeepOutput([this](int nFrequency, int) { m_beeps.push_back(nFrequency); });
        WaveOutSetSink(MakeNullSink(true));
        ASSERT_TRUE(Start(CCommandLineInfo(), 320, 200));
        Frame()->activateWindow();
        QCoreApplication::processEvents();
        View()->SetPaintAfterEachNotification(true);
        View()->SetAfterPaintHook([this](const QImage&) { ++m_nPaints; });
    }

    void TearDown() override
    {
        if (m_pApp && View()) {
            View()->SetAfterPaintHook(nullptr);
            if (View()->IsDeviceOpen()) {
                if (View()->m_bPlaying)
                    View()->OnStopPlayback();
                PumpUntil([this] { return !View()->IsDeviceOpen(); });
            }
        }
        CAppTestBase::TearDown();
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
        SetBeepOutput(m_fnOldBeep);
    }

    bool PumpUntilClosed()
    {
        return PumpUntil([this] { return !View()->IsDeviceOpen(); });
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

    static std::vector<uint8_t> DecodeWithTool(const std::string& strFile)
    {
        const std::string strWav = TempPath(".wav");
        if (RunTool(VIRELMO_DECODE_TOOL, {strFile, strWav}).exitCode != 0)
            return {};
        std::vector<uint8_t> bytes = ReadWholeFile(strWav);
        std::remove(strWav.c_str());
        return bytes;
    }

    BeepOutput m_fnOldBeep;
    std::vector<int> m_beeps;
    int m_nPaints = 0;
};

// ---- Pause ----

TEST_F(PauseSeekTest, PauseIsDisabledWhenNothingPlaysAndCheckedWhileHeld)
{
    EXPECT_EQ(CommandState(ID_PAUSE), std::make_pair(false, false));
    EXPECT_FALSE(Frame()->SendCommand(ID_PAUSE));

    WaveOutSetSink(MakeNullSink(false)); // real time: still playing when it is held
    ASSERT_TRUE(Frame()->OpenMp3File(QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3"))));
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
    ASSERT_TRUE(Frame()->OpenMp3File(QString::fromStdString(strFile)));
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
    ASSERT_TRUE(Frame()->OpenMp3File(QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3"))));
    QTest::keyClick(Frame(), Qt::Key_Space);
    EXPECT_TRUE(View()->IsPaused());
    QTest::keyClick(Frame(), Qt::Key_Space);
    EXPECT_FALSE(View()->IsPaused());
}

} // namespace
