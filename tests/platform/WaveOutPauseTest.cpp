// Holding and restarting the wave-out device: nothing comes back while it is held, everything
// comes back in order after the restart, and reset and close work on a held device.
#include "TestFiles.h"
#include "WavReader.h"
#include "WaveOutTestSupport.h"
#include "platform/AudioOptions.h"
#include "platform/FileSinks.h"
#include "platform/WaveOutQueue.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

#include <memory>
#include <thread>

namespace {

class WaveOutPauseTest : public testing::Test
{
protected:
    void SetUp() override { TestApplication(); }

    void TearDown() override
    {
        if (m_hWaveOut && m_target.Count(MM_WOM_CLOSE) == 0) {
            waveOutReset(m_hWaveOut);
            if (waveOutClose(m_hWaveOut) == MMSYSERR_NOERROR)
                PumpUntil([this] { return m_target.Count(MM_WOM_CLOSE) == 1; });
        }
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
    }

    void Open(std::shared_ptr<CWaveSink> pSink)
    {
        WaveOutSetSink(std::move(pSink));
        const WAVEFORMATEX format = PcmFormat(44100);
        ASSERT_EQ(waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &format, &m_target, 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
        ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_OPEN) == 1; }));
    }

    void Write(STestBuffer& buffer)
    {
        ASSERT_EQ(waveOutPrepareHeader(m_hWaveOut, &buffer.header, sizeof(WAVEHDR)),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }

    // Delivers what comes within nMs; the device is expected to hold everything meanwhile.
    void PumpFor(int nMs)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (std::chrono::steady_clock::now() < tEnd)
            WaveOutWaitForNotifications(10);
    }

    CNotificationRecorder m_target;
    HWAVEOUT m_hWaveOut = nullptr;
};

TEST_F(WaveOutPauseTest, AHeldDeviceReturnsNothingUntilItIsRestarted)
{
    // Buffers of every kind: full ones and an empty one, which would otherwise come back at
    // once; the sink plays as fast as it is fed.
    const std::string strWav = TempPath(".wav");
    Open(MakeWavSink(QString::fromStdString(strWav), true));
    ASSERT_EQ(waveOutPause(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPause(m_hWaveOut), MMSYSERR_NOERROR); // held twice is still held
    STestBuffer empty(0, 1), first(4608, 2), second(4608, 3);
    Write(empty);
    Write(first);
    Write(second);
    PumpFor(300);
    EXPECT_EQ(m_target.Count(MM_WOM_DONE), 0);
    EXPECT_EQ(waveOutClose(m_hWaveOut), WAVERR_STILLPLAYING);

    ASSERT_EQ(waveOutRestart(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutRestart(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_DONE) == 3; }));
    EXPECT_EQ(m_target.notes[1].pHeader, &empty.header);
    EXPECT_EQ(m_target.notes[2].pHeader, &first.header);
    EXPECT_EQ(m_target.notes[3].pHeader, &second.header);
    ASSERT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_CLOSE) == 1; }));

    // Every byte played once, in order: the pause lost and repeated nothing.
    WavAudio wav;
    std::string strError;
    ASSERT_TRUE(ReadWav(strWav, wav, strError)) << strError;
    std::vector<char> expected(first.data);
    expected.insert(expected.end(), second.data.begin(), second.data.end());
    std::vector<int16_t> samples(expected.size() / 2);
    std::memcpy(samples.data(), expected.data(), expected.size());
    EXPECT_EQ(wav.samples, samples);
    QFile::remove(QString::fromStdString(strWav));
}

TEST_F(WaveOutPauseTest, AHeldDeviceStopsItsRealTimePaceAndGoesOnAfterTheRestart)
{
    // A paced sink: one buffer of a quarter of a second plays, the next is held by the pause.
    Open(MakeNullSink(false));
    STestBuffer first(44100, 1), second(44100, 2);
    Write(first);
    Write(second);
    ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_DONE) == 1; }));
    ASSERT_EQ(waveOutPause(m_hWaveOut), MMSYSERR_NOERROR);
    PumpFor(600); // more than the held buffer's play time
    EXPECT_EQ(m_target.Count(MM_WOM_DONE), 1);
    ASSERT_EQ(waveOutRestart(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_DONE) == 2; }));
}

TEST_F(WaveOutPauseTest, ResetGivesTheHeldBuffersBackAndAHeldDeviceCloses)
{
    Open(MakeNullSink(true));
    ASSERT_EQ(waveOutPause(m_hWaveOut), MMSYSERR_NOERROR);
    STestBuffer first(4608, 1), second(4608, 2);
    Write(first);
    Write(second);
    ASSERT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_DONE) == 2; }));
    ASSERT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([this] { return m_target.Count(MM_WOM_CLOSE) == 1; }));
    // A closed device is no longer there to hold or restart.
    EXPECT_EQ(waveOutPause(m_hWaveOut), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutRestart(m_hWaveOut), MMSYSERR_INVALHANDLE);
    m_hWaveOut = nullptr;
}

TEST(WaveOutQueuePauseTest, AHeldQueueGivesThePullingSinkNoBytes)
{
    // The SDL sink pulls; while held it gets nothing and plays silence.
    std::vector<WAVEHDR*> returned;
    CWaveOutQueue queue([&](WAVEHDR* pHeader) { returned.push_back(pHeader); });
    STestBuffer buffer(16, 1);
    queue.Push(&buffer.header);
    queue.SetPaused(true);
    char out[16];
    EXPECT_EQ(queue.Read(out, sizeof(out)), 0u);
    queue.SetPaused(false);
    EXPECT_EQ(queue.Read(out, sizeof(out)), 16u);
    EXPECT_EQ(returned, std::vector<WAVEHDR*>{&buffer.header});
}

} // namespace
