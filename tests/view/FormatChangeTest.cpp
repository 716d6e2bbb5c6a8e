// A stream whose sampling rate changes in the middle: each part plays on a device opened at its
// own rate, one after the other, with no closing signal between them.
#include "PlaybackFixture.h"

namespace {

struct SPart
{
    const char* pszFixture;
    DWORD nRate;
    uint32_t nFrameBytes; // 4 bytes per sample pair
};

// Eight frames of each: MPEG-1 Layer III at 44.1 kHz stereo (lame), Layer II at 48 kHz mono
// (twolame), Layer III at 32 kHz joint stereo and MPEG-2 Layer III at 16 kHz mono (lame), twice.
const SPart PARTS[] = {
    {"l3-44k-stereo-128.mp3", 44100, 4608},
    {"l2-48k-mono-crc-48.mp2", 48000, 4608},
    {"l3-32k-joint-96.mp3", 32000, 4608},
    {"l3-16k-mono-32.mp3", 16000, 2304},
};
constexpr int FRAMES_PER_PART = 8;
constexpr int ROUNDS = 2;

TEST_F(PlaybackTest, ARateChangeInTheStreamOpensTheDeviceAgainAtTheNewRate)
{
    std::vector<std::vector<uint8_t>> parts;
    for (int nRound = 0; nRound < ROUNDS; ++nRound) {
        for (const SPart& part : PARTS) {
            const auto frames = SplitFrames(ReadWholeFile(FixturePath(part.pszFixture)));
            ASSERT_GE(frames.size(), static_cast<size_t>(FRAMES_PER_PART));
            // Each part's first frame takes nothing from the bit reservoir.
            parts.insert(parts.end(), frames.begin(), frames.begin() + FRAMES_PER_PART);
        }
    }
    const CTempFile file(Join(parts), ".mp3");
    Open(file.Path());
    ASSERT_TRUE(PumpUntilClosed());

    const std::vector<SDeviceLog> devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), std::size(PARTS) * ROUNDS);
    for (size_t n = 0; n < devices.size(); ++n) {
        SCOPED_TRACE(n);
        const SPart& part = PARTS[n % std::size(PARTS)];
        EXPECT_EQ(devices[n].format.nSamplesPerSec, part.nRate);
        EXPECT_EQ(devices[n].format.nChannels, 2);
        // Every frame of the part, on its own device.
        EXPECT_EQ(devices[n].lengths, std::vector<uint32_t>(FRAMES_PER_PART, part.nFrameBytes));
    }
    // One closing signal, at the end of all of it (after the decoder's own at the end of the
    // input), and no box.
    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(m_pView->m_bPlaying);
}

} // namespace
