// The window driven hard while it plays: opened and stopped again and again, resized from 1 x 1
// to the screen, switched to full screen and the small window, its mode and levels changed at
// every step, a second file opened over the first. Nothing crashes or hangs, and the sound of
// every file that plays to its end is exactly what virelmo-decode makes of it; a file cut short
// left a beginning of that sound.
#include "AppTestSupport.h"
#include "RecordingSink.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QString Fixture(const char* pszName)
{
    return QString::fromStdString(FixturePath(pszName));
}

// A count for the long runs (tests/run-abuse.sh sets them), else nShort.
int RunCount(const char* pszVariable, int nShort)
{
    const char* pszValue = std::getenv(pszVariable);
    const int nValue = pszValue ? std::atoi(pszValue) : 0;
    return nValue > 0 ? nValue : nShort;
}

// The process's resident memory now, in KB (0 where /proc does not tell).
long ResidentKb()
{
    std::FILE* pFile = std::fopen("/proc/self/status", "r");
    if (!pFile)
        return 0;
    char line[256];
    long nKb = 0;
    while (std::fgets(line, sizeof(line), pFile)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &nKb) == 1)
            break;
    }
    std::fclose(pFile);
    return nKb;
}

bool IsPrefix(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

const unsigned MODE_COMMANDS[] = {ID_VIEW_SONOGRAM,         ID_VIEW_BONFIRE_SONOGRAM,
                                  ID_VIEW_BONFIRE,          ID_VIEW_SMALL_BONFIRE,
                                  ID_VIEW_ROLLING_WAVES,    ID_VIEW_FENCES,
                                  ID_VIEW_BETWEEN_SONOGRAMS};
const unsigned LEVEL_COMMANDS[] = {ID_UPPER_LEVEL_UP, ID_LOWER_LEVEL_DOWN, ID_UPPER_LEVEL_DOWN,
                                   ID_LOWER_LEVEL_UP, ID_RESET_LEVELS};

class AbuseTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        // The beeps are recorded, not sounded: the tones of every close and stop would take
        // most of the run.
        m_pSink = std::make_shared<CRecordingSink>();
        ASSERT_TRUE(StartPlayer(m_pSink));
    }

    // Runs fnStep four times between deliveries of the event loop until the device has closed.
    bool AbuseUntilClosed(const std::function<void(int nStep)>& fnStep)
    {
        int nStep = 0;
        return PumpEventsUntil([&] {
            if (!View()->IsDeviceOpen())
                return true;
            for (int n = 0; n < 4; ++n)
                fnStep(nStep++);
            return false;
        });
    }

    std::shared_ptr<CRecordingSink> m_pSink;
};

} // namespace

// Open and stop many times while playing, then play to the end.
TEST_F(AbuseTest, OpenAndStopAgainAndAgainWhilePlaying)
{
    const QString strFile = Fixture("l3-44k-stereo-128.mp3");
    const std::vector<uint8_t> expected = DecodedPcmWithTool(strFile.toStdString());
    ASSERT_FALSE(expected.empty());
    const int ROUNDS = RunCount("VIRELMO_ABUSE_OPEN_STOP_ROUNDS", 20);
    long nRssAfterFirstQuarter = 0;
    for (int nRound = 0; nRound < ROUNDS; ++nRound) {
        if (nRound == ROUNDS / 4)
            nRssAfterFirstQuarter = ResidentKb();
        SCOPED_TRACE(nRound);
        ASSERT_TRUE(Frame()->Player()->PlayFiles({strFile}));
        // Stopped after a few frames, each round a little later.
        const size_t nStopAt = 4608u * static_cast<size_t>(1 + nRound % 5);
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return m_pSink->LastDeviceBytes() >= nStopAt || !View()->IsDeviceOpen(); }));
        if (View()->m_bPlaying)
            View()->OnStopPlayback();
        ASSERT_TRUE(PumpUntilClosed());
        EXPECT_FALSE(Frame()->IsCommandEnabled(ID_STOP_PLAYBACK));
    }
    // Memory from the first quarter of the rounds on: the recorded sound grows by what the
    // rounds played, and nothing else should.
    size_t nRecorded = 0;
    for (const SDeviceLog& log : m_pSink->Devices())
        nRecorded += log.bytes.size();
    std::printf("open and stop: %d rounds, resident memory %ld KB after %d, %ld KB at the end, "
                "%zu KB of it the recorded sound\n",
                ROUNDS, nRssAfterFirstQuarter, ROUNDS / 4, ResidentKb(), nRecorded / 1024);
    ASSERT_TRUE(Frame()->Player()->PlayFiles({strFile}));
    ASSERT_TRUE(PumpUntilClosed());
    const std::vector<SDeviceLog> logs = m_pSink->Devices();
    ASSERT_EQ(logs.size(), static_cast<size_t>(ROUNDS + 1));
    for (int nRound = 0; nRound < ROUNDS; ++nRound)
        EXPECT_TRUE(IsPrefix(logs[static_cast<size_t>(nRound)].bytes, expected)) << nRound;
    EXPECT_TRUE(logs.back().bytes == expected);
}

// Resized at every step from 1 x 1 up to the screen and back, full screen and the small window
// switched on and off, a new mode and a level command at every step, while the file plays in
// real time into a WAV file: the sound is untouched.
TEST_F(AbuseTest, ResizingSwitchingAndCommandsWhilePlayingLeaveTheSoundWhole)
{
    const std::string strWav = TempPath(".wav");
    WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), false));
    const QString strFile = Fixture("l3-44k-joint-attacks-128.mp3");
    const std::vector<uint8_t> expected = DecodedPcmWithTool(strFile.toStdString());
    ASSERT_TRUE(Frame()->Player()->PlayFiles({strFile}));
    const QSize screen(1024, 768);
    int nSteps = 0;
    ASSERT_TRUE(AbuseUntilClosed([&](int nStep) {
        nSteps = nStep + 1;
        const int nSide = nStep % 64;
        const int nWidth = std::max(1, screen.width() * nSide / 63);
        const int nHeight = std::max(1, screen.height() * (63 - nSide) / 63);
        Frame()->resize(nWidth, nHeight);
        View()->resize(nWidth, nHeight);
        if (nStep % 17 == 5)
            Frame()->ToggleFullScreenView();
        if (nStep % 13 == 7)
            View()->OnCmdMsg(ID_SMALL_WINDOW);
        View()->OnCmdMsg(MODE_COMMANDS[nStep % 7]);
        View()->OnCmdMsg(LEVEL_COMMANDS[nStep % 5]);
        if (nStep % 29 == 11)
            View()->OnCmdMsg(ID_VIEW_RANDOM);
    }));
    if (Frame()->IsFullScreenView())
        Frame()->ToggleFullScreenView();
    // Every kind of step came while the file played, and the sizes went through their range
    // (the file plays for seconds; the steps come many times a second even in the sanitizer
    // build).
    EXPECT_GE(nSteps, 64);
    const std::vector<uint8_t> written = ReadWholeFile(strWav);
    std::remove(strWav.c_str());
    ASSERT_GE(written.size(), WAV_HEADER_BYTES);
    EXPECT_TRUE(std::vector<uint8_t>(written.begin() + WAV_HEADER_BYTES, written.end()) ==
                expected);
}

// A second file opened while the first plays, again and again: each file cut short left a
// beginning of its sound, and the last one plays whole.
TEST_F(AbuseTest, OpeningAnotherFileWhileOnePlays)
{
    const QString files[2] = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l2-44k-stereo-128.mp2")};
    const std::vector<uint8_t> expected[2] = {DecodedPcmWithTool(files[0].toStdString()),
                                              DecodedPcmWithTool(files[1].toStdString())};
    const int OPENS = RunCount("VIRELMO_ABUSE_SECOND_FILE_OPENS", 10);
    for (int nOpen = 0; nOpen < OPENS; ++nOpen) {
        ASSERT_TRUE(Frame()->Player()->PlayFiles({files[nOpen % 2]}));
        const size_t nBytes = 4608u * static_cast<size_t>(2 + nOpen % 3);
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return m_pSink->LastDeviceBytes() >= nBytes || !View()->IsDeviceOpen(); }));
    }
    ASSERT_TRUE(PumpUntilClosed());
    const std::vector<SDeviceLog> logs = m_pSink->Devices();
    ASSERT_EQ(logs.size(), static_cast<size_t>(OPENS));
    for (int nOpen = 0; nOpen + 1 < OPENS; ++nOpen)
        EXPECT_TRUE(IsPrefix(logs[static_cast<size_t>(nOpen)].bytes, expected[nOpen % 2])) << nOpen;
    EXPECT_TRUE(logs.back().bytes == expected[(OPENS - 1) % 2]);
}
