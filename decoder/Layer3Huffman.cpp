// Layer III Huffman decoding: one code word at a time, from a lookup on several bits where the
// main data hold the whole code word and by walking the code tree bit by bit otherwise, and the
// first stage of a channel's spectrum (big-values pairs, count1 quadruples, stuffing) into
// m_nQuant.
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <bit>
#include <cstring>
#include <functional>

namespace {

// Steps of this size or more do not end the move: the walk continues from the node reached and
// reads the same byte there (the trees are byte arrays, so a long forward step is a chain).
constexpr int CHAINED_STEP = 250;

// A count1 quadruple fills four lines; the last one that fits starts here.
constexpr int LAST_QUAD_START = CMpegAudioDecoder::GRANULE_LINES - 4;

// Stuffing bits are dropped in pieces no longer than this, so each read stays within an int.
constexpr int STUFFING_PIECE = 16;

// A row of band boundaries holds 23 long ones, then the short ones.
constexpr int SHORT_BOUNDS_OFFSET = 23;
// Short bands of region 0 in a short block, counted per window.
constexpr int SHORT_REGION0_BANDS = 3;

constexpr int LOOKUP_BITS = CMpegAudioDecoder::HUFF_LOOKUP_BITS;
constexpr unsigned KIND = CMpegAudioDecoder::HUFF_KIND;
constexpr unsigned DONE = CMpegAudioDecoder::HUFF_DONE;
constexpr unsigned LEAF = CMpegAudioDecoder::HUFF_LEAF;

// The fast path takes a code word from a 64-bit window of the main data of which at least 57 bits
// are valid. The longest code word of the standard's trees has 19 bits and the longest escape 13,
// so a pair needs at most 19 + 2 * (13 + 1) bits; a code longer than CODE_LIMIT (a hand-made
// tree) or an escape longer than LINBITS_LIMIT goes the bitwise way.
constexpr int CODE_LIMIT = 24;
constexpr int LINBITS_LIMIT = 13;

// The most bits one pair and one quadruple can take on the fast path: the code word, then
// escapes and signs.
constexpr int PAIR_BITS_LIMIT = CODE_LIMIT + 2 * (LINBITS_LIMIT + 1);
constexpr int QUAD_BITS_LIMIT = CODE_LIMIT + 4;

// The fields of a HUFF_DONE entry: sign-extended bit fields of the entry.
inline int DoneField(unsigned nEntry, int nLowBit, int nBits)
{
    return static_cast<int>(static_cast<int32_t>(nEntry << (32 - nLowBit - nBits)) >> (32 - nBits));
}

inline int DoneLength(unsigned nEntry)
{
    return static_cast<int>((nEntry >> 10) & 15);
}

// The node reached from nNode on bit nBit, following chained steps.
inline int Step(const unsigned char* pTree, int nNode, int nBit)
{
    int nStep = pTree[2 * nNode + nBit];
    while (nStep >= CHAINED_STEP) {
        nNode += nStep;
        nStep = pTree[2 * nNode + nBit];
    }
    return nNode + nStep;
}

// A copy of the main-data reader's position for a run of code words, so that the decoder's
// reader fields are written once per run rather than once per bit. Positions count bits from
// the first bit of the store's running byte 0; the reader's own fields give the same position
// as 8 * m_nMainReadPos + 8 - m_nMainBitsLeft.
class CMainBitCursor
{
public:
    explicit CMainBitCursor(const CMpegAudioDecoder& d)
        : m_pStore(d.m_mainData), m_nStart(8LL * d.m_nMainReadPos + 8 - d.m_nMainBitsLeft),
          m_nPos(m_nStart), m_nLimit(8LL * d.m_nMainWritePos + 8)
    {}

    // The next bits without moving on: the first unread bit is bit 63, and at least 57 bits are
    // valid. Bits beyond the stored data are whatever the store holds there; callers use no more
    // than Available() of them.
    uint64_t Peek() const { return PeekAt(m_nPos); }

    // The same at bit position nPos. The fast loops keep their position in a local variable
    // and call this, so that the position does not pass through memory between code words.
    uint64_t PeekAt(long long nPos) const
    {
        constexpr int STORE = CMpegAudioDecoder::MAIN_DATA_SIZE;
        const int nStart = static_cast<int>((nPos >> 3) & (STORE - 1));
        uint64_t nWindow = 0;
        if (nStart <= STORE - 8) {
            std::memcpy(&nWindow, m_pStore + nStart, 8);
            if constexpr (std::endian::native == std::endian::little) {
                nWindow = __builtin_bswap64(nWindow);
            }
        } else {
            for (int k = 0; k < 8; ++k) {
                nWindow = (nWindow << 8) | m_pStore[(nStart + k) & (STORE - 1)];
            }
        }
        return nWindow << (nPos & 7);
    }

    // Bits that can be taken before the reader would pass the last byte it may read (the byte
    // at m_nMainWritePos, as GetMainBits allows).
    long long Available() const { return m_nLimit - m_nPos; }
    void Skip(int nBits) { m_nPos += nBits; }
    long long Position() const { return m_nPos; }
    void MoveTo(long long nPos) { m_nPos = nPos; }
    int Taken() const { return static_cast<int>(m_nPos - m_nStart); }

    // Moves the decoder's reader to this position exactly as single-bit reads would have: a byte
    // whose last bit has been taken stays current with no bits left.
    void Commit(CMpegAudioDecoder& d)
    {
        if (m_nPos == m_nStart) {
            return;
        }
        d.m_nMainBitsRead += Taken();
        const long long nByte = (m_nPos - 1) >> 3;
        d.m_nMainReadPos = static_cast<int>(nByte);
        d.m_nMainBitsLeft = static_cast<int>(8 * (nByte + 1) - m_nPos);
        m_nStart = m_nPos;
    }

private:
    const unsigned char* m_pStore;
    long long m_nStart;
    long long m_nPos;
    long long m_nLimit;
};

// nBits (1..32) of the window from bit position nPos (0 = first).
inline int WindowBits(uint64_t nWindow, int nPos, int nBits)
{
    return static_cast<int>((nWindow << nPos) >> (64 - nBits));
}

inline int WindowBit(uint64_t nWindow, int nPos)
{
    return static_cast<int>((nWindow >> (63 - nPos)) & 1);
}

// Decodes one code word of table h (which codes something), whose lookup is pLookup, with its
// escape and sign bits, and moves the cursor past them. False, with nothing moved or set, when
// the bits are not all inside the main data (or the tree is one the window cannot serve); the
// caller then walks the tree bit by bit, which raises the error at the same read as always.
inline bool DecodeFromWindow(const HuffTable& h, const uint16_t* pLookup, CMainBitCursor& cursor,
                             int& x, int& y, int& v, int& w)
{
    const uint64_t nWindow = cursor.Peek();
    const unsigned nEntry = pLookup[nWindow >> (64 - LOOKUP_BITS)];
    int nPos;
    int nLeaf;
    if ((nEntry & KIND) == DONE) {
        // The code word and its signs, decoded at once.
        const int nLength = DoneLength(nEntry);
        if (nLength > cursor.Available()) {
            return false;
        }
        if (h.nQuad) {
            v = DoneField(nEntry, 0, 2);
            w = DoneField(nEntry, 2, 2);
            x = DoneField(nEntry, 4, 2);
            y = DoneField(nEntry, 6, 2);
        } else {
            x = DoneField(nEntry, 0, 5);
            y = DoneField(nEntry, 5, 5);
        }
        cursor.Skip(nLength);
        return true;
    }
    if ((nEntry & KIND) == LEAF) {
        nPos = (nEntry >> 8) & 15;
        nLeaf = nEntry & 0xFF;
    } else {
        // A code word longer than the lookup: walk on from the node reached.
        const unsigned char* pTree = h.pTree;
        int nNode = static_cast<int>(nEntry);
        nPos = LOOKUP_BITS;
        while (pTree[2 * nNode] != 0) {
            if (nPos >= CODE_LIMIT) {
                return false;
            }
            nNode = Step(pTree, nNode, WindowBit(nWindow, nPos));
            ++nPos;
        }
        nLeaf = pTree[2 * nNode + 1];
    }

    if (h.nQuad) {
        // v w x y from the leaf, then a sign bit for each non-zero one, in that order.
        int nValues[4];
        for (int k = 0; k < 4; ++k) {
            const int nValue = (nLeaf >> (3 - k)) & 1;
            nValues[k] = nValue;
            if (nValue != 0) {
                nValues[k] = 1 - 2 * WindowBit(nWindow, nPos);
                ++nPos;
            }
        }
        if (nPos > cursor.Available()) {
            return false;
        }
        v = nValues[0];
        w = nValues[1];
        x = nValues[2];
        y = nValues[3];
    } else {
        // x, its escape and sign, then y, its escape and sign.
        int nX = nLeaf >> 4;
        int nY = nLeaf & 15;
        if (h.nLinbits > 0 && nX == h.nXSize - 1) {
            nX += WindowBits(nWindow, nPos, h.nLinbits);
            nPos += h.nLinbits;
        }
        if (nX != 0) {
            if (WindowBit(nWindow, nPos)) {
                nX = -nX;
            }
            ++nPos;
        }
        if (h.nLinbits > 0 && nY == h.nYSize - 1) {
            nY += WindowBits(nWindow, nPos, h.nLinbits);
            nPos += h.nLinbits;
        }
        if (nY != 0) {
            if (WindowBit(nWindow, nPos)) {
                nY = -nY;
            }
            ++nPos;
        }
        if (nPos > cursor.Available()) {
            return false;
        }
        x = nX;
        y = nY;
    }
    cursor.Skip(nPos);
    return true;
}

// One code word of table nTable of the decoder's own tables, read at the cursor. Where the fast
// path cannot serve, the decoder's reader is brought to the cursor, the tree is walked bit by
// bit, and the cursor continues from where the walk ended.
inline void DecodeCodeWord(CMpegAudioDecoder& d, CMainBitCursor& cursor, int nTable, int& x, int& y,
                           int& v, int& w)
{
    const HuffTable& h = d.m_huffTables[nTable];
    if (h.nNodes == 0) {
        x = 0;
        y = 0;
        return;
    }
    if (d.m_nLayer3Error == 0 && h.nLinbits <= LINBITS_LIMIT &&
        DecodeFromWindow(h, d.m_nHuffLookup[nTable], cursor, x, y, v, w)) {
        return;
    }
    cursor.Commit(d);
    d.HuffmanDecodeBitwise(h, x, y, v, w);
    cursor = CMainBitCursor(d);
}

// Asks for a whole lookup table to be brought into the cache.
inline void PrefetchLookup(const uint16_t (&lookup)[1 << LOOKUP_BITS])
{
    constexpr int LINE = 64;
    const char* p = reinterpret_cast<const char*>(lookup);
    for (size_t nOffset = 0; nOffset < sizeof(lookup); nOffset += LINE)
        __builtin_prefetch(p + nOffset);
}

} // namespace

void BuildHuffmanLookup(const HuffTable& h,
                        uint16_t (&lookup)[1 << CMpegAudioDecoder::HUFF_LOOKUP_BITS])
{
    for (int nBits = 0; nBits < (1 << LOOKUP_BITS); ++nBits) {
        lookup[nBits] = 0;
        if (h.nNodes == 0) {
            continue;
        }
        auto bitAt = [&](int nPos) { return (nBits >> (LOOKUP_BITS - 1 - nPos)) & 1; };
        int nNode = 0;
        int nUsed = 0;
        while (h.pTree[2 * nNode] != 0 && nUsed < LOOKUP_BITS) {
            nNode = Step(h.pTree, nNode, bitAt(nUsed));
            ++nUsed;
        }
        if (h.pTree[2 * nNode] != 0) {
            lookup[nBits] = static_cast<uint16_t>(nNode);
            continue;
        }
        const int nLeaf = h.pTree[2 * nNode + 1];
        lookup[nBits] = static_cast<uint16_t>(LEAF | (nUsed << 8) | nLeaf);

        // The values in the order their sign bits follow, and the width of each field.
        int nValues[4];
        int nCount;
        int nFieldBits;
        if (h.nQuad) {
            for (int k = 0; k < 4; ++k) {
                nValues[k] = (nLeaf >> (3 - k)) & 1;
            }
            nCount = 4;
            nFieldBits = 2;
        } else {
            nValues[0] = nLeaf >> 4;
            nValues[1] = nLeaf & 15;
            nCount = 2;
            nFieldBits = 5;
            // An escape follows: the lookup gives only the code word.
            if (h.nLinbits > 0 && (nValues[0] == h.nXSize - 1 || nValues[1] == h.nYSize - 1)) {
                continue;
            }
        }
        int nPos = nUsed;
        bool bWhole = true;
        for (int k = 0; k < nCount && bWhole; ++k) {
            if (nValues[k] == 0) {
                continue;
            }
            if (nPos >= LOOKUP_BITS) {
                bWhole = false;
                break;
            }
            if (bitAt(nPos) != 0) {
                nValues[k] = -nValues[k];
            }
            ++nPos;
        }
        if (!bWhole) {
            continue;
        }
        unsigned nEntry = DONE | static_cast<unsigned>(nPos << 10);
        for (int k = 0; k < nCount; ++k) {
            nEntry |= (static_cast<unsigned>(nValues[k]) & ((1u << nFieldBits) - 1))
                      << (nFieldBits * k);
        }
        lookup[nBits] = static_cast<uint16_t>(nEntry);
    }
}

void CMpegAudioDecoder::HuffmanDecode(const HuffTable& h, int& x, int& y, int& v, int& w)
{
    // The lookup belongs to the decoder's own tables; any other table is walked bit by bit.
    const std::less<const HuffTable*> before;
    if (!before(&h, m_huffTables) && before(&h, m_huffTables + 34)) {
        const int nTable = static_cast<int>(&h - m_huffTables);
        if (h.pTree == m_huffTables[nTable].pTree) {
            CMainBitCursor cursor(*this);
            DecodeCodeWord(*this, cursor, nTable, x, y, v, w);
            cursor.Commit(*this);
            return;
        }
    }
    HuffmanDecodeBitwise(h, x, y, v, w);
}

// Decodes one code word of table h from the main data, then its escape bits and sign bits. Pair
// tables set x and y; quadruple tables set v, w, x and y. Tables that code nothing read no bit
// and give x = y = 0. When the main data run out the call returns at once, leaving the outputs
// not yet set as they were.
void CMpegAudioDecoder::HuffmanDecodeBitwise(const HuffTable& h, int& x, int& y, int& v, int& w)
{
    if (h.nNodes == 0) {
        x = 0;
        y = 0;
        return;
    }

    const unsigned char* pTree = h.pTree;
    int nNode = 0;
    while (pTree[2 * nNode] != 0) {
        int nBit = GetMainBits(1);
        if (m_nLayer3Error != 0)
            return;
        nNode = Step(pTree, nNode, nBit);
    }
    int nLeaf = pTree[2 * nNode + 1];

    if (h.nQuad) {
        v = (nLeaf >> 3) & 1;
        w = (nLeaf >> 2) & 1;
        x = (nLeaf >> 1) & 1;
        y = nLeaf & 1;
        int* pValues[4] = {&v, &w, &x, &y};
        for (int* pValue : pValues) {
            if (*pValue == 0)
                continue;
            if (GetMainBits(1))
                *pValue = -*pValue;
            if (m_nLayer3Error != 0)
                return;
        }
        return;
    }

    x = nLeaf >> 4;
    y = nLeaf & 15;
    if (h.nLinbits > 0 && x == h.nXSize - 1) {
        x += GetMainBits(h.nLinbits);
        if (m_nLayer3Error != 0)
            return;
    }
    if (x != 0) {
        if (GetMainBits(1))
            x = -x;
        if (m_nLayer3Error != 0)
            return;
    }
    if (h.nLinbits > 0 && y == h.nYSize - 1) {
        y += GetMainBits(h.nLinbits);
        if (m_nLayer3Error != 0)
            return;
    }
    if (y != 0) {
        if (GetMainBits(1))
            y = -y;
    }
}

namespace {

// Where the pairs of each big-values region end: the region's boundary, or the end of the big
// values if sooner. Short blocks code their first three short bands (in all three windows) with
// the first table and the rest with the second: the first 36 lines at every rate but 8 kHz,
// whose short bands are twice as wide (72 lines; mixed blocks, whose long part is those 36 lines
// elsewhere, are refused there). Long blocks take the boundaries from the region counts, and a
// boundary past the last band leaves region 1 empty.
void FindRegionEnds(const GranuleInfo& g, const int* pLong, int (&nRegionEnd)[3])
{
    int nRegion1Start;
    int nRegion2Start;
    if (g.window_switching_flag == 1 && g.block_type == 2) {
        nRegion1Start = 3 * pLong[SHORT_BOUNDS_OFFSET + SHORT_REGION0_BANDS];
        nRegion2Start = CMpegAudioDecoder::GRANULE_LINES;
    } else {
        int nBand1 = g.region0_count + 1;
        int nBand2 = g.region0_count + g.region1_count + 2;
        nRegion1Start = pLong[nBand1 <= 22 ? nBand1 : 22];
        nRegion2Start = nBand2 <= 22 ? pLong[nBand2] : nRegion1Start;
    }

    int nBigEnd = 2 * g.big_values;
    if (nBigEnd > CMpegAudioDecoder::GRANULE_LINES)
        nBigEnd = CMpegAudioDecoder::GRANULE_LINES;
    nRegionEnd[0] = nRegion1Start < nBigEnd ? nRegion1Start : nBigEnd;
    nRegionEnd[1] = nRegion2Start < nBigEnd ? nRegion2Start : nBigEnd;
    nRegionEnd[2] = nBigEnd;
}

// Each code word's lookup depends on the one before, so a lookup table that has left the cache
// (the player decodes one frame after a pause of a frame's length) would cost a miss per code
// word in turn. The tables of the regions this granule codes are fetched all at once first.
void PrefetchGranuleLookups(const CMpegAudioDecoder& d, const GranuleInfo& g,
                            const int (&nRegionEnd)[3])
{
    int nCovered = 0;
    for (int nRegion = 0; nRegion < 3; ++nRegion) {
        const int nEndLine = nRegionEnd[nRegion];
        if (nEndLine > nCovered) {
            PrefetchLookup(d.m_nHuffLookup[g.table_select[nRegion] & 31]);
            nCovered = nEndLine;
        }
    }
    PrefetchLookup(d.m_nHuffLookup[32 + (g.count1table_select & 1)]);
}

// The big-values pairs, region by region, each region with its table, into m_nQuant from line
// 0; returns the line after the last pair.
int DecodeBigValues(CMpegAudioDecoder& d, const GranuleInfo& g, const int (&nRegionEnd)[3],
                    CMainBitCursor& cursor)
{
    int* const pQuant = d.m_nQuant;
    int x = 0;
    int y = 0;
    int v = 0;
    int w = 0;
    int i = 0;
    for (int nRegion = 0; nRegion < 3; ++nRegion) {
        const int nEndLine = nRegionEnd[nRegion];
        const int nTable = g.table_select[nRegion] & 31;
        const HuffTable& h = d.m_huffTables[nTable];
        if (h.nNodes == 0) {
            // Tables that code nothing read no bits: their pairs are zero.
            for (; i < nEndLine; i += 2) {
                pQuant[i] = 0;
                pQuant[i + 1] = 0;
            }
            x = 0;
            y = 0;
            continue;
        }
        const uint16_t* pLookup = d.m_nHuffLookup[nTable];
        const bool bRegionFast = h.nLinbits <= LINBITS_LIMIT;
        while (i < nEndLine) {
            // As many pairs as surely lie inside the stored main data go without checks; near
            // the end of the data the pairs go one at a time, so that running out is noticed at
            // the same read as bit by bit.
            long long nSure = 0;
            if (bRegionFast && d.m_nLayer3Error == 0) {
                nSure = cursor.Available() / PAIR_BITS_LIMIT;
            }
            const int nStop =
                nSure < (nEndLine - i) / 2 + 1 ? i + 2 * static_cast<int>(nSure) : nEndLine;
            // The bits from nPos on are held in nWindow, its top nValid bits valid; the store
            // is read again only when fewer than a lookup's bits are left.
            long long nPos = cursor.Position();
            uint64_t nWindow = 0;
            int nValid = 0;
            for (; i < nStop && i < nEndLine; i += 2) {
                if (nValid < LOOKUP_BITS) {
                    nWindow = cursor.PeekAt(nPos);
                    nValid = 64 - static_cast<int>(nPos & 7);
                }
                const unsigned nEntry = pLookup[nWindow >> (64 - LOOKUP_BITS)];
                if ((nEntry & KIND) == DONE) {
                    pQuant[i] = DoneField(nEntry, 0, 5);
                    pQuant[i + 1] = DoneField(nEntry, 5, 5);
                    const int nLength = DoneLength(nEntry);
                    nPos += nLength;
                    nWindow <<= nLength;
                    nValid -= nLength;
                    continue;
                }
                cursor.MoveTo(nPos);
                if (!DecodeFromWindow(h, pLookup, cursor, x, y, v, w)) {
                    // Only a hand-made tree with longer code words gets here.
                    x = 0;
                    y = 0;
                    DecodeCodeWord(d, cursor, nTable, x, y, v, w);
                }
                nPos = cursor.Position();
                nValid = 0;
                pQuant[i] = x;
                pQuant[i + 1] = y;
            }
            cursor.MoveTo(nPos);
            if (i < nEndLine && nSure == 0) {
                x = 0;
                y = 0;
                DecodeCodeWord(d, cursor, nTable, x, y, v, w);
                pQuant[i] = x;
                pQuant[i + 1] = y;
                i += 2;
            }
        }
    }
    return i;
}

// The count1 region from line i: quadruples of -1, 0, +1 until the part 2/3, which ends at bit
// nEnd of the reader's count, is used up or the lines end; returns the line after the last
// quadruple. After the main data have run out the reader no longer advances, so the line bound
// ends the loop.
int DecodeCount1(CMpegAudioDecoder& d, const GranuleInfo& g, int nEnd, int i,
                 CMainBitCursor& cursor)
{
    int* const pQuant = d.m_nQuant;
    const int nQuadTable = 32 + (g.count1table_select & 1);
    const uint16_t* pQuadLookup = d.m_nHuffLookup[nQuadTable];
    int x = 0;
    int y = 0;
    int v = 0;
    int w = 0;
    while (i <= LAST_QUAD_START && d.m_nMainBitsRead + cursor.Taken() < nEnd) {
        long long nSure = 0;
        if (d.m_nLayer3Error == 0) {
            nSure = cursor.Available() / QUAD_BITS_LIMIT;
        }
        // The part 2/3 ends at nEnd, in bits counted from the cursor's start.
        const long long nEndTaken = static_cast<long long>(nEnd) - d.m_nMainBitsRead;
        const long long nEndPos = cursor.Position() - cursor.Taken() + nEndTaken;
        long long nPos = cursor.Position();
        for (; nSure > 0 && i <= LAST_QUAD_START && nPos < nEndPos; --nSure) {
            const uint64_t nWindow = cursor.PeekAt(nPos);
            const unsigned nEntry = pQuadLookup[nWindow >> (64 - LOOKUP_BITS)];
            if ((nEntry & KIND) == DONE) {
                pQuant[i] = DoneField(nEntry, 0, 2);
                pQuant[i + 1] = DoneField(nEntry, 2, 2);
                pQuant[i + 2] = DoneField(nEntry, 4, 2);
                pQuant[i + 3] = DoneField(nEntry, 6, 2);
                nPos += DoneLength(nEntry);
                i += 4;
                continue;
            }
            cursor.MoveTo(nPos);
            v = w = x = y = 0;
            if (!DecodeFromWindow(d.m_huffTables[nQuadTable], pQuadLookup, cursor, x, y, v, w)) {
                DecodeCodeWord(d, cursor, nQuadTable, x, y, v, w);
            }
            nPos = cursor.Position();
            pQuant[i] = v;
            pQuant[i + 1] = w;
            pQuant[i + 2] = x;
            pQuant[i + 3] = y;
            i += 4;
        }
        cursor.MoveTo(nPos);
        if (i <= LAST_QUAD_START && d.m_nMainBitsRead + cursor.Taken() < nEnd) {
            v = w = x = y = 0;
            DecodeCodeWord(d, cursor, nQuadTable, x, y, v, w);
            pQuant[i] = v;
            pQuant[i + 1] = w;
            pQuant[i + 2] = x;
            pQuant[i + 3] = y;
            i += 4;
        }
    }
    return i;
}

} // namespace

// First stage of a channel's spectrum: decodes the Huffman-coded part 2/3 that follows the scale
// factors into m_nQuant, leaves the reader exactly at the end of the channel's part 2/3 and then
// requantises into xr. part2Start is the reader's bit count before the scale factors were read.
// When the main data run out, m_nLayer3Error is set and xr is left untouched.
void CMpegAudioDecoder::DecodeSpectrum(int part2Start, double xr[GRANULE_LINES], int gr, int ch)
{
    const GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    int nRegionEnd[3];
    FindRegionEnds(g, SfbBounds(), nRegionEnd);
    PrefetchGranuleLookups(*this, g, nRegionEnd);

    const int nEnd = part2Start + g.part2_3_length;
    CMainBitCursor cursor(*this);
    int i = DecodeBigValues(*this, g, nRegionEnd, cursor);
    i = DecodeCount1(*this, g, nEnd, i, cursor);
    cursor.Commit(*this);

    // A code word that ran past the end belongs to no line: set the reader back to the end and
    // drop the last four values decoded.
    if (m_nMainBitsRead > nEnd) {
        int nOver = m_nMainBitsRead - nEnd;
        m_nMainBitsRead = nEnd;
        m_nMainBitsLeft += nOver;
        while (m_nMainBitsLeft >= 8) {
            m_nMainBitsLeft -= 8;
            m_nMainReadPos -= 1;
        }
        i -= 4;
        if (i < 0)
            i = 0;
    }

    // Stuffing up to the end of the part 2/3.
    while (m_nMainBitsRead < nEnd && m_nLayer3Error == 0) {
        int nLeft = nEnd - m_nMainBitsRead;
        GetMainBits(nLeft < STUFFING_PIECE ? nLeft : STUFFING_PIECE);
    }
    if (m_nLayer3Error != 0)
        return;

    for (; i < GRANULE_LINES; ++i)
        m_nQuant[i] = 0;

    RequantiseSpectrum(xr, gr, ch);
}
