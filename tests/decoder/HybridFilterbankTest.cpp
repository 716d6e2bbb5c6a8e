// Reordering, alias reduction and the hybrid filterbank, checked against slow direct sums of the
// transforms' defining formulas and the standard's windows, written here independently of the
// decoder's fast algorithms and precomputed tables.
#include "RandomVectors.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;
const double TOLERANCE = 1e-12;

// The alias-reduction coefficients c_i as the standard prints them.
const double ALIAS_C[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

// The standard's long-block windows (without any factor of a fast algorithm).
double LongWindow(int bt, int i)
{
    switch (bt) {
    case 1:
        if (i < 18) {
            return std::sin((2 * i + 1) * PI / 72);
        }
        if (i < 24) {
            return 1.0;
        }
        if (i < 30) {
            return std::sin((2 * i - 35) * PI / 24);
        }
        return 0.0;
    case 3:
        if (i < 6) {
            return 0.0;
        }
        if (i < 12) {
            return std::sin((2 * i - 11) * PI / 24);
        }
        if (i < 18) {
            return 1.0;
        }
        return std::sin((2 * i + 1) * PI / 72);
    default:
        return std::sin((2 * i + 1) * PI / 72);
    }
}

// Expected output and new overlap of one sub-band.
struct SubbandResult
{
    double out[18];
    double next[18];
};

// Long block by its definition: x[i] = sum X[k] cos(pi/72 (2i + 19)(2k + 1)), z = x w, output
// s_i z[i] + prev[i] (prev already carries the sign), kept overlap s_i z[i + 18].
SubbandResult ReferenceLong(const double* X, const double* prev, int bt, bool bOdd)
{
    double z[36];
    for (int i = 0; i < 36; ++i) {
        double x = 0.0;
        for (int k = 0; k < 18; ++k) {
            x += X[k] * std::cos(PI / 72 * (2 * i + 19) * (2 * k + 1));
        }
        z[i] = x * LongWindow(bt, i);
    }
    SubbandResult r;
    for (int i = 0; i < 18; ++i) {
        const double s = (bOdd && (i & 1) != 0) ? -1.0 : 1.0;
        r.out[i] = s * z[i] + prev[i];
        r.next[i] = s * z[i + 18];
    }
    return r;
}

// Three short blocks by their definition: window win reads X[3k + win], its 12 windowed IMDCT
// samples land at 6 + 6 win .. 17 + 6 win of the 36-sample block.
SubbandResult ReferenceShort(const double* X, const double* prev, bool bOdd)
{
    double o[36] = {};
    for (int win = 0; win < 3; ++win) {
        for (int i = 0; i < 12; ++i) {
            double y = 0.0;
            for (int k = 0; k < 6; ++k) {
                y += X[3 * k + win] * std::cos(PI / 24 * (2 * i + 7) * (2 * k + 1));
            }
            o[6 + 6 * win + i] += y * std::sin((2 * i + 1) * PI / 24);
        }
    }
    SubbandResult r;
    for (int i = 0; i < 18; ++i) {
        const double s = (bOdd && (i & 1) != 0) ? -1.0 : 1.0;
        r.out[i] = s * o[i] + prev[i];
        r.next[i] = s * o[i + 18];
    }
    return r;
}

void SetBlock(CMpegAudioDecoder& d, int gr, int ch, int wsf, int bt, int mixed)
{
    GranuleInfo& gi = d.m_sideInfo.ch[ch].gr[gr];
    gi.window_switching_flag = wsf;
    gi.block_type = bt;
    gi.mixed_block_flag = mixed;
}

// One sub-band's column of the hybrid output: 18 samples, 32 apart.
struct OutColumn
{
    double buf[18][32];
    OutColumn() { std::fill(&buf[0][0], &buf[0][0] + 18 * 32, 1234.5); }
};

// ---------------------------------------------------------------------------------------------
// The transforms on their own

struct TransformCase
{
    int bt;
    bool bOdd;
};

class ImdctTest : public ::testing::TestWithParam<TransformCase>
{
protected:
    std::unique_ptr<CMpegAudioDecoder> m_pDec = std::make_unique<CMpegAudioDecoder>();
    const double* WindowRow(int bt, bool bOdd) const
    {
        return bOdd ? m_pDec->m_dImdctWinOdd[bt] : m_pDec->m_dImdctWin[bt];
    }
};

TEST_P(ImdctTest, MatchesDefinitionOnRandomInput)
{
    const TransformCase c = GetParam();
    std::mt19937 rng(1000 + 10 * c.bt + (c.bOdd ? 1 : 0));
    for (int trial = 0; trial < 4; ++trial) {
        const std::vector<double> X = RandomVector(rng, 18);
        const std::vector<double> prev = RandomVector(rng, 18);
        const int nCol = 5;
        OutColumn out;
        double next[18];
        SubbandResult expected;
        if (c.bt == 2) {
            // Only the first 12 entries of the short window row may be read.
            double win[36];
            std::memcpy(win, WindowRow(2, c.bOdd), sizeof(win));
            for (int i = 12; i < 36; ++i) {
                win[i] = std::nan("");
            }
            double in[18];
            std::memcpy(in, X.data(), sizeof(in));
            m_pDec->ImdctShort(in, prev.data(), next, win, &out.buf[0][nCol]);
            for (int k = 0; k < 18; ++k) {
                EXPECT_EQ(in[k], X[k]) << "ImdctShort changed its input";
            }
            expected = ReferenceShort(X.data(), prev.data(), c.bOdd);
        } else {
            double in[18];
            std::memcpy(in, X.data(), sizeof(in));
            m_pDec->ImdctLong(in, prev.data(), next, WindowRow(c.bt, c.bOdd), &out.buf[0][nCol]);
            expected = ReferenceLong(X.data(), prev.data(), c.bt, c.bOdd);
        }
        for (int i = 0; i < 18; ++i) {
            EXPECT_NEAR(out.buf[i][nCol], expected.out[i], TOLERANCE) << "out " << i;
            EXPECT_NEAR(next[i], expected.next[i], TOLERANCE) << "next " << i;
            for (int col = 0; col < 32; ++col) {
                if (col != nCol) {
                    ASSERT_EQ(out.buf[i][col], 1234.5) << "wrote outside its column";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BlockTypes, ImdctTest,
                         ::testing::Values(TransformCase{0, false}, TransformCase{0, true},
                                           TransformCase{1, false}, TransformCase{1, true},
                                           TransformCase{3, false}, TransformCase{3, true},
                                           TransformCase{2, false}, TransformCase{2, true}),
                         [](const auto& info) {
                             return "Type" + std::to_string(info.param.bt) +
                                    (info.param.bOdd ? "Odd" : "Even");
                         });

// A single spectral line through the normal window: the output is one cosine under the window's
// first half and the kept overlap the same cosine under its second half.
TEST(ImdctLongImpulse, GivesWindowedCosine)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    const double prev[18] = {};
    for (int bOdd = 0; bOdd < 2; ++bOdd) {
        for (int k = 0; k < 18; ++k) {
            double in[18] = {};
            in[k] = 1.0;
            OutColumn out;
            double next[18];
            const double* win = bOdd ? pDec->m_dImdctWinOdd[0] : pDec->m_dImdctWin[0];
            pDec->ImdctLong(in, prev, next, win, &out.buf[0][0]);
            for (int i = 0; i < 18; ++i) {
                const double s = (bOdd && (i & 1) != 0) ? -1.0 : 1.0;
                const double dOut = std::cos(PI / 72 * (2 * i + 19) * (2 * k + 1)) *
                                    std::sin((2 * i + 1) * PI / 72);
                const double dNext = std::cos(PI / 72 * (2 * i + 55) * (2 * k + 1)) *
                                     std::sin((2 * i + 37) * PI / 72);
                EXPECT_NEAR(out.buf[i][0], s * dOut, TOLERANCE) << "k " << k << " i " << i;
                EXPECT_NEAR(next[i], s * dNext, TOLERANCE) << "k " << k << " i " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reordering and alias reduction

struct SampleRow
{
    int nId;
    int nSamplingIndex;
    int s[14]; // short-block band boundaries
};

const SampleRow ROWS[] = {
    {1, 0, {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},   // 44.1 kHz
    {0, 0, {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},  // 22.05 kHz
    {1, 2, {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}}}; // 32 kHz

// Fills xr with line codes of short blocks: 1000 (win + 1) + f for window win and short
// frequency f, in the decoded order (per band: window 0's lines, window 1's, window 2's).
void FillShortCodes(const SampleRow& row, int nFirstBand,
                    double xr[CMpegAudioDecoder::GRANULE_LINES])
{
    for (int b = nFirstBand; b < 13; ++b) {
        const int w = row.s[b + 1] - row.s[b];
        for (int win = 0; win < 3; ++win) {
            for (int j = 0; j < w; ++j) {
                xr[3 * row.s[b] + win * w + j] = 1000.0 * (win + 1) + row.s[b] + j;
            }
        }
    }
}

// The butterflies of one boundary between sub-bands sb - 1 and sb, written from the standard's
// c_i.
void ReferenceButterfly(double* v, int sb)
{
    for (int i = 0; i < 8; ++i) {
        const double cs = 1.0 / std::sqrt(1.0 + ALIAS_C[i] * ALIAS_C[i]);
        const double ca = ALIAS_C[i] / std::sqrt(1.0 + ALIAS_C[i] * ALIAS_C[i]);
        const double a = v[18 * sb - 1 - i];
        const double b = v[18 * sb + i];
        v[18 * sb - 1 - i] = a * cs - b * ca;
        v[18 * sb + i] = b * cs + a * ca;
    }
}

TEST(ReorderAntialias, ShortBlocksInterleaveWindowsWithoutAliasReduction)
{
    for (const SampleRow& row : ROWS) {
        auto pDec = std::make_unique<CMpegAudioDecoder>();
        pDec->m_nId = row.nId;
        pDec->m_nSamplingIndex = row.nSamplingIndex;
        SetBlock(*pDec, 1, 0, 1, 2, 0);
        double xr[CMpegAudioDecoder::GRANULE_LINES];
        double hy[CMpegAudioDecoder::GRANULE_LINES];
        FillShortCodes(row, 0, xr);
        double xrCopy[CMpegAudioDecoder::GRANULE_LINES];
        std::memcpy(xrCopy, xr, sizeof(xr));
        pDec->ReorderAntialias(xr, hy, 1, 0);
        // Window win's short line f now sits at 3 f + win: 18 sb + 3 k + win with f = 6 sb + k.
        for (int f = 0; f < 192; ++f) {
            for (int win = 0; win < 3; ++win) {
                ASSERT_EQ(hy[3 * f + win], 1000.0 * (win + 1) + f)
                    << "row " << row.nId << "/" << row.nSamplingIndex << " f " << f;
            }
        }
        EXPECT_EQ(std::memcmp(xr, xrCopy, sizeof(xr)), 0) << "input changed";
    }
}

TEST(ReorderAntialias, MixedBlocksKeepLongPartAndReduceOnlyItsBoundary)
{
    for (const SampleRow& row : ROWS) {
        auto pDec = std::make_unique<CMpegAudioDecoder>();
        pDec->m_nId = row.nId;
        pDec->m_nSamplingIndex = row.nSamplingIndex;
        SetBlock(*pDec, 0, 1, 1, 2, 1);
        std::mt19937 rng(7);
        const std::vector<double> low = RandomVector(rng, 36);
        double xr[CMpegAudioDecoder::GRANULE_LINES];
        std::memcpy(xr, low.data(), 36 * sizeof(double));
        FillShortCodes(row, 3, xr);
        double hy[CMpegAudioDecoder::GRANULE_LINES];
        pDec->ReorderAntialias(xr, hy, 0, 1);

        double expectedLow[36];
        std::memcpy(expectedLow, low.data(), sizeof(expectedLow));
        ReferenceButterfly(expectedLow, 1);
        for (int i = 0; i < 36; ++i) {
            EXPECT_NEAR(hy[i], expectedLow[i], 1e-15) << "line " << i;
        }
        // Lines 36 up are reordered exactly, and no butterfly touched the boundary at line 36.
        for (int f = 12; f < 192; ++f) {
            for (int win = 0; win < 3; ++win) {
                ASSERT_EQ(hy[3 * f + win], 1000.0 * (win + 1) + f) << "f " << f;
            }
        }
    }
}

struct LongCase
{
    int wsf;
    int bt;
    int mixed;
};

TEST(ReorderAntialias, LongBlocksReduceAll31Boundaries)
{
    const LongCase cases[] = {{0, 0, 0},
                              {1, 1, 0},
                              {1, 3, 0},
                              {1, 1, 1},
                              {1, 3, 1},
                              // a stale mixed flag without window switching is ignored
                              {0, 0, 1}};
    for (const LongCase& c : cases) {
        auto pDec = std::make_unique<CMpegAudioDecoder>();
        pDec->m_nId = 1;
        pDec->m_nSamplingIndex = 1;
        SetBlock(*pDec, 1, 1, c.wsf, c.bt, c.mixed);
        std::mt19937 rng(11 + c.bt);
        const std::vector<double> xr = RandomVector(rng, 576);
        std::vector<double> expected = xr;
        for (int sb = 1; sb < 32; ++sb) {
            ReferenceButterfly(expected.data(), sb);
        }
        double hy[CMpegAudioDecoder::GRANULE_LINES];
        pDec->ReorderAntialias(xr.data(), hy, 1, 1);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            ASSERT_NEAR(hy[i], expected[i], 1e-15)
                << "wsf " << c.wsf << " bt " << c.bt << " mixed " << c.mixed << " line " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The whole granule step

struct GranuleCase
{
    int wsf;
    int bt;
    int mixed;
};

// Every sub-band gets the transform and window its block shape calls for, overlapping with the
// half that the previous granule wrote and filling the other half.
TEST(HybridFilterbank, EachSubbandMatchesItsDefinition)
{
    const GranuleCase cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 3, 0}, {1, 2, 0},
                                 {1, 1, 1}, {1, 3, 1}, {1, 2, 1}};
    for (const GranuleCase& c : cases) {
        auto pDec = std::make_unique<CMpegAudioDecoder>();
        const int ch = 1;
        const int gr = 1;
        SetBlock(*pDec, gr, ch, c.wsf, c.bt, c.mixed);
        std::mt19937 rng(100 + 10 * c.bt + c.mixed);
        const std::vector<double> hy = RandomVector(rng, 576);
        const int h = CMpegAudioDecoder::s_nOverlapHalf[ch];
        const std::vector<double> prev = RandomVector(rng, 576);
        std::memcpy(pDec->m_dOverlap[h][ch], prev.data(), 576 * sizeof(double));

        pDec->HybridFilterbank(hy.data(), gr, ch);

        EXPECT_EQ(CMpegAudioDecoder::s_nOverlapHalf[ch], 1 - h);
        for (int sb = 0; sb < 32; ++sb) {
            const bool bOdd = (sb & 1) != 0;
            const bool bLongPart = c.wsf == 1 && c.mixed == 1 && sb < 2;
            SubbandResult expected;
            if (bLongPart) {
                expected = ReferenceLong(&hy[18 * sb], &prev[18 * sb], 0, bOdd);
            } else if (c.bt == 2) {
                expected = ReferenceShort(&hy[18 * sb], &prev[18 * sb], bOdd);
            } else {
                expected = ReferenceLong(&hy[18 * sb], &prev[18 * sb], c.bt, bOdd);
            }
            for (int i = 0; i < 18; ++i) {
                ASSERT_NEAR(CMpegAudioDecoder::s_dHybridOut[ch][i][sb], expected.out[i], TOLERANCE)
                    << "bt " << c.bt << " mixed " << c.mixed << " sb " << sb << " i " << i;
                ASSERT_NEAR(pDec->m_dOverlap[1 - h][ch][18 * sb + i], expected.next[i], TOLERANCE)
                    << "bt " << c.bt << " mixed " << c.mixed << " sb " << sb << " i " << i;
                // The previous half is read, not written.
                ASSERT_EQ(pDec->m_dOverlap[h][ch][18 * sb + i], prev[18 * sb + i]);
            }
        }
    }
}

// Silence after a granule with signal plays out the stored overlap and leaves nothing behind.
TEST(HybridFilterbank, ZeroLinesAfterSignalGiveStoredOverlap)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    SetBlock(*pDec, 0, 0, 0, 0, 0);
    SetBlock(*pDec, 1, 0, 0, 0, 0);
    std::mt19937 rng(3);
    const std::vector<double> hy = RandomVector(rng, 576);
    pDec->HybridFilterbank(hy.data(), 0, 0);
    const int h = CMpegAudioDecoder::s_nOverlapHalf[0]; // now the half just written
    std::vector<double> stored(pDec->m_dOverlap[h][0], pDec->m_dOverlap[h][0] + 576);
    double fMax = 0.0;
    for (double v : stored) {
        fMax = std::max(fMax, std::fabs(v));
    }
    ASSERT_GT(fMax, 0.1) << "the first granule left no overlap to test with";

    const std::vector<double> silence(576, 0.0);
    pDec->HybridFilterbank(silence.data(), 1, 0);
    for (int sb = 0; sb < 32; ++sb) {
        for (int i = 0; i < 18; ++i) {
            ASSERT_EQ(CMpegAudioDecoder::s_dHybridOut[0][i][sb], stored[18 * sb + i])
                << "sb " << sb << " i " << i;
            ASSERT_EQ(pDec->m_dOverlap[1 - h][0][18 * sb + i], 0.0);
        }
    }
}

// Each call flips its own channel's half selector and touches nothing of the other channel.
TEST(HybridFilterbank, HalfSelectorFlipsPerCallAndChannel)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    for (int ch = 0; ch < 2; ++ch) {
        SetBlock(*pDec, 0, ch, 0, 0, 0);
    }
    std::mt19937 rng(5);
    const std::vector<double> hy = RandomVector(rng, 576);
    const int h0 = CMpegAudioDecoder::s_nOverlapHalf[0];
    const int h1 = CMpegAudioDecoder::s_nOverlapHalf[1];

    pDec->HybridFilterbank(hy.data(), 0, 0);
    std::vector<double> overlap0(&pDec->m_dOverlap[0][0][0],
                                 &pDec->m_dOverlap[0][0][0] + 2 * 2 * 576);
    std::vector<double> out0(&CMpegAudioDecoder::s_dHybridOut[0][0][0],
                             &CMpegAudioDecoder::s_dHybridOut[0][0][0] + 18 * 32);

    const int nCalls1 = 3;
    for (int n = 0; n < nCalls1; ++n) {
        pDec->HybridFilterbank(hy.data(), 0, 1);
        EXPECT_EQ(CMpegAudioDecoder::s_nOverlapHalf[1], (h1 + n + 1) % 2);
        EXPECT_EQ(CMpegAudioDecoder::s_nOverlapHalf[0], 1 - h0);
    }
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            ASSERT_EQ(pDec->m_dOverlap[half][0][i], overlap0[(half * 2 + 0) * 576 + i]);
        }
    }
    for (int i = 0; i < 18; ++i) {
        for (int sb = 0; sb < 32; ++sb) {
            ASSERT_EQ(CMpegAudioDecoder::s_dHybridOut[0][i][sb], out0[32 * i + sb]);
        }
    }
    pDec->HybridFilterbank(hy.data(), 0, 0);
    EXPECT_EQ(CMpegAudioDecoder::s_nOverlapHalf[0], h0);
}

} // namespace
