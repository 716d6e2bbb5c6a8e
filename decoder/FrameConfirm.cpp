// What a header found by the search must prove before its frame is taken: the headers of the
// frames after it, each where the one before it ends, or the end of the audio; and, for Layers
// I and II, fields that an encoder can write. Everything is looked at in the input buffer
// without reading it, so a header that proves nothing costs only the byte passed over.
#include "decoder/DecoderTables.h"
#include "decoder/FrameShape.h"

#include <algorithm>

namespace {

constexpr int HEADER_BYTES = MPEG_HEADER_BYTES;
constexpr int SUBBANDS = 32;
constexpr int LAYER1_ROUNDS = 12;
constexpr int LAYER2_ROUNDS = 12;
constexpr int PARTS = 3;
// Scale-factor index 63 names no scale factor.
constexpr int SCF_FORBIDDEN = 63;
// Layer II: scale factors sent per sub-band and channel by scfsi.
constexpr int SCALEFACTORS_SENT[4] = {3, 2, 1, 2};

// Tags that may follow the last frame of a file's audio: ID3v1, APE, Lyrics3, ID3v2.
struct STagSignature
{
    int nLength;
    const char* pBytes;
};
const STagSignature s_tagSignatures[] = {
    {3, "TAG"},
    {8, "APETAGEX"},
    {11, "LYRICSBEGIN"},
};
constexpr int LONGEST_TAG_SIGNATURE = 11;
constexpr int ID3V2_HEADER_BYTES = 10;

// Reads the bits of the frame at the read position from the look-ahead, first bit most
// significant, without moving the input. Reads beyond the frame's bytes give zeros and are
// remembered.
class CFrameBits
{
public:
    CFrameBits(const CMpegAudioDecoder& d, int nFrameBytes) : m_d(d), m_nEnd(8 * nFrameBytes) {}
    void Skip(int n) { m_nPos += n; }
    // The next n bits (0..16).
    int Get(int n)
    {
        int nValue = 0;
        for (int i = 0; i < n; ++i, ++m_nPos) {
            const int nBit =
                m_nPos < m_nEnd ? (m_d.LookAheadByte(m_nPos >> 3) >> (7 - (m_nPos & 7))) & 1 : 0;
            nValue = (nValue << 1) | nBit;
        }
        return nValue;
    }
    bool Overran() const { return m_nPos > m_nEnd; }

private:
    const CMpegAudioDecoder& m_d;
    int m_nEnd;
    int m_nPos = 0;
};

// Layer I: no allocation of the forbidden 15, no scale factor of index 63, no sample code of
// all ones, the check word where there is one, and all of it within the frame.
bool Layer1FieldsAreLegal(CMpegAudioDecoder& d, CFrameBits& bits, int nCrc)
{
    const int nBound = std::min(d.m_nJsBound, SUBBANDS);
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        const int nCoded = sb < nBound ? d.m_nChannels : 1;
        for (int ch = 0; ch < nCoded; ++ch) {
            const int a = bits.Get(4);
            if (a == 15)
                return false;
            d.m_nL12Alloc[ch][sb] = a;
            if (sb >= nBound)
                d.m_nL12Alloc[1][sb] = a;
        }
    }
    if (d.m_nErrorProtection == 1) {
        d.ComputeCrcLayer1();
        if (d.m_nCrcCalc != nCrc)
            return false;
    }
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < d.m_nChannels; ++ch) {
            if (d.m_nL12Alloc[ch][sb] != 0 && bits.Get(6) == SCF_FORBIDDEN)
                return false;
        }
    }
    for (int nRound = 0; nRound < LAYER1_ROUNDS; ++nRound) {
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            const int nCoded = sb < nBound ? d.m_nChannels : 1;
            for (int ch = 0; ch < nCoded; ++ch) {
                const int a = d.m_nL12Alloc[ch][sb];
                if (a != 0 && bits.Get(a + 1) == (1 << (a + 1)) - 1)
                    return false;
            }
        }
    }
    return !bits.Overran();
}

// Layer II: allocations that the table holds, no scale factor of index 63, no sample code
// beyond its levels (a grouped word beyond the cube of them), the check word where there is
// one, and all of it within the frame.
bool Layer2FieldsAreLegal(CMpegAudioDecoder& d, CFrameBits& bits, int nCrc)
{
    const int nSbLimit = std::min(d.m_nSbLimit, SUBBANDS);
    const int nBound = std::min(d.m_nJsBound, nSbLimit);
    const AllocTable pTable = d.m_pAllocTable;
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        const int nCoded = sb < nBound ? d.m_nChannels : 1;
        for (int ch = 0; ch < nCoded; ++ch) {
            const int a = sb < nSbLimit ? bits.Get(pTable[sb][0].bits) : 0;
            if (a != 0 && pTable[sb][a].levels == 0)
                return false;
            d.m_nL12Alloc[ch][sb] = a;
            if (sb >= nBound)
                d.m_nL12Alloc[1][sb] = a;
        }
    }
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < d.m_nChannels; ++ch)
            d.m_nL2Scfsi[ch][sb] = d.m_nL12Alloc[ch][sb] != 0 ? bits.Get(2) : 0;
    }
    if (d.m_nErrorProtection == 1) {
        d.ComputeCrcLayer2();
        if (d.m_nCrcCalc != nCrc)
            return false;
    }
    for (int sb = 0; sb < nSbLimit; ++sb) {
        for (int ch = 0; ch < d.m_nChannels; ++ch) {
            if (d.m_nL12Alloc[ch][sb] == 0)
                continue;
            for (int i = 0; i < SCALEFACTORS_SENT[d.m_nL2Scfsi[ch][sb]]; ++i) {
                if (bits.Get(6) == SCF_FORBIDDEN)
                    return false;
            }
        }
    }
    for (int nRound = 0; nRound < LAYER2_ROUNDS; ++nRound) {
        for (int sb = 0; sb < nSbLimit; ++sb) {
            const int nCoded = sb < nBound ? d.m_nChannels : 1;
            for (int ch = 0; ch < nCoded; ++ch) {
                const int a = d.m_nL12Alloc[ch][sb];
                if (a == 0)
                    continue;
                const AllocEntry& e = pTable[sb][a];
                if (e.grouping == 3) {
                    for (int nPart = 0; nPart < PARTS; ++nPart) {
                        if (bits.Get(e.bits) >= e.levels)
                            return false;
                    }
                } else if (bits.Get(e.bits) >= e.levels * e.levels * e.levels) {
                    return false;
                }
            }
        }
    }
    return !bits.Overran();
}

} // namespace

bool CMpegAudioDecoder::TagStartsAt(int nAhead)
{
    const int nHave = EnsureLookAhead(nAhead + LONGEST_TAG_SIGNATURE) - nAhead;
    for (const STagSignature& tag : s_tagSignatures) {
        if (nHave >= tag.nLength && LookAheadHolds(nAhead, tag.pBytes, tag.nLength))
            return true;
    }
    // An ID3v2 header: "ID3", a version, flags and four 7-bit size bytes.
    if (nHave < ID3V2_HEADER_BYTES || !LookAheadHolds(nAhead, "ID3", 3) ||
        LookAheadByte(nAhead + 3) == 0xFF || LookAheadByte(nAhead + 4) == 0xFF)
        return false;
    int nSizeBits = 0;
    for (int i = 6; i < ID3V2_HEADER_BYTES; ++i)
        nSizeBits |= LookAheadByte(nAhead + i);
    return (nSizeBits & 0x80) == 0;
}

int CMpegAudioDecoder::FollowingFrameBytes(uint32_t nWord, int nAhead, int nFreeFormatBytes)
{
    const int nHave = EnsureLookAhead(nAhead + HEADER_BYTES);
    if (nHave < nAhead + HEADER_BYTES) {
        // No room for another header: only a frame that the input ends right behind is whole.
        return m_nInEndPos != NO_END_POS && nHave >= nAhead ? 0 : -1;
    }
    const uint32_t nNext = LookAheadWord(nAhead);
    SMpegFrameShape next;
    if (StreamKind(nNext) == StreamKind(nWord) && ReadFrameShape(nNext, next)) {
        const bool bFree = ((nWord >> 12) & 15) == 0;
        int nBytes = next.nFrameBytes;
        if (bFree)
            nBytes = next.nBitrate == 0 && nFreeFormatBytes > 0
                         ? MpegFreeFormatFrameBytes(nNext, nFreeFormatBytes)
                         : 0;
        const int nMinimum = MpegMinimumFrameBytes(next.bCrc, next.nSideInfoBytes);
        if (nBytes >= nMinimum)
            return nBytes;
    }
    return TagStartsAt(nAhead) ? 0 : -1;
}

bool CMpegAudioDecoder::FrameRunFollows(uint32_t nWord, int nAhead, int nFrameBytes,
                                        int nFreeFormatBytes, bool bChangeEnds)
{
    // A free-format length is measured from the data, so its run proves less: it must be
    // longer, as far as the buffer can look ahead.
    const bool bFree = ((nWord >> 12) & 15) == 0;
    const int nWanted = bFree ? FREE_FORMAT_CONFIRMING_HEADERS : CONFIRMING_HEADERS;
    int nAt = nAhead + nFrameBytes;
    for (int nHeaders = 1; nHeaders < nWanted; ++nHeaders) {
        if (nHeaders >= CONFIRMING_HEADERS && nAt + HEADER_BYTES > m_nInBufSize - 1)
            return true;
        const int nNext = FollowingFrameBytes(nWord, nAt, nFreeFormatBytes);
        if (nNext < 0)
            return bChangeEnds && StreamChangesAt(nAt);
        if (nNext == 0) {
            // The audio ends: a stream of fewer frames, which a measured length cannot make.
            return !bFree || nHeaders >= CONFIRMING_HEADERS;
        }
        nAt += nNext;
        // A frame after the first that the input ends inside is the cut-off end of the audio,
        // where the header gives the length; a measured one needs whole frames.
        if (!bFree && m_nInEndPos != NO_END_POS && LookAheadBytes() < nAt)
            return true;
    }
    return true;
}

bool CMpegAudioDecoder::StreamChangesAt(int nAhead)
{
    if (EnsureLookAhead(nAhead + HEADER_BYTES) < nAhead + HEADER_BYTES)
        return false;
    const uint32_t nWord = LookAheadWord(nAhead);
    SMpegFrameShape shape;
    if (!ReadFrameShape(nWord, shape) ||
        shape.nFrameBytes < MpegMinimumFrameBytes(shape.bCrc, shape.nSideInfoBytes))
        return false;
    return FrameRunFollows(nWord, nAhead, shape.nFrameBytes, 0, false);
}

bool CMpegAudioDecoder::FrameFieldsAreLegal(int nFrameBytes, int nFreeFormatBytes)
{
    if (m_nLayer == 3)
        return true;
    // The derived fields as the frame would have them; a frame that is taken sets them again,
    // and its decoding reads its allocations afresh. A free-format length just measured
    // chooses the Layer II table as it will once the frame is taken.
    const int nKeptFreeFormatBytes = m_nFreeFormatBytes;
    const uint32_t nKeptFreeFormatFormat = m_nFreeFormatFormat;
    if (nFreeFormatBytes > 0) {
        m_nFreeFormatBytes = nFreeFormatBytes;
        m_nFreeFormatFormat = FrameFormat();
    }
    SetDerivedFields();
    m_nFreeFormatBytes = nKeptFreeFormatBytes;
    m_nFreeFormatFormat = nKeptFreeFormatFormat;

    CFrameBits bits(*this, nFrameBytes);
    bits.Skip(8 * HEADER_BYTES);
    const int nCrc = m_nErrorProtection == 1 ? bits.Get(16) : 0;
    return m_nLayer == 1 ? Layer1FieldsAreLegal(*this, bits, nCrc)
                         : Layer2FieldsAreLegal(*this, bits, nCrc);
}
