// Lasting faults of an open device: a stream that has lost its device, a queue that nothing
// takes from, a WAV file on a full disk. Each gives every buffer back, refuses later writes and
// still lets the device reset and close; a paused device is never taken for a stalled one.
#include "FaultInjectingSink.h"
#include "WaveOutTestSupport.h"
#include "platform/FileSinks.h"
#include "platform/SdlAudio.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// A second of 44.1 kHz stereo: long enough that a working device still holds it when the watch
// looks, which it does four times a second.
constexpr size_t SECOND_BYTES = 176400;

class WaveOutFaultTest : public testing::Test
{
protected:
    void SetUp() override { TestApplication(); }
    void TearDown() override
    {
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Opens the current sink and queues three one-second buffers. A sink that fails at once
    // (a full disk, as fast as it can) may refuse the later ones already.
    void OpenAndQueue()
    {
        ASSERT_EQ(waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &m_format, &m_target, 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
        for (int k = 0; k < 3; ++k) {
            m_buffers.push_back(std::make_unique<STestBuffer>(SECOND_BYTES, k + 1));
            WAVEHDR* pHeader = &m_buffers.back()->header;
            ASSERT_EQ(waveOutPrepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            const MMRESULT nResult = waveOutWrite(m_hWaveOut, pHeader, sizeof(WAVEHDR));
            if (nResult == MMSYSERR_NODRIVER && WaveOutGetFault(m_hWaveOut) != EWaveOutFault::None)
                break;
            ASSERT_EQ(nResult, MMSYSERR_NOERROR);
            ++m_nQueued;
        }
    }

    // Waits for the fault and the return of every buffer, then checks that the device takes
    // nothing more and still closes.
    void ExpectFailedAndClosable(EWaveOutFault eFault, const char* pszReason)
    {
        ASSERT_TRUE(
            PumpEventsUntil([&] { return m_target.Count(MM_WOM_DONE) == m_nQueued; }, 20000));
        QString strReason;
        EXPECT_EQ(WaveOutGetFault(m_hWaveOut, &strReason), eFault);
        EXPECT_EQ(strReason, QString::fromUtf8(pszReason));

        STestBuffer extra(4, 9);
        ASSERT_EQ(waveOutPrepareHeader(m_hWaveOut, &extra.header, sizeof(WAVEHDR)),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(m_hWaveOut, &extra.header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
        EXPECT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
        ASSERT_TRUE(PumpUntil([&] { return m_target.Count(MM_WOM_CLOSE) == 1; }));
        EXPECT_EQ(WaveOutGetFault(m_hWaveOut), EWaveOutFault::None);
    }

    const WAVEFORMATEX m_format = PcmFormat(44100);
    HWAVEOUT m_hWaveOut = nullptr;
    CNotificationRecorder m_target;
    std::vector<std::unique_ptr<STestBuffer>> m_buffers;
    int m_nQueued = 0;
};

TEST_F(WaveOutFaultTest, ALastingFaultGivesEveryBufferBackAndRefusesLaterWrites)
{
    struct SCase
    {
        const char* pszName;
        std::function<std::shared_ptr<CWaveSink>()> fnMakeSink;
        std::function<void(CFaultInjectingSink*)> fnBreak; // after the buffers are queued
        EWaveOutFault eFault;
        const char* pszReason;
    };
    const SCase cases[] = {
        {"the device is lost",
         [] { return std::make_shared<CFaultInjectingSink>(MakeNullSink(false)); },
         [](CFaultInjectingSink* pSink) { pSink->BreakOpenDevices(EWaveOutFault::DeviceLost); },
         EWaveOutFault::DeviceLost, ""},
        {"nothing is taken",
         [] {
             auto pSink = std::make_shared<CFaultInjectingSink>(MakeNullSink(false));
             pSink->SetStalled(true);
             pSink->SetStallLimit(300);
             return pSink;
         },
         nullptr, EWaveOutFault::Stalled, ""},
        {"the WAV file's disk is full",
         [] { return MakeWavSink(QStringLiteral("/dev/full"), true); }, nullptr,
         EWaveOutFault::OutputFailed, "No space left on device"},
        // SDL's disk driver gives its device up when its file cannot be written.
        {"SDL's device is lost",
         [] {
             setenv("SDL_AUDIODRIVER", "disk", 1);
             setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
             return MakeSdlSink();
         },
         nullptr, EWaveOutFault::DeviceLost, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::shared_ptr<CWaveSink> pSink = c.fnMakeSink();
        WaveOutSetSink(pSink);
        m_target.notes.clear();
        m_buffers.clear();
        m_nQueued = 0;
        OpenAndQueue();
        if (c.fnBreak)
            c.fnBreak(static_cast<CFaultInjectingSink*>(pSink.get()));
        ExpectFailedAndClosable(c.eFault, c.pszReason);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
}

// A held device takes nothing by design; its stall clock starts again when it goes on.
TEST_F(WaveOutFaultTest, APausedDeviceIsNotStalledUntilItGoesOn)
{
    auto pSink = std::make_shared<CFaultInjectingSink>(MakeNullSink(false));
    pSink->SetStalled(true);
    pSink->SetStallLimit(200);
    WaveOutSetSink(pSink);
    OpenAndQueue();
    ASSERT_EQ(waveOutPause(m_hWaveOut), MMSYSERR_NOERROR);
    const QDeadlineTimer held(700);
    PumpEventsUntil([&] { return held.hasExpired(); });
    EXPECT_EQ(WaveOutGetFault(m_hWaveOut), EWaveOutFault::None);
    EXPECT_EQ(m_target.Count(MM_WOM_DONE), 0);

    ASSERT_EQ(waveOutRestart(m_hWaveOut), MMSYSERR_NOERROR);
    ExpectFailedAndClosable(EWaveOutFault::Stalled, "");
}

} // namespace
