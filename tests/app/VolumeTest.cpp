// The volume: Up and Down change a gain on the PCM in steps of 3 dB, the status bar shows it,
// and at full volume the PCM is played untouched, bit for bit.
#include "AppTestSupport.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class VolumeTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        ASSERT_TRUE(StartPlayer(nullptr));
        const std::string strWav = TempPath(".wav");
        ASSERT_EQ(RunTool(VIRELMO_DECODE_TOOL, {m_strFile, strWav}).exitCode, 0);
        m_decoded = WavSamples(ReadWholeFile(strWav));
        std::remove(strWav.c_str());
        ASSERT_FALSE(m_decoded.empty());
    }

    // Plays the file through the player at the volume set now; the samples it queued.
    std::vector<int16_t> Play()
    {
        const std::string strWav = TempPath(".wav");
        WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
        EXPECT_TRUE(Frame()->Player()->OpenFile(QString::fromStdString(m_strFile)).IsPlaying());
        EXPECT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
        std::vector<int16_t> samples = WavSamples(ReadWholeFile(strWav));
        std::remove(strWav.c_str());
        return samples;
    }

    void Press(Qt::Key eKey, int nTimes = 1)
    {
        for (int i = 0; i < nTimes; ++i)
            QTest::keyClick(Frame(), eKey);
        QCoreApplication::processEvents();
    }

    QString StatusLine() const { return Frame()->m_statusBar->currentMessage(); }

    std::string m_strFile = FixturePath("l3-44k-joint-attacks-128.mp3");
    std::vector<int16_t> m_decoded;
};

TEST_F(VolumeTest, StepsOfThreeDecibelsScaleThePcmAndFullVolumeLeavesItUntouched)
{
    EXPECT_DOUBLE_EQ(View()->Volume(), 1.0);
    Press(Qt::Key_Down, 2);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Громкость: -6 дБ"));
    EXPECT_NEAR(View()->Volume(), std::pow(10.0, -6.0 / 20.0), 1e-12);

    // Each sample times the gain in 16.16 fixed point, rounded to the nearest.
    const long long nGain = std::lround(std::pow(10.0, -6.0 / 20.0) * 65536);
    const std::vector<int16_t> quieter = Play();
    ASSERT_EQ(quieter.size(), m_decoded.size());
    size_t nWrong = 0;
    for (size_t i = 0; i < quieter.size(); ++i) {
        const long long nExpected = (m_decoded[i] * nGain + 32768) >> 16;
        nWrong += quieter[i] != nExpected;
    }
    EXPECT_EQ(nWrong, 0u);

    // Back up to full volume: bit for bit what the decoder made, and no step beyond it.
    Press(Qt::Key_Up, 3);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Громкость: 0 дБ"));
    EXPECT_EQ(View()->Volume(), 1.0);
    EXPECT_TRUE(Play() == m_decoded);
}

TEST_F(VolumeTest, BelowSixtyDecibelsComesSilenceAndUpReturnsFromIt)
{
    Press(Qt::Key_Down, 20);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Громкость: -60 дБ"));
    Press(Qt::Key_Down);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Громкость: без звука"));
    EXPECT_EQ(View()->Volume(), 0.0);
    Press(Qt::Key_Down);
    EXPECT_EQ(View()->Volume(), 0.0);
    const std::vector<int16_t> silent = Play();
    ASSERT_EQ(silent.size(), m_decoded.size());
    EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), static_cast<long>(silent.size()));
    // The beeps take the same gain: silent too.
    EXPECT_EQ(BeepVolume(), 0.0);

    Press(Qt::Key_Up);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Громкость: -60 дБ"));
    EXPECT_EQ(BeepVolume(), View()->Volume());

    // A level set from outside, between the steps, is shown to a tenth of a dB and clamped.
    View()->SetVolume(0.3);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Громкость: -10.5 дБ"));
    View()->SetVolume(7.0);
    EXPECT_EQ(View()->Volume(), 1.0);
    View()->SetVolume(-1.0);
    EXPECT_EQ(View()->Volume(), 0.0);
    View()->SetVolume(std::nan(""));
    EXPECT_EQ(View()->Volume(), 0.0);

    // The menu items show the keys.
    EXPECT_TRUE(Frame()->CommandAction(ID_VOLUME_UP)->text().endsWith(QStringLiteral("\tUp")));
    EXPECT_TRUE(Frame()->CommandAction(ID_VOLUME_DOWN)->text().endsWith(QStringLiteral("\tDown")));
}

} // namespace
