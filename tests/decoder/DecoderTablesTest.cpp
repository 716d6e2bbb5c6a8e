// The decoder's constant data and the tables its constructor computes: spot values, the Huffman
// trees against the code-word lists, window symmetries, the Layer II allocation tables.
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// The decoder is large (about 200 KB); keep it off the stack.
std::unique_ptr<CMpegAudioDecoder> MakeDecoder()
{
    return std::make_unique<CMpegAudioDecoder>();
}

// Data lines of a table file in tools/tables/, split into fields; comments dropped.
std::vector<std::vector<std::string>> ReadTable(const std::string& strName)
{
    std::ifstream in(std::string(VIRELMO_SOURCE_DIR) + "/tools/tables/" + strName);
    EXPECT_TRUE(in.good()) << strName;
    std::vector<std::vector<std::string>> rows;
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.empty() || strLine[0] == '#') {
            continue;
        }
        std::istringstream fields(strLine);
        std::vector<std::string> row;
        std::string strField;
        while (fields >> strField) {
            row.push_back(strField);
        }
        if (!row.empty()) {
            rows.push_back(row);
        }
    }
    return rows;
}

// ---- Huffman trees ---------------------------------------------------------------------------

// Node reached from `node` on `bit`, following chained jumps; -1 when a step leaves the array.
int Step(const HuffTable& h, int node, int bit, std::vector<bool>* pSeen = nullptr)
{
    int step = h.pTree[2 * node + bit];
    while (step >= 250) {
        node += step;
        if (node >= h.nNodes) {
            return -1;
        }
        if (pSeen) {
            (*pSeen)[node] = true;
        }
        step = h.pTree[2 * node + bit];
    }
    node += step;
    return node < h.nNodes ? node : -1;
}

bool IsLeaf(const HuffTable& h, int node)
{
    return h.pTree[2 * node] == 0;
}

// Value at the end of a code word, or -1 when the walk stops early, runs on or leaves the tree.
int WalkCode(const HuffTable& h, const std::string& strCode)
{
    int node = 0;
    for (char c : strCode) {
        if (IsLeaf(h, node)) {
            return -1;
        }
        node = Step(h, node, c - '0');
        if (node < 0) {
            return -1;
        }
    }
    return IsLeaf(h, node) ? h.pTree[2 * node + 1] : -1;
}

struct TreeWalk
{
    int nLeaves = 0;
    double dKraft = 0.0; // sum of 2^-depth over the leaves reached
    int nMaxDepth = 0;
    bool bOutOfRange = false;
    std::set<int> values;
    std::vector<bool> seen; // nodes touched, relays included
};

// Follows every bit string from the root until it reaches a leaf.
void WalkAll(const HuffTable& h, int node, int nDepth, TreeWalk& walk)
{
    walk.seen[node] = true;
    if (IsLeaf(h, node)) {
        walk.nLeaves++;
        walk.dKraft += std::ldexp(1.0, -nDepth);
        walk.nMaxDepth = std::max(walk.nMaxDepth, nDepth);
        walk.values.insert(h.pTree[2 * node + 1]);
        return;
    }
    for (int bit = 0; bit < 2; bit++) {
        const int next = Step(h, node, bit, &walk.seen);
        if (next <= node || nDepth > 40) { // steps are forward; depth bound guards the test
            walk.bOutOfRange = true;
            continue;
        }
        WalkAll(h, next, nDepth + 1, walk);
    }
}

struct DescriptorCase
{
    int nTable;
    int nQuad;
    int nXSize;
    int nYSize;
    int nLinbits;
    int nNodes;
    const unsigned char* pTree;
};

const DescriptorCase DESCRIPTORS[] = {
    {0, 0, 0, 0, 0, 0, s_huffTreeDummy},    {1, 0, 2, 2, 0, 7, s_huffTree1},
    {2, 0, 3, 3, 0, 17, s_huffTree2},       {3, 0, 3, 3, 0, 17, s_huffTree3},
    {4, 0, 0, 0, 0, 0, s_huffTreeDummy},    {5, 0, 4, 4, 0, 31, s_huffTree5},
    {6, 0, 4, 4, 0, 31, s_huffTree6},       {7, 0, 6, 6, 0, 71, s_huffTree7},
    {8, 0, 6, 6, 0, 71, s_huffTree8},       {9, 0, 6, 6, 0, 71, s_huffTree9},
    {10, 0, 8, 8, 0, 127, s_huffTree10},    {11, 0, 8, 8, 0, 127, s_huffTree11},
    {12, 0, 8, 8, 0, 127, s_huffTree12},    {13, 0, 16, 16, 0, 511, s_huffTree13},
    {14, 0, 0, 0, 0, 0, s_huffTreeDummy},   {15, 0, 16, 16, 0, 511, s_huffTree15},
    {16, 0, 16, 16, 1, 511, s_huffTree16},  {17, 0, 16, 16, 2, 511, s_huffTree16},
    {18, 0, 16, 16, 3, 511, s_huffTree16},  {19, 0, 16, 16, 4, 511, s_huffTree16},
    {20, 0, 16, 16, 6, 511, s_huffTree16},  {21, 0, 16, 16, 8, 511, s_huffTree16},
    {22, 0, 16, 16, 10, 511, s_huffTree16}, {23, 0, 16, 16, 13, 511, s_huffTree16},
    {24, 0, 16, 16, 4, 512, s_huffTree24},  {25, 0, 16, 16, 5, 512, s_huffTree24},
    {26, 0, 16, 16, 6, 512, s_huffTree24},  {27, 0, 16, 16, 7, 512, s_huffTree24},
    {28, 0, 16, 16, 8, 512, s_huffTree24},  {29, 0, 16, 16, 9, 512, s_huffTree24},
    {30, 0, 16, 16, 11, 512, s_huffTree24}, {31, 0, 16, 16, 13, 512, s_huffTree24},
    {32, 1, 1, 16, 0, 31, s_huffTreeA},     {33, 1, 1, 16, 0, 31, s_huffTreeB},
};

TEST(HuffmanTables, DescriptorsMatchTheTableOfCodes)
{
    auto d = MakeDecoder();
    for (const DescriptorCase& c : DESCRIPTORS) {
        const HuffTable& h = d->m_huffTables[c.nTable];
        SCOPED_TRACE("table " + std::to_string(c.nTable));
        EXPECT_EQ(h.nQuad, c.nQuad);
        EXPECT_EQ(h.nXSize, c.nXSize);
        EXPECT_EQ(h.nYSize, c.nYSize);
        EXPECT_EQ(h.nLinbits, c.nLinbits);
        EXPECT_EQ(h.nNodes, c.nNodes);
        EXPECT_EQ(h.pTree, c.pTree);
    }
}

// Every code word of the standard's lists leads through its table's tree to its value.
TEST(HuffmanTables, EveryCodeWordDecodesToItsValue)
{
    auto d = MakeDecoder();
    std::map<int, int> codesPerTable;
    for (const auto& row : ReadTable("huffman_pairs.txt")) {
        ASSERT_EQ(row.size(), 5u);
        const int t = std::stoi(row[0]);
        const int x = std::stoi(row[1]);
        const int y = std::stoi(row[2]);
        ASSERT_EQ(std::stoul(row[3]), row[4].size());
        const HuffTable& h = d->m_huffTables[t];
        ASSERT_GT(h.nNodes, 0) << "table " << t;
        EXPECT_LT(x, h.nXSize);
        EXPECT_LT(y, h.nYSize);
        EXPECT_EQ(WalkCode(h, row[4]), x << 4 | y) << "table " << t << " code " << row[4];
        codesPerTable[t]++;
    }
    for (const auto& row : ReadTable("huffman_quads.txt")) {
        ASSERT_EQ(row.size(), 7u);
        const int t = std::stoi(row[0]);
        const int value = std::stoi(row[1]) * 8 + std::stoi(row[2]) * 4 + std::stoi(row[3]) * 2 +
                          std::stoi(row[4]);
        ASSERT_EQ(std::stoul(row[5]), row[6].size());
        EXPECT_EQ(WalkCode(d->m_huffTables[t], row[6]), value)
            << "table " << t << " code " << row[6];
        codesPerTable[t]++;
    }
    // Fifteen pair tables and two quadruple tables, each with every value of its alphabet.
    const std::map<int, int> expected = {
        {1, 4},   {2, 9},   {3, 9},    {5, 16},   {6, 16},   {7, 36},   {8, 36},  {9, 36}, {10, 64},
        {11, 64}, {12, 64}, {13, 256}, {15, 256}, {16, 256}, {24, 256}, {32, 16}, {33, 16}};
    EXPECT_EQ(codesPerTable, expected);
}

// Walking every bit string from the root of every tree ends at a leaf: the trees are complete
// prefix codes, every node of the array is used, and the leaves carry distinct values.
TEST(HuffmanTables, EveryTreeIsACompletePrefixCode)
{
    auto d = MakeDecoder();
    for (const DescriptorCase& c : DESCRIPTORS) {
        if (c.nNodes == 0) {
            continue;
        }
        SCOPED_TRACE("table " + std::to_string(c.nTable));
        const HuffTable& h = d->m_huffTables[c.nTable];
        TreeWalk walk;
        walk.seen.assign(h.nNodes, false);
        WalkAll(h, 0, 0, walk);
        EXPECT_FALSE(walk.bOutOfRange);
        EXPECT_EQ(walk.nLeaves, (h.nNodes + 1) / 2);
        EXPECT_EQ(walk.nLeaves, c.nQuad ? 16 : c.nXSize * c.nYSize);
        EXPECT_EQ(walk.dKraft, 1.0);
        EXPECT_EQ(static_cast<int>(walk.values.size()), walk.nLeaves);
        EXPECT_LE(walk.nMaxDepth, 19);
        int nUnused = 0;
        for (bool bSeen : walk.seen) {
            nUnused += bSeen ? 0 : 1;
        }
        EXPECT_EQ(nUnused, 0);
    }
}

TEST(HuffmanTables, TableOneHasTheDocumentedLayout)
{
    const unsigned char expected[14] = {2, 1, 0, 0x00, 2, 1, 0, 0x10, 2, 1, 0, 0x01, 0, 0x11};
    for (int i = 0; i < 14; i++) {
        EXPECT_EQ(s_huffTree1[i], expected[i]) << i;
    }
}

// The longest code words: table 13 reaches 19 bits; table 24's tree needs a chained jump.
TEST(HuffmanTables, LongCodesAndChainedJumps)
{
    auto d = MakeDecoder();
    int nChains = 0;
    const HuffTable& h = d->m_huffTables[24];
    for (int node = 0; node < h.nNodes; node++) {
        if (!IsLeaf(h, node) && (h.pTree[2 * node] >= 250 || h.pTree[2 * node + 1] >= 250)) {
            nChains++;
        }
    }
    EXPECT_GE(nChains, 1);
    TreeWalk walk;
    walk.seen.assign(d->m_huffTables[13].nNodes, false);
    WalkAll(d->m_huffTables[13], 0, 0, walk);
    EXPECT_EQ(walk.nMaxDepth, 19);
}

// ---- Spot values and constructor state -------------------------------------------------------

TEST(DecoderConstruction, SpotValues)
{
    auto d = MakeDecoder();
    struct Case
    {
        const char* pName;
        double dActual;
        double dExpected;
    };
    const Case cases[] = {
        {"SynthWin[0][0]", d->m_dSynthWin[0][0], 0.0},
        {"SynthWin[0][16]", d->m_dSynthWin[0][16], 0.0},
        {"SynthWin[16][8]", d->m_dSynthWin[16][8], 32767.0 * 0.976852417},
        {"GainPow[210]", d->m_dGainPow[210], 1.0},
        {"GainPow[214]", d->m_dGainPow[214], 2.0},
        {"GainPow[0]", d->m_dGainPow[0], std::pow(2.0, -52.5)},
        {"SubblockGainPow[3]", d->m_dSubblockGainPow[3], 1.0 / 64},
        {"ScalefacPowShort[2]", d->m_dScalefacPowShort[2], 0.5},
        {"ScalefacPowLong[10]", d->m_dScalefacPowLong[10], 1.0 / 32},
        {"L12Scalefactor[0]", d->m_dL12Scalefactor[0], 2.0},
        {"L12Scalefactor[3]", d->m_dL12Scalefactor[3], 1.0},
        {"L12Scalefactor[63]", d->m_dL12Scalefactor[63], 1e-20},
        {"L2C[0]", d->m_dL2C[0], 1.33333333333},
        {"L2C[16]", d->m_dL2C[16], 1.00001525902},
        {"L2D[2]", d->m_dL2D[2], 0.25},
        {"L2D[16]", d->m_dL2D[16], 0.00003051758},
        {"Pow43Interp[128]", d->m_dPow43Interp[128], std::pow(128.0, 4.0 / 3.0)},
        {"Pow43Interp[187]", d->m_dPow43Interp[187], 1.0 / 128},
        {"LsfIntensity[0][3]", d->m_dLsfIntensity[0][3], std::sqrt(2.0) * 0.5},
        {"LsfIntensity[1][4]", d->m_dLsfIntensity[1][4], std::sqrt(2.0) * 0.5},
        {"LsfIntensity[1][0]", d->m_dLsfIntensity[1][0], 1.0},
        {"IntensityTan[0]", d->m_dIntensityTan[0], 0.0},
        {"ShortCos[1]", d->m_dShortCos[1], 0.5},
        {"DctCoef[30]", d->m_dDctCoef[30], 1.0 / std::sqrt(2.0)},
        {"Cos18[6]", d->m_dCos18[6], 0.5},
        {"AliasC[7]", d->m_dAliasC[7], 0.0037},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.dActual, c.dExpected, std::fabs(c.dExpected) * 1e-15) << c.pName;
    }
    // tan(pi/4) and tan(pi/2) with pi/12 rounded: 1 and a huge but finite ratio.
    EXPECT_NEAR(d->m_dIntensityTan[3], 1.0, 1e-15);
    EXPECT_GT(d->m_dIntensityTan[6], 1e15);
    EXPECT_TRUE(std::isfinite(d->m_dIntensityTan[6]));
}

TEST(DecoderConstruction, StartingState)
{
    auto d = MakeDecoder();
    EXPECT_EQ(d->m_nSynthPos, 1);
    EXPECT_EQ(d->m_nAllocTableNo, -1);
    EXPECT_EQ(d->m_pAllocTable, nullptr);
    EXPECT_EQ(d->m_pFile, nullptr);
    EXPECT_EQ(d->m_pInBuf, nullptr);
    EXPECT_EQ(d->m_nMainBitsLeft, 8);
    EXPECT_EQ(d->m_nMainBitsRead + d->m_nMainReadPos + d->m_nMainWritePos + d->m_nFrameStart, 0);
    EXPECT_EQ(d->m_nLayer3Error, 0);
    EXPECT_EQ(d->m_nSpectrumGranules + d->m_nSpectrumChannels, 0);
    const int groupLong[5] = {0, 6, 11, 16, 21};
    const int groupShort[3] = {0, 6, 12};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(d->m_sfbGroupLong[i], groupLong[i]);
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d->m_sfbGroupShort[i], groupShort[i]);
    }
    double dSum = 0.0;
    for (const auto& gr : d->m_dSpectrum) {
        for (const auto& ch : gr) {
            for (double v : ch) {
                dSum += std::fabs(v);
            }
        }
    }
    for (const auto& half : d->m_dOverlap) {
        for (const auto& ch : half) {
            for (double v : ch) {
                dSum += std::fabs(v);
            }
        }
    }
    EXPECT_EQ(dSum, 0.0);
}

// The sampled x^(4/3) table: exact values below 128, then four segments of sample points with
// the reciprocals of the points beside them.
TEST(DecoderConstruction, Pow43InterpLayout)
{
    auto d = MakeDecoder();
    const double* T = d->m_dPow43Interp;
    for (int k = 0; k < 128; k++) {
        EXPECT_EQ(T[k], std::pow(static_cast<double>(k), 4.0 / 3.0)) << k;
    }
    struct Case
    {
        int nValue;      // entry of the sample's value
        int nReciprocal; // entry of its reciprocal
        int nPoint;      // the sample point
    };
    const Case cases[] = {
        {128, 187, 128},  {186, 245, 360},  {246, 329, 364},  {328, 411, 1020},
        {412, 529, 1028}, {528, 645, 2884}, {646, 812, 2900}, {811, 977, 8180},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T[c.nValue], std::pow(static_cast<double>(c.nPoint), 4.0 / 3.0)) << c.nPoint;
        EXPECT_EQ(T[c.nReciprocal], 1.0 / c.nPoint) << c.nPoint;
    }
}

// ---- Windows ---------------------------------------------------------------------------------

// The IMDCT windows carry the factor 0.5/cos((2i + 19) pi/72); dividing it out gives the
// standard's windows, whose overlapping halves must add up in power to 1.
TEST(DecoderConstruction, ImdctWindowsOverlapToUnitPower)
{
    auto d = MakeDecoder();
    auto w = [&](int bt, int i) {
        return d->m_dImdctWin[bt][i] * std::cos((2 * i + 19) * PI / 72) / 0.5;
    };
    for (int i = 0; i < 18; i++) {
        EXPECT_NEAR(w(0, i) * w(0, i) + w(0, i + 18) * w(0, i + 18), 1.0, 1e-12) << i;
        // The start window's second half meets the stop window's first half.
        EXPECT_NEAR(w(1, i + 18) * w(1, i + 18) + w(3, i) * w(3, i), 1.0, 1e-12) << i;
        EXPECT_NEAR(w(1, i), w(0, i), 1e-12);
        EXPECT_NEAR(w(3, i + 18), w(0, i + 18), 1e-12);
    }
    auto ws = [&](int i) { return d->m_dImdctWin[2][i] * std::cos((2 * i + 7) * PI / 24) / 0.5; };
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(ws(i) * ws(i) + ws(i + 6) * ws(i + 6), 1.0, 1e-12) << i;
    }
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(d->m_dImdctWin[3][i], 0.0);
        EXPECT_EQ(d->m_dImdctWin[1][30 + i], 0.0);
        EXPECT_NEAR(w(1, 18 + i), 1.0, 1e-12); // flat part of the start window
        EXPECT_NEAR(w(3, 12 + i), 1.0, 1e-12); // flat part of the stop window
    }
}

TEST(DecoderConstruction, OddWindowsAlternateInSign)
{
    auto d = MakeDecoder();
    const int length[4] = {36, 36, 12, 36};
    for (int bt = 0; bt < 4; bt++) {
        EXPECT_EQ(d->m_dImdctWinOdd[bt][1], -d->m_dImdctWin[bt][1]);
        for (int i = 0; i < length[bt]; i++) {
            const double dSign = (i % 2 == 0) ? 1.0 : -1.0;
            EXPECT_EQ(d->m_dImdctWinOdd[bt][i], dSign * d->m_dImdctWin[bt][i]) << bt << " " << i;
        }
    }
}

// The synthesis table holds 32767 * D[32a + r] twice per row, in columns a and a + 16; the window
// itself is antisymmetric around 256 except at multiples of 64, and every printed value is a
// multiple of 2^-16.
TEST(DecoderConstruction, SynthesisWindow)
{
    auto d = MakeDecoder();
    for (int r = 0; r < 17; r++) {
        for (int a = 0; a < 16; a++) {
            EXPECT_EQ(d->m_dSynthWin[r][a], 32767.0 * s_dSynthWindowD[32 * a + r]);
            EXPECT_EQ(d->m_dSynthWin[r][a + 16], d->m_dSynthWin[r][a]);
        }
    }
    const auto rows = ReadTable("synthesis_window.txt");
    ASSERT_EQ(rows.size(), 512u);
    for (int i = 0; i < 512; i++) {
        EXPECT_EQ(d->m_dSynthWinD[i], std::stod(rows[i][0])) << i;
        EXPECT_NEAR(d->m_dSynthWinD[i] * 65536, std::round(d->m_dSynthWinD[i] * 65536), 1e-3);
    }
    for (int i = 1; i < 512; i++) {
        const double dMirror = (i % 64 == 0) ? d->m_dSynthWinD[512 - i] : -d->m_dSynthWinD[512 - i];
        EXPECT_EQ(d->m_dSynthWinD[i], dMirror) << i;
    }
}

// ---- Layers I and II -------------------------------------------------------------------------

TEST(Layer12Tables, ScalefactorsAndRequantisationFactors)
{
    auto d = MakeDecoder();
    for (int k = 0; k < 63; k++) {
        const double dExact = 2.0 * std::pow(2.0, -k / 3.0);
        EXPECT_NEAR(d->m_dL12Scalefactor[k], dExact, 1e-14) << k;
    }
    // C = 2^n / levels, with n the bits needed for the levels.
    const int levels[17] = {3,   5,    7,    9,    15,   31,    63,    127,  255,
                            511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
    for (int k = 0; k < 17; k++) {
        int n = 1;
        while ((1 << n) < levels[k]) {
            n++;
        }
        EXPECT_NEAR(d->m_dL2C[k], static_cast<double>(1 << n) / levels[k], 1e-10) << k;
    }
}

TEST(Layer2AllocTables, RowsAndEntriesMatchTheData)
{
    const int rows[5] = {27, 30, 8, 12, 30};
    const AllocTable tables[5] = {s_allocTable0, s_allocTable1, s_allocTable2, s_allocTable3,
                                  s_allocTable4};
    for (int t = 0; t < 5; t++) {
        EXPECT_EQ(s_nAllocSbLimit[t], rows[t]);
        EXPECT_EQ(s_allocTables[t], tables[t]);
    }
    std::set<std::tuple<int, int, int>> listed;
    for (const auto& row : ReadTable("layer2_alloc.txt")) {
        ASSERT_EQ(row.size(), 7u);
        const int t = std::stoi(row[0]);
        const int sb = std::stoi(row[1]);
        const int a = std::stoi(row[2]);
        ASSERT_TRUE(t >= 0 && t < 5 && sb >= 0 && sb < rows[t] && a >= 0 && a < 16);
        const AllocEntry& e = s_allocTables[t][sb][a];
        EXPECT_EQ(e.levels, std::stoi(row[3]));
        EXPECT_EQ(e.bits, std::stoi(row[4]));
        EXPECT_EQ(e.grouping, std::stoi(row[5]));
        EXPECT_EQ(e.nClass, std::stoi(row[6]));
        listed.insert({t, sb, a});
    }
    // Entries the data does not list are zero, and they are exactly those past 2^nbal - 1.
    for (int t = 0; t < 5; t++) {
        for (int sb = 0; sb < rows[t]; sb++) {
            const int nbal = s_allocTables[t][sb][0].bits;
            for (int a = 0; a < 16; a++) {
                const AllocEntry& e = s_allocTables[t][sb][a];
                const bool bListed = listed.count({t, sb, a}) > 0;
                EXPECT_EQ(bListed, a < (1 << nbal)) << t << " " << sb << " " << a;
                if (!bListed) {
                    EXPECT_EQ(e.levels | e.bits | e.grouping | e.nClass, 0);
                }
            }
        }
    }
}

// Widths of the allocation fields by sub-band range, and a few entries of each table.
TEST(Layer2AllocTables, SpotEntries)
{
    struct NbalCase
    {
        int nTable;
        int nFirst;
        int nLast;
        int nNbal;
    };
    const NbalCase nbal[] = {
        {0, 0, 10, 4},  {0, 11, 22, 3}, {0, 23, 26, 2}, {1, 0, 10, 4}, {1, 11, 22, 3},
        {1, 23, 29, 2}, {2, 0, 1, 4},   {2, 2, 7, 3},   {3, 0, 1, 4},  {3, 2, 11, 3},
        {4, 0, 3, 4},   {4, 4, 10, 3},  {4, 11, 29, 2},
    };
    for (const NbalCase& c : nbal) {
        for (int sb = c.nFirst; sb <= c.nLast; sb++) {
            EXPECT_EQ(s_allocTables[c.nTable][sb][0].bits, c.nNbal) << c.nTable << " " << sb;
        }
    }
    struct EntryCase
    {
        int nTable, nSb, nAlloc;
        AllocEntry entry;
    };
    const EntryCase entries[] = {
        {0, 0, 1, {3, 5, 1, 0}},        {0, 0, 15, {65535, 16, 3, 16}},
        {0, 3, 2, {5, 7, 1, 1}},        {0, 3, 15, {65535, 16, 3, 16}},
        {0, 26, 3, {65535, 16, 3, 16}}, {2, 0, 2, {5, 7, 1, 1}},
        {2, 7, 7, {127, 7, 3, 7}},      {3, 11, 7, {127, 7, 3, 7}},
        {4, 0, 15, {16383, 14, 3, 14}}, {4, 29, 3, {9, 10, 1, 3}},
    };
    for (const EntryCase& c : entries) {
        const AllocEntry& e = s_allocTables[c.nTable][c.nSb][c.nAlloc];
        EXPECT_EQ(e.levels, c.entry.levels) << c.nTable << " " << c.nSb << " " << c.nAlloc;
        EXPECT_EQ(e.bits, c.entry.bits);
        EXPECT_EQ(e.grouping, c.entry.grouping);
        EXPECT_EQ(e.nClass, c.entry.nClass);
    }
}

// ---- Header and Layer III band tables --------------------------------------------------------

TEST(HeaderTables, Bitrates)
{
    struct Case
    {
        int nId, nLayer, nIndex, nKbps;
    };
    const Case cases[] = {
        {1, 1, 14, 448}, {1, 2, 14, 384}, {1, 3, 9, 128}, {1, 3, 14, 320}, {1, 3, 1, 32},
        {0, 1, 14, 256}, {0, 2, 1, 8},    {0, 3, 8, 64},  {0, 3, 14, 160}, {1, 2, 0, 0},
        {1, 3, 15, 0},   {0, 1, 15, 0},   {1, 1, 15, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s_nBitrate[c.nId][c.nLayer - 1][c.nIndex], c.nKbps)
            << c.nId << " " << c.nLayer << " " << c.nIndex;
    }
    EXPECT_EQ(s_nSamplingRate[1][0], 44100);
    EXPECT_EQ(s_nSamplingRate[0][2], 16000);
    EXPECT_EQ(s_nSamplingRate[1][3], 0);
}

// Band boundaries rise to 576 (long) and 192 (short); the long part of a mixed block ends at
// line 36 in every row but 8 kHz, which is also where short band 3 begins.
TEST(Layer3Tables, BandBoundaries)
{
    for (int sf = 0; sf < 9; sf++) {
        const int* L = s_sfbBounds[sf];
        const int* S = s_sfbBounds[sf] + 23;
        EXPECT_EQ(L[0], 0);
        EXPECT_EQ(L[22], 576);
        EXPECT_EQ(S[0], 0);
        EXPECT_EQ(S[13], 192);
        for (int b = 0; b < 22; b++) {
            EXPECT_LT(L[b], L[b + 1]) << sf << " " << b;
        }
        for (int b = 0; b < 13; b++) {
            EXPECT_LT(S[b], S[b + 1]) << sf << " " << b;
        }
        if (sf == 8)
            continue; // 8 kHz: no boundary at line 36 (long bands 12 lines wide)
        EXPECT_EQ(3 * S[3], 36);
        EXPECT_EQ(L[sf >= 3 && sf < 6 ? 8 : 6], 36);
    }
    EXPECT_EQ(s_sfbBounds[1][18], 332); // 24 kHz: bands 17 and 18 are 54 and 62 lines wide
    EXPECT_EQ(s_sfbBounds[3][21], 418); // 44.1 kHz
    EXPECT_EQ(s_sfbBounds[5][23 + 12], 180);
    // MPEG 2.5: 11.025 and 12 kHz share their rows; at 8 kHz the top long bands are two lines
    // wide and short bands 10..12 two lines per window.
    for (int i = 0; i < 37; i++)
        EXPECT_EQ(s_sfbBounds[6][i], s_sfbBounds[7][i]) << i;
    EXPECT_EQ(s_sfbBounds[6][17], 284);
    EXPECT_EQ(s_sfbBounds[6][23 + 11], 134);
    EXPECT_EQ(s_sfbBounds[8][17], 566);
    EXPECT_EQ(s_sfbBounds[8][21], 574);
    EXPECT_EQ(s_sfbBounds[8][23 + 9], 160);
    EXPECT_EQ(s_sfbBounds[8][23 + 12], 166);
}

// The decoder picks the band row from the header's version and sampling index.
TEST(Layer3Tables, BandRowFollowsTheVersion)
{
    auto pDec = std::make_unique<CMpegAudioDecoder>();
    struct Case
    {
        int nMpeg25, nId, nSamplingIndex, nRow, nRate;
    };
    const Case cases[] = {{0, 0, 0, 0, 22050}, {0, 0, 1, 1, 24000}, {0, 0, 2, 2, 16000},
                          {0, 1, 0, 3, 44100}, {0, 1, 1, 4, 48000}, {0, 1, 2, 5, 32000},
                          {1, 0, 0, 6, 11025}, {1, 0, 1, 7, 12000}, {1, 0, 2, 8, 8000}};
    for (const Case& c : cases) {
        pDec->m_nMpeg25 = c.nMpeg25;
        pDec->m_nId = c.nId;
        pDec->m_nSamplingIndex = c.nSamplingIndex;
        EXPECT_EQ(pDec->SfbBounds(), s_sfbBounds[c.nRow]) << c.nRate;
        EXPECT_EQ(pDec->GetSamplingRate(), c.nRate);
    }
}

// The LSF band counts of every block cover 21 long bands, 36 short-window bands (12 per window)
// or 33 for mixed blocks (6 long plus 9 x 3 short).
TEST(Layer3Tables, LsfBandCountsCoverTheGranule)
{
    const int totals[3] = {21, 36, 33};
    for (int block = 0; block < 6; block++) {
        for (int type = 0; type < 3; type++) {
            const int* n = s_nrOfSfb[block][type];
            EXPECT_EQ(n[0] + n[1] + n[2] + n[3], totals[type]) << block << " " << type;
        }
    }
    int nPretab = 0;
    for (int v : s_pretab) {
        nPretab += v;
    }
    EXPECT_EQ(nPretab, 19);
    EXPECT_EQ(s_pretab[17], 3);
    EXPECT_EQ(s_slen[0][15], 4);
    EXPECT_EQ(s_slen[1][15], 3);
}

} // namespace
