// Layer III Huffman decoding: one code word at a time by walking a code tree bit by bit, and the
// first stage of a channel's spectrum (big-values pairs, count1 quadruples, stuffing) into
// m_nQuant.
#include "DecoderTables.h"
#include "MpegAudioDecoder.h"

namespace {

// Steps of this size or more do not end the move: the walk continues from the node reached and
// reads the same byte there (the trees are byte arrays, so a long forward step is a chain).
constexpr int CHAINED_STEP = 250;

// Lines of one granule and channel.
constexpr int GRANULE_LINES = 576;

// A count1 quadruple fills four lines; the last one that fits starts here.
constexpr int LAST_QUAD_START = GRANULE_LINES - 4;

// Stuffing bits are dropped in pieces no longer than this, so each read stays within an int.
constexpr int STUFFING_PIECE = 16;

} // namespace

// Decodes one code word of table h from the main data, then its escape bits and sign bits. Pair
// tables set x and y; quadruple tables set v, w, x and y. Tables that code nothing read no bit
// and give x = y = 0. When the main data run out the call returns at once, leaving the outputs
// not yet set as they were.
void CMpegAudioDecoder::HuffmanDecode(const HuffTable& h, int& x, int& y, int& v, int& w)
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
        int nStep = pTree[2 * nNode + nBit];
        while (nStep >= CHAINED_STEP) {
            nNode += nStep;
            nStep = pTree[2 * nNode + nBit];
        }
        nNode += nStep;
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

// First stage of a channel's spectrum: decodes the Huffman-coded part 2/3 that follows the scale
// factors into m_nQuant, leaves the reader exactly at the end of the channel's part 2/3 and then
// requantises into xr. part2Start is the reader's bit count before the scale factors were read.
// When the main data run out, m_nLayer3Error is set and xr is left untouched.
void CMpegAudioDecoder::DecodeSpectrum(int part2Start, double xr[576], int gr, int ch)
{
    const GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    const int* pLong = s_sfbBounds[3 * m_nId + m_nSamplingIndex];

    // Region boundaries of the big-values pairs. Short blocks code their first 36 lines with the
    // first table and the rest with the second; long blocks take the boundaries from the region
    // counts, and a boundary past the last band leaves region 1 empty.
    int nRegion1Start;
    int nRegion2Start;
    if (g.window_switching_flag == 1 && g.block_type == 2) {
        nRegion1Start = 36;
        nRegion2Start = GRANULE_LINES;
    } else {
        int nBand1 = g.region0_count + 1;
        int nBand2 = g.region0_count + g.region1_count + 2;
        nRegion1Start = pLong[nBand1 <= 22 ? nBand1 : 22];
        nRegion2Start = nBand2 <= 22 ? pLong[nBand2] : nRegion1Start;
    }

    int nBigEnd = 2 * g.big_values;
    if (nBigEnd > GRANULE_LINES)
        nBigEnd = GRANULE_LINES;
    int x = 0;
    int y = 0;
    int v = 0;
    int w = 0;
    int i = 0;
    for (; i < nBigEnd; i += 2) {
        int nTable = i < nRegion1Start   ? g.table_select[0]
                     : i < nRegion2Start ? g.table_select[1]
                                         : g.table_select[2];
        x = 0;
        y = 0;
        HuffmanDecode(m_huffTables[nTable & 31], x, y, v, w);
        m_nQuant[i] = x;
        m_nQuant[i + 1] = y;
    }

    // Count1 region: quadruples of -1, 0, +1 until the part 2/3 is used up or the lines end.
    // After the main data have run out the reader no longer advances, so the line bound ends
    // the loop.
    const int nEnd = part2Start + g.part2_3_length;
    const HuffTable& quadTable = m_huffTables[32 + (g.count1table_select & 1)];
    while (i <= LAST_QUAD_START && m_nMainBitsRead < nEnd) {
        v = w = x = y = 0;
        HuffmanDecode(quadTable, x, y, v, w);
        m_nQuant[i] = v;
        m_nQuant[i + 1] = w;
        m_nQuant[i + 2] = x;
        m_nQuant[i + 3] = y;
        i += 4;
    }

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
