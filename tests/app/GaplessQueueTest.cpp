// The files of a queue follow each other without a break: at the same rate on one device that
// stays open, without the decoder's beeps or the closing signal between them, each announced as
// it starts; a file at another rate gets a device of its own; a file played alone keeps its whole
// sound.
#include "AppTestSupport.h"
#include "ManualSink.h"
#include "RecordingSink.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"

#include <QStringList>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The closing signal (the decoder's own beeps are not heard here).
const std::vector<int> CLOSING_SIGNAL = {0,    1000, 2000, 3000, 4000, 5000,
                                         1000, 2000, 3000, 4000, 5000};

class GaplessQueueTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        m_pRecorder = std::make_shared<CRecordingSink>();
        ASSERT_TRUE(StartPlayer(m_pRecorder));
        QObject::connect(Frame()->Player(), &CPlaybackController::Started, Frame(),
                         [this](const QString& strPath) { m_started << strPath; });
        QObject::connect(Frame()->Player(), &CPlaybackController::TrackChanged, Frame(),
                         [this](const QString& strPath) { m_tracks << strPath; });
    }

    bool PlayToTheEnd(const std::vector<std::string>& files)
    {
        return Frame()->Player()->PlayFiles(Paths(files)) &&
               PumpUntil([this] { return !View()->IsDeviceOpen() && !View()->m_bPlaying; });
    }

    static QStringList Paths(const std::vector<std::string>& files)
    {
        QStringList list;
        for (const std::string& strFile : files)
            list << QString::fromStdString(strFile);
        return list;
    }

    // From now on the device takes sound when the test says (TakeFrame), heard by the test's
    // clock.
    void UseManualSink()
    {
        m_pManual = std::make_shared<CManualSink>();
        WaveOutSetSink(m_pManual);
        m_tNow = std::chrono::steady_clock::now();
        View()->SetPictureClock([this] { return m_tNow; });
    }
    // The device takes a frame's bytes (kept in m_taken), which are heard one frame's time
    // later, and the notifications that follow are delivered.
    void TakeFrame()
    {
        const std::vector<uint8_t> bytes = m_pManual->TakeUpTo(4608, m_tNow);
        m_taken.insert(m_taken.end(), bytes.begin(), bytes.end());
        m_tNow += std::chrono::microseconds(26123);
        while (WaveOutDeliverNotifications() > 0) {
        }
    }
    // Takes frames until the playback has ended.
    void TakeToTheEnd()
    {
        for (int n = 0; n < 5000 && (View()->IsDeviceOpen() || View()->m_bPlaying); ++n)
            TakeFrame();
    }

    std::shared_ptr<CRecordingSink> m_pRecorder;
    std::shared_ptr<CManualSink> m_pManual;
    std::vector<uint8_t> m_taken; // what the manual sink's devices took
    QStringList m_started;
    QStringList m_tracks;
    std::chrono::steady_clock::time_point m_tNow; // the clock of a test that sets it
};

TEST_F(GaplessQueueTest, ThePartsOfAPieceFollowEachOtherOnOneDevice)
{
    const std::vector<std::string> parts = {
        FixturePath("gapless-1.mp3"), FixturePath("gapless-2.mp3"), FixturePath("gapless-3.mp3")};
    // Played twice over: a queue after another one joins its files as well.
    ASSERT_TRUE(PlayToTheEnd(parts));
    m_started.clear();
    m_tracks.clear();
    m_beeps.clear();
    ASSERT_TRUE(PlayToTheEnd(parts));

    const std::vector<SDeviceLog> devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 2u);
    const std::vector<uint8_t> joined = JoinedPcmWithTool(parts);
    EXPECT_TRUE(devices[0].bytes == joined);
    EXPECT_TRUE(devices[1].bytes == joined);
    // Each part is announced, in order; the closing signal sounds once, at the end.
    EXPECT_EQ(m_started, Paths(parts));
    EXPECT_EQ(m_tracks, Paths(parts));
    EXPECT_EQ(m_beeps, CLOSING_SIGNAL);
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 2);
    EXPECT_EQ(View()->m_strPathName, QString::fromStdString(parts[2]));
    EXPECT_EQ(Frame()->Player()->FilesPlayed(), 6);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(GaplessQueueTest, FilesAppendedWhileTheLastOnePlaysJoinItWithoutABreak)
{
    const std::vector<std::string> parts = {
        FixturePath("gapless-1.mp3"), FixturePath("gapless-2.mp3"), FixturePath("gapless-3.mp3")};
    // Appended to a file playing alone: its padding is left out as in any join, on the one
    // device.
    ASSERT_TRUE(Frame()->Player()->PlayFiles(Paths({parts[0]})));
    EXPECT_EQ(Frame()->Player()->AppendFiles(Paths({parts[1], parts[2]})), 1);
    ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen() && !View()->m_bPlaying; }));
    const std::vector<SDeviceLog> devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    const std::vector<uint8_t> joined = JoinedPcmWithTool(parts);
    EXPECT_TRUE(devices[0].bytes == joined);
    EXPECT_EQ(m_started, Paths(parts));
    EXPECT_EQ(m_beeps, CLOSING_SIGNAL);

    // Appended once the last file has been joined, before it is heard: the file joined is the
    // one whose end is held back.
    m_started.clear();
    m_beeps.clear();
    UseManualSink();
    ASSERT_TRUE(Frame()->Player()->PlayFiles(Paths({parts[0], parts[1]})));
    for (int n = 0; n < 1000 && View()->JoinedPathName().isEmpty(); ++n)
        TakeFrame();
    ASSERT_EQ(View()->JoinedPathName(), Paths(parts)[1]);
    EXPECT_EQ(Frame()->Player()->AppendFiles(Paths({parts[2]})), 2);
    TakeToTheEnd();
    EXPECT_TRUE(m_taken == joined) << m_taken.size() << " bytes, " << joined.size() << " expected";
    EXPECT_EQ(m_started, Paths(parts));
    EXPECT_EQ(m_beeps, CLOSING_SIGNAL);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(GaplessQueueTest, AFileAppendedAfterTheLastEndHasGoneToTheDevicePlaysAfterIt)
{
    // The device takes sound when the test says, so that the append comes between the end's
    // decoding and the device's close.
    UseManualSink();
    const std::vector<std::string> files = {FixturePath("gapless-1.mp3"),
                                            FixturePath("gapless-2.mp3")};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(Paths({files[0]})));
    for (int n = 0; n < 1000 && !View()->m_decoder.m_nStreamEnd; ++n)
        TakeFrame();
    ASSERT_TRUE(View()->m_decoder.m_nStreamEnd);
    ASSERT_TRUE(View()->IsDeviceOpen());
    Frame()->Player()->AppendFiles(Paths({files[1]}));
    TakeToTheEnd();

    // Each whole, as played alone, one after the other; the closing signal once, at the end.
    std::vector<uint8_t> expected = DecodedPcmWithTool(files[0]);
    const std::vector<uint8_t> second = DecodedPcmWithTool(files[1]);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(m_taken == expected)
        << m_taken.size() << " bytes, " << expected.size() << " expected";
    EXPECT_EQ(m_started, Paths(files));
    EXPECT_EQ(m_beeps, CLOSING_SIGNAL);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(GaplessQueueTest, AFileAtAnotherRateGetsADeviceOfItsOwnAndBothPlayWhole)
{
    const std::vector<std::string> files = {FixturePath("gapless-1.mp3"),
                                            FixturePath("l3-48k-stereo-128.mp3")};
    ASSERT_TRUE(PlayToTheEnd(files));

    const std::vector<SDeviceLog> devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].format.nSamplesPerSec, 44100u);
    EXPECT_EQ(devices[1].format.nSamplesPerSec, 48000u);
    // Nothing joined: the first ends as it would alone (its padding, held back for a join,
    // plays after all), the second starts as the open command starts it.
    EXPECT_TRUE(devices[0].bytes == DecodedPcmWithTool(files[0]));
    EXPECT_TRUE(devices[1].bytes == DecodedPcmWithTool(files[1]));
    EXPECT_EQ(m_started, Paths(files));
    EXPECT_EQ(m_beeps, CLOSING_SIGNAL);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(GaplessQueueTest, NextBeforeTheFileJoinedIsHeardPlaysItFromItsStart)
{
    UseManualSink();
    const std::vector<std::string> parts = {
        FixturePath("gapless-1.mp3"), FixturePath("gapless-2.mp3"), FixturePath("gapless-3.mp3")};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(Paths(parts)));
    for (int n = 0; n < 400 && View()->JoinedPathName().isEmpty(); ++n)
        TakeFrame();
    ASSERT_EQ(View()->JoinedPathName(), Paths(parts)[1]);
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 0); // the first is still heard

    // Next goes to the second part, from its start as the open command plays it: nothing of
    // the first part's end or of the second's decoded ahead is left in the buffers.
    Frame()->Player()->Next();
    while (WaveOutDeliverNotifications() > 0) {
    }
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 1);
    EXPECT_EQ(m_started, Paths({parts[0], parts[1]}));
    std::vector<uint8_t> taken;
    for (int n = 0; n < 3; ++n) {
        const std::vector<uint8_t> bytes = m_pManual->TakeUpTo(4608, m_tNow);
        taken.insert(taken.end(), bytes.begin(), bytes.end());
        while (WaveOutDeliverNotifications() > 0) {
        }
    }
    const std::vector<uint8_t> second = DecodedPcmWithTool(parts[1]);
    ASSERT_EQ(taken.size(), 3u * 4608);
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), second.begin()));
}

TEST_F(GaplessQueueTest, AFileOpenedAloneKeepsItsWholeSound)
{
    // The open command, and a queue of one file: nothing is trimmed.
    const std::string strFile = FixturePath("gapless-2.mp3");
    m_pScript->AnswerFile(QString::fromStdString(strFile));
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_MP3));
    ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
    ASSERT_TRUE(PlayToTheEnd({strFile}));

    const std::vector<SDeviceLog> devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 2u);
    const std::vector<uint8_t> whole = DecodedPcmWithTool(strFile);
    EXPECT_TRUE(devices[0].bytes == whole);
    EXPECT_TRUE(devices[1].bytes == whole);
}

} // namespace
