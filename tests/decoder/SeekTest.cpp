// Seeking by frame: after a seek the decoder plays exactly what decoding the stream from its
// start plays from that frame on, to the bit, for every kind of stream and every way the index
// finds the frame.
#include "FreeFormatStreams.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/StreamIndex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include <string>
#include <vector>

namespace {

using Pcm = std::vector<int16_t>;

Pcm FramePcm(const CMpegAudioDecoder& decoder)
{
    return Pcm(decoder.m_pcmBuffer, decoder.m_pcmBuffer + 2 * decoder.m_nSamples);
}

// The frames the player plays: each one that decodes, until the end.
std::vector<Pcm> PlayToEnd(CMpegAudioDecoder& decoder, size_t nLimit = SIZE_MAX)
{
    std::vector<Pcm> frames;
    while (frames.size() < nLimit) {
        const int nResult = decoder.DecodeFrame();
        if (decoder.m_nStreamEnd)
            break;
        if (nResult == CMpegAudioDecoder::FRAME_DECODED)
            frames.push_back(FramePcm(decoder));
    }
    return frames;
}

// Seeks one decoder about the stream at strPath (forward from the start, back, into the middle,
// to the start) and checks each time that it plays what decoding the whole stream plays from a
// frame on, and that the frame lies within nTolerance frames of the target.
void ExpectSeeksPlayTheStream(const std::string& strPath, long long nTolerance)
{
    CMpegAudioDecoder reference;
    ASSERT_TRUE(reference.Open(strPath));
    const std::vector<Pcm> whole = PlayToEnd(reference);
    ASSERT_GT(whole.size(), 20u);

    CMpegStreamIndex index;
    ASSERT_TRUE(index.Open(strPath));
    while (!index.Walk(1 << 20)) {
    }
    // Decoder frames before audio frame 0: an information frame plays as a frame.
    const long long nLead = index.HasInformationFrame() ? 1 : 0;
    ASSERT_EQ(index.FrameCount() + nLead, static_cast<long long>(whole.size()));

    // One decoder seeks about: forward from the start, back, into the middle, to the start.
    // Near the start the stream is played as it starts, from silent filter memories, as the
    // reference decoder (a new one) starts it.
    CMpegAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(strPath));
    PlayToEnd(decoder, 5);
    const long long nCount = index.FrameCount();
    for (long long nTarget : {nCount / 2, nCount / 5, nCount - 3, 3LL, 1LL, 0LL, nCount / 3}) {
        SCOPED_TRACE(testing::Message() << "target frame " << nTarget);
        ASSERT_TRUE(decoder.SeekFrame(index, nTarget));
        const std::vector<Pcm> played = PlayToEnd(decoder);
        ASSERT_GE(played.size(), 2u);
        // Where the seek landed: the second frame played is found in the whole stream, as
        // many frames before its end (the first must be right too, and is checked below).
        size_t nAt = 0;
        while (nAt < whole.size() &&
               (whole[nAt] != played[1] || whole.size() - nAt != played.size() - 1))
            ++nAt;
        ASSERT_LT(nAt, whole.size()) << "the second frame played is no frame of the stream";
        ASSERT_GE(nAt, 1u);
        const long long nLanded = static_cast<long long>(nAt) - 1 - nLead;
        EXPECT_LE(std::abs(nLanded - nTarget), nTolerance);
        ASSERT_EQ(played.size(), whole.size() - (nAt - 1));
        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], whole[nAt - 1 + i]) << "frame " << i << " after the seek";
    }
}

struct SCase
{
    const char* pszFile;
};

class SeekTest : public testing::TestWithParam<SCase>
{
};

TEST_P(SeekTest, PlayingFromASeekEqualsPlayingTheWholeStreamFromThereOn)
{
    // Walked, the index places every frame: a seek lands on the frame asked for.
    ExpectSeeksPlayTheStream(FixturePath(GetParam().pszFile), 0);
}

TEST(FreeFormatSeekTest, SeeksLandOnTheFramesTheDecoderPlays)
{
    // Streams whose frame length the index would misread without the decoder's rules (a false
    // header in every frame) or whose padding drifts an estimate from one length per frame.
    const SFreeFormatStream streams[] = {
        {.nFalseHeaderAt = 30},
        {.nFalseHeaderAt = 40},
        {.nPaddedInTen = 5},
        {.nFrames = 400, .nPaddedInTen = 9},
    };
    for (const SFreeFormatStream& s : streams) {
        SCOPED_TRACE(testing::Message() << s.nFrames << " frames, " << s.nPaddedInTen
                                        << " in ten padded, false header at " << s.nFalseHeaderAt);
        const CTempFile file(MakeFreeFormatStream(s));
        ExpectSeeksPlayTheStream(file.Path(), 0);
    }
}

TEST_P(SeekTest, ASeekToTheEndOrBeyondEndsTheStream)
{
    const std::string strPath = FixturePath(GetParam().pszFile);
    CMpegStreamIndex index;
    ASSERT_TRUE(index.Open(strPath));
    while (!index.Walk(1 << 20)) {
    }
    CMpegAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(strPath));
    for (long long nTarget : {index.FrameCount(), index.FrameCount() + 100}) {
        ASSERT_TRUE(decoder.SeekFrame(index, nTarget));
        EXPECT_EQ(PlayToEnd(decoder).size(), 0u);
        EXPECT_NE(decoder.m_nStreamEnd, 0);
    }
}

const SCase s_cases[] = {
    {"l3-48k-stereo-128.mp3"},        // one frame length
    {"l3-44k-stereo-128.mp3"},        // padded frames
    {"l3-44k-joint-attacks-128.mp3"}, // short blocks, a busy reservoir
    {"l3-22k-joint-64.mp3"},          // lower sampling frequencies: one granule a frame
    {"l3-8k-mono-16.mp3"},            // MPEG 2.5, mono, tiny frames
    {"l3-44k-id3v2.mp3"},             // audio after a tag
    {"l3-44k-junk.mp3"},              // audio after junk
    {"vbr-l3-44k-bands.mp3"},         // variable bitrate, no information frame
    {"vbr-l3-44k-xing.mp3"},          // variable bitrate, Xing table of contents
    {"gapless-1.mp3"},                // one bitrate, LAME's Info frame
    {"l2-44k-stereo-128.mp2"},        // Layer II
    {"l2-48k-stereo-192.mp2"},
    {"ff-l3-44k-stereo-256.mp3"}, // free format
};

INSTANTIATE_TEST_SUITE_P(Fixtures, SeekTest, testing::ValuesIn(s_cases),
                         [](const testing::TestParamInfo<SCase>& info) {
                             std::string strName = info.param.pszFile;
                             for (char& c : strName) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return strName;
                         });

TEST(SeekInputTest, NoStreamNoSeek)
{
    CMpegAudioDecoder decoder;
    EXPECT_FALSE(decoder.SeekInput(0, -1));
    CMpegStreamIndex index;
    EXPECT_FALSE(decoder.SeekFrame(index, 0));
}

} // namespace
