// The decoder's fast readers against the simple ones they stand for: the Huffman lookup and the
// spectrum's decoding against the bitwise tree walk, GetBits's one-step read against
// byte-by-byte reading, the block refill against one byte per request (a reference here), and
// the vectorised synthesis and PCM store against their scalar sums. Each pair must agree
// exactly: values, reader positions and errors at the same read.
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- GetBits and the refill on synthetic files ----

struct ReaderState
{
    int nValue;
    int nFrameBits, nInPos, nBitsLeft, nInEndPos, bInputEnd;
    long long nInputBytesLeft;
    bool operator==(const ReaderState&) const = default;
};

// n bits through GetBits, or (bBytewise) through the byte-by-byte reader.
ReaderState Read(CMpegAudioDecoder& d, int n, bool bBytewise = false)
{
    const int nValue = bBytewise ? d.GetBitsBytewise(n) : d.GetBits(n);
    return {nValue,        d.m_nFrameBits, d.m_nInPos,         d.m_nBitsLeft,
            d.m_nInEndPos, d.m_bInputEnd,  d.m_nInputBytesLeft};
}

std::string Describe(const ReaderState& s)
{
    return "value " + std::to_string(s.nValue) + ", frame bits " + std::to_string(s.nFrameBits) +
           ", pos " + std::to_string(s.nInPos) + ", bits left " + std::to_string(s.nBitsLeft) +
           ", end pos " + std::to_string(s.nInEndPos) + ", input end " +
           std::to_string(s.bInputEnd) + ", bytes left " + std::to_string(s.nInputBytesLeft);
}

// Main data stored as a frame's are, but a byte at a time through the byte-by-byte reader.
void StoreMainDataBytewise(CMpegAudioDecoder& d, int nBytes)
{
    for (int i = 0; i < nBytes; ++i) {
        d.m_mainData[d.m_nMainWritePos & (CMpegAudioDecoder::MAIN_DATA_SIZE - 1)] =
            static_cast<unsigned char>(d.GetBitsBytewise(8));
        ++d.m_nMainWritePos;
    }
}

// The refill as the buffered file stream delivers the bytes, one per request: the current byte
// and those below it go to the top, the rest is filled downwards, and the first request that
// gets nothing (or that the audio's end forbids) records where the input ran out.
void MoveUnreadAndFillBytewise(CMpegAudioDecoder& d)
{
    const int nShift = d.m_nInBufSize - d.m_nInPos - 1;
    if (d.m_nInPos >= 0 && nShift > 0)
        std::memmove(d.m_pInBuf + nShift, d.m_pInBuf, static_cast<size_t>(d.m_nInPos) + 1);
    for (int i = d.m_nInBufSize - d.m_nInPos - 2; i >= 0; --i) {
        if (d.m_nInEndPos != CMpegAudioDecoder::NO_END_POS)
            break;
        const int c = d.m_nInputBytesLeft != 0 ? std::getc(d.m_pFile) : EOF;
        if (c == EOF) {
            d.m_nInEndPos = i;
            std::memset(d.m_pInBuf, 0, static_cast<size_t>(i) + 1);
            break;
        }
        if (d.m_nInputBytesLeft > 0)
            --d.m_nInputBytesLeft;
        d.m_pInBuf[i] = static_cast<unsigned char>(c);
    }
    d.m_nInPos = d.m_nInBufSize - 1;
}

// Random bytes, and a trailing ID3v1 tag that ends the audio before the file does.
std::vector<uint8_t> RandomFile(int nSize, bool bTag, std::mt19937& rng)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(nSize));
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng());
    if (bTag) {
        std::vector<uint8_t> tag(128, 0x20);
        tag[0] = 'T';
        tag[1] = 'A';
        tag[2] = 'G';
        bytes.insert(bytes.end(), tag.begin(), tag.end());
    }
    return bytes;
}

// File sizes whose ends fall on every interesting place of the buffer: the first fill, the
// later fills (four bytes fewer), the fill whose last byte would land at index 0.
std::vector<int> BufferEdgeSizes()
{
    const int nFirst = CMpegAudioDecoder::INBUF_SIZE;
    const int nLater = nFirst - 4;
    return {0,
            1,
            3,
            4,
            5,
            8,
            nFirst - 1,
            nFirst,
            nFirst + 1,
            nFirst + 5,
            nFirst + nLater - 1,
            nFirst + nLater,
            nFirst + nLater + 1,
            nFirst + 2 * nLater - 1,
            7001};
}

} // namespace

// The block refill against one byte per request, from every read position the buffer can be
// left at: the same bytes in the same places, the same end of the input, the same count of the
// audio's bytes left.
TEST(FastReaders, BlockRefillMatchesOneBytePerRequest)
{
    std::mt19937 rng(99);
    for (int nSize : BufferEdgeSizes()) {
        for (bool bTag : {false, true}) {
            SCOPED_TRACE("size " + std::to_string(nSize) + (bTag ? " with a tag" : ""));
            CTempFile file(RandomFile(nSize, bTag, rng));
            auto block = std::make_unique<CMpegAudioDecoder>();
            auto bytewise = std::make_unique<CMpegAudioDecoder>();
            ASSERT_TRUE(block->Open(file.Path()));
            ASSERT_TRUE(bytewise->Open(file.Path()));
            // The first fill starts below the buffer; later ones from where reading got to.
            int nPos = -1;
            for (int nFill = 0; nFill < 12; ++nFill) {
                block->m_nInPos = nPos;
                bytewise->m_nInPos = nPos;
                block->MoveUnreadToTopAndFill();
                MoveUnreadAndFillBytewise(*bytewise);
                ASSERT_EQ(block->m_nInPos, bytewise->m_nInPos) << "fill " << nFill;
                ASSERT_EQ(block->m_nInEndPos, bytewise->m_nInEndPos) << "fill " << nFill;
                ASSERT_EQ(block->m_nInputBytesLeft, bytewise->m_nInputBytesLeft)
                    << "fill " << nFill;
                ASSERT_EQ(0, std::memcmp(block->m_pInBuf, bytewise->m_pInBuf,
                                         CMpegAudioDecoder::INBUF_SIZE))
                    << "fill " << nFill;
                // Reading refills once fewer than four bytes are left; a test may stop anywhere.
                nPos = nFill % 3 == 0 ? 3 : static_cast<int>(rng() % CMpegAudioDecoder::INBUF_SIZE);
            }
        }
    }
}

// Files whose ends fall on every interesting place of the buffer, with and without a trailing
// tag that stops the reading early, read in random pieces of 0..32 bits, some refused counts and
// runs of whole bytes stored as main data, well past the end: GetBits and the copying store give
// every read the value and the reader that byte-by-byte reading gives, and the same stored bytes.
TEST(FastReaders, GetBitsAndRefillsMatchByteByByteReading)
{
    std::mt19937 rng(2024);
    std::mt19937 storeRng(7);
    for (int nSize : BufferEdgeSizes()) {
        for (bool bTag : {false, true}) {
            SCOPED_TRACE("size " + std::to_string(nSize) + (bTag ? " with a tag" : ""));
            CTempFile file(RandomFile(nSize, bTag, rng));
            auto fast = std::make_unique<CMpegAudioDecoder>();
            auto simple = std::make_unique<CMpegAudioDecoder>();
            ASSERT_TRUE(fast->Open(file.Path()));
            ASSERT_TRUE(simple->Open(file.Path()));
            int nAfterEnd = 0;
            for (int nRead = 0; nAfterEnd < 40; ++nRead) {
                if (storeRng() % 8 == 0) {
                    // Whole bytes into the main-data store from the next byte boundary, as a
                    // frame's main data is stored: copied where they are in the buffer.
                    const int nAlign = fast->m_nBitsLeft;
                    const int nBytes = static_cast<int>(storeRng() % 700);
                    Read(*fast, nAlign);
                    Read(*simple, nAlign, true);
                    fast->StoreMainData(nBytes);
                    StoreMainDataBytewise(*simple, nBytes);
                    const ReaderState a = Read(*fast, 0);
                    const ReaderState b = Read(*simple, 0, true);
                    ASSERT_EQ(a, b) << "read " << nRead << ", " << nBytes << " bytes stored: fast "
                                    << Describe(a) << "; byte by byte " << Describe(b);
                    ASSERT_EQ(fast->m_nMainWritePos, simple->m_nMainWritePos);
                    ASSERT_EQ(0, std::memcmp(fast->m_mainData, simple->m_mainData,
                                             sizeof(fast->m_mainData)))
                        << "store after read " << nRead;
                    if (a.bInputEnd)
                        ++nAfterEnd;
                    continue;
                }
                const int r = static_cast<int>(rng() % 40);
                const int n = r < 33 ? r : (r % 2 == 0 ? -1 : 33);
                const ReaderState a = Read(*fast, n);
                const ReaderState b = Read(*simple, n, true);
                ASSERT_EQ(a, b) << "read " << nRead << " of " << n << " bits: fast " << Describe(a)
                                << "; byte by byte " << Describe(b);
                ASSERT_EQ(
                    0, std::memcmp(fast->m_pInBuf, simple->m_pInBuf, CMpegAudioDecoder::INBUF_SIZE))
                    << "buffer after read " << nRead;
                if (a.bInputEnd)
                    ++nAfterEnd;
            }
        }
    }
}

namespace {

// ---- Huffman code words on synthetic main data ----

int StepNode(const unsigned char* pTree, int nNode, int nBit)
{
    int nStep = pTree[2 * nNode + nBit];
    while (nStep >= 250) {
        nNode += nStep;
        nStep = pTree[2 * nNode + nBit];
    }
    return nNode + nStep;
}

// Every code word of a tree with its leaf value, by walking the tree.
void CollectCodes(const unsigned char* pTree, int nNode, const std::string& code,
                  std::vector<std::pair<std::string, int>>& out)
{
    if (pTree[2 * nNode] == 0) {
        out.emplace_back(code, pTree[2 * nNode + 1]);
        return;
    }
    CollectCodes(pTree, StepNode(pTree, nNode, 0), code + '0', out);
    CollectCodes(pTree, StepNode(pTree, nNode, 1), code + '1', out);
}

// Bits of a run of valid code words of table h, each followed by its escape and sign bits, the
// code words picked evenly among all of them so that the longest ones and the escapes appear.
std::vector<bool> CodeWordStream(const HuffTable& h, std::mt19937& rng, int nWords)
{
    std::vector<std::pair<std::string, int>> codes;
    CollectCodes(h.pTree, 0, "", codes);
    std::vector<bool> bits;
    auto put = [&](int nValue, int n) {
        for (int k = n - 1; k >= 0; --k)
            bits.push_back(((nValue >> k) & 1) != 0);
    };
    for (int i = 0; i < nWords; ++i) {
        const auto& [code, nLeaf] = codes[rng() % codes.size()];
        for (char c : code)
            bits.push_back(c == '1');
        if (h.nQuad) {
            put(static_cast<int>(rng()), __builtin_popcount(nLeaf & 15)); // signs
            continue;
        }
        const int x = nLeaf >> 4;
        const int y = nLeaf & 15;
        if (h.nLinbits > 0 && x == h.nXSize - 1)
            put(static_cast<int>(rng()), h.nLinbits);
        if (x != 0)
            put(static_cast<int>(rng()), 1);
        if (h.nLinbits > 0 && y == h.nYSize - 1)
            put(static_cast<int>(rng()), h.nLinbits);
        if (y != 0)
            put(static_cast<int>(rng()), 1);
    }
    return bits;
}

// Where the reader starts: the running index of its byte and the bits left in it; and how many
// bytes from there on count as stored (-1: three quarters of the stream). The rest of the stream
// stays in the store beyond the writer, as stale bytes do, so reading it is an error even though
// it holds valid code words.
struct StartCase
{
    const char* name;
    int nReadPos;
    int nBitsLeft;
    int nStoredBytes;
};

const StartCase START_CASES[] = {
    {"fresh store", 0, 8, -1},
    {"inside a byte", 5, 3, -1},
    {"byte used up", 9, 0, -1},
    {"wrapping the ring", 3 * 4096 + 4090, 6, -1},
    {"moved-back numbering", 4096 - 3, 8, 40},
    {"only the current byte stored", 100, 8, 0},
    {"ten bits stored", 100, 2, 1},
};

void LoadStream(CMpegAudioDecoder& d, const std::vector<bool>& bits, const StartCase& c)
{
    // The stream's first bit is the first unread bit of the start byte.
    const int nSkip = c.nBitsLeft == 0 ? 8 : 8 - c.nBitsLeft;
    std::vector<bool> all(static_cast<size_t>(nSkip), true);
    all.insert(all.end(), bits.begin(), bits.end());
    for (size_t i = 0; i < all.size(); i += 8) {
        int nByte = 0;
        for (size_t k = 0; k < 8; ++k)
            nByte = 2 * nByte + (i + k < all.size() && all[i + k] ? 1 : 0);
        d.m_mainData[(c.nReadPos + static_cast<int>(i / 8)) & 4095] =
            static_cast<unsigned char>(nByte);
    }
    d.m_nMainReadPos = c.nReadPos;
    d.m_nMainBitsLeft = c.nBitsLeft;
    d.m_nMainBitsRead = 1000;
    const int nStored =
        c.nStoredBytes >= 0 ? c.nStoredBytes : static_cast<int>(all.size() * 3 / 32);
    d.m_nMainWritePos = c.nReadPos + nStored;
    d.m_nLayer3Error = 0;
}

} // namespace

// Every table that codes something, decoding a long run of its code words with escapes and
// signs from different reader positions (including across the end of the ring) until the
// stored bytes run out: each call of HuffmanDecode gives what the bitwise walk gives, leaves
// the reader at the same bit and raises error 1 at the same read, with the same outputs left
// untouched.
TEST(FastReaders, HuffmanLookupMatchesTheBitwiseWalk)
{
    auto fast = std::make_unique<CMpegAudioDecoder>();
    auto simple = std::make_unique<CMpegAudioDecoder>();
    std::mt19937 rng(99);
    for (int nTable = 0; nTable < 34; ++nTable) {
        if (fast->m_huffTables[nTable].nNodes == 0)
            continue;
        for (const StartCase& c : START_CASES) {
            SCOPED_TRACE("table " + std::to_string(nTable) + ", " + c.name);
            const std::vector<bool> bits = CodeWordStream(fast->m_huffTables[nTable], rng, 400);
            LoadStream(*fast, bits, c);
            LoadStream(*simple, bits, c);
            int nAfterError = 0;
            for (int nCall = 0; nAfterError < 3 && nCall < 1000; ++nCall) {
                int a[4] = {99, 99, 99, 99};
                int b[4] = {99, 99, 99, 99};
                fast->HuffmanDecode(fast->m_huffTables[nTable], a[0], a[1], a[2], a[3]);
                simple->HuffmanDecodeBitwise(simple->m_huffTables[nTable], b[0], b[1], b[2], b[3]);
                ASSERT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4))
                    << "call " << nCall;
                ASSERT_EQ(fast->m_nMainBitsRead, simple->m_nMainBitsRead) << "call " << nCall;
                ASSERT_EQ(fast->m_nMainBitsLeft, simple->m_nMainBitsLeft) << "call " << nCall;
                ASSERT_EQ(fast->m_nMainReadPos, simple->m_nMainReadPos) << "call " << nCall;
                ASSERT_EQ(fast->m_nLayer3Error, simple->m_nLayer3Error) << "call " << nCall;
                if (fast->m_nLayer3Error != 0)
                    ++nAfterError;
            }
            EXPECT_EQ(fast->m_nLayer3Error, 1) << "the stored bytes never ran out";
        }
    }
}

// Random bits rather than whole code words, for the pair tables with the longest codes and
// escapes: the same agreement, bit for bit.
TEST(FastReaders, HuffmanLookupMatchesTheBitwiseWalkOnRandomBits)
{
    auto fast = std::make_unique<CMpegAudioDecoder>();
    auto simple = std::make_unique<CMpegAudioDecoder>();
    std::mt19937 rng(5);
    for (int nTable : {1, 7, 13, 15, 16, 23, 24, 31, 32, 33}) {
        SCOPED_TRACE("table " + std::to_string(nTable));
        std::vector<bool> bits(20000);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = (rng() & 1) != 0;
        const StartCase c = {"random", 4096 - 700, 5, -1};
        LoadStream(*fast, bits, c);
        LoadStream(*simple, bits, c);
        for (int nCall = 0; nCall < 20000 && simple->m_nLayer3Error == 0; ++nCall) {
            int a[4] = {99, 99, 99, 99};
            int b[4] = {99, 99, 99, 99};
            fast->HuffmanDecode(fast->m_huffTables[nTable], a[0], a[1], a[2], a[3]);
            simple->HuffmanDecodeBitwise(simple->m_huffTables[nTable], b[0], b[1], b[2], b[3]);
            ASSERT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4)) << "call " << nCall;
            ASSERT_EQ(fast->m_nMainBitsRead, simple->m_nMainBitsRead) << "call " << nCall;
            ASSERT_EQ(fast->m_nMainBitsLeft, simple->m_nMainBitsLeft) << "call " << nCall;
            ASSERT_EQ(fast->m_nMainReadPos, simple->m_nMainReadPos) << "call " << nCall;
            ASSERT_EQ(fast->m_nLayer3Error, simple->m_nLayer3Error) << "call " << nCall;
        }
        EXPECT_EQ(fast->m_nLayer3Error, 1);
    }
}

namespace {

// ---- Synthesis and PCM store against their scalar sums ----

// The synthesis with the tables laid out row by row and every output a plain scalar sum in the
// order the decoder adds: its results must be the vectorised synthesis's to the bit.
class CScalarSynthesis
{
public:
    void Run(CMpegAudioDecoder& d, const double* S, int ch, double out[32])
    {
        if (ch == 0)
            m_nPos = (m_nPos + 15) % 16;
        const int p = m_nPos;
        const int nTableA = (p & 1) != 0 ? 1 : 0;
        const int nColA = (p & 1) != 0 ? (p + 1) % 16 : p;
        const int col = (p & 1) != 0 ? p : p + 1;
        double(*T)[16] = m_dBuf[ch][1 - nTableA];
        d.Dct32(&m_dBuf[ch][nTableA][0][nColA], &m_dBuf[ch][1 - nTableA][0][col], S);
        for (int j = 0; j < 16; ++j) {
            const double* w = &d.m_dSynthWin[j][16 - col];
            double dSum = 0.0;
            for (int k = 0; k < 16; k += 2)
                dSum += w[k + 1] * T[j][k + 1] - w[k] * T[j][k];
            out[j] = dSum;
        }
        double dSum = 0.0;
        for (int k = 0; k < 16; k += 2)
            dSum += d.m_dSynthWin[16][16 - col + k] * T[16][k];
        out[16] = -dSum;
        for (int j = 17; j < 32; ++j) {
            const double* w = &d.m_dSynthWin[32 - j][col + 15];
            double dRow = 0.0;
            for (int k = 0; k < 16; ++k)
                dRow += w[-k] * T[32 - j][k];
            out[j] = dRow;
        }
    }

private:
    double m_dBuf[2][2][17][16] = {};
    int m_nPos = 1;
};

} // namespace

// Both channels over a long random sequence with silent stretches: every output sample equals
// the scalar sum exactly, and StorePcm stores what the scalar clip and truncation give.
TEST(FastReaders, SynthesisAndPcmStoreMatchTheScalarSumsExactly)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    CScalarSynthesis reference;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> dist(-1.5, 1.5);
    d->m_nSamples = 0;
    for (int n = 0; n < 200; ++n) {
        double expected[2][32];
        for (int ch = 0; ch < 2; ++ch) {
            double S[32];
            for (double& s : S)
                s = (n % 37) >= 30 ? 0.0 : dist(rng);
            d->Synthesize(S, ch);
            reference.Run(*d, S, ch, expected[ch]);
            for (int j = 0; j < 32; ++j)
                ASSERT_EQ(d->m_dSynthOut[ch][j], expected[ch][j])
                    << "block " << n << " channel " << ch << " sample " << j;
        }
        if (d->m_nSamples > 1152 - 32)
            d->m_nSamples = 0;
        const int nFirst = d->m_nSamples;
        d->StorePcm();
        for (int ch = 0; ch < 2; ++ch) {
            for (int j = 0; j < 32; ++j) {
                const double v = expected[ch][j];
                const int16_t nExpected = v > 32767.0 ? 32767
                                          : v < -32768.0
                                              ? -32768
                                              : static_cast<int16_t>(static_cast<int>(v));
                ASSERT_EQ(d->m_pcmBuffer[2 * (nFirst + j) + ch], nExpected)
                    << "block " << n << " channel " << ch << " sample " << j << " value " << v;
            }
        }
    }
}

namespace {

// The first stage of a channel's spectrum as the bitwise tree walk does it, one code word at a
// time through HuffmanDecodeBitwise, then the decoder's own requantisation: the reference for
// DecodeSpectrum's fast decoding of whole regions.
void DecodeSpectrumBitwise(CMpegAudioDecoder& d, int part2Start, double* xr)
{
    constexpr int LINES = CMpegAudioDecoder::GRANULE_LINES;
    const GranuleInfo& g = d.m_sideInfo.ch[0].gr[0];
    const int* pLong = d.SfbBounds();
    int nRegion1Start;
    int nRegion2Start;
    if (g.window_switching_flag == 1 && g.block_type == 2) {
        // Three short bands in all three windows.
        nRegion1Start = 3 * pLong[23 + 3];
        nRegion2Start = LINES;
    } else {
        const int nBand1 = g.region0_count + 1;
        const int nBand2 = g.region0_count + g.region1_count + 2;
        nRegion1Start = pLong[std::min(nBand1, 22)];
        nRegion2Start = nBand2 <= 22 ? pLong[nBand2] : nRegion1Start;
    }
    int x = 0, y = 0, v = 0, w = 0;
    int i = 0;
    for (; i < std::min(2 * g.big_values, LINES); i += 2) {
        const int nTable = i < nRegion1Start   ? g.table_select[0]
                           : i < nRegion2Start ? g.table_select[1]
                                               : g.table_select[2];
        x = y = 0;
        d.HuffmanDecodeBitwise(d.m_huffTables[nTable & 31], x, y, v, w);
        d.m_nQuant[i] = x;
        d.m_nQuant[i + 1] = y;
    }
    const int nEnd = part2Start + g.part2_3_length;
    while (i <= LINES - 4 && d.m_nMainBitsRead < nEnd) {
        v = w = x = y = 0;
        d.HuffmanDecodeBitwise(d.m_huffTables[32 + (g.count1table_select & 1)], x, y, v, w);
        d.m_nQuant[i] = v;
        d.m_nQuant[i + 1] = w;
        d.m_nQuant[i + 2] = x;
        d.m_nQuant[i + 3] = y;
        i += 4;
    }
    // A code word past the end is dropped and the reader set back; stuffing up to the end.
    if (d.m_nMainBitsRead > nEnd) {
        const int nOver = d.m_nMainBitsRead - nEnd;
        d.m_nMainBitsRead = nEnd;
        d.m_nMainBitsLeft += nOver;
        while (d.m_nMainBitsLeft >= 8) {
            d.m_nMainBitsLeft -= 8;
            d.m_nMainReadPos -= 1;
        }
        i = std::max(i - 4, 0);
    }
    while (d.m_nMainBitsRead < nEnd && d.m_nLayer3Error == 0)
        d.GetMainBits(std::min(nEnd - d.m_nMainBitsRead, 16));
    if (d.m_nLayer3Error != 0)
        return;
    for (; i < LINES; ++i)
        d.m_nQuant[i] = 0;
    d.RequantiseSpectrum(xr, 0, 0);
}

} // namespace

// Whole spectra: random side information (every table in every region, region boundaries
// anywhere, both count1 tables) over random main data, which any complete code decodes, stored
// in full or cut short so that the data run out anywhere in the big values or the count1
// region: the fast decoding of whole regions gives the values, reader position and error of the
// bitwise walk, and the same lines.
TEST(FastReaders, SpectrumDecodingMatchesTheBitwiseWalk)
{
    auto fast = std::make_unique<CMpegAudioDecoder>();
    auto simple = std::make_unique<CMpegAudioDecoder>();
    std::mt19937 rng(41);
    for (int nCase = 0; nCase < 600; ++nCase) {
        SCOPED_TRACE("case " + std::to_string(nCase));
        std::vector<bool> bits(8000);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = (rng() & 1) != 0;
        const int nStored = nCase % 3 == 0 ? static_cast<int>(rng() % 700) : -1;
        const StartCase c = {"spectrum", static_cast<int>(rng() % 9000),
                             static_cast<int>(rng() % 9), nStored};
        GranuleInfo g = {};
        g.big_values = static_cast<int>(rng() % 289);
        g.global_gain = static_cast<int>(rng() % 256);
        for (int& t : g.table_select)
            t = static_cast<int>(rng() % 32);
        g.region0_count = static_cast<int>(rng() % 16);
        g.region1_count = static_cast<int>(rng() % 8);
        g.count1table_select = static_cast<int>(rng() % 2);
        g.part2_3_length = static_cast<int>(rng() % 5000);
        const int nSamplingIndex = static_cast<int>(rng() % 3);
        // Some granules switch windows (short blocks with their own first region), some are of
        // the lowest rates (8 kHz short bands are twice as wide).
        const int nRateRow = static_cast<int>(rng() % 3);
        if (rng() % 3 == 0) {
            g.window_switching_flag = 1;
            g.block_type = 1 + static_cast<int>(rng() % 3);
            g.mixed_block_flag = nRateRow == 2 ? 0 : static_cast<int>(rng() % 2);
            g.region0_count = g.block_type == 2 && g.mixed_block_flag == 0 ? 8 : 7;
            g.region1_count = 20 - g.region0_count;
        }
        double xr[2][CMpegAudioDecoder::GRANULE_LINES];
        CMpegAudioDecoder* decoders[2] = {fast.get(), simple.get()};
        for (int k = 0; k < 2; ++k) {
            CMpegAudioDecoder& d = *decoders[k];
            LoadStream(d, bits, c);
            d.m_nId = nRateRow == 1 ? 1 : 0;
            d.m_nMpeg25 = nRateRow == 2 ? 1 : 0;
            d.m_nSamplingIndex = nSamplingIndex;
            d.m_sideInfo.ch[0].gr[0] = g;
            std::fill(std::begin(xr[k]), std::end(xr[k]), 7.0);
            if (k == 0)
                d.DecodeSpectrum(d.m_nMainBitsRead, xr[k], 0, 0);
            else
                DecodeSpectrumBitwise(d, d.m_nMainBitsRead, xr[k]);
        }
        ASSERT_EQ(fast->m_nLayer3Error, simple->m_nLayer3Error);
        ASSERT_EQ(fast->m_nMainBitsRead, simple->m_nMainBitsRead);
        ASSERT_EQ(fast->m_nMainBitsLeft, simple->m_nMainBitsLeft);
        ASSERT_EQ(fast->m_nMainReadPos, simple->m_nMainReadPos);
        ASSERT_EQ(0, std::memcmp(fast->m_nQuant, simple->m_nQuant, sizeof(fast->m_nQuant)));
        ASSERT_EQ(0, std::memcmp(xr[0], xr[1], sizeof(xr[0])));
    }
}
