// Spectral lines of Layer I and II frames: run back through the Layer III hybrid filterbank
// they give the sub-band samples the synthesis got, granules come out as the samples arrive,
// a new stream starts afresh, and their levels follow those of an MP3 of the same sound.
#include "FixtureSignals.h"
#include "Layer12Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace l12;

constexpr int GRANULE = 18; // samples per sub-band in a granule

// The inverse of the lines: a second decoder's Layer III hybrid filterbank (its side information
// is all zero: long blocks, normal window), fed one published granule at a time. Collects the
// resulting sub-band samples per channel and sub-band in time order.
class CLayer3Inverse
{
public:
    CLayer3Inverse() : m_pDec(std::make_unique<CMpegAudioDecoder>()) {}

    void AddGranule(const double lines[2][CMpegAudioDecoder::GRANULE_LINES])
    {
        for (int ch = 0; ch < 2; ++ch) {
            double hy[CMpegAudioDecoder::GRANULE_LINES];
            std::memcpy(hy, lines[ch], sizeof(hy));
            m_pDec->HybridFilterbank(hy, 0, ch);
            for (int t = 0; t < GRANULE; ++t) {
                for (int sb = 0; sb < SUBBANDS; ++sb)
                    m_samples[ch][sb].push_back(CMpegAudioDecoder::s_dHybridOut[ch][t][sb]);
            }
        }
    }

    // Takes the granules the decoder published for its last frame.
    void AddPublished(const CMpegAudioDecoder& dec)
    {
        for (int gr = 0; gr < dec.m_nSpectrumGranules; ++gr)
            AddGranule(dec.m_dSpectrum[gr]);
    }

    const std::vector<double>& Samples(int ch, int sb) const { return m_samples[ch][sb]; }

private:
    std::unique_ptr<CMpegAudioDecoder> m_pDec;
    std::vector<double> m_samples[2][SUBBANDS];
};

// The inverse returns every sub-band sample of the blocks one granule late (the first granule
// of output is the half-block before the stream, silence), up to the last complete granule.
void ExpectSamplesReturn(const CLayer3Inverse& inverse, const std::vector<SubbandBlock>& blocks,
                         int nChannels)
{
    const size_t nGranules = blocks.size() / GRANULE;
    double dLargest = 0.0;
    for (int ch = 0; ch < 2; ++ch) {
        const int nSource = nChannels == 2 ? ch : 0; // a single channel is shown on both sides
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            const std::vector<double>& got = inverse.Samples(ch, sb);
            ASSERT_EQ(got.size(), nGranules * GRANULE);
            for (size_t t = 0; t < got.size(); ++t) {
                const double want = t < GRANULE ? 0.0 : blocks[t - GRANULE][nSource][sb];
                dLargest = std::max(dLargest, std::fabs(want));
                ASSERT_NEAR(got[t], want, 1e-12)
                    << "channel " << ch << " sub-band " << sb << " sample " << t;
            }
        }
    }
    EXPECT_GT(dLargest, 0.1) << "the blocks are too quiet to show anything";
}

// Allocations with odd and even sub-bands, gaps, and the top sub-band.
const int ALLOC_L1[2][32] = {
    {3, 5, 14, 0, 5, 2, 0, 2, 0, 4, 7, 0, 0, 3, 1, 0,
     0, 0, 0,  4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {2, 4, 4, 6, 0, 1, 0, 3, 3, 0, 0, 0, 0,  0, 0, 0,
     9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 1},
};

FrameHeaderFields Header(int layer, int mode, int bitrateIndex, int protection = 1)
{
    FrameHeaderFields h;
    h.layer = layer;
    h.id = 1;
    h.samplingIndex = 0;
    h.bitrateIndex = bitrateIndex;
    h.mode = mode;
    h.protection = protection;
    return h;
}

// A Layer I stream of nFrames frames and the blocks it stands for.
void MakeLayer1Stream(const FrameHeaderFields& h, int nFrames, std::vector<uint8_t>& bytes,
                      std::vector<SubbandBlock>& blocks)
{
    for (int i = 0; i < nFrames; ++i) {
        Layer1Frame f;
        f.h = h;
        std::memcpy(f.alloc, ALLOC_L1, sizeof(f.alloc));
        FillLayer1(f, 100 + i);
        const std::vector<uint8_t> frame = WriteLayer1(f);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        const std::vector<SubbandBlock> b = ExpectedLayer1(f);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
}

// A Layer II stream at 44.1 kHz and 56 to 80 kbit/s per channel (allocation table 0); frames listed
// in bBadCrc carry a wrong check word and stand for three silent blocks, as the decoder plays them.
void MakeLayer2Stream(const FrameHeaderFields& h, const std::vector<bool>& bBadCrc,
                      std::vector<uint8_t>& bytes, std::vector<SubbandBlock>& blocks)
{
    const RefAllocTable table = LoadAllocTable(0);
    ASSERT_FALSE(table.empty());
    for (size_t i = 0; i < bBadCrc.size(); ++i) {
        Layer2Frame f;
        f.h = h;
        FillLayer2(f, table, 200 + static_cast<uint32_t>(i));
        f.bBadCrc = bBadCrc[i];
        const std::vector<uint8_t> frame = WriteLayer2(f, table);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        if (bBadCrc[i]) {
            blocks.insert(blocks.end(), 3, SubbandBlock{});
        } else {
            const std::vector<SubbandBlock> b = ExpectedLayer2(f, table);
            blocks.insert(blocks.end(), b.begin(), b.end());
        }
    }
}

struct DecodedSpectrum
{
    std::vector<int> granules; // m_nSpectrumGranules after each frame
    std::vector<int> channels; // m_nSpectrumChannels after each frame
    CLayer3Inverse inverse;
};

void DecodeSpectrum(CMpegAudioDecoder& dec, const std::string& strPath, int nFrames,
                    DecodedSpectrum& out)
{
    ASSERT_TRUE(dec.Open(strPath));
    for (int i = 0; i < nFrames; ++i) {
        ASSERT_EQ(dec.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << "frame " << i;
        out.granules.push_back(dec.m_nSpectrumGranules);
        out.channels.push_back(dec.m_nSpectrumChannels);
        out.inverse.AddPublished(dec);
        if (dec.m_nSpectrumGranules == 1) {
            // A lone granule is in both slots, so the picture reads no older sound.
            EXPECT_EQ(
                std::memcmp(dec.m_dSpectrum[0], dec.m_dSpectrum[1], sizeof(dec.m_dSpectrum[0])), 0);
        }
        if (dec.m_nChannels == 1) {
            EXPECT_EQ(
                std::memcmp(dec.m_dSpectrum[0][0], dec.m_dSpectrum[0][1], 576 * sizeof(double)), 0);
        }
    }
}

} // namespace

// The lines are the forward transform whose inverse is the Layer III filterbank: passed back
// through it they give exactly the sub-band samples the synthesis was given. Layer I frames
// complete a granule in two of every three frames; Layer II frames two granules each, also when
// a damaged frame (three silent blocks) shifts where the granules end.
TEST(Layer12Spectrum, LinesReturnTheSubbandSamplesThroughTheLayer3Filterbank)
{
    struct Case
    {
        const char* name;
        int layer;
        FrameHeaderFields h;
        std::vector<bool> bBadCrc; // Layer II: one entry per frame
        int nFrames;               // Layer I
        std::vector<int> granules;
    };
    const Case cases[] = {
        {"Layer I stereo", 1, Header(1, 0, 14), {}, 6, {0, 1, 1, 0, 1, 1}},
        {"Layer I single channel", 1, Header(1, 3, 8), {}, 3, {0, 1, 1}},
        {"Layer I joint stereo", 1, Header(1, 1, 14), {}, 3, {0, 1, 1}},
        {"Layer II stereo", 2, Header(2, 0, 8), {false, false, false}, 0, {2, 2, 2}},
        {"Layer II with a damaged frame",
         2,
         Header(2, 0, 8, 0),
         {false, true, false, false},
         0,
         {2, 0, 2, 2}},
        {"Layer II single channel", 2, Header(2, 3, 5), {false, false}, 0, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        std::vector<SubbandBlock> blocks;
        if (c.layer == 1)
            MakeLayer1Stream(c.h, c.nFrames, bytes, blocks);
        else
            MakeLayer2Stream(c.h, c.bBadCrc, bytes, blocks);
        CTempFile file(bytes);

        auto dec = std::make_unique<CMpegAudioDecoder>();
        DecodedSpectrum got;
        DecodeSpectrum(*dec, file.Path(), static_cast<int>(c.granules.size()), got);
        EXPECT_EQ(got.granules, c.granules);
        EXPECT_EQ(got.channels, std::vector<int>(c.granules.size(), Channels(c.h)));
        ExpectSamplesReturn(got.inverse, blocks, Channels(c.h));
    }
}

// A stream that turns from one channel to two: while there was one, the second channel's lines
// were the first's, so the second channel's samples continue from what was heard.
TEST(Layer12Spectrum, SecondChannelContinuesFromTheSingleOne)
{
    std::vector<uint8_t> bytes;
    std::vector<SubbandBlock> blocks;
    MakeLayer2Stream(Header(2, 3, 5), {false, false}, bytes, blocks);
    for (SubbandBlock& b : blocks)
        b[1] = b[0];
    MakeLayer2Stream(Header(2, 0, 8), {false, false}, bytes, blocks);
    CTempFile file(bytes);

    auto dec = std::make_unique<CMpegAudioDecoder>();
    DecodedSpectrum got;
    DecodeSpectrum(*dec, file.Path(), 4, got);
    EXPECT_EQ(got.channels, (std::vector<int>{1, 1, 2, 2}));
    ExpectSamplesReturn(got.inverse, blocks, 2);
}

// Opening a stream forgets the samples of the previous one: the new stream's granules fall
// where a fresh decoder puts them and hold the same lines.
TEST(Layer12Spectrum, OpenStartsTheGranulesAfresh)
{
    std::vector<uint8_t> bytes;
    std::vector<SubbandBlock> blocks;
    MakeLayer1Stream(Header(1, 0, 14), 3, bytes, blocks);
    CTempFile file(bytes);

    auto used = std::make_unique<CMpegAudioDecoder>();
    DecodedSpectrum first;
    DecodeSpectrum(*used, file.Path(), 2, first); // leaves 6 samples of a granule waiting
    DecodedSpectrum again;
    DecodeSpectrum(*used, file.Path(), 3, again);

    auto fresh = std::make_unique<CMpegAudioDecoder>();
    DecodedSpectrum want;
    DecodeSpectrum(*fresh, file.Path(), 3, want);
    EXPECT_EQ(again.granules, want.granules);
    EXPECT_EQ(std::memcmp(used->m_dSpectrum, fresh->m_dSpectrum, sizeof(used->m_dSpectrum)), 0);
}

// With the lines turned off, as a decoder to a file runs, Layer I and II frames give the same
// PCM, report no granules and leave the lines untouched.
TEST(Layer12Spectrum, LinesTurnedOffLeaveThePcmAsItIs)
{
    std::vector<uint8_t> bytes;
    std::vector<SubbandBlock> blocks;
    MakeLayer2Stream(Header(2, 0, 8), std::vector<bool>(4, false), bytes, blocks);
    MakeLayer1Stream(Header(1, 0, 14), 4, bytes, blocks);
    CTempFile file(bytes);

    auto with = std::make_unique<CMpegAudioDecoder>();
    auto without = std::make_unique<CMpegAudioDecoder>();
    without->m_bLayer12Lines = false;
    ASSERT_TRUE(with->Open(file.Path()));
    ASSERT_TRUE(without->Open(file.Path()));
    const std::vector<double> untouched(&without->m_dSpectrum[0][0][0],
                                        &without->m_dSpectrum[0][0][0] + 2 * 2 * 576);
    int nGranules = 0;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(with->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << "frame " << i;
        ASSERT_EQ(without->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << "frame " << i;
        ASSERT_EQ(without->m_nSamples, with->m_nSamples) << "frame " << i;
        EXPECT_EQ(0, std::memcmp(without->m_pcmBuffer, with->m_pcmBuffer,
                                 4 * static_cast<size_t>(with->m_nSamples)))
            << "frame " << i;
        EXPECT_EQ(without->m_nSpectrumGranules, 0) << "frame " << i;
        nGranules += with->m_nSpectrumGranules;
    }
    EXPECT_GT(nGranules, 0) << "the stream must make lines where they are wanted";
    EXPECT_EQ(0, std::memcmp(untouched.data(), without->m_dSpectrum, sizeof(without->m_dSpectrum)));
}

namespace {

// Band levels of a file over time: the energy per group of lines summed over each pair of
// consecutive granules (1152 samples of sound, what the picture analyses per MPEG-1 frame), in
// dB: [pair][channel][group]. A single granule's lines of a steady tone rise and fall with the
// tone's phase against the granule, and the two encoders' delays differ, so pairs compare the
// sound rather than that phase.
constexpr int GROUP_EDGES[] = {2, 6, 12, 24, 48, 96, 192, 288}; // lines; 38.3 Hz apart at 44.1 kHz
constexpr int GROUPS = sizeof(GROUP_EDGES) / sizeof(GROUP_EDGES[0]) - 1;
using GroupLevels = std::array<std::array<double, GROUPS>, 2>;

std::vector<GroupLevels> BandLevels(const char* file)
{
    std::vector<GroupLevels> energies;
    auto dec = std::make_unique<CMpegAudioDecoder>();
    EXPECT_TRUE(dec->Open(FixturePath(file)));
    for (;;) {
        const int nResult = dec->DecodeFrame();
        if (dec->m_nStreamEnd)
            break;
        if (nResult != CMpegAudioDecoder::FRAME_DECODED)
            continue;
        for (int gr = 0; gr < dec->m_nSpectrumGranules; ++gr) {
            GroupLevels e{};
            for (int ch = 0; ch < 2; ++ch) {
                for (int b = 0; b < GROUPS; ++b) {
                    for (int i = GROUP_EDGES[b]; i < GROUP_EDGES[b + 1]; ++i)
                        e[ch][b] += dec->m_dSpectrum[gr][ch][i] * dec->m_dSpectrum[gr][ch][i];
                }
            }
            energies.push_back(e);
        }
    }
    std::vector<GroupLevels> levels;
    for (size_t g = 0; g + 1 < energies.size(); ++g) {
        GroupLevels l;
        for (int ch = 0; ch < 2; ++ch) {
            for (int b = 0; b < GROUPS; ++b)
                l[ch][b] = 10 * std::log10(energies[g][ch][b] + energies[g + 1][ch][b] + 1e-10);
        }
        levels.push_back(l);
    }
    return levels;
}

} // namespace

// One sound, steady tones and noise bands that change every 0.75 s, encoded as Layer III and as
// Layer II: the band levels of the Layer II lines follow those of the Layer III lines over time,
// once the encoders' different delays are lined up. Measured: mean difference 0.55 dB, median
// |difference| 0.62 dB, 90th percentile 2.5 dB (the largest differences are a tone on a group
// edge and at the section changes). Lines without the odd sub-bands' inversion undone, or a
// scale off by 1 dB, fail.
TEST(Layer12Spectrum, BandLevelsFollowAnMp3OfTheSameSound)
{
    const std::vector<GroupLevels> mp3 = BandLevels("l3-44k-bands-128.mp3");
    const std::vector<GroupLevels> mp2 = BandLevels("l2-44k-bands-128.mp2");
    ASSERT_GT(mp3.size(), 200u);
    ASSERT_GT(mp2.size(), 200u);

    // Compared: every group within 30 dB of the loudest group of the same time and channel in
    // the MP3, away from the ends of the files.
    auto differences = [&](int nLag) {
        std::vector<double> diff;
        for (size_t g = 4; g + 4 < mp3.size(); ++g) {
            const long long j = static_cast<long long>(g) + nLag;
            if (j < 4 || j + 4 >= static_cast<long long>(mp2.size()))
                continue;
            for (int ch = 0; ch < 2; ++ch) {
                const auto& a = mp3[g][ch];
                const auto& b = mp2[static_cast<size_t>(j)][ch];
                const double dTop = *std::max_element(a.begin(), a.end());
                for (int k = 0; k < GROUPS; ++k) {
                    if (a[k] > dTop - 30)
                        diff.push_back(b[k] - a[k]);
                }
            }
        }
        return diff;
    };
    auto meanAbs = [](const std::vector<double>& d) {
        double s = 0;
        for (double x : d)
            s += std::fabs(x);
        return d.empty() ? 1e9 : s / d.size();
    };
    int nLag = 0;
    for (int lag = -3; lag <= 3; ++lag) {
        if (meanAbs(differences(lag)) < meanAbs(differences(nLag)))
            nLag = lag;
    }
    EXPECT_LE(std::abs(nLag), 1) << "the encoders' delays differ by about one granule only";
    std::vector<double> diff = differences(nLag);
    ASSERT_GT(diff.size(), 1000u);
    double dMean = 0;
    for (double x : diff)
        dMean += x;
    dMean /= diff.size();
    std::vector<double> absDiff;
    for (double x : diff)
        absDiff.push_back(std::fabs(x));
    std::sort(absDiff.begin(), absDiff.end());
    const double dMedian = absDiff[absDiff.size() / 2];
    const double d90 = absDiff[absDiff.size() * 9 / 10];
    std::printf("lag %d granules, %zu comparisons: mean difference %.2f dB, |difference| median "
                "%.2f dB, 90th percentile %.2f dB\n",
                nLag, diff.size(), dMean, dMedian, d90);
    EXPECT_NEAR(dMean, 0.0, 1.0) << "a level offset between the layers";
    EXPECT_LT(dMedian, 1.2);
    EXPECT_LT(d90, 4.0);
}
