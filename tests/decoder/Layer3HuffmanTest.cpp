// Huffman decoding of Layer III main data: single code words with escapes and signs, the region
// and count1 structure of a channel's part 2/3, the set-back after an overshoot, stuffing and
// running out of main data. Main data are written bit by bit and the values checked by hand.
#include "BitWriter.h"
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A code text with spaces between fields for readability; the spaces are not bits.
std::string Bits(const std::string& text)
{
    std::string bits;
    for (char c : text) {
        if (c == '0' || c == '1')
            bits += c;
    }
    return bits;
}

std::string Repeat(const std::string& text, int n)
{
    std::string result;
    for (int k = 0; k < n; ++k)
        result += text;
    return result;
}

// The value of bits [nFrom, nFrom + n) of a bit text, first bit most significant.
int BitsAt(const std::string& bits, int nFrom, int n)
{
    int nValue = 0;
    for (int k = 0; k < n; ++k)
        nValue = nValue * 2 + (bits.at(nFrom + k) == '1' ? 1 : 0);
    return nValue;
}

class Layer3HuffmanTest : public ::testing::Test
{
protected:
    void SetUp() override { NewDecoder(); }

    void NewDecoder()
    {
        m_pDec = std::make_unique<CMpegAudioDecoder>();
        CMpegAudioDecoder& d = *m_pDec;
        d.m_nId = 1;
        d.m_nSamplingIndex = 0; // 44.1 kHz
        d.m_nMode = 0;
        d.m_nModeExt = 0;
        d.m_nChannels = 1;
        d.m_nLayer3Error = 0;
        GranuleInfo& g = d.m_sideInfo.ch[0].gr[0];
        g = GranuleInfo{};
        g.global_gain = 210;
        g.region0_count = 7;
        g.region1_count = 7;
        d.m_scalefac[0] = Layer3Scalefactors{};
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
            d.m_nQuant[i] = 7; // stale values that every call must overwrite
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
            m_dXr[i] = 123.0;
    }

    // Stores the bits (padded to whole bytes) as the main data and puts the reader at the start.
    void Load(const std::string& bits)
    {
        CBitWriter w;
        w.PutCode(bits);
        w.AlignZero();
        CMpegAudioDecoder& d = *m_pDec;
        for (size_t k = 0; k < w.Bytes().size(); ++k)
            d.m_mainData[k] = w.Bytes()[k];
        d.m_nMainWritePos = static_cast<int>(w.Bytes().size());
        d.m_nMainBitsRead = 0;
        d.m_nMainBitsLeft = 8;
        d.m_nMainReadPos = 0;
    }

    GranuleInfo& Granule() { return m_pDec->m_sideInfo.ch[0].gr[0]; }

    std::unique_ptr<CMpegAudioDecoder> m_pDec;
    double m_dXr[CMpegAudioDecoder::GRANULE_LINES];
};

// ---- Single code words ----

struct CodeCase
{
    const char* name;
    int nTable;
    const char* bits; // code word, escape and sign fields
    int x, y, v, w;
    int nBitsRead;
};

constexpr int UNTOUCHED = 99;

const CodeCase CODE_CASES[] = {
    // Tables that code nothing read no bit at all, not even a sign.
    {"table 0", 0, "1111", 0, 0, UNTOUCHED, UNTOUCHED, 0},
    {"table 4", 4, "1111", 0, 0, UNTOUCHED, UNTOUCHED, 0},
    {"table 14", 14, "1111", 0, 0, UNTOUCHED, UNTOUCHED, 0},
    // Signs follow the code word, x's before y's; a zero value has no sign bit.
    {"table 1 (1,0) negative", 1, "01 1", -1, 0, UNTOUCHED, UNTOUCHED, 3},
    {"table 1 (1,1)", 1, "000 0 1", 1, -1, UNTOUCHED, UNTOUCHED, 5},
    {"table 1 (0,0)", 1, "1", 0, 0, UNTOUCHED, UNTOUCHED, 1},
    {"table 2 (2,2)", 2, "000000 1 0", -2, 2, UNTOUCHED, UNTOUCHED, 8},
    // Escapes: table 16 has one escape bit; x's escape and sign come before y's.
    {"table 16 (15,3)", 16, "000001011 1 1 0", -16, 3, UNTOUCHED, UNTOUCHED, 12},
    {"table 16 (1,15)", 16, "00001001 0 1 1", 1, -16, UNTOUCHED, UNTOUCHED, 11},
    {"table 23 (15,3) 13 escape bits", 23, "000001011 1111111111111 0 1", 8206, -3, UNTOUCHED,
     UNTOUCHED, 24},
    {"table 24 (15,15)", 24, "0011 1010 1 0011 0", -25, 18, UNTOUCHED, UNTOUCHED, 14},
    {"table 24 (0,15)", 24, "001011000 0101 1", 0, -20, UNTOUCHED, UNTOUCHED, 14},
    {"table 24 (15,0) escape 0", 24, "00101011 0000 1", -15, 0, UNTOUCHED, UNTOUCHED, 13},
    {"table 31 (15,15)", 31, "0011 0000000000001 0 1000000000000 1", 16, -4111, UNTOUCHED,
     UNTOUCHED, 32},
    // Without linbits 15 is an ordinary value.
    {"table 15 (15,15)", 15, "0000000000000 1 1", -15, -15, UNTOUCHED, UNTOUCHED, 15},
    {"table 13 longest code (15,12)", 13, "0000000000000000001 0 1", 15, -12, UNTOUCHED, UNTOUCHED,
     21},
    // Quadruples: v w x y from the leaf, then signs of the non-zero ones in that order.
    {"table A 1011", 32, "000000 1 0 1", 1, -1, -1, 0, 9},
    {"table A 0000", 32, "1", 0, 0, 0, 0, 1},
    {"table B 1111", 33, "0000 0 1 1 0", -1, 1, 1, -1, 8},
    {"table B 0001", 33, "1110 1", 0, -1, 0, 0, 5},
};

TEST_F(Layer3HuffmanTest, DecodesCodeWordsWithEscapesAndSigns)
{
    for (const CodeCase& c : CODE_CASES) {
        SCOPED_TRACE(c.name);
        NewDecoder();
        Load(Bits(c.bits) + "10110011"); // bits after the code word must stay unread
        int x = UNTOUCHED, y = UNTOUCHED, v = UNTOUCHED, w = UNTOUCHED;
        m_pDec->HuffmanDecode(m_pDec->m_huffTables[c.nTable], x, y, v, w);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(m_pDec->m_nMainBitsRead, c.nBitsRead);
        EXPECT_EQ(m_pDec->m_nLayer3Error, 0);
    }
}

// A hand-made tree whose paths go through relay nodes: a step of 250 or more moves on and reads
// the same bit's byte of the node reached, once or several times.
TEST_F(Layer3HuffmanTest, FollowsChainedJumps)
{
    std::vector<unsigned char> tree(2 * 508, 0);
    auto node = [&](int n, int a, int b) {
        tree[2 * n] = static_cast<unsigned char>(a);
        tree[2 * n + 1] = static_cast<unsigned char>(b);
    };
    node(0, 250, 1);    // 0: relay at 250; 1: leaf at 1
    node(1, 0, 0x12);   // code 1 -> (1, 2)
    node(250, 252, 9);  // 0: relay again at 502
    node(502, 3, 7);    // 0: node 505
    node(505, 1, 2);    // 0: leaf 506, 1: leaf 507
    node(506, 0, 0x34); // code 00 -> (3, 4)
    node(507, 0, 0x56); // code 01 -> (5, 6)
    HuffTable h{0, 16, 16, 0, 508, tree.data()};

    Load(Bits("1 1 0   00 0 1   01 1 1"));
    struct
    {
        int x, y, nBitsRead;
    } expected[] = {{-1, 2, 3}, {3, -4, 7}, {-5, -6, 11}};
    for (const auto& e : expected) {
        int x = 0, y = 0, v = 0, w = 0;
        m_pDec->HuffmanDecode(h, x, y, v, w);
        EXPECT_EQ(x, e.x);
        EXPECT_EQ(y, e.y);
        EXPECT_EQ(m_pDec->m_nMainBitsRead, e.nBitsRead);
    }
}

// ---- The regions of the big-values part ----

struct RegionCase
{
    const char* name;
    int nId, nMpeg25, nSamplingIndex;
    int nWindowSwitching, nBlockType, nMixed;
    int nRegion0, nRegion1;
    int nRegion1Start, nRegion2Start; // expected, in lines
};

const RegionCase REGION_CASES[] = {
    {"44.1 kHz long", 1, 0, 0, 0, 0, 0, 2, 3, 12, 30},
    {"44.1 kHz long, region 1 empty", 1, 0, 0, 0, 0, 0, 15, 7, 162, 162},
    {"44.1 kHz long, region 2 from the last boundary", 1, 0, 0, 0, 0, 0, 15, 5, 162, 576},
    {"48 kHz long", 1, 0, 1, 0, 0, 0, 7, 7, 36, 156},
    {"22.05 kHz long", 0, 0, 0, 0, 0, 0, 5, 4, 36, 96},
    {"24 kHz long", 0, 0, 1, 0, 0, 0, 10, 3, 96, 194},
    {"8 kHz long", 0, 1, 2, 0, 0, 0, 2, 3, 36, 88},
    {"start block", 1, 0, 0, 1, 1, 0, 7, 13, 36, 576},
    {"stop block at 32 kHz", 1, 0, 2, 1, 3, 0, 7, 13, 36, 576},
    {"short block", 1, 0, 0, 1, 2, 0, 8, 12, 36, 576},
    {"mixed block", 1, 0, 0, 1, 2, 1, 7, 13, 36, 576},
    {"short block at 11.025 kHz", 0, 1, 0, 1, 2, 0, 8, 12, 36, 576},
    // Short bands twice as wide: region 0 is three of them, 24 lines per window.
    {"short block at 8 kHz", 0, 1, 2, 1, 2, 0, 8, 12, 72, 576},
};

// Each region in turn selects table 1 while the others select table 0 (no bits); the pairs of
// that region are coded (1, 0). The lines that come out non-zero show where the region lies.
TEST_F(Layer3HuffmanTest, SelectsTheTableOfEachRegion)
{
    for (const RegionCase& c : REGION_CASES) {
        const int nBounds[4] = {0, c.nRegion1Start, c.nRegion2Start, 576};
        for (int nRegion = 0; nRegion < 3; ++nRegion) {
            SCOPED_TRACE(std::string(c.name) + ", region " + std::to_string(nRegion));
            NewDecoder();
            m_pDec->m_nId = c.nId;
            m_pDec->m_nMpeg25 = c.nMpeg25;
            m_pDec->m_nSamplingIndex = c.nSamplingIndex;
            GranuleInfo& g = Granule();
            g.window_switching_flag = c.nWindowSwitching;
            g.block_type = c.nBlockType;
            g.mixed_block_flag = c.nMixed;
            g.region0_count = c.nRegion0;
            g.region1_count = c.nRegion1;
            g.big_values = 288;
            g.table_select[nRegion] = 1;
            int nPairs = (nBounds[nRegion + 1] - nBounds[nRegion]) / 2;
            std::string bits = Repeat("010", nPairs);
            g.part2_3_length = static_cast<int>(bits.size());
            // Zero bits after the part decode as (1, 1) pairs in table 1, so a pair read with the
            // wrong table or beyond the region shows up.
            Load(bits + "0000000000000000");

            m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

            ASSERT_EQ(m_pDec->m_nLayer3Error, 0);
            EXPECT_EQ(m_pDec->m_nMainBitsRead, g.part2_3_length);
            int nWrong = 0;
            for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
                bool bInRegion = i >= nBounds[nRegion] && i < nBounds[nRegion + 1];
                int nExpected = bInRegion && i % 2 == 0 ? 1 : 0;
                if (m_pDec->m_nQuant[i] != nExpected && nWrong++ < 3)
                    ADD_FAILURE() << "line " << i << ": " << m_pDec->m_nQuant[i];
            }
            EXPECT_EQ(nWrong, 0);
        }
    }
}

// ---- Count1 region, overshoot and stuffing ----

TEST_F(Layer3HuffmanTest, EmptyPartReadsNoHuffmanBits)
{
    // Five bits of scale factors, then nothing of this channel's part 2/3 is left.
    Granule().big_values = 0;
    Granule().part2_3_length = 5;
    Load("10101"
         "0000000011111111");
    m_pDec->GetMainBits(5);
    m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);
    EXPECT_EQ(m_pDec->m_nLayer3Error, 0);
    EXPECT_EQ(m_pDec->m_nMainBitsRead, 5);
    for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
        ASSERT_EQ(m_pDec->m_nQuant[i], 0) << i;
        ASSERT_EQ(m_dXr[i], 0.0) << i;
    }
}

// The same bits decoded with big_values 286 and 287: with 286 the count1 region holds one
// quadruple at lines 572..575; with 287 it cannot start (a quadruple would not fit) and the
// bits that follow are stuffing.
TEST_F(Layer3HuffmanTest, Count1RegionStartsOnlyWhereAQuadrupleFits)
{
    struct
    {
        int nBigValues;
        int nExpected[6]; // lines 570..575
    } cases[] = {
        {286, {1, -1, 0, 0, 0, -1}},
        {287, {0, 0, 1, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nBigValues);
        NewDecoder();
        Granule().big_values = c.nBigValues;
        Granule().table_select[0] = Granule().table_select[1] = Granule().table_select[2] = 1;
        std::string bits = Repeat("1", c.nBigValues - 1) + Bits("000 0 1") + Bits("0101 1");
        Granule().part2_3_length = static_cast<int>(bits.size());
        Load(bits + "11110000");

        m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

        ASSERT_EQ(m_pDec->m_nLayer3Error, 0);
        EXPECT_EQ(m_pDec->m_nMainBitsRead, Granule().part2_3_length);
        for (int i = 0; i < 570; ++i)
            ASSERT_EQ(m_pDec->m_nQuant[i], 0) << i;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(m_pDec->m_nQuant[570 + k], c.nExpected[k]) << 570 + k;
    }
}

TEST_F(Layer3HuffmanTest, Count1RegionEndsExactlyAtTheEndOfThePart)
{
    Granule().big_values = 1;
    Granule().table_select[0] = 1;
    Granule().count1table_select = 0;
    // Pair (1, 0), then quadruples 1011 with signs - + - and 1000 positive; the quadruple after
    // the end (1000 negative) belongs to the next channel.
    std::string bits = Bits("01 0") + Bits("000000 1 0 1") + Bits("0111 0");
    Granule().part2_3_length = static_cast<int>(bits.size());
    Load(bits + Bits("0111 1"));

    m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

    ASSERT_EQ(m_pDec->m_nLayer3Error, 0);
    EXPECT_EQ(m_pDec->m_nMainBitsRead, 17);
    const int nExpected[10] = {1, 0, -1, 0, 1, -1, 1, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_pDec->m_nQuant[i], nExpected[i]) << i;
    for (int i = 10; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
        ASSERT_EQ(m_pDec->m_nQuant[i], 0) << i;
    // Requantised with gain 1: the lines are the values themselves.
    EXPECT_EQ(m_dXr[0], 1.0);
    EXPECT_EQ(m_dXr[2], -1.0);
    EXPECT_EQ(m_dXr[7], 0.0);
}

// Quadruples of table B, each 1000 with a sign (5 bits), alternately + and -. A quadruple that
// starts before the end but runs past it is dropped and the reader goes back to the end, even
// across a byte boundary; the next read must return the bits right after the end.
TEST_F(Layer3HuffmanTest, QuadrupleRunningPastTheEndIsDroppedAndTheReaderSetBack)
{
    struct
    {
        int nEnd;
        int nKept;
    } cases[] = {
        {15, 3}, // ends exactly after the third quadruple
        {16, 3}, // fourth runs 4 bits over, back to a byte boundary
        {11, 2}, // third runs 4 bits over, inside one byte
        {7, 1},  // second runs 3 bits over, back across a byte boundary
        {2, 0},  // the first already runs over
    };
    const std::string bits = Repeat(Bits("0111 0") + Bits("0111 1"), 4) + "1100101001110001";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nEnd);
        NewDecoder();
        Granule().big_values = 0;
        Granule().count1table_select = 1;
        Granule().part2_3_length = c.nEnd;
        Load(bits);

        m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

        ASSERT_EQ(m_pDec->m_nLayer3Error, 0);
        EXPECT_EQ(m_pDec->m_nMainBitsRead, c.nEnd);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
            int nQuad = i / 4;
            int nExpected = i % 4 == 0 && nQuad < c.nKept ? (nQuad % 2 == 0 ? 1 : -1) : 0;
            ASSERT_EQ(m_pDec->m_nQuant[i], nExpected) << i;
        }
        EXPECT_EQ(m_pDec->GetMainBits(9), BitsAt(bits, c.nEnd, 9));
    }
}

// The big-values stage itself may run past the end: its last two pairs are dropped (and no
// fewer than zero lines are kept).
TEST_F(Layer3HuffmanTest, PairsRunningPastTheEndAreDropped)
{
    struct
    {
        int nBigValues;
        int nEnd;
        int nKeptLines;
    } cases[] = {{3, 7, 2}, {1, 0, 0}};
    const std::string bits = Repeat(Bits("01 0"), 3) + "10011010";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nBigValues);
        NewDecoder();
        Granule().big_values = c.nBigValues;
        Granule().table_select[0] = 1;
        Granule().part2_3_length = c.nEnd;
        Load(bits);

        m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

        ASSERT_EQ(m_pDec->m_nLayer3Error, 0);
        EXPECT_EQ(m_pDec->m_nMainBitsRead, c.nEnd);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
            ASSERT_EQ(m_pDec->m_nQuant[i], i < c.nKeptLines && i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(m_pDec->GetMainBits(5), BitsAt(bits, c.nEnd, 5));
    }
}

// When the lines are full before the part 2/3 ends, the rest is stuffing, however long, and the
// reader ends up at the end of the part.
TEST_F(Layer3HuffmanTest, SkipsStuffingToTheEndOfThePart)
{
    const int nScalefactorBits = 11;
    Granule().big_values = 0;
    Granule().count1table_select = 0;
    std::string quads = Bits("0111 1") + Repeat("1", 143); // 144 quadruples, lines 0..575
    std::string stuffing = Repeat("1101", 25);             // 100 bits
    Granule().part2_3_length = nScalefactorBits + static_cast<int>(quads.size() + stuffing.size());
    Load(Repeat("0", nScalefactorBits) + quads + stuffing + "10100101");
    m_pDec->GetMainBits(nScalefactorBits);

    m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

    ASSERT_EQ(m_pDec->m_nLayer3Error, 0);
    EXPECT_EQ(m_pDec->m_nMainBitsRead, Granule().part2_3_length);
    EXPECT_EQ(m_pDec->m_nQuant[0], -1);
    EXPECT_EQ(m_dXr[0], -1.0);
    for (int i = 1; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
        ASSERT_EQ(m_pDec->m_nQuant[i], 0) << i;
    EXPECT_EQ(m_pDec->GetMainBits(8), 0xA5);
}

// ---- Running out of main data ----

// A part 2/3 longer than the stored main data: the error is raised, the loops end without
// reading further, and the lines are not requantised.
TEST_F(Layer3HuffmanTest, ExhaustedMainDataStopsWithError1)
{
    struct
    {
        const char* name;
        int nBigValues;
        int nTable;
    } cases[] = {
        {"in the big values", 200, 1},
        {"in the count1 region", 0, 0},
        {"in the stuffing", 288, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDecoder();
        Granule().big_values = c.nBigValues;
        Granule().table_select[0] = Granule().table_select[1] = Granule().table_select[2] =
            c.nTable;
        Granule().part2_3_length = 4000;
        Load("1111111111111111"); // two bytes: (0,0) pairs or 0000 quadruples

        m_pDec->DecodeSpectrum(0, m_dXr, 0, 0);

        EXPECT_EQ(m_pDec->m_nLayer3Error, 1);
        for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i)
            ASSERT_EQ(m_dXr[i], 123.0) << i;
        // Later reads return nothing.
        EXPECT_EQ(m_pDec->GetMainBits(8), 0);
    }
}

} // namespace
