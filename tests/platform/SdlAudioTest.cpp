// The sdl sink and the SDL tone, on SDL's sound-card-free drivers: dummy (consumes in real
// time and discards) and disk (writes what the device was given to a file).
#include "platform/SdlAudio.h"
#include "TestFiles.h"
#include "WaveOutTestSupport.h"
#include "platform/Beep.h"
#include "platform/SdlTones.h"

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

TEST_F(SdlAudioTest, TonesAreQueuedAndEndOnTheDummyDriverAndWithoutAnyDriver)
{
    for (const char* pszDriver : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(pszDriver);
        setenv("SDL_AUDIODRIVER", pszDriver, 1);
        // The pause first: the tones are still to come when the calls have returned.
        BeepThroughSdl(0, 300);
        BeepThroughSdl(1000, 40);
        BeepThroughSdl(5000, 0);
        EXPECT_TRUE(WaitForSdlTones(10000));
        EXPECT_FALSE(WaitForSdlTones(0)); // nothing left to wait for
    }
}

// Sign changes of the samples in [nFrom, nFrom + nCount).
int SignChanges(const std::vector<int16_t>& samples, size_t nFrom, size_t nCount)
{
    int nChanges = 0;
    for (size_t i = nFrom + 1; i < nFrom + nCount && i < samples.size(); ++i)
        nChanges += (samples[i - 1] < 0) != (samples[i] < 0);
    return nChanges;
}

// The tones the device was given, read back from the disk driver's file: in order, each exactly
// its length (40 ms: 1764 samples at 44.1 kHz) and at its frequency (two sign changes per
// period), the pause at least its length in silence, and silence after the last. (They follow
// each other without a gap when the tones' thread keeps up; a loaded machine may delay it, so the
// test finds each tone's start rather than counting on that.)
TEST_F(SdlAudioTest, ASequenceOfTonesReachesTheDeviceInOrderWithItsLengths)
{
    const std::string strRaw = TempPath(".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", strRaw.c_str(), 1);
    const std::vector<std::pair<int, int>> tones = {
        {1000, 40}, {3000, 40}, {0, 40}, {2000, 40}, {5000, 40}};
    for (const auto& [nFrequency, nDuration] : tones)
        BeepThroughSdl(nFrequency, nDuration);
    ASSERT_TRUE(WaitForSdlTones(10000));
    unsetenv("SDL_DISKAUDIOFILE");

    const std::vector<uint8_t> bytes = ReadWholeFile(strRaw);
    std::remove(strRaw.c_str());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    auto isSilent = [&](size_t nFrom, size_t nTo) {
        return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(nFrom),
                           samples.begin() + static_cast<std::ptrdiff_t>(nTo),
                           [](int16_t v) { return v == 0; });
    };
    constexpr size_t TONE_SAMPLES = 1764;
    size_t nAt = 0;
    size_t nPauseFrom = 0;
    for (size_t k = 0; k < tones.size(); ++k) {
        SCOPED_TRACE(k);
        if (tones[k].first == 0) {
            nPauseFrom = nAt;
            continue;
        }
        // A tone starts at 0 and rises from its next sample.
        const auto itFirst = std::find_if(samples.begin() + static_cast<std::ptrdiff_t>(nAt),
                                          samples.end(), [](int16_t v) { return v != 0; });
        ASSERT_NE(itFirst, samples.end());
        const size_t nStart = static_cast<size_t>(itFirst - samples.begin()) - 1;
        ASSERT_GE(samples.size(), nStart + TONE_SAMPLES);
        if (nPauseFrom != 0) {
            EXPECT_GE(nStart - nPauseFrom, TONE_SAMPLES);
            nPauseFrom = 0;
        }
        const int nExpected = 2 * tones[k].first * 40 / 1000;
        EXPECT_NEAR(SignChanges(samples, nStart, TONE_SAMPLES), nExpected, 2);
        nAt = nStart + TONE_SAMPLES;
    }
    EXPECT_TRUE(isSilent(nAt, samples.size()));
}

} // namespace
