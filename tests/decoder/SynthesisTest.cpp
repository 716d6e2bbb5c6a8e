// The polyphase synthesis against the standard's own procedure (1024-value V shift register,
// U built from V, windowed with D), the fast DCT against its cosine sum, and the PCM store.
#include "RandomVectors.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;
const double FULL_SCALE = 32767.0;

// One channel of the standard's synthesis, straight from its description.
class CReferenceSynthesis
{
public:
    explicit CReferenceSynthesis(const double* D) : m_D(D) {}

    void Run(const double* S, double out[32])
    {
        for (int i = 1023; i >= 64; --i) {
            m_V[i] = m_V[i - 64];
        }
        for (int i = 0; i < 64; ++i) {
            double v = 0.0;
            for (int k = 0; k < 32; ++k) {
                v += std::cos((16 + i) * (2 * k + 1) * PI / 64) * S[k];
            }
            m_V[i] = v;
        }
        double U[512];
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 32; ++j) {
                U[64 * i + j] = m_V[128 * i + j];
                U[64 * i + 32 + j] = m_V[128 * i + 96 + j];
            }
        }
        for (int j = 0; j < 32; ++j) {
            double s = 0.0;
            for (int i = 0; i < 16; ++i) {
                s += U[j + 32 * i] * m_D[j + 32 * i];
            }
            out[j] = s;
        }
    }

private:
    const double* m_D;
    double m_V[1024] = {};
};

TEST(Dct32, MatchesCosineSumAndFillsOneColumnOfEachTable)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    std::mt19937 rng(21);
    const double SENTINEL = 777.0;
    for (int trial = 0; trial < 4; ++trial) {
        const std::vector<double> S = RandomVector(rng, 32);
        double tableA[17][16];
        double tableB[17][16];
        std::fill(&tableA[0][0], &tableA[0][0] + 17 * 16, SENTINEL);
        std::fill(&tableB[0][0], &tableB[0][0] + 17 * 16, SENTINEL);
        const int colA = 6;
        const int colB = 13;
        pDec->Dct32(&tableA[0][colA], &tableB[0][colB], S.data());

        double X[32];
        for (int j = 0; j < 32; ++j) {
            X[j] = 0.0;
            for (int k = 0; k < 32; ++k) {
                X[j] += S[k] * std::cos((2 * k + 1) * j * PI / 64);
            }
        }
        for (int r = 0; r < 17; ++r) {
            for (int c = 0; c < 16; ++c) {
                const double a = c == colA ? X[16 - r] : SENTINEL;
                const double b = (c == colB && r < 16) ? X[16 + r] : SENTINEL;
                EXPECT_NEAR(tableA[r][c], a, 1e-12) << "table A row " << r << " col " << c;
                EXPECT_NEAR(tableB[r][c], b, 1e-12) << "table B row " << r << " col " << c;
            }
        }
    }
}

// Both channels through a long random sequence, so that the ring wraps several times; the output
// is the standard's sample in 16-bit scale.
TEST(Synthesize, MatchesStandardProcedureOverRandomSequence)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    CReferenceSynthesis ref[2] = {CReferenceSynthesis(pDec->m_dSynthWinD),
                                  CReferenceSynthesis(pDec->m_dSynthWinD)};
    std::mt19937 rng(42);
    const int nBlocks = 70;
    double maxAbs = 0.0;
    for (int n = 0; n < nBlocks; ++n) {
        // Include silent stretches so that decaying tails are compared too.
        const bool bSilent = (n % 23) >= 19;
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<double> S = RandomVector(rng, 32);
            if (bSilent) {
                std::fill(S.begin(), S.end(), 0.0);
            }
            pDec->Synthesize(S.data(), ch);
            double expected[32];
            ref[ch].Run(S.data(), expected);
            for (int j = 0; j < 32; ++j) {
                ASSERT_NEAR(pDec->m_dSynthOut[ch][j], FULL_SCALE * expected[j], FULL_SCALE * 1e-9)
                    << "block " << n << " channel " << ch << " sample " << j;
                maxAbs = std::max(maxAbs, std::fabs(expected[j]));
            }
        }
    }
    EXPECT_GT(maxAbs, 0.01) << "the comparison saw no signal";
}

TEST(Synthesize, FirstCallAfterConstructionGivesWindowedCosine)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    double S[32] = {};
    S[0] = 1.0;
    for (int ch = 0; ch < 2; ++ch) {
        pDec->Synthesize(S, ch);
        for (int j = 0; j < 32; ++j) {
            const double expected =
                FULL_SCALE * std::cos((16 + j) * PI / 64) * pDec->m_dSynthWinD[j];
            EXPECT_NEAR(pDec->m_dSynthOut[ch][j], expected, 1e-9) << "channel " << ch << " j " << j;
        }
        EXPECT_EQ(pDec->m_dSynthOut[ch][0], 0.0);
        EXPECT_NEAR(pDec->m_dSynthOut[ch][16], 0.0, 1e-12);
    }
}

TEST(Synthesize, ChannelZeroMovesTheSharedRingPosition)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    const double S[32] = {};
    const int expected[] = {0, 15, 14, 13};
    for (int pos : expected) {
        pDec->Synthesize(S, 0);
        EXPECT_EQ(pDec->m_nSynthPos, pos);
        pDec->Synthesize(S, 1);
        EXPECT_EQ(pDec->m_nSynthPos, pos) << "channel 1 must not move the ring";
    }
}

// Runs of blocks, stereo and mono, as whole layers hand them over: the same samples, PCM and
// history, bit for bit, as one block and one channel at a time, on every vector path the
// processor runs. The runs' lengths leave partly filled groups of lanes.
TEST(SynthesizeBlocks, GivesTheBitsOfBlockByBlockSynthesis)
{
    for (int nPath = CMpegAudioDecoder::VECTOR_PATH_SSE2;
         nPath <= CMpegAudioDecoder::WidestVectorPath(); ++nPath) {
        for (const bool bStereo : {true, false}) {
            auto pRuns = std::make_unique<CMpegAudioDecoder>();
            auto pSingle = std::make_unique<CMpegAudioDecoder>();
            pRuns->SelectVectorPath(nPath);
            pSingle->SelectVectorPath(nPath);
            std::mt19937 rng(5);
            for (const int nBlocks : {1, 3, 18, 2, 5, 17, 3, 18, 1, 7}) {
                SCOPED_TRACE("path " + std::to_string(nPath) + (bStereo ? " stereo" : " mono") +
                             ", " + std::to_string(nBlocks) + " blocks");
                double S[2][18][32];
                for (auto& channel : S) {
                    for (auto& block : channel) {
                        const std::vector<double> v = RandomVector(rng, 32);
                        for (int k = 0; k < 32; ++k)
                            block[k] = 20000.0 * v[k];
                    }
                }
                pRuns->m_nSamples = 0;
                pRuns->SynthesizeBlocks(S[0], bStereo ? S[1] : nullptr, nBlocks);
                pSingle->m_nSamples = 0;
                for (int b = 0; b < nBlocks; ++b) {
                    pSingle->Synthesize(S[0][b], 0);
                    if (bStereo)
                        pSingle->Synthesize(S[1][b], 1);
                    else
                        std::memcpy(pSingle->m_dSynthOut[1], pSingle->m_dSynthOut[0],
                                    sizeof(pSingle->m_dSynthOut[0]));
                    pSingle->StorePcm();
                }
                ASSERT_EQ(pRuns->m_nSamples, 32 * nBlocks);
                ASSERT_EQ(pRuns->m_nSynthPos, pSingle->m_nSynthPos);
                ASSERT_EQ(0, std::memcmp(pRuns->m_pcmBuffer, pSingle->m_pcmBuffer,
                                         2 * 32 * nBlocks * sizeof(int16_t)));
                ASSERT_EQ(0, std::memcmp(pRuns->m_dSynthOut, pSingle->m_dSynthOut,
                                         sizeof(pSingle->m_dSynthOut)));
                ASSERT_EQ(0, std::memcmp(pRuns->m_dSynthBuf, pSingle->m_dSynthBuf,
                                         sizeof(pSingle->m_dSynthBuf)));
            }
        }
    }
}

// More blocks than a granule has, or a negative count, is refused without touching anything.
TEST(SynthesizeBlocks, RefusesRunsLongerThanAGranule)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    static double S[2][CMpegAudioDecoder::MAX_SYNTH_BLOCKS + 1][32];
    pDec->m_nSamples = 0;
    const int nPos = pDec->m_nSynthPos;
    pDec->SynthesizeBlocks(S[0], S[1], CMpegAudioDecoder::MAX_SYNTH_BLOCKS + 1);
    pDec->SynthesizeBlocks(S[0], S[1], -1);
    EXPECT_EQ(pDec->m_nSamples, 0);
    EXPECT_EQ(pDec->m_nSynthPos, nPos);
}

TEST(StorePcm, ClipsAndTruncatesTowardZero)
{
    struct Case
    {
        double v;
        int16_t expected;
    };
    const Case cases[] = {{32767.9, 32767},   {40000.0, 32767}, {-32768.5, -32768},
                          {-50000.0, -32768}, {-0.9, 0},        {0.9, 0},
                          {-1.5, -1},         {1.99, 1},        {12345.6, 12345}};
    const int nCases = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    pDec->m_nSamples = 0;
    for (int j = 0; j < 32; ++j) {
        pDec->m_dSynthOut[0][j] = cases[j % nCases].v;
        pDec->m_dSynthOut[1][j] = -cases[j % nCases].v;
    }
    pDec->StorePcm();
    ASSERT_EQ(pDec->m_nSamples, 32);
    for (int j = 0; j < 32; ++j) {
        const Case& c = cases[j % nCases];
        EXPECT_EQ(pDec->m_pcmBuffer[2 * j], c.expected) << "left " << c.v;
        // The mirrored value: clipping is asymmetric (32767 / -32768), truncation is not.
        const double m = -c.v;
        const int16_t mirrored = m > 32767.0 ? 32767 : m < -32768.0 ? -32768 : int16_t(int(m));
        EXPECT_EQ(pDec->m_pcmBuffer[2 * j + 1], mirrored) << "right " << m;
    }
}

TEST(StorePcm, AppendsInterleavedPairsAndStopsAtTheBufferEnd)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    pDec->m_nSamples = 0;
    const int nBlocks = 1152 / 32;
    for (int n = 0; n < nBlocks; ++n) {
        for (int j = 0; j < 32; ++j) {
            pDec->m_dSynthOut[0][j] = n * 32 + j;
            pDec->m_dSynthOut[1][j] = -(n * 32 + j);
        }
        pDec->StorePcm();
    }
    ASSERT_EQ(pDec->m_nSamples, 1152);
    for (int i = 0; i < 1152; ++i) {
        ASSERT_EQ(pDec->m_pcmBuffer[2 * i], i);
        ASSERT_EQ(pDec->m_pcmBuffer[2 * i + 1], -i);
    }
    // A block beyond a frame's 1152 pairs has no room: it is dropped, nothing is overwritten.
    std::vector<double> after(&pDec->m_dSpectrum[0][0][0], &pDec->m_dSpectrum[0][0][0] + 64);
    pDec->StorePcm();
    EXPECT_EQ(std::memcmp(after.data(), pDec->m_dSpectrum, 64 * sizeof(double)), 0);
    EXPECT_EQ(pDec->m_nSamples, 1152);
    EXPECT_EQ(pDec->m_pcmBuffer[2 * 1151], 1151);
}

} // namespace
