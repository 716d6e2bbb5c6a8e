// Stereo processing of a Layer III granule: pass-through, mid/side, and which lines become
// intensity lines (long, short and mixed blocks, MPEG-1 and the lower sampling frequencies)
// with the factors they get; at the lower sampling frequencies also through whole frames.
#include "BitWriter.h"
#include "Layer3Writer.h"
#include "TestFiles.h"
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double MS_SCALE = 0.707106782373095;
constexpr double PI_12 = 0.2617993877991494;
constexpr int NONE = -1; // expected position of a line that is not an intensity line
// Scale factors of 4 bits: at the lower sampling frequencies 15 is a band's illegal position.
constexpr int LSF_LIMIT = 15;

enum Shape
{
    LONG,
    SHORT,
    MIXED
};

// Intensity positions carried by the right channel's scale factors; every value 0..6 occurs
// among neighbouring bands, so a position taken from the wrong band shows.
int LongPosition(int b)
{
    return (3 * b) % 7;
}

int ShortPosition(int w, int b)
{
    return (b + 2 * w) % 7;
}

class Layer3StereoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDec = std::make_unique<CMpegAudioDecoder>();
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            m_dXr[0][i] = 1.0 + (i % 5) * 0.25 - (i % 3 == 0 ? 3.0 : 0.0);
            m_dXr[1][i] = 0.0;
            m_dLr[0][i] = m_dLr[1][i] = 55.0; // must all be overwritten
        }
    }

    void Setup(int nId, int nSamplingIndex, Shape shape, int nModeExt)
    {
        CMpegAudioDecoder& d = *m_pDec;
        d.m_nId = nId;
        d.m_nSamplingIndex = nSamplingIndex;
        d.m_nMode = 1;
        d.m_nModeExt = nModeExt;
        d.m_nChannels = 2;
        for (int ch = 0; ch < 2; ++ch) {
            GranuleInfo& g = d.m_sideInfo.ch[ch].gr[0];
            g = GranuleInfo{};
            g.window_switching_flag = shape == LONG ? 0 : 1;
            g.block_type = shape == LONG ? 0 : 2;
            g.mixed_block_flag = shape == MIXED ? 1 : 0;
        }
        for (int b = 0; b < 23; ++b) {
            d.m_scalefac[1].l[b] = b < 21 ? LongPosition(b) : 0;
            d.m_scalefac[0].l[b] = 3; // the left channel's scale factors are not positions
        }
        for (int w = 0; w < 3; ++w) {
            for (int b = 0; b < 13; ++b) {
                d.m_scalefac[1].s[w][b] = b < 12 ? ShortPosition(w, b) : 0;
                d.m_scalefac[0].s[w][b] = 3;
                d.m_intensityIllegal.s[w][b] = b < 12 ? LSF_LIMIT : -1;
            }
        }
        for (int b = 0; b < 23; ++b)
            d.m_intensityIllegal.l[b] = b < 21 ? LSF_LIMIT : -1;
    }

    // A band's position that does not make it an intensity band: in MPEG-1 7 and up, at the
    // lower sampling frequencies the largest value the band's scale factor can hold.
    bool Illegal(int p, int nLimit) const { return m_pDec->m_nId == 0 ? p == nLimit : p >= 7; }

    void SetRight(const std::vector<int>& lines)
    {
        for (int i : lines)
            m_dXr[1][i] = 0.5 + i * 0.01;
    }

    const int* Long() const { return s_sfbBounds[3 * m_pDec->m_nId + m_pDec->m_nSamplingIndex]; }
    const int* Short() const { return Long() + 23; }

    // Position of a top band (long 21, short 12) that has no scale factor of its own: band 20's
    // or 11's when that band is in the region (nBelow), and when the region starts at the top
    // band itself none in MPEG-1, position 0 at the lower sampling frequencies.
    int TopPosition(int nFirst, int nTopBand, int nBelow) const
    {
        if (nFirst < nTopBand)
            return nBelow;
        return nFirst == nTopBand && m_pDec->m_nId == 0 ? 0 : NONE;
    }

    // Positions of long bands from nFirst up to the last band of the long part; nFirst 22 or
    // more gives none.
    void LongPositions(int nPos[CMpegAudioDecoder::GRANULE_LINES], int nFirst, int nLastBand)
    {
        const int* L = Long();
        const CMpegAudioDecoder& d = *m_pDec;
        for (int b = 0; b <= nLastBand; ++b) {
            int nBandPos = NONE;
            if (b == 21) {
                nBandPos = TopPosition(nFirst, 21, nPos[L[20]]);
            } else if (b >= nFirst && !Illegal(d.m_scalefac[1].l[b], d.m_intensityIllegal.l[b])) {
                nBandPos = d.m_scalefac[1].l[b];
            }
            for (int i = L[b]; i < L[b + 1]; ++i)
                nPos[i] = nBandPos;
        }
    }

    // Positions of short bands 3 or 0 .. 12 in each window from that window's first intensity
    // band.
    void ShortPositions(int nPos[CMpegAudioDecoder::GRANULE_LINES], const int nFirst[3],
                        int nLowest)
    {
        const int* S = Short();
        const CMpegAudioDecoder& d = *m_pDec;
        for (int w = 0; w < 3; ++w) {
            for (int b = nLowest; b <= 12; ++b) {
                int nWidth = S[b + 1] - S[b];
                int nBandPos = NONE;
                if (b == 12) {
                    nBandPos = TopPosition(nFirst[w], 12, nPos[3 * S[11] + w * (S[12] - S[11])]);
                } else if (b >= nFirst[w] &&
                           !Illegal(d.m_scalefac[1].s[w][b], d.m_intensityIllegal.s[w][b])) {
                    nBandPos = d.m_scalefac[1].s[w][b];
                }
                for (int m = 0; m < nWidth; ++m)
                    nPos[3 * S[b] + w * nWidth + m] = nBandPos;
            }
        }
    }

    // Compares lr with the lines as the positions make them: intensity lines from the left
    // channel alone, others left/right or mid/side.
    void Check(const int nPos[CMpegAudioDecoder::GRANULE_LINES], double dIo)
    {
        const CMpegAudioDecoder& d = *m_pDec;
        const bool bMs = (d.m_nModeExt & 2) != 0;
        int nWrong = 0;
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            double dL, dR;
            double m = m_dXr[0][i];
            double s = m_dXr[1][i];
            int p = nPos[i];
            if (p == NONE) {
                dL = bMs ? (m + s) * MS_SCALE : m;
                dR = bMs ? (m - s) * MS_SCALE : s;
            } else if (d.m_nId == 0) {
                double k0 = p % 2 == 1 ? std::pow(dIo, (p + 1) / 2) : 1.0;
                double k1 = p % 2 == 0 ? std::pow(dIo, p / 2) : 1.0;
                dL = m * k0;
                dR = m * k1;
            } else {
                double dRatio = std::tan(p * PI_12);
                dL = m * dRatio / (1.0 + dRatio);
                dR = m / (1.0 + dRatio);
            }
            bool bOk = std::fabs(m_dLr[0][i] - dL) <= 1e-12 * std::fabs(dL) &&
                       std::fabs(m_dLr[1][i] - dR) <= 1e-12 * std::fabs(dR);
            if (!bOk && nWrong++ < 4)
                ADD_FAILURE() << "line " << i << " (position " << p << "): " << m_dLr[0][i] << ", "
                              << m_dLr[1][i] << " != " << dL << ", " << dR;
        }
        EXPECT_EQ(nWrong, 0);
    }

    std::unique_ptr<CMpegAudioDecoder> m_pDec;
    double m_dXr[2][CMpegAudioDecoder::GRANULE_LINES];
    double m_dLr[2][CMpegAudioDecoder::GRANULE_LINES];
};

// ---- Without intensity ----

TEST_F(Layer3StereoTest, SingleChannelPassesThrough)
{
    Setup(1, 0, LONG, 3);
    m_pDec->m_nMode = 3;
    m_pDec->m_nChannels = 1;
    SetRight({10, 20}); // stale data of a second channel must not leak
    m_pDec->ProcessStereo(m_dXr, m_dLr, 0);
    for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
        ASSERT_EQ(m_dLr[0][i], m_dXr[0][i]) << i;
        ASSERT_EQ(m_dLr[1][i], 0.0) << i;
    }
}

// Mid/side needs joint stereo with bit 1 of the mode extension; everything else is left/right.
TEST_F(Layer3StereoTest, MidSideOnlyInJointStereoWithItsBit)
{
    struct
    {
        int nMode, nModeExt;
        bool bMs;
    } cases[] = {{0, 2, false}, {2, 2, false}, {1, 0, false}, {1, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nMode) + "/" + std::to_string(c.nModeExt));
        Setup(1, 0, LONG, c.nModeExt);
        m_pDec->m_nMode = c.nMode;
        m_dXr[0][5] = 3.0;
        m_dXr[1][5] = 1.0;
        m_dXr[0][575] = -2.0;
        m_dXr[1][575] = 0.5;
        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);
        if (c.bMs) {
            EXPECT_EQ(m_dLr[0][5], 4.0 * MS_SCALE);
            EXPECT_EQ(m_dLr[1][5], 2.0 * MS_SCALE);
            EXPECT_EQ(m_dLr[0][575], -1.5 * MS_SCALE);
            EXPECT_EQ(m_dLr[1][575], -2.5 * MS_SCALE);
            EXPECT_EQ(m_dLr[0][0], m_dXr[0][0] * MS_SCALE);
        } else {
            for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
                ASSERT_EQ(m_dLr[0][i], m_dXr[0][i]) << i;
                ASSERT_EQ(m_dLr[1][i], m_dXr[1][i]) << i;
            }
        }
    }
}

// ---- MPEG-1 intensity ----

struct LongCase
{
    const char* name;
    int nModeExt;
    std::vector<int> right;                     // non-zero right-channel lines
    int nFirst;                                 // expected first intensity band (22: none)
    std::vector<std::pair<int, int>> positions; // (band, position) set on top of the defaults
};

// 44.1 kHz long boundaries: ... 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576.
const LongCase LONG_CASES[] = {
    {"highest right line 100", 3, {3, 50, 100}, 14, {}},
    {"highest right line 89, the top of band 12", 1, {89}, 13, {}},
    {"right channel all zero", 1, {}, 1, {}},
    {"right line 0 only", 3, {0}, 1, {}},
    {"right line in band 20", 1, {400}, 21, {}},
    {"right line in band 21", 3, {40, 500}, 22, {}},
    {"position 7 stays stereo", 3, {}, 1, {{16, 7}, {20, 7}}},
    // 4-bit scale factors of bands 0..10 reach 15; tan(9 pi / 12) = -1 would divide by zero.
    {"positions 8..15 stay stereo too", 1, {}, 1, {{2, 8}, {5, 9}, {10, 15}}},
};

TEST_F(Layer3StereoTest, Mpeg1LongBlocksIntensityAboveTheHighestRightLine)
{
    for (const LongCase& c : LONG_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        Setup(1, 0, LONG, c.nModeExt);
        SetRight(c.right);
        for (const auto& [nBand, nPosition] : c.positions)
            m_pDec->m_scalefac[1].l[nBand] = nPosition;

        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);

        int nPos[CMpegAudioDecoder::GRANULE_LINES];
        LongPositions(nPos, c.nFirst, 21);
        Check(nPos, 0.0);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            ASSERT_TRUE(std::isfinite(m_dLr[0][i]) && std::isfinite(m_dLr[1][i])) << i;
        }
    }
}

// Worked by hand: with the highest right line at 100, bands 14..20 (lines 110..417) are
// intensity lines and lines 418..575 take band 20's position.
TEST_F(Layer3StereoTest, Mpeg1LongBlockExampleInNumbers)
{
    Setup(1, 0, LONG, 1);
    SetRight({100});
    m_pDec->m_scalefac[1].l[14] = 2; // ratio tan(pi/6)
    m_pDec->m_scalefac[1].l[20] = 3; // ratio 1: both channels get half
    m_pDec->ProcessStereo(m_dXr, m_dLr, 0);
    EXPECT_EQ(m_dLr[0][109], m_dXr[0][109]); // band 13: left/right
    EXPECT_EQ(m_dLr[1][100], m_dXr[1][100]);
    double t = std::tan(2 * PI_12);
    EXPECT_NEAR(m_dLr[0][110], m_dXr[0][110] * t / (1 + t), 1e-15);
    EXPECT_NEAR(m_dLr[1][110], m_dXr[0][110] / (1 + t), 1e-15);
    for (int i : {342, 417, 418, 575}) {
        EXPECT_NEAR(m_dLr[0][i], 0.5 * m_dXr[0][i], 1e-15) << i;
        EXPECT_NEAR(m_dLr[1][i], 0.5 * m_dXr[0][i], 1e-15) << i;
    }
}

struct ShortCase
{
    const char* name;
    int nId, nSamplingIndex;
    Shape shape;
    std::vector<int> right;
    int nFirst[3];  // expected first intensity short band per window (13: none)
    int nLongFirst; // expected first intensity long band of a mixed block (22: none)
};

// 44.1 kHz short boundaries: 0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192; a band b
// holds window w at 3 S[b] + w (S[b+1] - S[b]). Mixed: long bands 0..7 cover lines 0..35.
const ShortCase SHORT_CASES[] = {
    // Window 0 codes band 5 (line 69), window 1 nothing, window 2 band 12 (line 530).
    {"short, each window on its own", 1, 0, SHORT, {69, 530}, {6, 0, 13}, 22},
    {"short, right channel all zero", 1, 0, SHORT, {}, {0, 0, 0}, 22},
    {"short, lowest line of band 2 window 1", 1, 0, SHORT, {3 * 8 + 4}, {0, 3, 0}, 22},
    {"mixed, right line 20 in long band 5", 1, 0, MIXED, {20}, {3, 3, 3}, 6},
    {"mixed, right channel all zero", 1, 0, MIXED, {}, {3, 3, 3}, 0},
    {"mixed, right line 0 only", 1, 0, MIXED, {0}, {3, 3, 3}, 1},
    {"mixed, short band 4 window 1 coded", 1, 0, MIXED, {20, 56}, {3, 5, 3}, 22},
    {"mixed, short band 3 window 0 coded", 1, 0, MIXED, {38}, {4, 3, 3}, 22},
    {"mixed 22.05 kHz, right channel all zero", 0, 0, MIXED, {}, {3, 3, 3}, 0},
    {"mixed 22.05 kHz, right line 25 in long band 4", 0, 0, MIXED, {25}, {3, 3, 3}, 5},
    // 22.05 kHz short boundaries: ..., 100, 132, 174, 192. Window 1 codes band 11 (line 3 * 132 +
    // 42 + 5): its region starts at band 12, which takes position 0; the other windows are all
    // zero and start at band 0.
    {"22.05 kHz short, window 1 starts at the top band", 0, 0, SHORT, {443}, {0, 12, 0}, 22},
    {"22.05 kHz short, right channel all zero", 0, 0, SHORT, {}, {0, 0, 0}, 22},
    {"22.05 kHz short, window 2 codes band 12", 0, 0, SHORT, {3 * 174 + 2 * 18}, {0, 0, 13}, 22},
};

TEST_F(Layer3StereoTest, ShortAndMixedBlocksIntensityPerWindow)
{
    for (const ShortCase& c : SHORT_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        Setup(c.nId, c.nSamplingIndex, c.shape, 3);
        SetRight(c.right);

        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);

        int nPos[CMpegAudioDecoder::GRANULE_LINES];
        if (c.shape == MIXED) {
            int nLastLong = c.nId == 1 ? 7 : 5;
            LongPositions(nPos, c.nLongFirst, nLastLong);
            ShortPositions(nPos, c.nFirst, 3);
        } else {
            ShortPositions(nPos, c.nFirst, 0);
        }
        // scalefac_compress of both channels is 0: the lower rates use io = 2^(-1/4).
        Check(nPos, std::pow(2.0, -0.25));
    }
}

// ---- Intensity at the lower sampling frequencies ----

// The intensity scale is the lowest bit of the right channel's scalefac_compress; the left
// channel's has the other parity here, so taking it from there shows.
TEST_F(Layer3StereoTest, LsfLongBlocksUseTheRightChannelsIntensityScale)
{
    struct
    {
        int nCompressLeft, nCompressRight;
        double dIo;
    } cases[] = {{1, 0, std::pow(2.0, -0.25)}, {0, 1, std::pow(2.0, -0.5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCompressRight);
        SetUp();
        Setup(0, 0, LONG, 3);
        m_pDec->m_sideInfo.ch[0].gr[0].scalefac_compress = c.nCompressLeft;
        m_pDec->m_sideInfo.ch[1].gr[0].scalefac_compress = c.nCompressRight;
        // Positions 0..7 in turn, bands 0..10 with 4-bit and 11..20 with 3-bit scale factors:
        // position 7 is an ordinary one in band 7, and the illegal one in band 15, which stays
        // mid/side.
        for (int b = 0; b < 21; ++b) {
            m_pDec->m_scalefac[1].l[b] = b % 8;
            m_pDec->m_intensityIllegal.l[b] = b <= 10 ? 15 : 7;
        }
        SetRight({30}); // 22.05 kHz band 5 is lines 30..35

        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);

        int nPos[CMpegAudioDecoder::GRANULE_LINES];
        LongPositions(nPos, 6, 21);
        EXPECT_EQ(nPos[48], 7);     // band 7: lines 44..53
        EXPECT_EQ(nPos[210], NONE); // band 15: lines 200..237
        Check(nPos, c.dIo);
    }
}

TEST_F(Layer3StereoTest, LsfIntensityFactors)
{
    const double r2 = std::pow(2.0, -0.5);
    struct
    {
        int p, ioSel;
        double k0, k1;
    } cases[] = {
        {0, 1, 1.0, 1.0},
        {0, 0, 1.0, 1.0},
        {3, 1, r2, 1.0},
        {4, 1, 1.0, r2},
        {3, 0, 0.5, 1.0},
        {4, 0, 1.0, 0.5},
        {1, 1, std::pow(2.0, -0.25), 1.0},
        {2, 0, 1.0, r2},
        {13, 1, std::pow(2.0, -1.75), 1.0},
        {14, 0, 1.0, std::pow(2.0, -3.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + ", ioSel " + std::to_string(c.ioSel));
        double k0[CMpegAudioDecoder::GRANULE_LINES], k1[CMpegAudioDecoder::GRANULE_LINES];
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
            k0[i] = k1[i] = -1.0;
        m_pDec->LsfIntensityFactors(c.p, c.ioSel, 17, k0, k1);
        EXPECT_NEAR(k0[17], c.k0, 1e-15);
        EXPECT_NEAR(k1[17], c.k1, 1e-15);
        EXPECT_EQ(k0[16], -1.0);
        EXPECT_EQ(k1[18], -1.0);
    }
}

// ---- Intensity at the lower sampling frequencies through whole frames ----

// One joint-stereo frame at 22.05 kHz, one granule. Both channels code their values as count1
// quadruples (table B) at global gain 210; the left channel has no scale factors, so each of its
// coded values is +-1.0 before stereo processing. The right channel's scale factors are written
// with the bit counts of its scalefac_compress (the intensity variant) and are its intensity
// positions.
struct LsfFrame
{
    int nModeExt = 1; // intensity without mid/side
    bool bShort = false;
    int nRightCompress = 0;
    std::vector<int> rightScalefactors; // in reading order; missing values are 0
    std::vector<int> left;              // coded values per line
    std::vector<int> right;
};

// Bit counts and band counts of the right channel's scale factors for its scalefac_compress.
void IntensitySlen(int nCompress, bool bShort, int slen[4], int nCount[4])
{
    const int isfc = nCompress >> 1;
    int nBlock;
    if (isfc < 180) {
        slen[0] = isfc / 36;
        slen[1] = (isfc % 36) / 6;
        slen[2] = isfc % 6;
        slen[3] = 0;
        nBlock = 3;
    } else {
        ASSERT_GE(isfc, 244) << "not needed here";
        slen[0] = (isfc - 244) / 3;
        slen[1] = (isfc - 244) % 3;
        slen[2] = slen[3] = 0;
        nBlock = 5;
    }
    for (int i = 0; i < 4; ++i)
        nCount[i] = s_nrOfSfb[nBlock][bShort ? 1 : 0][i];
}

struct Energies
{
    double dLeft = 0.0;
    double dRight = 0.0;
};

// Decodes the frame and sums the squares of each channel's lines as kept for the view. Alias
// reduction turns pairs of lines by a rotation and short-block reordering only moves lines, so
// these sums equal those of the stereo-processed lines.
Energies DecodeLsfFrame(const LsfFrame& f)
{
    Layer3FrameFields frame;
    frame.header.id = 0;
    frame.header.samplingIndex = 0; // 22.05 kHz
    frame.header.bitrateIndex = 8;  // 64 kbit/s
    frame.header.mode = 1;
    frame.header.modeExt = f.nModeExt;
    CBitWriter main;
    for (int ch = 0; ch < 2; ++ch) {
        GranuleInfo& g = frame.gr[0][ch];
        g.global_gain = 210;
        g.count1table_select = 1;
        if (f.bShort) {
            g.window_switching_flag = 1;
            g.block_type = 2;
        }
        int nBits = 0;
        if (ch == 1) {
            g.scalefac_compress = f.nRightCompress;
            int slen[4];
            int nCount[4];
            IntensitySlen(f.nRightCompress, f.bShort, slen, nCount);
            size_t k = 0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < nCount[i]; ++j, ++k) {
                    int v = k < f.rightScalefactors.size() ? f.rightScalefactors[k] : 0;
                    main.Put(static_cast<uint32_t>(v), slen[i]);
                    nBits += slen[i];
                }
            }
        }
        g.part2_3_length = nBits + PutCount1QuadsTableB(main, ch == 0 ? f.left : f.right);
    }
    main.AlignZero();
    CBitWriter w;
    PutLayer3Frame(w, frame, main.Bytes());
    CTempFile file(w.Bytes());
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    Energies e;
    EXPECT_TRUE(pDec->Open(file.Path()));
    EXPECT_EQ(pDec->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
    for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
        e.dLeft += pDec->m_dSpectrum[0][0][i] * pDec->m_dSpectrum[0][0][i];
        e.dRight += pDec->m_dSpectrum[0][1][i] * pDec->m_dSpectrum[0][1][i];
    }
    return e;
}

// Values of 1 on lines nFrom .. nFrom + nCount - 1.
std::vector<int> Ones(int nFrom, int nCount)
{
    std::vector<int> v(static_cast<size_t>(nFrom + nCount), 0);
    for (int i = nFrom; i < nFrom + nCount; ++i)
        v[static_cast<size_t>(i)] = 1;
    return v;
}

// A single 1 on line n.
std::vector<int> One(int n)
{
    return Ones(n, 1);
}

// Reading-order values: v at index k, 0 elsewhere.
std::vector<int> At(size_t k, int v)
{
    std::vector<int> values(k + 1, 0);
    values[k] = v;
    return values;
}

struct LsfFrameCase
{
    const char* name;
    LsfFrame frame;
    double dLeft, dRight; // expected sums of squares
};

TEST(Layer3LsfIntensityFrames, RegionIllegalPositionsAndTopBands)
{
    // scalefac_compress even: io = 2^(-1/4), so position p odd gives the left channel
    // 2^(-(p + 1)/4) in amplitude, p even gives the right channel 2^(-p/4).
    const double io2 = std::pow(2.0, -0.5); // io^2, one step in energy
    auto steps = [&](int n) { return std::pow(io2, n); };
    // 22.05 kHz long bands: 0..5, 6..11, 12..17, 18..23, ..., 44..53 (band 7), ..., 464..521
    // (band 20), 522..575 (band 21). Short band 11 is lines 396..521 (42 per window), band 12
    // lines 522..575 (18 per window). isfc 144: slen 4, 0, 0 (long bands 0..6 have 4-bit scale
    // factors, the rest none); isfc 30: slen 0, 5, 0 (bands 7..13 with 5 bits); isfc 3: slen 0,
    // 0, 3 (bands 14..20 with 3 bits); isfc 5: short bands 8..11 with 5 bits.
    const LsfFrameCase cases[] = {
        {"right channel all zero: band 0 is an intensity band",
         {1, false, 2 * 144, At(0, 2), Ones(0, 6), {}},
         6.0,
         6.0 * steps(1)},
        {"position 15 with 4-bit scale factors is illegal",
         {1, false, 2 * 144, At(3, 15), Ones(18, 6), {}},
         6.0,
         0.0},
        {"position 14 with 4-bit scale factors is an intensity position",
         {1, false, 2 * 144, At(3, 14), Ones(18, 6), {}},
         6.0,
         6.0 * steps(7)},
        {"position 7 with 4-bit scale factors is an intensity position",
         {1, false, 2 * 144, At(3, 7), Ones(18, 6), {}},
         6.0 * steps(4),
         6.0},
        {"position 31 with 5-bit scale factors is illegal",
         {1, false, 2 * 30, At(7, 31), Ones(44, 10), {}},
         10.0,
         0.0},
        {"position 15 with 5-bit scale factors is an intensity position",
         {1, false, 2 * 30, At(7, 15), Ones(44, 10), {}},
         10.0 * steps(8),
         10.0},
        {"scale factors without bits (position 0) are illegal",
         {1, false, 2 * 144, {}, Ones(44, 10), {}},
         10.0,
         0.0},
        {"an illegal band gets mid/side when that is on",
         {3, false, 2 * 144, At(3, 15), Ones(18, 6), {}},
         3.0,
         3.0},
        {"the region starts at the top band: position 0",
         {1, false, 2 * 144, {}, Ones(522, 54), One(500)},
         54.0,
         54.0 + 1.0},
        {"the top band follows band 20",
         {1, false, 2 * 3, At(20, 5), Ones(522, 54), {}},
         54.0 * steps(3),
         54.0},
        {"the top band follows band 20 when it is illegal",
         {1, false, 2 * 3, At(20, 7), Ones(522, 54), {}},
         54.0,
         0.0},
        {"isfc 255 reads 3- and 2-bit scale factors (io = 2^(-1/2))",
         {1, false, 511, At(0, 3), Ones(0, 6), {}},
         6.0 * steps(4),
         6.0},
        // Short blocks, reading order 3 * band + window.
        {"short: an all-zero window starts at band 0",
         {1, true, 2 * 144, At(3 * 0 + 2, 4), Ones(8, 4), One(3 * 132 + 42)},
         4.0,
         4.0 * steps(2) + 1.0},
        {"short: a window whose region starts at the top band gives it position 0",
         {1, true, 2 * 144, {}, Ones(3 * 174 + 18, 18), One(3 * 132 + 42)},
         18.0,
         18.0 + 1.0},
        {"short: the top band follows band 11 of its window",
         {1, true, 2 * 5, At(3 * 11 + 0, 3), Ones(3 * 174, 18), {}},
         18.0 * steps(2),
         18.0},
    };
    for (const LsfFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Energies e = DecodeLsfFrame(c.frame);
        EXPECT_NEAR(e.dLeft, c.dLeft, 1e-7 * (1.0 + c.dLeft));
        EXPECT_NEAR(e.dRight, c.dRight, 1e-7 * (1.0 + c.dRight));
    }
}

} // namespace
