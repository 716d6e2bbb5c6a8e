// ResetStreamState: a decoder that has decoded anything, reset, decodes the next stream exactly
// as a newly constructed decoder does, bit for bit in its PCM and its spectral lines.
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Everything a caller sees of the frames of one stream.
struct DecodedStream
{
    std::vector<int> results;
    std::vector<int16_t> pcm;
    std::vector<double> spectrum;
    std::vector<int> spectrumCounts;
    bool operator==(const DecodedStream&) const = default;
};

// Opens path and decodes up to nFrames calls of DecodeFrame, recording what each leaves.
DecodedStream Decode(CMpegAudioDecoder& d, const std::string& path, int nFrames)
{
    DecodedStream out;
    EXPECT_TRUE(d.Open(path)) << path;
    for (int i = 0; i < nFrames && !d.m_nStreamEnd; ++i) {
        out.results.push_back(d.DecodeFrame());
        out.pcm.insert(out.pcm.end(), d.m_pcmBuffer, d.m_pcmBuffer + 2 * d.m_nSamples);
        const double* pLines = &d.m_dSpectrum[0][0][0];
        out.spectrum.insert(out.spectrum.end(), pLines, pLines + 2 * 2 * 576);
        out.spectrumCounts.push_back(d.m_nSpectrumGranules);
        out.spectrumCounts.push_back(d.m_nSpectrumChannels);
    }
    d.Close();
    return out;
}

} // namespace

TEST(DecoderReset, ResetDecoderDecodesAsANewOne)
{
    struct Case
    {
        const char* before; // decoded part of the way, leaving filters and reservoir full
        const char* after;
    };
    const Case cases[] = {
        {"l3-44k-joint-attacks-128.mp3", "l3-44k-stereo-128.mp3"},
        {"l2-44k-stereo-128.mp2", "l3-22k-joint-64.mp3"},
        {"l3-8k-mono-16.mp3", "l2-48k-stereo-192.mp2"},
        {"ff-l3-32k-stereo-640.mp3", "ff-l2-48k-mono-80.mp2"},
        {"l3-44k-stereo-128.mp3", "ff-l3-44k-stereo-256.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.after);
        const int nFrames = 40;
        auto fresh = std::make_unique<CMpegAudioDecoder>();
        const DecodedStream expected = Decode(*fresh, FixturePath(c.after), nFrames);
        ASSERT_FALSE(expected.pcm.empty());

        auto used = std::make_unique<CMpegAudioDecoder>();
        Decode(*used, FixturePath(c.before), 25);
        used->ResetStreamState();
        EXPECT_TRUE(Decode(*used, FixturePath(c.after), nFrames) == expected);
    }
}

// Without the reset, what the earlier stream left in the filters shows in the next one's first
// frame: the comparison above sees state that the reset failed to clear.
TEST(DecoderReset, WithoutItTheEarlierStreamCarriesOver)
{
    const std::string after = FixturePath("l3-44k-stereo-128.mp3");
    auto fresh = std::make_unique<CMpegAudioDecoder>();
    const DecodedStream expected = Decode(*fresh, after, 3);
    auto used = std::make_unique<CMpegAudioDecoder>();
    Decode(*used, FixturePath("l3-44k-joint-attacks-128.mp3"), 25);
    EXPECT_FALSE(Decode(*used, after, 3) == expected);
}
