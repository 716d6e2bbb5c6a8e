// A file joined to the one playing, by a clock the test moves on: it is decoded while the end of
// the one before still sounds, and becomes the file playing (its path, its time, its frames in
// the picture, the listener's news) when its first sample is heard; a seek, a stop or another
// file before then leaves nothing of it behind.
#include "PlaybackFixture.h"

#include "ManualSink.h"
#include "framework/Document.h"
#include "platform/RingSurface.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t FRAME_BYTES = 4608;
constexpr auto FRAME_TIME = std::chrono::microseconds(26123); // 1152 pairs at 44.1 kHz

// A listener that joins strNext to the end of every file, as the playback controller joins the
// next file of a queue.
class CJoiningListener : public CPlaybackListener
{
public:
    explicit CJoiningListener(CVirelmoView* pView) : m_pView(pView) {}

    void OnFileOpened(const QString&, const SOpenResult&) override {}
    void OnPlaybackPaused(bool) override {}
    void OnPlaybackSeeked(double) override {}
    void OnVolumeChanged(double) override {}
    bool OnDeviceClosed(bool bStreamEnded) override
    {
        m_closes.push_back(bStreamEnded);
        return false;
    }
    void OnPlaybackFinished() override {}
    bool OnStreamEnding() override
    {
        ++m_nEndings;
        return !m_strNext.isEmpty() && m_pView
                                           ->JoinFile(m_strNext, {.bQuiet = true,
                                                                  .bFreshStream = true,
                                                                  .bJoinsNext = !m_after.isEmpty()})
                                           .IsPlaying();
    }
    // Once heard, the file joined is followed by the first of m_after.
    void OnJoinedFileHeard(const QString& strPath) override
    {
        m_heard << strPath;
        m_strNext = m_after.isEmpty() ? QString() : m_after.takeFirst();
    }

    CVirelmoView* m_pView;
    QString m_strNext;
    QStringList m_after;
    int m_nEndings = 0;
    QStringList m_heard;
    std::vector<bool> m_closes;
};

class GaplessJoinTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        m_pManual = std::make_shared<CManualSink>();
        WaveOutSetSink(m_pManual);
        m_tNow = Clock::now();
        m_pView->SetPictureClock([this] { return m_tNow; });
        m_pView->SetPlaybackListener(&m_listener);
        m_listener.m_pView = m_pView.get();
        // Painted as the window paints it.
        m_pView->resize(200, 100);
        m_pView->SetDocument(&m_document);
        m_pView->OnInitialUpdate();
        m_surface.Reset(QImage(200, 100, QImage::Format_RGB32));
    }
    void TearDown() override
    {
        m_pView->SetPlaybackListener(nullptr);
        PlaybackTest::TearDown();
    }

    // Opens the first part, held back at its end for the second one to join it.
    void OpenFirstPart()
    {
        m_listener.m_strNext = m_strSecond;
        ASSERT_TRUE(m_pView->OpenFile(m_strFirst, {.bJoinsNext = true}).IsPlaying());
        Deliver();
    }

    void Deliver()
    {
        while (WaveOutDeliverNotifications() > 0) {
        }
    }

    // The device takes one frame's bytes, heard from now on; the clock moves on by a frame.
    void TakeFrame()
    {
        const std::vector<uint8_t> bytes = m_pManual->TakeUpTo(FRAME_BYTES, m_tNow);
        m_taken.insert(m_taken.end(), bytes.begin(), bytes.end());
        m_tNow += FRAME_TIME;
        Deliver();
    }

    // Takes frame after frame until fnDone is true (at most nLimit frames).
    bool TakeUntil(const std::function<bool()>& fnDone, int nLimit = 400)
    {
        for (int n = 0; n < nLimit && !fnDone(); ++n)
            TakeFrame();
        return fnDone();
    }

    // One paint: the frame it drew.
    CVirelmoView::SPaintedFrame PaintNow()
    {
        CDC dc(&m_surface);
        m_pView->OnDraw(&dc);
        return m_pView->PaintedFrame();
    }

    const QString m_strFirst = QString::fromStdString(FixturePath("gapless-1.mp3"));
    const QString m_strSecond = QString::fromStdString(FixturePath("gapless-2.mp3"));
    std::shared_ptr<CManualSink> m_pManual;
    CJoiningListener m_listener{nullptr};
    Clock::time_point m_tNow;
    std::vector<uint8_t> m_taken;
    CDocument m_document;
    CRingSurface m_surface;
};

TEST_F(GaplessJoinTest, TheFileJoinedPlaysFromItsFirstSampleHeard)
{
    OpenFirstPart();
    ASSERT_TRUE(TakeUntil([this] { return !m_pView->JoinedPathName().isEmpty(); }));
    // Decoded, not heard: the first part is still the file playing, near its end.
    EXPECT_EQ(m_pView->m_strPathName, m_strFirst);
    EXPECT_GT(m_pView->ElapsedSeconds(), 0.7);
    EXPECT_NEAR(m_pView->TotalSeconds(), 40 * 1152 / 44100.0, 1e-9); // its frames of audio
    EXPECT_TRUE(m_listener.m_heard.isEmpty());

    // Frame by frame: the first part's last frames are drawn while they sound, then the
    // second's from its first; the time and the path switch with them.
    CVirelmoView::SPaintedFrame before;
    while (m_listener.m_heard.isEmpty()) {
        before = PaintNow();
        TakeFrame();
        ASSERT_LT(m_taken.size(), 10u * 1024 * 1024);
    }
    EXPECT_GT(before.nFrame, 30);
    EXPECT_EQ(m_listener.m_heard, QStringList{m_strSecond});
    EXPECT_EQ(m_pView->m_strPathName, m_strSecond);
    EXPECT_TRUE(m_pView->JoinedPathName().isEmpty());
    EXPECT_LT(m_pView->ElapsedSeconds(), 0.06);
    EXPECT_NEAR(m_pView->TotalSeconds(), 51 * 1152 / 44100.0, 1e-9);
    const CVirelmoView::SPaintedFrame after = PaintNow();
    EXPECT_LE(after.nFrame, 2);
    EXPECT_LT(after.dStreamSeconds, 0.06);
    // Neither the decoder's beeps nor the closing signal between the parts.
    EXPECT_EQ(m_beeps, DECODER_CLOSE_BEEPS);

    // To the end: the two parts' sound without a break, one closing signal.
    m_listener.m_strNext.clear();
    ASSERT_TRUE(TakeUntil([this] { return !m_pView->IsDeviceOpen(); }, 2000));
    EXPECT_TRUE(m_taken ==
                JoinedPcmWithTool({m_strFirst.toStdString(), m_strSecond.toStdString()}));
    EXPECT_EQ(m_listener.m_closes, std::vector<bool>{true});
    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(GaplessJoinTest, AFileShorterThanTheSoundOnItsWayIsJoinedAndSoIsTheNext)
{
    // Five frames of the second part (and its information frame): about 0.13 s, less than the
    // ten buffers hold.
    const std::vector<std::vector<uint8_t>> frames =
        SplitFrames(ReadWholeFile(m_strSecond.toStdString()));
    ASSERT_GT(frames.size(), 6u);
    const CTempFile shortFile(Join({frames.begin(), frames.begin() + 6}), ".mp3");
    const QString strShort = QString::fromStdString(shortFile.Path());
    const QString strThird = QString::fromStdString(FixturePath("gapless-3.mp3"));
    m_listener.m_after = {strThird};
    m_listener.m_strNext = strShort;
    ASSERT_TRUE(m_pView->OpenFile(m_strFirst, {.bJoinsNext = true}).IsPlaying());
    Deliver();
    ASSERT_TRUE(TakeUntil([this] { return !m_pView->IsDeviceOpen(); }, 2000));

    // One device from the first sample to the last, the three joined.
    EXPECT_TRUE(m_taken == JoinedPcmWithTool({m_strFirst.toStdString(), shortFile.Path(),
                                              strThird.toStdString()}));
    EXPECT_EQ(m_listener.m_heard, (QStringList{strShort, strThird}));
    EXPECT_EQ(m_listener.m_closes, std::vector<bool>{true});
    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
}

TEST_F(GaplessJoinTest, ASeekBeforeTheFileJoinedIsHeardStaysInTheFileHeard)
{
    OpenFirstPart();
    ASSERT_TRUE(TakeUntil([this] { return !m_pView->JoinedPathName().isEmpty(); }));
    m_pView->SeekToSeconds(0.5);
    Deliver();
    EXPECT_TRUE(m_pView->JoinedPathName().isEmpty());
    EXPECT_EQ(m_pView->m_strPathName, m_strFirst);
    // The first frame that starts at 0.5 s or after it, and the one frame heard since.
    constexpr int SEEK_FRAME = 20;
    const size_t nBeforeSeek = m_taken.size();
    TakeFrame();
    EXPECT_NEAR(m_pView->ElapsedSeconds(), (SEEK_FRAME + 1) * 1152 / 44100.0, 1e-6);

    // What sounds now is the first part from there on, as a seek in it alone gives; at its end
    // the second joins again.
    ASSERT_TRUE(TakeUntil([this] { return !m_listener.m_heard.isEmpty(); }));
    EXPECT_EQ(m_listener.m_nEndings, 2);
    const std::vector<uint8_t> whole = DecodedPcmWithTool(m_strFirst.toStdString());
    // Decoded whole, the file starts with its information frame.
    const size_t nFrom = (1 + SEEK_FRAME) * FRAME_BYTES;
    ASSERT_GT(m_taken.size(), nBeforeSeek + FRAME_BYTES);
    // The frame heard is the one the time shows.
    const auto itSought =
        std::search(whole.begin() + static_cast<long>(nFrom), whole.end(),
                    m_taken.begin() + static_cast<long>(nBeforeSeek),
                    m_taken.begin() + static_cast<long>(nBeforeSeek + FRAME_BYTES));
    ASSERT_NE(itSought, whole.end());
    EXPECT_EQ(itSought - whole.begin(), static_cast<long>(nFrom));
    EXPECT_EQ(m_pView->m_strPathName, m_strSecond);

    // Heard, the second part is the one a seek moves in.
    m_pView->SeekToSeconds(0.5);
    Deliver();
    const size_t nInSecond = m_taken.size();
    TakeFrame();
    EXPECT_NEAR(m_pView->ElapsedSeconds(), (SEEK_FRAME + 1) * 1152 / 44100.0, 1e-6);
    const std::vector<uint8_t> second = DecodedPcmWithTool(m_strSecond.toStdString());
    const auto itInSecond =
        std::search(second.begin() + static_cast<long>(nFrom), second.end(),
                    m_taken.begin() + static_cast<long>(nInSecond), m_taken.end());
    ASSERT_NE(itInSecond, second.end());
    EXPECT_EQ(itInSecond - second.begin(), static_cast<long>(nFrom));
}

TEST_F(GaplessJoinTest, APauseBeforeTheFileJoinedIsHeardHoldsItUntilThePlaybackGoesOn)
{
    OpenFirstPart();
    ASSERT_TRUE(TakeUntil([this] { return !m_pView->JoinedPathName().isEmpty(); }));
    m_pView->OnPause();
    ASSERT_TRUE(m_pView->IsPaused());
    const size_t nHeld = m_taken.size();
    for (int n = 0; n < 20; ++n)
        TakeFrame();
    EXPECT_EQ(m_taken.size(), nHeld); // the device is held: nothing is taken or heard
    EXPECT_EQ(m_pView->m_strPathName, m_strFirst);
    EXPECT_TRUE(m_listener.m_heard.isEmpty());
    m_pView->OnPause();
    ASSERT_TRUE(TakeUntil([this] { return !m_listener.m_heard.isEmpty(); }));
    EXPECT_EQ(m_pView->m_strPathName, m_strSecond);
    m_listener.m_strNext.clear();
    ASSERT_TRUE(TakeUntil([this] { return !m_pView->IsDeviceOpen(); }, 2000));
    EXPECT_TRUE(m_taken ==
                JoinedPcmWithTool({m_strFirst.toStdString(), m_strSecond.toStdString()}));
}

TEST_F(GaplessJoinTest, AStopOrAnotherFileBeforeTheFileJoinedIsHeardLeavesNothingOfIt)
{
    for (const bool bStop : {true, false}) {
        SCOPED_TRACE(bStop ? "stop" : "another file");
        m_listener.m_closes.clear();
        OpenFirstPart();
        ASSERT_TRUE(TakeUntil([this] { return !m_pView->JoinedPathName().isEmpty(); }));
        const QString strOther = QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3"));
        if (bStop) {
            m_pView->OnStopPlayback();
            Deliver();
            EXPECT_FALSE(m_pView->IsDeviceOpen());
        } else {
            ASSERT_TRUE(m_pView->OpenFile(strOther).IsPlaying());
            Deliver();
            // The device takes the other file from its start: nothing of the two parts.
            const size_t nFrom = m_taken.size();
            for (int n = 0; n < 3; ++n)
                TakeFrame();
            const std::vector<uint8_t> other = DecodedPcmWithTool(strOther.toStdString());
            ASSERT_GE(m_taken.size(), nFrom + 3 * FRAME_BYTES);
            EXPECT_TRUE(std::equal(m_taken.begin() + static_cast<long>(nFrom), m_taken.end(),
                                   other.begin()));
            EXPECT_EQ(m_pView->m_strPathName, strOther);
            m_pView->OnStopPlayback();
            Deliver();
        }
        EXPECT_TRUE(m_listener.m_heard.isEmpty());
        EXPECT_TRUE(m_pView->JoinedPathName().isEmpty());
        const std::vector<bool> closes =
            bStop ? std::vector<bool>{false} : std::vector<bool>{false, false};
        EXPECT_EQ(m_listener.m_closes, closes);
    }
}

} // namespace
