// Constant data of the decoder, shared by its source files (not part of the public outline).
#pragma once

#include "decoder/MpegAudioDecoder.h"

// Sampling rates in Hz by [RateRow()][m_nSamplingIndex]: the lower sampling frequencies, MPEG-1,
// MPEG 2.5; index 3 is reserved (0).
extern const int s_nSamplingRate[3][4];
// Bitrates in kbit/s by [m_nId][m_nLayer - 1][m_nBitrateIndex]; index 0 (free format) and 15 give
// 0. MPEG 2.5 (m_nId 0) has the bitrates of the lower sampling frequencies.
extern const int s_nBitrate[2][3][16];
// First jointly coded sub-band of Layers I and II by mode extension.
extern const int s_nJsBound[4];
// Masks for 0..8 remaining bits.
extern const int s_nBitMask[9];

// Scale-factor band boundaries by sf = 3 * RateRow() + m_nSamplingIndex (22.05, 24, 16, 44.1, 48,
// 32, 11.025, 12, 8 kHz): 23 long then 14 short. CMpegAudioDecoder::SfbBounds() picks the row.
extern const int s_sfbBounds[9][37];
// MPEG-1 slen1 and slen2 by scalefac_compress.
extern const int s_slen[2][16];
// LSF number of scale-factor bands by [block number][block-type number][slen group].
extern const int s_nrOfSfb[6][3][4];
// Pre-emphasis per long band.
extern const int s_pretab[22];

// Huffman trees (generated from the code-word lists) and their node counts.
extern const unsigned char s_huffTree1[], s_huffTree2[], s_huffTree3[], s_huffTree5[],
    s_huffTree6[], s_huffTree7[], s_huffTree8[], s_huffTree9[], s_huffTree10[], s_huffTree11[],
    s_huffTree12[], s_huffTree13[], s_huffTree15[], s_huffTree16[], s_huffTree24[], s_huffTreeA[],
    s_huffTreeB[];
extern const unsigned char s_huffTreeDummy[1];
// Number of two-byte nodes in each tree above.
extern const int s_nHuffTree1Nodes, s_nHuffTree2Nodes, s_nHuffTree3Nodes, s_nHuffTree5Nodes,
    s_nHuffTree6Nodes, s_nHuffTree7Nodes, s_nHuffTree8Nodes, s_nHuffTree9Nodes, s_nHuffTree10Nodes,
    s_nHuffTree11Nodes, s_nHuffTree12Nodes, s_nHuffTree13Nodes, s_nHuffTree15Nodes,
    s_nHuffTree16Nodes, s_nHuffTree24Nodes, s_nHuffTreeANodes, s_nHuffTreeBNodes;

// Layer II bit-allocation tables 0..4 and their sub-band limits 27, 30, 8, 12, 30.
extern const AllocEntry s_allocTable0[27][L2_ALLOC_ROW];
extern const AllocEntry s_allocTable1[30][L2_ALLOC_ROW];
extern const AllocEntry s_allocTable2[8][L2_ALLOC_ROW];
extern const AllocEntry s_allocTable3[12][L2_ALLOC_ROW];
extern const AllocEntry s_allocTable4[30][L2_ALLOC_ROW];
extern const AllocTable s_allocTables[5];
extern const int s_nAllocSbLimit[5];

// Printed values of the standard's tables.
extern const double s_dSynthWindowD[512];       // synthesis window D[0..511]
extern const double s_dL12ScalefactorTable[63]; // Layer I/II scale factors, indices 0..62
extern const double s_dL2CTable[17];            // requantisation factors C by class
extern const double s_dL2DTable[17];            // requantisation offsets D by class

// Fills the lookup of one code table (CMpegAudioDecoder::m_nHuffLookup) by walking its tree for
// every value of the first HUFF_LOOKUP_BITS bits.
void BuildHuffmanLookup(const HuffTable& h,
                        uint16_t (&lookup)[1 << CMpegAudioDecoder::HUFF_LOOKUP_BITS]);

// Layer I requantisation before scaling: code c of nb bits (2..16), read as a two's complement
// fraction f with its top bit inverted, gives (f + 2^-(nb-1)) * 2^nb / (2^nb - 1), which is the
// whole number 2 (m + 1) over 2^nb - 1, m being c with its top bit inverted as an nb-bit two's
// complement number. The quotient is formed without a division and equals, to the bit, what
// dividing would give: q = n * (1 / (2^nb - 1)) lies within an ulp of it; n - q 2^nb and then
// adding q give the remainder n - q (2^nb - 1) exactly (each subtracts numbers within a factor of
// two of each other); one correction by the remainder then lands on the rounded quotient, since
// such a quotient never lies close enough to a rounding boundary for the correction's own
// rounding to matter. A test checks every code of every width against the division.
inline double Layer1Fraction(int nCode, int nBits)
{
    // 1 / (2^nb - 1), rounded once, by nb.
    static constexpr double INVERSE[17] = {
        0.0,        0.0,        1.0 / 3,     1.0 / 7,     1.0 / 15,   1.0 / 31,
        1.0 / 63,   1.0 / 127,  1.0 / 255,   1.0 / 511,   1.0 / 1023, 1.0 / 2047,
        1.0 / 4095, 1.0 / 8191, 1.0 / 16383, 1.0 / 32767, 1.0 / 65535};
    const int nHalf = 1 << (nBits - 1);
    const int m = (nCode & (nHalf - 1)) - ((nCode & nHalf) == 0 ? nHalf : 0);
    const double n = 2.0 * (m + 1);
    const double r = INVERSE[nBits];
    const double q = n * r;
    const double dRemainder = (n - q * static_cast<double>(2 * nHalf)) + q;
    return q + dRemainder * r;
}
