// Beep: tones go to the installed output, in order; the audio options choose that output.
#include "platform/Beep.h"
#include "decoder/MpegAudioDecoder.h"
#include "platform/AudioOptions.h"
#include "platform/WaveSink.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Tones = std::vector<std::pair<int, int>>;

// Tones sounded during a test land in m_tones through a recording output that stands in for the
// real one.
class BeepTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda captures this, so it has to be uninstalled before the fixture is destroyed;
        // the output it replaces is kept for TearDown.
        m_fnPrevious = SetBeepOutput(
            [this](int nFrequency, int nDuration) { m_tones.emplace_back(nFrequency, nDuration); });
    }
    void TearDown() override
    {
        SetBeepOutput(m_fnPrevious);
        // The decoder's hook and the sink outlive a single test, so they are cleared here even for
        // tests that never set them.
        SetDecoderBeep(nullptr);
        WaveOutSetSink(nullptr);
    }

    BeepOutput m_fnPrevious;
    Tones m_tones;
};

TEST_F(BeepTest, TonesReachTheInstalledOutputInOrder)
{
    Beep(0, 500);
    Beep(1000, 40);
    Beep(5000, 40);
    EXPECT_EQ(m_tones, (Tones{{0, 500}, {1000, 40}, {5000, 40}}));

    const BeepOutput fnRecorder = SetBeepOutput(nullptr);
    Beep(2000, 40); // no output: nothing happens
    SetBeepOutput(fnRecorder);
    Beep(3000, 40);
    // Three tones before the gap and one after it make four: the 2000 tone is neither recorded nor
    // held back until an output returns.
    EXPECT_EQ(m_tones.size(), 4u);
    EXPECT_EQ(m_tones.back(), std::make_pair(3000, 40));
}

TEST_F(BeepTest, ServesAsTheDecodersBeepHook)
{
    SetDecoderBeep(&Beep);
    CMpegAudioDecoder decoder;
    decoder.Close();
    EXPECT_EQ(m_tones, (Tones{{1000, 40}, {2000, 40}, {1000, 40}, {2000, 40}}));
}

TEST_F(BeepTest, AudioOptionsChooseTheMatchingOutput)
{
    using Function = void (*)(int, int);
    struct Case
    {
        EAudioSink eSink;
        bool bFast;
        Function pExpected;
    };
    // bFast outweighs the sink: Sdl expects BeepThroughSdl only while it is false.
    const Case cases[] = {
        {EAudioSink::Sdl, false, BeepThroughSdl},     {EAudioSink::Wav, false, BeepAsSilence},
        {EAudioSink::Null, false, BeepAsSilence},     {EAudioSink::Wav, true, BeepWithoutWaiting},
        {EAudioSink::Null, true, BeepWithoutWaiting}, {EAudioSink::Sdl, true, BeepWithoutWaiting},
    };
    for (const Case& c : cases) {
        SAudioOptions options;
        options.eSink = c.eSink;
        options.strWavPath = QStringLiteral("/tmp/unused.wav");
        options.bFast = c.bFast;
        ConfigurePlatformAudio(options);
        // SetBeepOutput returns the output it replaces, which is how the test reads what the
        // options installed.
        const BeepOutput fnOutput = SetBeepOutput(nullptr);
        // target() gives null unless the stored callable has exactly this function pointer type,
        // so the assertion guards the dereference below.
        ASSERT_NE(fnOutput.target<Function>(), nullptr);
        EXPECT_EQ(*fnOutput.target<Function>(), c.pExpected)
            << static_cast<int>(c.eSink) << " fast " << c.bFast;
    }
}

} // namespace
