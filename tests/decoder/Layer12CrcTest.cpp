// The check word of protected Layer I and Layer II frames: the register update against a
// bit-by-bit reference, and whole frames with a correct and a wrong word.
#include "Layer12Frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using namespace l12;

TEST(Layer12Crc, UpdateCrcMatchesTheReferenceRegister)
{
    auto dec = std::make_unique<CMpegAudioDecoder>();

    // The published check value of this CRC (no reflection, no final inversion).
    const char* pText = "123456789";
    int nCrc = 0xFFFF;
    std::vector<int> bits;
    for (const char* p = pText; *p != '\0'; ++p) {
        dec->UpdateCrc(static_cast<unsigned char>(*p), 8, nCrc);
        for (int i = 7; i >= 0; --i) {
            bits.push_back((*p >> i) & 1);
        }
    }
    EXPECT_EQ(nCrc, 0xAEE7);
    EXPECT_EQ(ReferenceCrc16(bits), 0xAEE7);

    // Fields of every width from 0 to 16 bits, with junk above the width that must be ignored.
    std::mt19937 rng(1234);
    nCrc = 0xFFFF;
    bits.clear();
    for (int i = 0; i < 500; ++i) {
        const int n = static_cast<int>(rng() % 17);
        const int value = static_cast<int>(rng() & 0x7FFFFFFF);
        dec->UpdateCrc(value, n, nCrc);
        for (int k = n - 1; k >= 0; --k) {
            bits.push_back((value >> k) & 1);
        }
        ASSERT_EQ(nCrc, ReferenceCrc16(bits)) << "after field " << i << " of " << n << " bits";
    }

    const int nBefore = nCrc;
    dec->UpdateCrc(0x1234, 0, nCrc);
    EXPECT_EQ(nCrc, nBefore);
}

struct CrcCase
{
    const char* name;
    int layer;
    int id;
    int samplingIndex;
    int bitrateIndex;
    int mode;
    int modeExt;
    int table; // Layer II allocation table
};

// Three protected frames: good, damaged, good. The damaged one yields one block per part
// (Layer I: 32 pairs, Layer II: 96) synthesised from silence, which is the ringing tail of the
// first frame; the third frame is found at its place and continues the same filter memory.
TEST(Layer12Crc, WrongCheckWordGivesSilentBlocksAndDecodingGoesOn)
{
    const CrcCase cases[] = {
        {"Layer I stereo", 1, 1, 1, 14, 0, 0, -1},
        {"Layer I joint stereo, bound 8", 1, 1, 1, 14, 1, 1, -1},
        {"Layer I single channel", 1, 1, 0, 10, 3, 0, -1},
        {"Layer II stereo", 2, 1, 1, 14, 0, 0, 0},
        {"Layer II joint stereo, bound 4", 2, 1, 0, 10, 1, 0, 1},
        {"Layer II single channel", 2, 1, 0, 6, 3, 0, 1},
        {"Layer II lower sampling frequency", 2, 0, 1, 14, 0, 0, 4},
    };
    // Allocations for Layer I; Layer II uses the varied pattern of the frame helpers.
    const int layer1Alloc[32] = {3, 1, 14, 0, 5, 0, 0, 2, 0, 0, 7, 0, 0, 0, 1, 0,
                                 0, 0, 0,  4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 2};
    for (const CrcCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHeaderFields h;
        h.layer = c.layer;
        h.id = c.id;
        h.samplingIndex = c.samplingIndex;
        h.bitrateIndex = c.bitrateIndex;
        h.mode = c.mode;
        h.modeExt = c.modeExt;
        h.protection = 0;
        h.privateBit = 1; // header bits covered by the word are not all zero
        h.original = 1;
        const int nChannels = Channels(h);

        std::vector<uint8_t> bytes;
        std::vector<std::vector<SubbandBlock>> blocks;
        size_t nBlocksPerFrame = 0;
        size_t nPairs = 0;
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> frame;
            if (c.layer == 1) {
                Layer1Frame f;
                f.h = h;
                for (int sb = 0; sb < SUBBANDS; ++sb) {
                    f.alloc[0][sb] = layer1Alloc[sb];
                    f.alloc[1][sb] = layer1Alloc[31 - sb];
                }
                FillLayer1(f, 100 + i);
                f.bBadCrc = i == 1;
                frame = WriteLayer1(f);
                blocks.push_back(ExpectedLayer1(f));
                nBlocksPerFrame = 1;
                nPairs = 384;
            } else {
                const RefAllocTable table = LoadAllocTable(c.table);
                Layer2Frame f;
                f.h = h;
                FillLayer2(f, table, 200 + i);
                f.bBadCrc = i == 1;
                frame = WriteLayer2(f, table);
                blocks.push_back(ExpectedLayer2(f, table));
                nBlocksPerFrame = 3;
                nPairs = 1152;
            }
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }

        auto dec = std::make_unique<CMpegAudioDecoder>();
        const DecodedFrames got = DecodeFrames(*dec, bytes, 3);
        ASSERT_EQ(got.results, (std::vector<int>{DECODED, DECODED, DECODED}));
        EXPECT_EQ(got.pcm[0].size(), 2 * nPairs);
        EXPECT_EQ(got.pcm[1].size(), 2 * 32 * nBlocksPerFrame);
        EXPECT_EQ(got.pcm[2].size(), 2 * nPairs);
        EXPECT_EQ(dec->m_nCrcCalc, dec->m_nCrc);

        std::vector<SubbandBlock> expected = blocks[0];
        expected.insert(expected.end(), nBlocksPerFrame, SubbandBlock{});
        expected.insert(expected.end(), blocks[2].begin(), blocks[2].end());
        std::vector<int16_t> pcm;
        for (const auto& frame : got.pcm) {
            pcm.insert(pcm.end(), frame.begin(), frame.end());
        }
        ExpectPcmMatches(pcm, ReferencePcm(expected, nChannels));
    }
}

} // namespace
