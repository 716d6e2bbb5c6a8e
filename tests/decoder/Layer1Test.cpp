// Layer I decoding of synthetic frames: allocations, scale factors and codes chosen in the test,
// decoded, and compared with the closed-form quantiser values passed through a fresh synthesis.
#include "Layer12Frames.h"
#include "decoder/DecoderTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace l12;

// Allocations with zeros, narrow and wide codes (nb = 2..15) and both ends of the band.
const int ALLOC_CH0[32] = {3, 1, 14, 0, 5, 0, 0, 2, 0, 0, 7, 0, 0, 0, 1, 0,
                           0, 0, 0,  4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
const int ALLOC_CH1[32] = {2, 0, 4, 6, 0, 1, 0, 0, 3, 0, 0, 0, 0,  0, 0, 0,
                           9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 1};

Layer1Frame MakeFrame(const FrameHeaderFields& h, uint32_t seed)
{
    Layer1Frame f;
    f.h = h;
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        f.alloc[0][sb] = ALLOC_CH0[sb];
        f.alloc[1][sb] = ALLOC_CH1[sb];
    }
    FillLayer1(f, seed);
    return f;
}

struct StreamCase
{
    const char* name;
    int id;
    int samplingIndex;
    int bitrateIndex;
    int mode;
    int modeExt;
};

// Two frames per case, so the synthesis memory and the skip to the frame end are exercised too.
TEST(Layer1Decode, FramesMatchTheirSubbandSamplesThroughTheSynthesis)
{
    const StreamCase cases[] = {
        {"stereo 48 kHz 448 kbit/s", 1, 1, 14, 0, 0},
        {"joint stereo, bound 4", 1, 1, 14, 1, 0},
        {"joint stereo, bound 16", 1, 1, 14, 1, 3},
        {"dual channel 44.1 kHz 384 kbit/s", 1, 0, 12, 2, 0},
        {"single channel 32 kHz 192 kbit/s", 1, 2, 6, 3, 0},
        {"lower sampling frequency 24 kHz 256 kbit/s", 0, 1, 14, 0, 0},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHeaderFields h;
        h.layer = 1;
        h.id = c.id;
        h.samplingIndex = c.samplingIndex;
        h.bitrateIndex = c.bitrateIndex;
        h.mode = c.mode;
        h.modeExt = c.modeExt;
        const Layer1Frame f1 = MakeFrame(h, 11);
        const Layer1Frame f2 = MakeFrame(h, 12);
        std::vector<uint8_t> bytes = WriteLayer1(f1);
        const std::vector<uint8_t> second = WriteLayer1(f2);
        bytes.insert(bytes.end(), second.begin(), second.end());

        auto dec = std::make_unique<CMpegAudioDecoder>();
        const DecodedFrames got = DecodeFrames(*dec, bytes, 2);
        ASSERT_EQ(got.results, (std::vector<int>{1, 1}));
        EXPECT_EQ(got.pcm[0].size(), 2u * 384);
        EXPECT_EQ(got.pcm[1].size(), 2u * 384);

        // The last round of the second frame, sample by sample.
        const std::vector<SubbandBlock> blocks2 = ExpectedLayer1(f2);
        const int nChannels = Channels(h);
        for (int ch = 0; ch < nChannels; ++ch) {
            for (int sb = 0; sb < SUBBANDS; ++sb) {
                EXPECT_NEAR(dec->m_dL12Sample[ch][0][sb], blocks2[ROUNDS - 1][ch][sb], 1e-9)
                    << "channel " << ch << " sub-band " << sb;
            }
        }

        ExpectTwoFramesPlay(ExpectedLayer1(f1), blocks2, got, nChannels);
    }
}

// From the bound on both channels share one allocation and one code per round, while each keeps
// its own scale factor.
TEST(Layer1Decode, JointStereoSharesAllocationAndCodesButNotScaleFactors)
{
    FrameHeaderFields h;
    h.layer = 1;
    h.samplingIndex = 1;
    h.bitrateIndex = 14;
    h.mode = 1;
    h.modeExt = 0; // bound 4
    Layer1Frame f = MakeFrame(h, 5);
    f.scf[0][10] = 9;  // 0.25
    f.scf[1][10] = 12; // 0.125

    auto dec = std::make_unique<CMpegAudioDecoder>();
    const DecodedFrames got = DecodeFrames(*dec, WriteLayer1(f), 1);
    ASSERT_EQ(got.results, std::vector<int>{1});
    EXPECT_EQ(dec->m_nJsBound, 4);
    for (int sb = 4; sb < SUBBANDS; ++sb) {
        EXPECT_EQ(dec->m_nL12Alloc[1][sb], ALLOC_CH0[sb]) << "sub-band " << sb;
        EXPECT_EQ(dec->m_nL12Code[1][0][sb], dec->m_nL12Code[0][0][sb]) << "sub-band " << sb;
    }
    EXPECT_EQ(dec->m_nL12ScfIndex[0][0][10], 9);
    EXPECT_EQ(dec->m_nL12ScfIndex[1][0][10], 12);
    ASSERT_NE(dec->m_dL12Sample[0][0][10], 0.0);
    EXPECT_DOUBLE_EQ(dec->m_dL12Sample[1][0][10], dec->m_dL12Sample[0][0][10] / 2);
    // Below the bound channel 1 keeps its own allocation.
    EXPECT_EQ(dec->m_nL12Alloc[1][3], ALLOC_CH1[3]);
}

// Allocation 15, which the format forbids, still reads codes of 16 bits: the fields after it
// stay in step.
TEST(Layer1Decode, AllocationFifteenReadsSixteenBitCodes)
{
    Layer1Frame f;
    f.h.samplingIndex = 1;
    f.h.bitrateIndex = 14;
    f.h.mode = 3;
    f.alloc[0][0] = 15;
    f.alloc[0][1] = 2;
    f.scf[0][0] = 3; // 1.0
    f.scf[0][1] = 6; // 0.5
    for (int r = 0; r < ROUNDS; ++r) {
        f.code[r][0][0] = 0xC000;
        f.code[r][0][1] = 5;
    }

    // Inside a stream: as a stream's first frame the forbidden allocation is not taken.
    auto dec = std::make_unique<CMpegAudioDecoder>();
    const DecodedFrames got = DecodeBehind(*dec, SilentLayer1(f.h), WriteLayer1(f));
    ASSERT_EQ(got.results, (std::vector<int>{1, 1}));
    EXPECT_EQ(dec->m_nL12Code[0][0][0], 0xC000);
    EXPECT_EQ(dec->m_nL12Code[0][0][1], 5);
    // 0xC000 of 16 bits: fraction 0.5, sample (0.5 + 2^-15) * 65536 / 65535.
    EXPECT_NEAR(dec->m_dL12Sample[0][0][0], (0.5 + 1.0 / 32768) * 65536.0 / 65535.0, 1e-12);
    // 5 of 3 bits on 7 levels: 4/7, scaled by 0.5.
    EXPECT_NEAR(dec->m_dL12Sample[0][0][1], 4.0 / 7.0 * 0.5, 1e-12);
}

} // namespace

// Every code of every code width, the forbidden 16 bits included: the requantisation without a
// division gives exactly the quotient that the formula's division gives.
TEST(Layer1Decode, RequantisationEqualsTheDivisionForEveryCode)
{
    for (int nb = 2; nb <= 16; ++nb) {
        const int nHalf = 1 << (nb - 1);
        const double dStep = 1.0 / nHalf;
        const double dLevels = 2.0 * nHalf;
        for (int c = 0; c < 2 * nHalf; ++c) {
            double f = (c & (nHalf - 1)) * dStep;
            if ((c & nHalf) == 0)
                f -= 1.0;
            const double dExpected = (f + dStep) * dLevels / (dLevels - 1.0);
            const double dActual = Layer1Fraction(c, nb);
            ASSERT_EQ(0, std::memcmp(&dActual, &dExpected, sizeof(double)))
                << nb << "-bit code " << c << ": " << dActual << " instead of " << dExpected;
        }
    }
}
