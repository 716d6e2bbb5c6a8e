// Layer II audio data: allocations from the chosen allocation table, scale-factor selection
// information, up to three scale factors per sub-band and channel, and twelve rounds of three
// samples per sub-band and channel (grouped or separate code words). Each round hands three
// blocks to the polyphase synthesis.
#include "decoder/MpegAudioDecoder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int SUBBANDS = 32;
constexpr int PARTS = 3;          // samples per sub-band and round; also scale-factor parts
constexpr int LAYER2_ROUNDS = 12; // rounds 0-3, 4-7, 8-11 use scale-factor parts 0, 1, 2
constexpr int SCF_NONE = 63;      // scale-factor index of a sub-band without allocation

// Bits needed to hold a code of the given number of quantisation levels (1..16).
int CodeWidth(int nLevels)
{
    int n = 1;
    while (n < 16 && (1 << n) < nLevels) {
        ++n;
    }
    return n;
}

// The three base-L digits of a grouped code word, least significant first (part 0).
inline void SplitGroup(int w, int L, int* const pCode[PARTS])
{
    *pCode[0] = w % L;
    *pCode[1] = (w / L) % L;
    *pCode[2] = (w / (L * L)) % L;
}

// The number of levels of each requantisation class, in the order of the C and D tables.
constexpr int CLASS_LEVELS[17] = {3,   5,    7,    9,    15,   31,    63,    127,  255,
                                  511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};

// What the fraction of a code loses when its top bit is clear (index 0) or set (index 1).
constexpr double TOP_BIT_OFFSET[2] = {1.0, 0.0};

// Requantisation of one sub-band and channel: the code's top bit (nHalf, 0 for no allocation),
// the step of its lower bits, and the class factors C and D.
struct Quantiser
{
    int nHalf;
    double dStep;
    double dC;
    double dD;
};

// A sub-band whose codes a frame carries: where its codes go (channel ch, and for a jointly
// coded sub-band every channel up to nLastChannel), their width, levels and grouping, and its
// quantiser.
struct CodedBand
{
    int sb;
    int ch;
    int nLastChannel;
    int nBits;
    int nLevels;
    bool bSeparate;              // three words rather than one grouped word
    const uint8_t (*pDigits)[3]; // a grouped word's digits by table, or none
    Quantiser q;
    const double* pLevel; // C (f + D) by code, or none: computed
    int nCodeMask;        // the code bits that count
    // The scale factor of each third of the frame, for channel ch and (jointly coded) the one
    // after it.
    double dScale[2][PARTS];
};

// Reads a run of fields whose total width is known before the first of them: the bits come
// from the input up to 56 at a time and never beyond the run, so the input stands where reading
// the fields one by one would leave it, with the same values (a read of m + n bits gives the
// bits of a read of m followed by a read of n).
class FieldReader
{
public:
    FieldReader(CMpegAudioDecoder& d, int nBits) : m_d(d), m_nLeft(nBits) {}
    // The next n bits (0..48) of the run.
    uint64_t Take(int n)
    {
        if (n == 0)
            return 0;
        while (m_nHave < n && m_nLeft > 0) {
            // Up to 56 bits in one step where the buffer holds them, else up to 32.
            int k = m_nLeft < 56 ? m_nLeft : 56;
            if (k > 64 - m_nHave)
                k = 64 - m_nHave;
            uint64_t nWord;
            if (!m_d.GetBitsInBuffer(k, nWord)) {
                k = k < 32 ? k : 32;
                nWord = static_cast<uint32_t>(m_d.GetBits(k));
            }
            m_nBits = (m_nBits << k) | nWord;
            m_nHave += k;
            m_nLeft -= k;
        }
        if (m_nHave < n) {
            // More than the run holds: zeros, without reading (never happens for a run whose
            // width was counted from its fields).
            m_nBits <<= n - m_nHave;
            m_nHave = n;
        }
        m_nHave -= n;
        return (m_nBits >> m_nHave) & ((uint64_t{1} << n) - 1);
    }

private:
    CMpegAudioDecoder& m_d;
    uint64_t m_nBits = 0; // the low m_nHave bits are the next ones of the run
    int m_nHave = 0;
    int m_nLeft; // bits of the run not yet read from the input
};

} // namespace

// A code's sample depends only on its class, its code and the scale factor; C (f + D) is kept
// for every code of the narrower classes, which cover nearly all codes, so that a sample is one
// multiplication by the scale factor, computed with the same operations as without the table.
void CMpegAudioDecoder::BuildLayer2Tables()
{
    int nNext = 0;
    for (int k = 0; k < 17; ++k) {
        const int nWidth = CodeWidth(CLASS_LEVELS[k]);
        if (nWidth > L2_TABLED_CODE_BITS) {
            m_nL2LevelStart[k] = -1;
            continue;
        }
        m_nL2LevelStart[k] = nNext;
        const int nHalf = 1 << (nWidth - 1);
        const double dStep = 1.0 / nHalf;
        for (int c = 0; c < 2 * nHalf; ++c) {
            const double f = (c & (nHalf - 1)) * dStep - TOP_BIT_OFFSET[(c & nHalf) != 0];
            m_dL2Level[nNext++] = m_dL2C[k] * (f + m_dL2D[k]);
        }
    }
    constexpr int GROUP_LEVELS[3] = {3, 5, 9};
    for (int g = 0; g < 3; ++g) {
        for (int w = 0; w < 1024; ++w) {
            int nDigit[PARTS];
            int* const pDigit[PARTS] = {&nDigit[0], &nDigit[1], &nDigit[2]};
            SplitGroup(w, GROUP_LEVELS[g], pDigit);
            for (int nPart = 0; nPart < PARTS; ++nPart)
                m_nL2Digits[g][w][nPart] = static_cast<uint8_t>(nDigit[nPart]);
        }
    }
}

namespace {

// Allocations: each field is as wide as its table row says; from the bound on one field serves
// both channels; sub-bands above the table's limit carry nothing.
void ReadAllocations(CMpegAudioDecoder& d, int nBound)
{
    const int nChannels = d.m_nChannels;
    const int nSbLimit = d.m_nSbLimit;
    const AllocTable pTable = d.m_pAllocTable;
    int nAllocBits = 0;
    for (int sb = 0; sb < nSbLimit; ++sb) {
        nAllocBits += pTable[sb][0].bits * (sb < nBound ? nChannels : 1);
    }
    FieldReader allocReader(d, nAllocBits);
    for (int sb = 0; sb < nBound; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            d.m_nL12Alloc[ch][sb] = static_cast<int>(allocReader.Take(pTable[sb][0].bits));
        }
    }
    for (int sb = nBound; sb < nSbLimit; ++sb) {
        const int a = static_cast<int>(allocReader.Take(pTable[sb][0].bits));
        d.m_nL12Alloc[0][sb] = a;
        d.m_nL12Alloc[1][sb] = a;
    }
    for (int sb = nSbLimit; sb < SUBBANDS; ++sb) {
        d.m_nL12Alloc[0][sb] = 0;
        d.m_nL12Alloc[1][sb] = 0;
    }
}

// Scale-factor selection: how the frame's three scale-factor parts share indices.
void ReadScfsi(CMpegAudioDecoder& d)
{
    const int nChannels = d.m_nChannels;
    const int nSbLimit = d.m_nSbLimit;
    int nCoded = 0;
    for (int sb = 0; sb < nSbLimit; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            nCoded += d.m_nL12Alloc[ch][sb] != 0;
        }
    }
    FieldReader scfsiReader(d, 2 * nCoded);
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            d.m_nL2Scfsi[ch][sb] = sb < nSbLimit && d.m_nL12Alloc[ch][sb] != 0
                                       ? static_cast<int>(scfsiReader.Take(2))
                                       : 0;
        }
    }
}

// Scale factors: scfsi 0 sends three, 1 shares parts 0 and 1, 2 sends one for all three, 3
// shares parts 1 and 2.
void ReadScalefactorIndices(CMpegAudioDecoder& d)
{
    const int nChannels = d.m_nChannels;
    const int nSbLimit = d.m_nSbLimit;
    constexpr int SCALEFACTORS_SENT[4] = {3, 2, 1, 2};
    int nScfBits = 0;
    for (int sb = 0; sb < nSbLimit; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            if (d.m_nL12Alloc[ch][sb] != 0)
                nScfBits += 6 * SCALEFACTORS_SENT[d.m_nL2Scfsi[ch][sb] & 3];
        }
    }
    FieldReader scfReader(d, nScfBits);
    auto GetScf = [&scfReader]() { return static_cast<int>(scfReader.Take(6)); };
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            int* pScf[PARTS] = {&d.m_nL12ScfIndex[ch][0][sb], &d.m_nL12ScfIndex[ch][1][sb],
                                &d.m_nL12ScfIndex[ch][2][sb]};
            if (sb >= nSbLimit || d.m_nL12Alloc[ch][sb] == 0) {
                *pScf[0] = *pScf[1] = *pScf[2] = SCF_NONE;
                continue;
            }
            switch (d.m_nL2Scfsi[ch][sb]) {
            case 0:
                *pScf[0] = GetScf();
                *pScf[1] = GetScf();
                *pScf[2] = GetScf();
                break;
            case 1:
                *pScf[0] = *pScf[1] = GetScf();
                *pScf[2] = GetScf();
                break;
            case 2:
                *pScf[0] = *pScf[1] = *pScf[2] = GetScf();
                break;
            default:
                *pScf[0] = GetScf();
                *pScf[1] = *pScf[2] = GetScf();
                break;
            }
        }
    }
}

// What a coded sub-band reads and how its codes become samples stays the same for the whole
// frame: the coded sub-bands are listed once, in the order their codes come (sub-band by
// sub-band, channel by channel; a jointly coded one once for both channels). Returns how many
// there are; nRoundBits is set to the width of one round's codes.
int ListCodedBands(const CMpegAudioDecoder& d, int nBound, CodedBand (&bands)[2 * SUBBANDS],
                   int& nRoundBits)
{
    const int nChannels = d.m_nChannels;
    const AllocTable pTable = d.m_pAllocTable;
    int nBands = 0;
    nRoundBits = 0;
    for (int sb = 0; sb < d.m_nSbLimit; ++sb) {
        const bool bJoint = sb >= nBound;
        const int nCodedChannels = bJoint ? 1 : nChannels;
        for (int ch = 0; ch < nCodedChannels; ++ch) {
            const int a = d.m_nL12Alloc[ch][sb];
            if (a == 0)
                continue;
            const AllocEntry& e = pTable[sb][a];
            CodedBand& band = bands[nBands++];
            band.sb = sb;
            band.ch = ch;
            band.nLastChannel = bJoint ? nChannels - 1 : ch;
            band.nBits = e.bits;
            band.nLevels = e.levels;
            band.bSeparate = e.grouping == 3;
            band.q.nHalf = 1 << (CodeWidth(e.levels) - 1);
            band.q.dStep = 1.0 / band.q.nHalf;
            band.q.dC = d.m_dL2C[e.nClass];
            band.q.dD = d.m_dL2D[e.nClass];
            band.nCodeMask = 2 * band.q.nHalf - 1;
            const bool bTabled = e.nClass >= 0 && e.nClass < 17 &&
                                 CLASS_LEVELS[e.nClass] == e.levels &&
                                 d.m_nL2LevelStart[e.nClass] >= 0;
            band.pLevel = bTabled ? d.m_dL2Level + d.m_nL2LevelStart[e.nClass] : nullptr;
            const int nGroup = e.levels == 3 ? 0 : e.levels == 5 ? 1 : e.levels == 9 ? 2 : -1;
            band.pDigits =
                !band.bSeparate && nGroup >= 0 && e.bits <= 10 ? d.m_nL2Digits[nGroup] : nullptr;
            for (int n = 0; n <= band.nLastChannel - ch; ++n) {
                for (int nScfPart = 0; nScfPart < PARTS; ++nScfPart)
                    band.dScale[n][nScfPart] =
                        d.m_dL12Scalefactor[d.m_nL12ScfIndex[ch + n][nScfPart][sb]];
            }
            nRoundBits += e.bits * (e.grouping == 3 ? PARTS : 1);
        }
    }
    return nBands;
}

// Sub-bands without allocation give zero codes and samples in every round.
void ClearUncodedBands(CMpegAudioDecoder& d)
{
    for (int ch = 0; ch < 2; ++ch) {
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            if (sb < d.m_nSbLimit && d.m_nL12Alloc[ch][sb] != 0)
                continue;
            for (int nPart = 0; nPart < PARTS; ++nPart) {
                d.m_nL12Code[ch][nPart][sb] = 0;
                if (ch < d.m_nChannels)
                    d.m_dL12Sample[ch][nPart][sb] = 0.0;
            }
        }
    }
}

// One round's codes of one coded sub-band: three separate words (the table's grouping 3), or
// one word holding three base-L digits (part 0 the least significant). Words of L^3 or more are
// simply reduced modulo L.
inline void ReadBandCodes(const CodedBand& band, FieldReader& codeReader, int (&nCode)[PARTS])
{
    if (band.bSeparate) {
        // The three words taken at once (up to 48 bits).
        const uint64_t w = codeReader.Take(3 * band.nBits);
        const uint64_t nMask = (uint64_t{1} << band.nBits) - 1;
        nCode[0] = static_cast<int>(w >> (2 * band.nBits));
        nCode[1] = static_cast<int>((w >> band.nBits) & nMask);
        nCode[2] = static_cast<int>(w & nMask);
        return;
    }
    const int w = static_cast<int>(codeReader.Take(band.nBits));
    if (band.pDigits != nullptr) {
        const uint8_t* pDigit = band.pDigits[w];
        nCode[0] = pDigit[0];
        nCode[1] = pDigit[1];
        nCode[2] = pDigit[2];
    } else {
        int* const pCode[PARTS] = {&nCode[0], &nCode[1], &nCode[2]};
        SplitGroup(w, band.nLevels, pCode);
    }
}

// Requantise: the n-bit code with its top bit inverted is a two's complement fraction f in
// [-1, 1); the level is C * (f + D) for the entry's class. Only the code's low n bits count.
inline void RequantiseBandCodes(const CodedBand& band, const int (&nCode)[PARTS],
                                double (&dLevel)[PARTS])
{
    if (band.pLevel != nullptr) {
#pragma GCC unroll 3
        for (int nPart = 0; nPart < PARTS; ++nPart)
            dLevel[nPart] = band.pLevel[nCode[nPart] & band.nCodeMask];
        return;
    }
    const Quantiser& q = band.q;
#pragma GCC unroll 3
    for (int nPart = 0; nPart < PARTS; ++nPart) {
        const int c = nCode[nPart];
        // f - 0.0 is f, so subtracting the looked-up offset is the same as subtracting 1 only
        // when the top bit is clear, without a branch.
        const double f = (c & (q.nHalf - 1)) * q.dStep - TOP_BIT_OFFSET[(c & q.nHalf) != 0];
        dLevel[nPart] = q.dC * (f + q.dD);
    }
}

// The twelve rounds: each reads the codes of every coded sub-band, turns them into samples
// scaled by the scale factor of its third of the frame, and hands three blocks to the
// synthesis. The codes of a round fill the same width every round; all twelve are one run.
void DecodeRounds(CMpegAudioDecoder& d, const CodedBand* bands, int nBands, int nRoundBits)
{
    FieldReader codeReader(d, LAYER2_ROUNDS * nRoundBits);
    for (int nRound = 0; nRound < LAYER2_ROUNDS; ++nRound) {
        const int nScfPart = nRound / 4;
        for (int nBand = 0; nBand < nBands; ++nBand) {
            const CodedBand& band = bands[nBand];
            int nCode[PARTS];
            ReadBandCodes(band, codeReader, nCode);
            double dLevel[PARTS];
            RequantiseBandCodes(band, nCode, dLevel);
            // Jointly coded sub-bands carry one set of codes for both channels, each with its
            // own scale factors.
            const int sb = band.sb;
            for (int ch = band.ch; ch <= band.nLastChannel; ++ch) {
                const double dScale = band.dScale[ch - band.ch][nScfPart];
#pragma GCC unroll 3
                for (int nPart = 0; nPart < PARTS; ++nPart) {
                    d.m_nL12Code[ch][nPart][sb] = nCode[nPart];
                    d.m_dL12Sample[ch][nPart][sb] = dLevel[nPart] * dScale;
                }
            }
        }

        d.SynthesizeLayer12Blocks(PARTS);
    }
}

} // namespace

void CMpegAudioDecoder::DecodeLayer2()
{
    const int nBound = std::min(m_nJsBound, m_nSbLimit);
    BeginLayer12Spectrum();

    ReadAllocations(*this, nBound);
    ReadScfsi(*this);
    ReadScalefactorIndices(*this);

    // A damaged frame gives three blocks from silence: the filter memory rings out and the
    // rest of the frame is dropped.
    if (m_nErrorProtection == 1) {
        ComputeCrcLayer2();
        if (m_nCrcCalc != m_nCrc) {
            for (int ch = 0; ch < m_nChannels; ++ch) {
                for (int nPart = 0; nPart < PARTS; ++nPart) {
                    for (int sb = 0; sb < SUBBANDS; ++sb) {
                        m_dL12Sample[ch][nPart][sb] = 0.0;
                    }
                }
            }
            SynthesizeLayer12Blocks(PARTS);
            return;
        }
    }

    CodedBand bands[2 * SUBBANDS];
    int nRoundBits = 0;
    const int nBands = ListCodedBands(*this, nBound, bands, nRoundBits);
    ClearUncodedBands(*this);
    DecodeRounds(*this, bands, nBands, nRoundBits);
}
