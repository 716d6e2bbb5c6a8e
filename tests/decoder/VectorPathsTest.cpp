// The vector paths of the synthesis and the hybrid filterbank (two, four and eight doubles per
// vector) against each other: every path this processor runs must give the narrowest path's
// output to the bit, on whole files and on the synthesis alone with awkward values.
#include "FixtureSignals.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/VectorLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int PATHS[] = {CMpegAudioDecoder::VECTOR_PATH_SSE2, CMpegAudioDecoder::VECTOR_PATH_AVX2,
                     CMpegAudioDecoder::VECTOR_PATH_AVX512};

// The paths this processor runs, narrowest first.
std::vector<int> SupportedPaths()
{
    std::vector<int> paths;
    for (int nPath : PATHS) {
        if (nPath <= CMpegAudioDecoder::WidestVectorPath())
            paths.push_back(nPath);
    }
    return paths;
}

// Everything a whole decode leaves, frame by frame: the PCM and the spectral lines, and at the
// end the filter memories.
struct Decoding
{
    std::vector<int16_t> pcm;
    std::vector<double> spectrum;
    std::vector<double> memories;
};

Decoding DecodeWithPath(const std::string& path, int nPath)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    EXPECT_EQ(d->SelectVectorPath(nPath), nPath);
    // The filterbank's half selectors are program-wide: every decode starts from the same ones.
    CMpegAudioDecoder::s_nOverlapHalf[0] = 0;
    CMpegAudioDecoder::s_nOverlapHalf[1] = 0;
    Decoding out;
    if (!d->Open(path)) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    for (int n = 0; n < 100000 && !d->m_nStreamEnd; ++n) {
        if (d->DecodeFrame() != CMpegAudioDecoder::FRAME_DECODED)
            continue;
        out.pcm.insert(out.pcm.end(), d->m_pcmBuffer, d->m_pcmBuffer + 2 * d->m_nSamples);
        const double* s = &d->m_dSpectrum[0][0][0];
        out.spectrum.insert(out.spectrum.end(), s, s + 2 * 2 * 576);
    }
    const double* o = &d->m_dOverlap[0][0][0];
    out.memories.assign(o, o + 2 * 2 * 576);
    const double* h = &CMpegAudioDecoder::s_dHybridOut[0][0][0];
    out.memories.insert(out.memories.end(), h, h + 2 * 18 * 32);
    const double* b = &d->m_dSynthBuf[0][0][0][0];
    out.memories.insert(out.memories.end(), b, b + sizeof(d->m_dSynthBuf) / sizeof(double));
    return out;
}

// Bitwise equality, so that the sign of a zero counts.
template <typename T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The first of n doubles whose bits differ, or -1. Any two NaNs count as equal: the processor
// passes on either operand's NaN when both are NaN, and the compiler may order the operands of
// an addition or multiplication either way; a NaN becomes the same sample whatever its bits.
int FirstDifference(const double* a, const double* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i]))
            continue;
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return static_cast<int>(i);
    }
    return -1;
}

class VectorPathsOnFixtures : public testing::TestWithParam<FixtureSignal>
{
};

// Row i, lane l holds 10 i + l; after the transposition it must hold 10 l + i.
template <int W> void ExpectTransposed()
{
    Lanes<W> r[W];
    for (int i = 0; i < W; ++i) {
        for (int l = 0; l < W; ++l)
            r[i][l] = 10.0 * i + l;
    }
    TransposeLanes<W>(r);
    for (int i = 0; i < W; ++i) {
        for (int l = 0; l < W; ++l)
            EXPECT_EQ(r[i][l], 10.0 * l + i) << W << " lanes, row " << i << ", lane " << l;
    }
}

} // namespace

// The lane transposition that gathers sub-bands and blocks into lanes, at every width (the
// wider ones emulated where the processor lacks them).
TEST(VectorPaths, TransposeTurnsRowsIntoColumns)
{
    ExpectTransposed<2>();
    ExpectTransposed<4>();
    ExpectTransposed<8>();
}

TEST(VectorPaths, SelectionNeverExceedsTheProcessor)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    const int nWidest = CMpegAudioDecoder::WidestVectorPath();
    EXPECT_EQ(d->m_nVectorPath, nWidest) << "the constructor takes the widest path";
    EXPECT_EQ(d->SelectVectorPath(CMpegAudioDecoder::VECTOR_PATH_AVX512), nWidest);
    EXPECT_EQ(d->SelectVectorPath(99), nWidest);
    EXPECT_EQ(d->SelectVectorPath(-1), CMpegAudioDecoder::VECTOR_PATH_SSE2);
    EXPECT_EQ(d->SelectVectorPath(CMpegAudioDecoder::VECTOR_PATH_SSE2),
              CMpegAudioDecoder::VECTOR_PATH_SSE2);
}

// Each fixture, and a damaged copy (frames lost, blocks switching at odd places), decoded once
// per path: the same PCM, spectral lines and filter memories, bit for bit.
TEST_P(VectorPathsOnFixtures, EveryPathDecodesTheSameBits)
{
    const std::vector<int> paths = SupportedPaths();
    if (paths.size() < 2)
        GTEST_SKIP() << "this processor runs only the two-lane path";
    const std::string path = FixturePath(GetParam().file);
    std::vector<uint8_t> damaged = ReadWholeFile(path);
    std::mt19937 rng(11);
    for (size_t i = 500; i < damaged.size(); i += 101 + rng() % 400)
        damaged[i] ^= static_cast<uint8_t>(1 + rng() % 255);
    CTempFile damagedFile(damaged);

    for (const std::string& file : {path, damagedFile.Path()}) {
        const Decoding reference = DecodeWithPath(file, paths[0]);
        ASSERT_FALSE(reference.pcm.empty());
        for (size_t p = 1; p < paths.size(); ++p) {
            SCOPED_TRACE("path " + std::to_string(paths[p]) + (file == path ? "" : ", damaged"));
            const Decoding wide = DecodeWithPath(file, paths[p]);
            EXPECT_TRUE(SameBits(wide.pcm, reference.pcm)) << "PCM";
            EXPECT_TRUE(SameBits(wide.spectrum, reference.spectrum)) << "m_dSpectrum";
            EXPECT_TRUE(SameBits(wide.memories, reference.memories)) << "filter memories";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VectorPathsOnFixtures, testing::ValuesIn(AudioFixtures()),
                         [](const auto& info) { return FixtureTestName(info.param); });

// The synthesis alone, both channels, over inputs that include huge, tiny (subnormal), signed
// zero, infinite and NaN values: every path leaves the same output samples, history and PCM.
TEST(VectorPaths, SynthesisAgreesOnAwkwardValues)
{
    const std::vector<int> paths = SupportedPaths();
    if (paths.size() < 2)
        GTEST_SKIP() << "this processor runs only the two-lane path";
    const double SPECIAL[] = {0.0,
                              -0.0,
                              1e300,
                              -1e300,
                              std::numeric_limits<double>::denorm_min(),
                              -4.9e-320,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              40000.0,
                              -0.999};
    std::vector<std::unique_ptr<CMpegAudioDecoder>> decoders;
    for (int nPath : paths) {
        decoders.push_back(std::make_unique<CMpegAudioDecoder>());
        decoders.back()->SelectVectorPath(nPath);
        decoders.back()->m_nSamples = 0;
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int nBlock = 0; nBlock < 300; ++nBlock) {
        double S[2][32];
        for (auto& channel : S) {
            for (double& s : channel) {
                const unsigned r = rng() % 100;
                // Non-finite values only now and then, so that finite stretches follow them.
                const bool bSpecial = r < (nBlock % 50 < 3 ? 30u : 3u);
                s = bSpecial ? SPECIAL[rng() % std::size(SPECIAL)] : dist(rng) * (r % 7);
                if (!bSpecial && nBlock % 50 >= 3 && !std::isfinite(s))
                    s = 0.0;
            }
        }
        for (auto& d : decoders) {
            if (d->m_nSamples > 1152 - 32)
                d->m_nSamples = 0;
            d->Synthesize(S[0], 0);
            d->Synthesize(S[1], 1);
            d->StorePcm();
        }
        const CMpegAudioDecoder& ref = *decoders[0];
        for (size_t p = 1; p < decoders.size(); ++p) {
            const CMpegAudioDecoder& d = *decoders[p];
            ASSERT_EQ(-1, FirstDifference(&d.m_dSynthOut[0][0], &ref.m_dSynthOut[0][0],
                                          sizeof(ref.m_dSynthOut) / sizeof(double)))
                << "output, path " << paths[p] << ", block " << nBlock;
            ASSERT_EQ(-1, FirstDifference(&d.m_dSynthBuf[0][0][0][0], &ref.m_dSynthBuf[0][0][0][0],
                                          sizeof(ref.m_dSynthBuf) / sizeof(double)))
                << "history, path " << paths[p] << ", block " << nBlock;
            ASSERT_EQ(0, std::memcmp(d.m_pcmBuffer, ref.m_pcmBuffer, sizeof(ref.m_pcmBuffer)))
                << "path " << paths[p] << ", block " << nBlock;
        }
    }
}

// The long transforms take several sub-bands per vector, and the last live sub-band can fall
// anywhere in a vector. For every position of it, block types 0, 1, 3 and mixed blocks, and an
// overlap holding negative zeros: the sub-bands above it give their stored overlap unchanged and
// a zero overlap, and every path gives the narrowest path's bits.
TEST(VectorPaths, FilterbankAgreesWhereverTheSpectrumEnds)
{
    struct Shape
    {
        int nWindowSwitching, nBlockType, nMixed;
    };
    const Shape SHAPES[] = {{0, 0, 0}, {1, 1, 0}, {1, 3, 0}, {1, 1, 1}, {1, 2, 1}};
    const std::vector<int> paths = SupportedPaths();
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (const Shape& shape : SHAPES) {
        for (int nLive = 0; nLive <= 32; ++nLive) {
            SCOPED_TRACE("block type " + std::to_string(shape.nBlockType) + ", mixed " +
                         std::to_string(shape.nMixed) + ", live sub-bands " +
                         std::to_string(nLive));
            std::vector<double> hy(576, 0.0);
            for (int i = 0; i < 18 * nLive; ++i)
                hy[i] = dist(rng);
            std::vector<double> prev(576);
            for (double& v : prev)
                v = rng() % 4 == 0 ? -0.0 : dist(rng);

            std::vector<double> reference;
            for (int nPath : paths) {
                auto d = std::make_unique<CMpegAudioDecoder>();
                d->SelectVectorPath(nPath);
                GranuleInfo& gi = d->m_sideInfo.ch[0].gr[0];
                gi.window_switching_flag = shape.nWindowSwitching;
                gi.block_type = shape.nBlockType;
                gi.mixed_block_flag = shape.nMixed;
                CMpegAudioDecoder::s_nOverlapHalf[0] = 0;
                std::memcpy(d->m_dOverlap[0][0], prev.data(), 576 * sizeof(double));
                d->HybridFilterbank(hy.data(), 0, 0);

                // Short blocks transform every sub-band; long ones skip the silent ones.
                const int nFirstSilent = shape.nBlockType == 2 ? 32 : nLive;
                for (int sb = nFirstSilent; sb < 32; ++sb) {
                    for (int i = 0; i < 18; ++i) {
                        ASSERT_EQ(0, std::memcmp(&CMpegAudioDecoder::s_dHybridOut[0][i][sb],
                                                 &prev[18 * sb + i], sizeof(double)))
                            << "output of silent sub-band " << sb << ", path " << nPath;
                        const double dNext = d->m_dOverlap[1][0][18 * sb + i];
                        ASSERT_TRUE(dNext == 0.0 && !std::signbit(dNext))
                            << "overlap of silent sub-band " << sb << ", path " << nPath;
                    }
                }
                std::vector<double> result(&d->m_dOverlap[1][0][0], &d->m_dOverlap[1][0][0] + 576);
                const double* out = &CMpegAudioDecoder::s_dHybridOut[0][0][0];
                result.insert(result.end(), out, out + 18 * 32);
                if (reference.empty())
                    reference = result;
                else
                    ASSERT_TRUE(SameBits(result, reference)) << "path " << nPath;
            }
        }
    }
}
