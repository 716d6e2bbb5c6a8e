// Requantisation of Layer III lines: the sampled x^(4/3) with its cubic, and the gain and
// scale-factor factors per line for long, short and mixed blocks at every sampling rate.
#include "BitWriter.h"
#include "Layer3Writer.h"
#include "TestFiles.h"
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

double Pow43Exact(int a)
{
    return std::pow(static_cast<double>(a), 4.0 / 3.0);
}

// The cubic through sample point a0: a0^(4/3) * (1 + 4/3 u + 2/9 u^2 + 4/81 u^3), u = (a - a0)/a0.
double Pow43Cubic(int a, int a0)
{
    double u = (a - a0) * (1.0 / a0);
    return Pow43Exact(a0) *
           (((u * 0.04938271604938271 + 0.2222222222222222) * u + 1.3333333333333333) * u + 1.0);
}

// ---- Pow43 ----

TEST(Layer3Pow43Test, SpotValues)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    const CMpegAudioDecoder& d = *pDec;

    // Below 128 the table holds the exact values; 128 and every other sample point give the
    // sample itself (u = 0).
    const int exact[] = {0, 1, 2, 8, 127, 128, 364, 1028, 2900};
    for (int a : exact)
        EXPECT_EQ(d.Pow43(a), Pow43Exact(a)) << a;

    // Between sample points the cubic runs from the sample point below.
    struct
    {
        int a, a0;
    } cubic[] = {
        {130, 128},   {131, 128},   {363, 360},   {371, 364},   {1027, 1020},
        {1030, 1028}, {2899, 2884}, {2931, 2900}, {8206, 8180}, {8211, 8180},
    };
    for (const auto& c : cubic)
        EXPECT_DOUBLE_EQ(d.Pow43(c.a), Pow43Cubic(c.a, c.a0)) << c.a;

    // Beyond the table there is nothing.
    EXPECT_EQ(d.Pow43(8212), 0.0);
    EXPECT_EQ(d.Pow43(100000), 0.0);
}

TEST(Layer3Pow43Test, AccurateOverTheLegalRange)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    double dMaxRel = 0.0;
    int nWorst = 0;
    for (int a = 1; a <= 8206; ++a) {
        double dRel = std::fabs(pDec->Pow43(a) - Pow43Exact(a)) / Pow43Exact(a);
        if (dRel > dMaxRel) {
            dMaxRel = dRel;
            nWorst = a;
        }
    }
    std::printf("Pow43 over 1..8206: max relative error %.3g at %d\n", dMaxRel, nWorst);
    RecordProperty("Pow43MaxRelativeError", std::to_string(dMaxRel));
    // The cubic's last term has the sign of the next term of the series reversed, which costs
    // about 8/81 u^3 with u < 3/128: close to 1.3e-6 just above 128.
    EXPECT_LT(dMaxRel, 1.5e-6);
}

// ---- Factors per line ----

// Scale factors chosen so that neighbouring bands and windows all differ: a factor taken from
// the wrong band or window changes the line.
int LongScalefactor(int b)
{
    return (5 * b + 5) % 11;
}

int ShortScalefactor(int w, int b)
{
    return (3 * b + 7 * w) % 13;
}

const int SUBBLOCK_GAIN[3] = {1, 3, 6};
const int PRETAB[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

enum Shape
{
    LONG,
    SHORT,
    MIXED
};

class Layer3RequantiseTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pDec = std::make_unique<CMpegAudioDecoder>(); }

    // Side information and scale factors of granule 0, channel 0.
    void Setup(int nId, int nSamplingIndex, Shape shape, int nGain, int nScale, int nPreflag)
    {
        CMpegAudioDecoder& d = *m_pDec;
        d.m_nId = nId;
        d.m_nSamplingIndex = nSamplingIndex;
        GranuleInfo& g = d.m_sideInfo.ch[0].gr[0];
        g = GranuleInfo{};
        g.window_switching_flag = shape == LONG ? 0 : 1;
        g.block_type = shape == LONG ? 0 : 2;
        g.mixed_block_flag = shape == MIXED ? 1 : 0;
        g.global_gain = nGain;
        g.scalefac_scale = nScale;
        g.preflag = nPreflag;
        for (int w = 0; w < 3; ++w)
            g.subblock_gain[w] = SUBBLOCK_GAIN[w];
        for (int b = 0; b < 23; ++b)
            d.m_scalefac[0].l[b] = b < 22 ? LongScalefactor(b) : 0;
        for (int w = 0; w < 3; ++w) {
            for (int b = 0; b < 13; ++b)
                d.m_scalefac[0].s[w][b] = ShortScalefactor(w, b);
        }
        // A decoy second granule and channel: requantisation must read (0, 0) only.
        d.m_sideInfo.ch[1].gr[0] = g;
        d.m_sideInfo.ch[1].gr[0].global_gain = 0;
        d.m_sideInfo.ch[0].gr[1] = d.m_sideInfo.ch[1].gr[0];
    }

    std::unique_ptr<CMpegAudioDecoder> m_pDec;
    double m_dXr[CMpegAudioDecoder::GRANULE_LINES];
};

// Examples worked out by hand; the expected factor is 2^(quarters / 4).
struct FactorCase
{
    const char* name;
    int nId, nSamplingIndex;
    Shape shape;
    int nGain, nScale, nPreflag;
    int nLine;
    int q;
    int nQuarters;
};

const FactorCase FACTOR_CASES[] = {
    // Long blocks at 44.1 kHz.
    {"gain 210, scale factor 0, value 1", 1, 0, LONG, 210, 0, 0, 55, 1, 0},
    {"gain 210, scale factor 0, value -8", 1, 0, LONG, 210, 0, 0, 55, -8, 0},
    {"gain 214", 1, 0, LONG, 214, 0, 0, 60, 2, 4},
    {"band 17 scale factor 2, preflag, scalefac_scale 1", 1, 0, LONG, 210, 1, 1, 200, 3, -20},
    {"band 15 scale factor 3, preflag", 1, 0, LONG, 210, 0, 1, 150, -5, -10},
    {"band 15 without preflag", 1, 0, LONG, 210, 0, 0, 161, 5, -6},
    {"band 21 has no pre-emphasis", 1, 0, LONG, 210, 1, 1, 575, 5, 0},
    // Pure short block at 44.1 kHz: band 0 is lines 0..11, four lines per window.
    {"short band 0 window 0", 1, 0, SHORT, 210, 0, 0, 3, 7, -8},
    {"short band 0 window 1", 1, 0, SHORT, 210, 0, 0, 5, 7, -38},
    {"short band 0 window 2", 1, 0, SHORT, 210, 0, 0, 11, -7, -50},
    {"short band 1 window 0", 1, 0, SHORT, 210, 0, 0, 12, 1, -14},
    {"short band 5 window 1", 1, 0, SHORT, 210, 0, 0, 77, 1, -42},
    {"short band 12 window 2, scalefac_scale 1", 1, 0, SHORT, 250, 1, 0, 575, 1, -52},
    // MPEG-1 mixed block at 44.1 kHz: long bands 0..7, then short band 3 from line 36.
    {"mixed, last long line", 1, 0, MIXED, 210, 0, 1, 35, 1, -14},
    {"mixed, first short line", 1, 0, MIXED, 210, 0, 1, 36, 1, -26},
    {"mixed, short band 3 window 1", 1, 0, MIXED, 210, 0, 1, 41, 1, -30},
    {"mixed, short band 4 window 0", 1, 0, MIXED, 210, 0, 1, 48, 1, -32},
    // Mixed block at 22.05 kHz: long bands 0..5, then short band 3 six lines wide.
    {"22.05 kHz mixed, last long line", 0, 0, MIXED, 210, 0, 0, 35, 1, -16},
    {"22.05 kHz mixed, short band 3 window 0", 0, 0, MIXED, 210, 0, 0, 36, 1, -26},
    {"22.05 kHz mixed, short band 3 window 1", 0, 0, MIXED, 210, 0, 0, 47, 1, -30},
    {"22.05 kHz mixed, short band 3 window 2", 0, 0, MIXED, 210, 0, 0, 48, 1, -68},
};

TEST_F(Layer3RequantiseTest, FactorExamples)
{
    for (const FactorCase& c : FACTOR_CASES) {
        SCOPED_TRACE(c.name);
        Setup(c.nId, c.nSamplingIndex, c.shape, c.nGain, c.nScale, c.nPreflag);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
            m_pDec->m_nQuant[i] = 0;
        m_pDec->m_nQuant[c.nLine] = c.q;

        m_pDec->RequantiseSpectrum(m_dXr, 0, 0);

        double dMagnitude = Pow43Exact(std::abs(c.q)) * std::pow(2.0, c.nQuarters / 4.0);
        EXPECT_DOUBLE_EQ(m_dXr[c.nLine], c.q < 0 ? -dMagnitude : dMagnitude);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            if (i != c.nLine) {
                ASSERT_EQ(m_dXr[i], 0.0) << i;
            }
        }
    }
    // The first two examples in plain numbers.
    Setup(1, 0, LONG, 210, 0, 0);
    m_pDec->m_nQuant[55] = 1;
    m_pDec->m_nQuant[54] = -8;
    m_pDec->RequantiseSpectrum(m_dXr, 0, 0);
    EXPECT_EQ(m_dXr[55], 1.0);
    EXPECT_NEAR(m_dXr[54], -16.0, 1e-12);
}

// Every line of every block shape at every sampling rate, against the factor found by looking
// up the line's band and window in the boundary table.
TEST_F(Layer3RequantiseTest, EveryLineTakesTheFactorOfItsBandAndWindow)
{
    const int nRows[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    const int nGain = 200;
    const int nScale = 1;
    const int nPreflag = 1;
    for (const auto& row : nRows) {
        for (Shape shape : {LONG, SHORT, MIXED}) {
            SCOPED_TRACE("id " + std::to_string(row[0]) + ", sampling index " +
                         std::to_string(row[1]) + ", shape " + std::to_string(shape));
            Setup(row[0], row[1], shape, nGain, nScale, nPreflag);
            for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
                m_pDec->m_nQuant[i] = i % 7 - 3;

            m_pDec->RequantiseSpectrum(m_dXr, 0, 0);

            const int* L = s_sfbBounds[3 * row[0] + row[1]];
            const int* S = L + 23;
            int nWrong = 0;
            for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
                int nQuarters = nGain - 210;
                if (shape == SHORT || (shape == MIXED && i >= 36)) {
                    int b = 0;
                    while (3 * S[b + 1] <= i)
                        ++b;
                    int w = (i - 3 * S[b]) / (S[b + 1] - S[b]);
                    nQuarters -= 8 * SUBBLOCK_GAIN[w] + 2 * (1 + nScale) * ShortScalefactor(w, b);
                } else {
                    int b = 0;
                    while (L[b + 1] <= i)
                        ++b;
                    nQuarters -= 2 * (1 + nScale) * (LongScalefactor(b) + nPreflag * PRETAB[b]);
                }
                int q = m_pDec->m_nQuant[i];
                double dExpected =
                    (q < 0 ? -1.0 : 1.0) * Pow43Exact(std::abs(q)) * std::pow(2.0, nQuarters / 4.0);
                if (std::fabs(m_dXr[i] - dExpected) > 1e-14 * std::fabs(dExpected) &&
                    nWrong++ < 3) {
                    ADD_FAILURE() << "line " << i << ": " << m_dXr[i] << " != " << dExpected;
                }
            }
            EXPECT_EQ(nWrong, 0);
        }
    }
}

// A whole 24 kHz frame through the decoder: long bands 17 and 18 carry different scale factors and
// a single line is coded; the line's energy after alias reduction (a rotation of line pairs)
// tells which band's factor it got. At 24 kHz long band 16 ends at line 278, band 17 at line 332
// (lines 278..331, 54 lines) and band 18 at line 394.
TEST(Layer3BandBoundaries, TwentyFourKilohertzBand17EndsAtLine332)
{
    constexpr int BAND17_SCALEFACTOR = 0; // factor 1
    constexpr int BAND18_SCALEFACTOR = 4; // factor 2^(-4/2) = 1/4
    struct Case
    {
        int nLine;
        double dFactor;
    };
    const Case cases[] = {{277, 0.5}, {278, 1.0},  {329, 1.0},  {330, 1.0},
                          {331, 1.0}, {332, 0.25}, {333, 0.25}, {393, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.nLine));
        Layer3FrameFields frame;
        frame.header.id = 0;
        frame.header.samplingIndex = 1; // 24 kHz
        frame.header.bitrateIndex = 8;  // 64 kbit/s
        frame.header.mode = 3;
        GranuleInfo& g = frame.gr[0][0];
        g.global_gain = 210;
        g.scalefac_compress = 3; // slen 0, 0, 0, 3: only bands 16..20 carry scale factors
        g.count1table_select = 1;

        CBitWriter main;
        // Bands 16..20; band 16's factor is 2^(-2/2) = 1/2.
        const int nScalefactors[5] = {2, BAND17_SCALEFACTOR, BAND18_SCALEFACTOR, 6, 7};
        for (int v : nScalefactors)
            main.Put(static_cast<uint32_t>(v), 3);
        std::vector<int> values(static_cast<size_t>(c.nLine + 1), 0);
        values[static_cast<size_t>(c.nLine)] = 1;
        g.part2_3_length = 15 + PutCount1QuadsTableB(main, values);
        main.AlignZero();

        CBitWriter w;
        PutLayer3Frame(w, frame, main.Bytes());
        CTempFile file(w.Bytes());
        auto pDec = std::make_unique<CMpegAudioDecoder>();
        ASSERT_TRUE(pDec->Open(file.Path()));
        ASSERT_EQ(pDec->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(pDec->m_scalefac[0].l[17], BAND17_SCALEFACTOR);
        EXPECT_EQ(pDec->m_scalefac[0].l[18], BAND18_SCALEFACTOR);

        double dEnergy = 0.0;
        for (double v : pDec->m_dSpectrum[0][0])
            dEnergy += v * v;
        EXPECT_NEAR(std::sqrt(dEnergy), c.dFactor, 1e-12);
    }
}

} // namespace
