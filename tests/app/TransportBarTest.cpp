// The transport bar under the picture: the seek bar follows the place played to and seeks where
// it is clicked and where a drag lets go; the volume slider moves in the keys' steps, follows
// them, and the mute command (key M) turns the sound off and on again.
#include "AppTestSupport.h"
#include "TestFiles.h"
#include "app/AppResource.h"
#include "platform/FileSinks.h"

#include <QAction>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cmath>

namespace {

class TransportBarTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        // Real time: the file still plays while the bar is used.
        ASSERT_TRUE(StartPlayer(MakeNullSink(false)));
    }

    QSlider* SeekBar() const { return Frame()->TransportBar()->SeekBar(); }
    QSlider* VolumeSlider() const { return Frame()->TransportBar()->VolumeSlider(); }

    // The point on the seek bar's groove for dSeconds of the file.
    QPoint PointFor(double dSeconds) const
    {
        QSlider* pBar = SeekBar();
        QStyleOptionSlider option;
        option.initFrom(pBar);
        option.orientation = Qt::Horizontal;
        option.minimum = pBar->minimum();
        option.maximum = pBar->maximum();
        const QRect rcHandle = pBar->style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderHandle, pBar);
        const int nValue = static_cast<int>(std::lround(dSeconds * 10.0));
        const int nX = QStyle::sliderPositionFromValue(pBar->minimum(), pBar->maximum(), nValue,
                                                       pBar->width() - rcHandle.width()) +
                       rcHandle.width() / 2;
        return {nX, pBar->height() / 2};
    }

    void Press(Qt::Key eKey)
    {
        QTest::keyClick(Frame(), eKey);
        QCoreApplication::processEvents();
    }
};

TEST_F(TransportBarTest, TheSeekBarFollowsThePlaceAndSeeksWhereClickedAndWhereADragEnds)
{
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_FALSE(SeekBar()->isEnabled()); // nothing plays
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath("bench-30s.mp3")))
                    .IsPlaying());
    Frame()->OnIdleUpdateCmdUI();
    ASSERT_TRUE(SeekBar()->isEnabled());
    const double dLength = View()->TotalSeconds();
    ASSERT_GT(dLength, 20.0);
    EXPECT_EQ(SeekBar()->maximum(), std::lround(dLength * 10.0));
    EXPECT_LT(SeekBar()->value(), 10);

    // A click: the place is where the bar was clicked, and the bar shows it.
    QTest::mouseClick(SeekBar(), Qt::LeftButton, {}, PointFor(0.75 * dLength));
    EXPECT_NEAR(View()->ElapsedSeconds(), 0.75 * dLength, 1.0);
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_NEAR(SeekBar()->value(), View()->ElapsedSeconds() * 10.0, 10.0);

    // A drag from the handle: nothing moves until it lets go, then the place is there.
    const double dBefore = View()->ElapsedSeconds();
    QTest::mousePress(SeekBar(), Qt::LeftButton, {}, PointFor(dBefore));
    QMouseEvent move(QEvent::MouseMove, PointFor(0.25 * dLength),
                     SeekBar()->mapToGlobal(PointFor(0.25 * dLength)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(SeekBar(), &move);
    EXPECT_TRUE(SeekBar()->isSliderDown());
    Frame()->OnIdleUpdateCmdUI(); // the bar is not pulled back while it is held
    EXPECT_NEAR(View()->ElapsedSeconds(), dBefore, 1.0);
    QTest::mouseRelease(SeekBar(), Qt::LeftButton, {}, PointFor(0.25 * dLength));
    EXPECT_NEAR(View()->ElapsedSeconds(), 0.25 * dLength, 1.0);

    // Stopped: off again.
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    ASSERT_TRUE(PumpUntilClosed());
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_FALSE(SeekBar()->isEnabled());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(TransportBarTest, TheVolumeSliderMovesInTheKeysStepsAndMuteTurnsTheSoundOffAndOn)
{
    // Step 0 is silence, 1 is -60 dB, each next 3 dB up to 0 dB.
    EXPECT_EQ(CTransportBar::StepVolume(0), 0.0);
    EXPECT_NEAR(20.0 * std::log10(CTransportBar::StepVolume(1)), -60.0, 1e-9);
    EXPECT_EQ(CTransportBar::StepVolume(CTransportBar::VOLUME_STEPS), 1.0);
    for (int nStep = 0; nStep <= CTransportBar::VOLUME_STEPS; ++nStep)
        EXPECT_EQ(CTransportBar::VolumeStep(CTransportBar::StepVolume(nStep)), nStep) << nStep;

    EXPECT_EQ(VolumeSlider()->value(), CTransportBar::VOLUME_STEPS);
    VolumeSlider()->setValue(CTransportBar::VOLUME_STEPS - 4); // -12 dB
    EXPECT_NEAR(20.0 * std::log10(View()->Volume()), -12.0, 1e-9);
    EXPECT_EQ(Frame()->m_statusBar->currentMessage(), QString::fromUtf8("Громкость: -12 дБ"));
    // The keys move it too.
    Press(Qt::Key_Down);
    EXPECT_EQ(VolumeSlider()->value(), CTransportBar::VOLUME_STEPS - 5);

    // M: silence, the slider at its bottom and the menu item checked; M again: -15 dB back.
    QAction* pMute = Frame()->CommandAction(ID_MUTE);
    ASSERT_NE(pMute, nullptr);
    EXPECT_TRUE(pMute->text().endsWith(QStringLiteral("\tM")));
    Press(Qt::Key_M);
    EXPECT_EQ(View()->Volume(), 0.0);
    EXPECT_EQ(VolumeSlider()->value(), 0);
    EXPECT_EQ(Frame()->m_statusBar->currentMessage(), QString::fromUtf8("Громкость: без звука"));
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_TRUE(pMute->isChecked());
    Press(Qt::Key_M);
    EXPECT_NEAR(20.0 * std::log10(View()->Volume()), -15.0, 1e-9);
    EXPECT_EQ(VolumeSlider()->value(), CTransportBar::VOLUME_STEPS - 5);
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_FALSE(pMute->isChecked());
}

} // namespace
