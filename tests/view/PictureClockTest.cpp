// The picture's clock: the frames kept with their buffers, the choice of the frame a paint
// draws (the one heard, or every frame in turn faster than real time), and that a frame drawn
// from its kept lines gives exactly the picture its lines gave when drawn straight from the
// decoder.
#include "ViewTestSupport.h"

#include "EventPump.h"
#include "GoldenPicture.h"
#include "ManualSink.h"
#include "RecordingSink.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "framework/Document.h"
#include "platform/Beep.h"
#include "platform/WaveSink.h"
#include "view/HeardFrames.h"
#include "view/Resource.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- The frames kept ----

// A decoder whose lines mark frame n: line 1 of granule 0, left, holds n.
void MarkLines(CMpegAudioDecoder* pDecoder, int n)
{
    pDecoder->m_dSpectrum[0][0][1] = n;
    pDecoder->m_nSpectrumGranules = 2;
    pDecoder->m_nSpectrumChannels = 1 + n % 2;
}

int MarkOf(const SFrameLines* pFrame)
{
    return pFrame ? static_cast<int>(pFrame->dSpectrum[0][0][1]) : -1;
}

struct SHeardCase
{
    uint64_t nHeardBytes;
    int nExpected; // the frame drawn
};

TEST(HeardFrames, APaintTakesTheNewestFrameWhoseFirstByteIsHeard)
{
    auto pDecoder = std::make_unique<CMpegAudioDecoder>();
    auto pFrames = std::make_unique<CHeardFrames>();
    EXPECT_EQ(pFrames->PickHeard(0), nullptr); // nothing queued
    for (int n = 0; n < 5; ++n) {
        MarkLines(pDecoder.get(), n);
        pFrames->Add(*pDecoder, 4608, 1152LL * n);
    }
    // Before anything is heard there is no frame to draw; merged paints skip to the newest
    // frame heard; the picture never goes back.
    EXPECT_EQ(pFrames->PickHeard(0), nullptr);
    const SHeardCase cases[] = {{1, 0},    {4608, 0},    {4609, 1}, {3 * 4608 + 5, 3},
                                {4609, 3}, {5 * 4608, 4}};
    for (const SHeardCase& c : cases) {
        SCOPED_TRACE(c.nHeardBytes);
        const SFrameLines* pFrame = pFrames->PickHeard(c.nHeardBytes);
        ASSERT_NE(pFrame, nullptr);
        EXPECT_EQ(MarkOf(pFrame), c.nExpected);
        EXPECT_EQ(pFrame->nFrame, c.nExpected);
        EXPECT_EQ(pFrame->nStreamSample, 1152LL * c.nExpected);
        EXPECT_EQ(pFrame->nChannels, 1 + c.nExpected % 2);
    }
}

TEST(HeardFrames, ARestartDropsWhatWasNotHeardAndKeepsThePictureUntilANewFrameIs)
{
    auto pDecoder = std::make_unique<CMpegAudioDecoder>();
    auto pFrames = std::make_unique<CHeardFrames>();
    for (int n = 0; n < 6; ++n) {
        MarkLines(pDecoder.get(), n);
        pFrames->Add(*pDecoder, 4608, 0);
    }
    EXPECT_EQ(MarkOf(pFrames->PickHeard(4609)), 1);
    // A seek: frames 2 to 5 will never sound.
    pFrames->Restart();
    EXPECT_EQ(pFrames->QueuedBytes(), 0u);
    uint64_t nNext = 0;
    EXPECT_FALSE(pFrames->NextFirstByte(&nNext));
    EXPECT_EQ(MarkOf(pFrames->PickHeard(1000000)), 1);
    EXPECT_EQ(MarkOf(pFrames->PickNext()), 1);
    MarkLines(pDecoder.get(), 40);
    pFrames->Add(*pDecoder, 2304, 0);
    ASSERT_TRUE(pFrames->NextFirstByte(&nNext));
    EXPECT_EQ(nNext, 0u);
    EXPECT_EQ(MarkOf(pFrames->PickHeard(1)), 40);
    EXPECT_EQ(pFrames->Picked()->nFrame, 6); // numbers go on over a seek
    // A new file numbers its frames from 0.
    pFrames->Reset();
    pFrames->Add(*pDecoder, 2304, 0);
    EXPECT_EQ(pFrames->PickHeard(1)->nFrame, 0);
}

TEST(HeardFrames, InTurnEveryFrameIsTakenOnceAndTheLastStaysWhenNoneFollows)
{
    auto pDecoder = std::make_unique<CMpegAudioDecoder>();
    auto pFrames = std::make_unique<CHeardFrames>();
    std::vector<int> drawn;
    for (int n = 0; n < 3 * CHeardFrames::CAPACITY; ++n) {
        MarkLines(pDecoder.get(), n);
        pFrames->Add(*pDecoder, 4608, 0);
        // Ten frames ahead of the paints, as the ten buffers run ahead of the sound.
        if (n >= 9)
            drawn.push_back(MarkOf(pFrames->PickNext()));
    }
    for (int n = 0; n < 12; ++n)
        drawn.push_back(MarkOf(pFrames->PickNext()));
    ASSERT_EQ(drawn.size(), 3u * CHeardFrames::CAPACITY + 3);
    for (int n = 0; n < 3 * CHeardFrames::CAPACITY; ++n)
        EXPECT_EQ(drawn[n], n);
    EXPECT_EQ(drawn.back(), 3 * CHeardFrames::CAPACITY - 1);
}

// ---- Playing a file faster than real time ----

class PictureClockTest : public CViewTestBase
{
protected:
    void SetUp() override
    {
        CViewTestBase::SetUp();
        m_pDialogs = std::make_shared<CScriptedDialogs>();
        SetDialogProvider(m_pDialogs);
        WaveOutSetSink(std::make_shared<CRecordingSink>());
        m_fnOldBeep = SetBeepOutput([](int, int) {});
    }
    void TearDown() override
    {
        WaveOutDeliverNotifications();
        SetBeepOutput(m_fnOldBeep);
        WaveOutSetSink(nullptr);
        SetDialogProvider(nullptr);
        CViewTestBase::TearDown();
    }

    std::shared_ptr<CScriptedDialogs> m_pDialogs;
    BeepOutput m_fnOldBeep;
};

// Paint n of a run faster than real time draws frame n, from the first frame on, each frame
// once; and each of those pictures is exactly the one a view gives when the decoder's own
// lines of that frame are drawn, as every paint drew them before.
TEST_F(PictureClockTest, FasterThanRealTimePaintNDrawsFrameNAsTheDecodersLinesWouldDrawIt)
{
    const std::string strFile = FixturePath("l3-44k-joint-attacks-128.mp3");
    for (int nMode : {VIEW_SONOGRAM, VIEW_BONFIRE_SONOGRAM, VIEW_ROLLING_WAVES}) {
        SCOPED_TRACE(nMode);
        CDocument document;
        QMainWindow frame;
        auto* pView = new CVirelmoView;
        frame.setStatusBar(new QStatusBar);
        frame.setCentralWidget(pView);
        pView->SetDocument(&document);
        frame.resize(200, 140);
        frame.show();
        QApplication::processEvents();
        pView->OnInitialUpdate();
        pView->m_nViewMode = nMode;
        pView->SetPaintAfterEachNotification(true);

        std::vector<long long> frames;
        std::vector<QImage> pictures;
        pView->SetAfterPaintHook([&](const QImage& surface) {
            if (pView->IsDeviceOpen()) {
                frames.push_back(pView->PaintedFrame().nFrame);
                pictures.push_back(surface.copy());
            }
        });
        m_pDialogs->AnswerFile(QString::fromStdString(strFile));
        ASSERT_TRUE(pView->OnCmdMsg(ID_OPEN_MP3));
        ASSERT_TRUE(PumpUntil([&] { return !pView->IsDeviceOpen(); }));
        pView->SetAfterPaintHook(nullptr);

        // Every frame that played, in order, one paint each.
        CMpegAudioDecoder counter;
        ASSERT_TRUE(counter.Open(strFile));
        long long nPlayed = 0;
        for (;;) {
            const int nResult = counter.DecodeFrame();
            if (counter.m_nStreamEnd)
                break;
            nPlayed += nResult == CMpegAudioDecoder::FRAME_DECODED;
        }
        ASSERT_GT(nPlayed, 20);

        ASSERT_EQ(static_cast<long long>(frames.size()), nPlayed);
        for (long long n = 0; n < nPlayed; ++n)
            ASSERT_EQ(frames[n], n);

        // The same lines drawn straight from a decoder, frame by frame, in a view of the same
        // size started the same way.
        CTestView reference(pView->width(), pView->height());
        reference->m_nViewMode = nMode;
        reference->m_bFileChosen = 1;
        ASSERT_TRUE(reference->m_decoder.Open(strFile));
        size_t nPaint = 0;
        while (nPaint < pictures.size()) {
            const int nResult = reference->m_decoder.DecodeFrame();
            ASSERT_FALSE(reference->m_decoder.m_nStreamEnd);
            if (nResult != CMpegAudioDecoder::FRAME_DECODED)
                continue;
            // The levels for the stream's rate, as the open command sets them.
            if (nPaint == 0)
                reference->OnResetLevels();
            reference.Paint();
            QPoint ptFirst;
            ASSERT_EQ(CountDifferingPixels(reference.Surface(), pictures[nPaint], &ptFirst), 0)
                << "paint " << nPaint << " first at " << ptFirst.x() << "," << ptFirst.y();
            ++nPaint;
        }
    }
}

// ---- Playing in real time, by a clock the test moves ----

class PictureClockRealTime : public PictureClockTest
{
protected:
    void SetUp() override
    {
        PictureClockTest::SetUp();
        m_pSink = std::make_shared<CManualSink>();
        WaveOutSetSink(m_pSink);
    }
    void TearDown() override
    {
        if (m_pView && (*m_pView)->IsDeviceOpen()) {
            m_pView->View().OnStopPlayback();
            PumpUntil([this] { return !(*m_pView)->IsDeviceOpen(); });
        }
        m_pView.reset();
        PictureClockTest::TearDown();
    }

    // Opens a 44.1 kHz file in a view that reads the test's clock: ten frames, 4608 bytes
    // (26.1 ms) each, are queued, none taken yet.
    void OpenAt(Clock::time_point t0)
    {
        m_tNow = t0;
        m_pView = std::make_unique<CTestView>(200, 100);
        (*m_pView)->SetPictureClock([this] { return m_tNow; });
        m_pDialogs->AnswerFile(QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3")));
        ASSERT_TRUE((*m_pView)->OnCmdMsg(ID_OPEN_MP3));
        while (WaveOutDeliverNotifications() > 0) {
        }
    }

    long long PaintedAt(Clock::time_point t)
    {
        m_tNow = t;
        m_pView->Paint();
        return (*m_pView)->PaintedFrame().nFrame;
    }

    std::shared_ptr<CManualSink> m_pSink;
    std::unique_ptr<CTestView> m_pView;
    Clock::time_point m_tNow;
};

constexpr int FRAME_BYTES = 4608;
constexpr auto FRAME_TIME = std::chrono::microseconds(26123); // 1152 pairs at 44.1 kHz

TEST_F(PictureClockRealTime, EachPaintDrawsTheFrameHeardAndTheTimePlayedFollowsIt)
{
    using namespace std::chrono_literals;
    const Clock::time_point t0 = Clock::now();
    OpenAt(t0);
    // The device takes four frames, heard 80 ms later (its latency).
    m_pSink->Take(4 * FRAME_BYTES, t0 + 80ms);
    struct Case
    {
        Clock::duration t;
        long long nFrame;
    };
    // Before the first is heard, nothing is drawn; then each frame from its first sample on;
    // merged paints skip to the frame heard.
    const Case cases[] = {{0ms, -1},
                          {80ms - 1us, -1},
                          {80ms + FRAME_TIME - 1ms, 0},
                          {80ms + FRAME_TIME + 1ms, 1},
                          {80ms + 3 * FRAME_TIME + 1ms, 3},
                          {80ms + 9 * FRAME_TIME, 3}}; // nothing more was taken
    for (const Case& c : cases)
        EXPECT_EQ(PaintedAt(t0 + c.t), c.nFrame) << (c.t / 1us) << " us";
    m_tNow = t0 + 80ms + 2 * FRAME_TIME;
    EXPECT_NEAR((*m_pView)->ElapsedSeconds(), 2 * 1152 / 44100.0, 1e-4);

    // A picture delay of 100 ms shows each frame 100 ms after it is heard.
    (*m_pView)->SetPictureDelayMs(100);
    m_pSink->Take(4 * FRAME_BYTES, t0 + 80ms + 4 * FRAME_TIME);
    EXPECT_EQ(PaintedAt(t0 + 80ms + 5 * FRAME_TIME + 1ms), 3);
    EXPECT_EQ(PaintedAt(t0 + 180ms + 5 * FRAME_TIME + 1ms), 5);
}

TEST_F(PictureClockRealTime, ASeekDropsTheFramesNotHeardAndThePictureWaitsForTheNewPlace)
{
    using namespace std::chrono_literals;
    const Clock::time_point t0 = Clock::now();
    OpenAt(t0);
    m_pSink->Take(2 * FRAME_BYTES, t0);
    EXPECT_EQ(PaintedAt(t0 + FRAME_TIME + 1ms), 1);
    (*m_pView)->SeekToSeconds(0.5);
    while (WaveOutDeliverNotifications() > 0) {
        // the buffers given back are refilled from the new place
    }
    // Frames 2 to 9 of the old place never sound: until the new place is heard, the picture
    // stays on frame 1.
    EXPECT_EQ(PaintedAt(t0 + 200ms), 1);
    m_pSink->Take(FRAME_BYTES, t0 + 300ms);
    EXPECT_EQ(PaintedAt(t0 + 250ms), 1);
    const long long nFrame = PaintedAt(t0 + 301ms);
    EXPECT_GT(nFrame, 9);
    EXPECT_NEAR((*m_pView)->PaintedFrame().dStreamSeconds, 0.5, 0.03);
}

TEST_F(PictureClockRealTime, TheKeysMoveThePictureInStepsOfTenMillisecondsUpToItsLimit)
{
    CTestView view(100, 50);
    view->OnCmdMsg(ID_PICTURE_LATER);
    view->OnCmdMsg(ID_PICTURE_LATER);
    EXPECT_EQ(view->PictureDelayMs(), 20);
    EXPECT_EQ(view->PictureDelayText(), QString::fromUtf8("Сдвиг картинки: +20 мс"));
    for (int n = 0; n < 6; ++n)
        view->OnCmdMsg(ID_PICTURE_EARLIER);
    EXPECT_EQ(view->PictureDelayText(), QString::fromUtf8("Сдвиг картинки: -40 мс"));
    view->SetPictureDelayMs(0);
    EXPECT_EQ(view->PictureDelayText(), QString::fromUtf8("Сдвиг картинки: 0 мс"));
    view->SetPictureDelayMs(10000);
    EXPECT_EQ(view->PictureDelayMs(), CVirelmoView::MAX_PICTURE_DELAY_MS);
}

} // namespace
