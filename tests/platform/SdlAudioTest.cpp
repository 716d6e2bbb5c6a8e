// The sdl sink and the SDL tone, on SDL's sound-card-free drivers: dummy (consumes in real
// time and discards) and disk (writes what the device was given to a file).
#include "SdlAudio.h"
#include "Beep.h"
#include "TestFiles.h"
#include "WaveOutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class SdlAudioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        WaveOutSetSink(MakeSdlSink());
    }
    void TearDown() override
    {
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
        unsetenv("SDL_AUDIODRIVER");
    }

    // Opens the SDL device, plays the buffers to their return and closes it.
    void Play(std::vector<std::unique_ptr<STestBuffer>>& buffers)
    {
        ASSERT_EQ(waveOutGetNumDevs(), 1u);
        CNotificationRecorder target;
        PlayBuffers(PcmFormat(44100), buffers, target);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(target.notes.size(), buffers.size() + 2);
        for (size_t k = 0; k < buffers.size(); ++k)
            EXPECT_EQ(target.notes[1 + k].pHeader, &buffers[k]->header);
    }
};

TEST_F(SdlAudioTest, DummyDriverPlaysBuffersInRealTimeAndCloses)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::unique_ptr<STestBuffer>> buffers;
    for (size_t n : {3528u, 0u, 3528u, 1764u}) // 20 ms, nothing, 20 ms, 10 ms
        buffers.push_back(std::make_unique<STestBuffer>(n, static_cast<int>(buffers.size()) + 1));
    Play(buffers);
}

TEST_F(SdlAudioTest, DiskDriverReceivesTheQueuedBytesWithSilenceAroundThem)
{
    const std::string strRaw = TempPath(".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", strRaw.c_str(), 1);
    std::vector<std::unique_ptr<STestBuffer>> buffers;
    for (size_t n : {3528u, 0u, 1764u})
        buffers.push_back(std::make_unique<STestBuffer>(n, static_cast<int>(buffers.size()) + 1));
    Play(buffers);
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<uint8_t> expected;
    for (const auto& pBuffer : buffers)
        expected.insert(expected.end(), pBuffer->data.begin(), pBuffer->data.end());
    const std::vector<uint8_t> output = ReadWholeFile(strRaw);
    std::remove(strRaw.c_str());
    // The device plays silence until the first buffer arrives and after the last; the test
    // pattern has no zero byte, so it starts at the first byte that is not silence.
    const auto itStart =
        std::find_if(output.begin(), output.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(static_cast<size_t>(output.end() - itStart), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), itStart));
    EXPECT_TRUE(std::all_of(itStart + static_cast<std::ptrdiff_t>(expected.size()), output.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(SdlAudioTest, NoUsableDriverMeansNoDevice)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    CNotificationRecorder target;
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX format = PcmFormat(44100);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_NODRIVER);
}

TEST_F(SdlAudioTest, ToneReturnsOnTheDummyDriverAndWithoutAnyDriver)
{
    for (const char* pszDriver : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(pszDriver);
        setenv("SDL_AUDIODRIVER", pszDriver, 1);
        BeepThroughSdl(1000, 40);
        BeepThroughSdl(0, 10);
        BeepThroughSdl(5000, 0);
    }
}

} // namespace
