// The information frame at the start of a LAME file: a frame count the file cannot hold is not
// believed, and the LAME tag after the Xing fields gives the encoder's delay and padding and its
// ReplayGain fields, where its CRC holds.
#include "LameTagBytes.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/StreamIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ESource = CMpegStreamIndex::ESource;

// The Xing fixture: 116 frames of audio behind a 417-byte information frame, whose fields lie
// where LameTagBytes.h says.
constexpr size_t FRAME_COUNT_AT = XING_FIXTURE_XING_AT + 8;
constexpr size_t LAME_AT = XING_FIXTURE_LAME_AT;
constexpr long long AUDIO_FRAMES = 116;

std::vector<uint8_t> XingFixture()
{
    return ReadWholeFile(FixturePath("vbr-l3-44k-xing.mp3"));
}

TEST(InformationFrameTest, AFrameCountTheFileCannotHoldGivesWayToTheWalk)
{
    CMpegStreamIndex walked;
    ASSERT_TRUE(walked.Open(FixturePath("vbr-l3-44k-bands.mp3")));
    while (!walked.Walk(1 << 20)) {
    }
    ASSERT_EQ(walked.FrameCount(), AUDIO_FRAMES);
    struct SCase
    {
        uint32_t nCount;
        bool bBelieved;
    };
    const SCase cases[] = {
        {1, false},           // 26 ms of a 3 s file
        {2, false},           // fewer than the longest frames could fill it with
        {0xFFFFFFFFu, false}, // 3.5 years
        {100000, false},      // more than the shortest frames could fit in
        {AUDIO_FRAMES - 1, true},
        {AUDIO_FRAMES, true},
        {AUDIO_FRAMES + 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nCount);
        std::vector<uint8_t> bytes = XingFixture();
        PutBigEndian(bytes, FRAME_COUNT_AT, c.nCount, 4);
        const CTempFile file(bytes);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        EXPECT_TRUE(index.HasInformationFrame());
        EXPECT_EQ(index.AudioStart(), 417);
        if (c.bBelieved) {
            EXPECT_EQ(index.Source(), ESource::Xing);
            EXPECT_EQ(index.FrameCount(), c.nCount);
            continue;
        }
        EXPECT_EQ(index.Source(), ESource::HeaderWalk);
        while (!index.Walk(1 << 20)) {
        }
        EXPECT_EQ(index.FrameCount(), AUDIO_FRAMES);
        EXPECT_NEAR(index.Seconds(), 3.03, 0.01);
        // Every seek lands on its frame, behind the information frame.
        for (long long n = 0; n <= AUDIO_FRAMES; n += 29)
            EXPECT_EQ(index.FrameOffset(n), walked.FrameOffset(n) + 417) << n;

        // And the decoder seeks there: a frame in the middle plays what the file plays there.
        CMpegAudioDecoder whole;
        ASSERT_TRUE(whole.Open(file.Path()));
        for (int n = 0; n <= 1 + 60; ++n) // the information frame, then 61 frames of audio
            whole.DecodeFrame();
        CMpegAudioDecoder seeking;
        ASSERT_TRUE(seeking.Open(file.Path()));
        ASSERT_TRUE(seeking.SeekFrame(index, 60));
        ASSERT_EQ(seeking.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        ASSERT_EQ(seeking.m_nSamples, whole.m_nSamples);
        EXPECT_TRUE(std::equal(seeking.m_pcmBuffer, seeking.m_pcmBuffer + 2 * seeking.m_nSamples,
                               whole.m_pcmBuffer));
        EXPECT_LE(seeking.PrimingFrames(index, 60), 66);
    }
}

TEST(InformationFrameTest, TheLameTagGivesTheEncodersDelayAndPadding)
{
    CMpegStreamIndex index;
    ASSERT_TRUE(index.Open(FixturePath("vbr-l3-44k-xing.mp3")));
    const SEncoderGap& gap = index.EncoderGap();
    EXPECT_EQ(gap.eSource, SEncoderGap::ESource::LameTag);
    EXPECT_EQ(gap.nDelay, 576);
    EXPECT_EQ(gap.nPadding, 756);
    // 3 s at 44.1 kHz: the frames less the delay and the padding.
    EXPECT_EQ(AUDIO_FRAMES * 1152 - gap.nDelay - gap.nPadding, 132300);
    // Trimmed: the information frame and the delays of the encoder and of the decoder at the
    // start, the padding less the decoder's delay at the end.
    const SGaplessTrim trim = index.GaplessTrim();
    EXPECT_EQ(trim.nSkipStart, 1152 + 576 + 529);
    EXPECT_EQ(trim.nDropEnd, 756 - 529);
    // The fixture was made without ReplayGain.
    EXPECT_FALSE(index.LameReplayGain().bTrackGain);
    EXPECT_FALSE(index.LameReplayGain().bAlbumGain);
    EXPECT_FALSE(index.LameReplayGain().bPeak);

    // Files without a LAME tag know nothing of the gap: nothing is trimmed.
    CMpegStreamIndex plain;
    ASSERT_TRUE(plain.Open(FixturePath("vbr-l3-44k-bands.mp3")));
    EXPECT_EQ(plain.EncoderGap().eSource, SEncoderGap::ESource::None);
    EXPECT_EQ(plain.GaplessTrim().nSkipStart, 0);
    EXPECT_EQ(plain.GaplessTrim().nDropEnd, 0);
}

TEST(InformationFrameTest, TheLameTagsReplayGainIsReadAndAnyTagWhoseCrcFailsIsNot)
{
    std::vector<uint8_t> bytes = XingFixture();
    // Radio gain -8.3 dB set automatically (name 1, originator 3), audiophile +2.5 dB set by
    // the user (name 2, originator 1), peak 0.75 in 23 fraction bits.
    PutBigEndian(bytes, LAME_AT + 15, LameGainField(1, 3, -83), 2);
    PutBigEndian(bytes, LAME_AT + 17, LameGainField(2, 1, 25), 2);
    PutBigEndian(bytes, LAME_AT + 11, 6291456u, 4);
    SealLameTag(bytes, LAME_AT);
    {
        const CTempFile file(bytes);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        const SLameReplayGain& gain = index.LameReplayGain();
        EXPECT_TRUE(gain.bTrackGain);
        EXPECT_DOUBLE_EQ(gain.dTrackGainDb, -8.3);
        EXPECT_TRUE(gain.bAlbumGain);
        EXPECT_DOUBLE_EQ(gain.dAlbumGainDb, 2.5);
        EXPECT_TRUE(gain.bPeak);
        EXPECT_DOUBLE_EQ(gain.dPeak, 0.75);
        EXPECT_EQ(index.EncoderGap().nDelay, 576);
    }
    // A gain field without an originator, or under the other's name, is not set.
    PutBigEndian(bytes, LAME_AT + 15, LameGainField(1, 0, 83), 2);
    PutBigEndian(bytes, LAME_AT + 17, LameGainField(1, 1, 25), 2);
    SealLameTag(bytes, LAME_AT);
    {
        const CTempFile file(bytes);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        EXPECT_FALSE(index.LameReplayGain().bTrackGain);
        EXPECT_FALSE(index.LameReplayGain().bAlbumGain);
    }
    // A damaged tag tells nothing: its CRC no longer holds.
    bytes[LAME_AT + 22] ^= 0x40;
    const CTempFile file(bytes);
    CMpegStreamIndex index;
    ASSERT_TRUE(index.Open(file.Path()));
    EXPECT_EQ(index.EncoderGap().eSource, SEncoderGap::ESource::None);
    EXPECT_FALSE(index.LameReplayGain().bPeak);
    EXPECT_EQ(index.Source(), ESource::Xing); // the Xing fields stand
}

} // namespace
