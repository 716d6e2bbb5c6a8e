// Stereo processing of a Layer III granule: pass-through, mid/side, and which lines become
// intensity lines (long, short and mixed blocks, MPEG-1 and the lower sampling frequencies)
// with the factors they get.
#include "DecoderTables.h"
#include "MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double MS_SCALE = 0.707106782373095;
constexpr double PI_12 = 0.2617993877991494;
constexpr int NONE = 7; // intensity position meaning "not an intensity line"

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
        for (int i = 0; i < 576; ++i) {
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
            }
        }
    }

    void SetRight(const std::vector<int>& lines)
    {
        for (int i : lines)
            m_dXr[1][i] = 0.5 + i * 0.01;
    }

    const int* Long() const { return s_sfbBounds[3 * m_pDec->m_nId + m_pDec->m_nSamplingIndex]; }
    const int* Short() const { return Long() + 23; }

    // Positions of long bands from nFirst up to the last band of the long part (band 21 taking
    // band 20's); nFirst 22 or more gives none.
    void LongPositions(int nPos[576], int nFirst, int nLastBand)
    {
        const int* L = Long();
        for (int b = 0; b <= nLastBand; ++b) {
            int nBandPos = b >= nFirst ? m_pDec->m_scalefac[1].l[b] : NONE;
            if (b == 21)
                nBandPos = nFirst <= 21 ? nPos[L[20]] : NONE;
            for (int i = L[b]; i < L[b + 1]; ++i)
                nPos[i] = nBandPos;
        }
    }

    // Positions of short bands 3 or 0 .. 12 in each window from that window's first intensity
    // band (band 12 taking band 11's).
    void ShortPositions(int nPos[576], const int nFirst[3], int nLowest)
    {
        const int* S = Short();
        for (int w = 0; w < 3; ++w) {
            for (int b = nLowest; b <= 12; ++b) {
                int nBand = b == 12 ? 11 : b;
                int nBandPos = nBand >= nFirst[w] ? m_pDec->m_scalefac[1].s[w][nBand] : NONE;
                int nWidth = S[b + 1] - S[b];
                for (int m = 0; m < nWidth; ++m)
                    nPos[3 * S[b] + w * nWidth + m] = nBandPos;
            }
        }
    }

    // Compares lr with the lines as the positions make them: intensity lines from the left
    // channel alone, others left/right or mid/side.
    void Check(const int nPos[576], double dIo)
    {
        const CMpegAudioDecoder& d = *m_pDec;
        const bool bMs = (d.m_nModeExt & 2) != 0;
        int nWrong = 0;
        for (int i = 0; i < 576; ++i) {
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
    double m_dXr[2][576];
    double m_dLr[2][576];
};

// ---- Without intensity ----

TEST_F(Layer3StereoTest, SingleChannelPassesThrough)
{
    Setup(1, 0, LONG, 3);
    m_pDec->m_nMode = 3;
    m_pDec->m_nChannels = 1;
    SetRight({10, 20}); // stale data of a second channel must not leak
    m_pDec->ProcessStereo(m_dXr, m_dLr, 0);
    for (int i = 0; i < 576; ++i) {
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
            for (int i = 0; i < 576; ++i) {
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
    std::vector<int> right;     // non-zero right-channel lines
    int nFirst;                 // expected first intensity band (22: none)
    std::vector<int> noneBands; // bands whose position is set to 7
};

// 44.1 kHz long boundaries: ... 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576.
const LongCase LONG_CASES[] = {
    {"highest right line 100", 3, {3, 50, 100}, 14, {}},
    {"highest right line 89, the top of band 12", 1, {89}, 13, {}},
    {"right channel all zero", 1, {}, 1, {}},
    {"right line 0 only", 3, {0}, 1, {}},
    {"right line in band 20", 1, {400}, 21, {}},
    {"right line in band 21", 3, {40, 500}, 22, {}},
    {"position 7 stays stereo", 3, {}, 1, {16, 20}},
};

TEST_F(Layer3StereoTest, Mpeg1LongBlocksIntensityAboveTheHighestRightLine)
{
    for (const LongCase& c : LONG_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        Setup(1, 0, LONG, c.nModeExt);
        SetRight(c.right);
        for (int b : c.noneBands)
            m_pDec->m_scalefac[1].l[b] = NONE;

        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);

        int nPos[576];
        LongPositions(nPos, c.nFirst, 21);
        Check(nPos, 0.0);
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
};

TEST_F(Layer3StereoTest, ShortAndMixedBlocksIntensityPerWindow)
{
    for (const ShortCase& c : SHORT_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        Setup(c.nId, c.nSamplingIndex, c.shape, 3);
        SetRight(c.right);

        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);

        int nPos[576];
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
        // Positions 0..7 in turn: band 15 holds 7 and stays mid/side.
        for (int b = 0; b < 21; ++b)
            m_pDec->m_scalefac[1].l[b] = b % 8;
        SetRight({100}); // 22.05 kHz band 11 is lines 96..115

        m_pDec->ProcessStereo(m_dXr, m_dLr, 0);

        int nPos[576];
        LongPositions(nPos, 12, 21);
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
        double k0[576], k1[576];
        for (int i = 0; i < 576; ++i)
            k0[i] = k1[i] = -1.0;
        m_pDec->LsfIntensityFactors(c.p, c.ioSel, 17, k0, k1);
        EXPECT_NEAR(k0[17], c.k0, 1e-15);
        EXPECT_NEAR(k1[17], c.k1, 1e-15);
        EXPECT_EQ(k0[16], -1.0);
        EXPECT_EQ(k1[18], -1.0);
    }
}

} // namespace
