// The frame driver: byte alignment, the search for a frame, header, CRC word, dispatch to the
// layer decoders and the move to the end of the frame; the Layer II table choice and bitrate
// lookup.
#include "DecoderTables.h"

namespace {

constexpr int HEADER_BYTES = 4;
// Free-format bitrates in kbit/s that a measured frame length may give: from the tables' lowest
// to the highest that encoders write. Longer "frames" are the distance between bytes that only
// look like headers.
constexpr int FREE_FORMAT_MIN_KBITS = 8;
constexpr int FREE_FORMAT_MAX_KBITS = 640;
constexpr uint32_t FORMAT_MASK = CMpegAudioDecoder::HEADER_FORMAT_MASK;
// The format bits with the bitrate index: free-format frames of one stream also agree in it (0).
constexpr uint32_t FREE_FORMAT_MASK = FORMAT_MASK | 0x0000F000u;

// Eleven 1-bits; the two version bits that follow are 11 (MPEG-1), 10 (MPEG-2) or 00 (MPEG 2.5),
// never the reserved 01.
bool IsSyncWord(uint32_t nWord)
{
    return (nWord >> 21) == 0x7FFu && ((nWord >> 19) & 3) != 1;
}

int BitrateIndexOf(uint32_t nWord)
{
    return static_cast<int>((nWord >> 12) & 15);
}

int PaddingOf(uint32_t nWord)
{
    return static_cast<int>((nWord >> 9) & 1);
}

} // namespace

int CMpegAudioDecoder::GetSamplingRate() const
{
    return s_nSamplingRate[RateRow()][m_nSamplingIndex & 3];
}

const int* CMpegAudioDecoder::SfbBounds() const
{
    const int nIndex = m_nSamplingIndex >= 0 && m_nSamplingIndex < 3 ? m_nSamplingIndex : 0;
    return s_sfbBounds[3 * RateRow() + nIndex];
}

int CMpegAudioDecoder::GetBitrate() const
{
    if (m_nLayer < 1 || m_nLayer > 3)
        return 0;
    return s_nBitrate[m_nId & 1][m_nLayer - 1][m_nBitrateIndex & 15];
}

int CMpegAudioDecoder::SelectAllocTable()
{
    int nRate = GetSamplingRate();
    int nTable;
    if (m_nId == 0) {
        nTable = 4;
    } else if (m_nBitrateIndex == 0) {
        // Free format has a table of its own whatever the frame length: the one of the highest
        // bitrates per channel, 27 sub-bands at 48 kHz and 30 at 44.1 and 32 kHz. Encoders
        // choose it so, also for low free-format rates.
        nTable = nRate == 48000 ? 0 : 1;
    } else {
        int nPerChannel = s_nBitrate[1][1][m_nBitrateIndex & 15] / m_nChannels;
        if (nRate == 48000)
            nTable = nPerChannel >= 56 ? 0 : (nPerChannel > 48 ? 3 : 2);
        else if (nPerChannel >= 56 && nPerChannel <= 80)
            nTable = 0;
        else if (nPerChannel >= 96)
            nTable = 1;
        else
            // 44.1 and 32 kHz; the reserved rate (0) is treated as 44.1 kHz, its frame is
            // refused after decoding anyway.
            nTable = (nRate == 32000 || nPerChannel > 48) ? 3 : 2;
    }
    if (nTable != m_nAllocTableNo) {
        m_pAllocTable = s_allocTables[nTable];
        m_nAllocTableNo = nTable;
    }
    return s_nAllocSbLimit[nTable];
}

uint32_t CMpegAudioDecoder::LookAheadWord(int nAhead) const
{
    const unsigned char* p = m_pInBuf + m_nInPos - 1 - nAhead;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[-1]} << 16) | (uint32_t{p[-2]} << 8) | p[-3];
}

void CMpegAudioDecoder::SetHeaderFields(uint32_t nWord)
{
    m_nHeaderWord = nWord;
    m_nMpeg25 = ((nWord >> 20) & 1) == 0 ? 1 : 0;
    m_nId = static_cast<int>((nWord >> 19) & 1);
    m_nLayer = 4 - static_cast<int>((nWord >> 17) & 3);
    m_nErrorProtection = ((nWord >> 16) & 1) == 0 ? 1 : 0;
    m_nBitrateIndex = BitrateIndexOf(nWord);
    m_nSamplingIndex = static_cast<int>((nWord >> 10) & 3);
    m_nPadding = PaddingOf(nWord);
    m_nPrivate = static_cast<int>((nWord >> 8) & 1);
    m_nMode = static_cast<int>((nWord >> 6) & 3);
    m_nModeExt = static_cast<int>((nWord >> 4) & 3);
    m_nCopyright = static_cast<int>((nWord >> 3) & 1);
    m_nOriginal = static_cast<int>((nWord >> 2) & 1);
    m_nEmphasis = static_cast<int>(nWord & 3);
}

bool CMpegAudioDecoder::HeaderIsValid() const
{
    return !(m_nMpeg25 == 1 && m_nId == 1) && m_nLayer >= 1 && m_nLayer <= 3 &&
           m_nBitrateIndex != 15 && GetSamplingRate() != 0;
}

int CMpegAudioDecoder::SlotBytes() const
{
    return m_nLayer == 1 ? 4 : 1;
}

int CMpegAudioDecoder::MinimumFrameBytes() const
{
    int nBytes = HEADER_BYTES + (m_nErrorProtection ? 2 : 0);
    if (m_nLayer == 3) {
        const bool bMono = m_nMode == 3;
        nBytes += m_nId == 1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
    }
    return nBytes;
}

int CMpegAudioDecoder::FrameBytes() const
{
    if (m_nBitrateIndex == 0) {
        if (m_nFreeFormatBytes == 0 || m_nFreeFormatFormat != FrameFormat())
            return 0;
        return m_nFreeFormatBytes + m_nPadding * SlotBytes();
    }
    // Slots of 4 bytes (Layer I) or 1 byte per frame: 384, 1152 or 576 samples' worth of bits.
    const int nFactor = m_nLayer == 1 ? 12 : (m_nLayer == 3 && m_nId == 0 ? 72 : 144);
    const int nRate = GetSamplingRate();
    if (nRate == 0)
        return 0;
    return (nFactor * GetBitrate() * 1000 / nRate + m_nPadding) * SlotBytes();
}

int CMpegAudioDecoder::FreeFormatBitrate() const
{
    if (m_nFreeFormatBytes == 0 || m_nFreeFormatFormat != FrameFormat())
        return 0;
    return BitrateOfFrameBytes(m_nFreeFormatBytes);
}

int CMpegAudioDecoder::BitrateOfFrameBytes(int nBytes) const
{
    const long long nSamples = m_nLayer == 1 ? 384 : (m_nLayer == 3 && m_nId == 0 ? 576 : 1152);
    // kbit/s, rounded: 8 bits per byte over the frame's duration.
    const long long nBits = 8LL * nBytes * GetSamplingRate();
    return static_cast<int>((nBits + nSamples * 500) / (nSamples * 1000));
}

int CMpegAudioDecoder::MeasureFreeFormat(uint32_t nWord)
{
    const int nAvailable = EnsureLookAhead(m_nInBufSize);
    const int nSlot = SlotBytes();
    for (int nAt = MinimumFrameBytes(); nAt + HEADER_BYTES <= nAvailable; ++nAt) {
        const uint32_t nNext = LookAheadWord(nAt);
        if (!IsSyncWord(nNext) || (nNext & FREE_FORMAT_MASK) != (nWord & FREE_FORMAT_MASK))
            continue;
        const int nUnpadded = nAt - PaddingOf(nWord) * nSlot;
        const int nBitrate = BitrateOfFrameBytes(nUnpadded);
        if (nBitrate > FREE_FORMAT_MAX_KBITS)
            break;
        if (nUnpadded < MinimumFrameBytes() || nBitrate < FREE_FORMAT_MIN_KBITS)
            continue;
        // Bytes inside the frame can look like the next header by chance; where the data reach
        // one frame further, the header after it must be there too.
        const int nAfter = nAt + nUnpadded + PaddingOf(nNext) * nSlot;
        if (nAfter + HEADER_BYTES <= nAvailable) {
            const uint32_t nThird = LookAheadWord(nAfter);
            if (!IsSyncWord(nThird) || (nThird & FREE_FORMAT_MASK) != (nWord & FREE_FORMAT_MASK))
                continue;
        }
        return nUnpadded;
    }
    return 0;
}

bool CMpegAudioDecoder::NextHeaderFollows(uint32_t nWord, int nFrameBytes)
{
    const int nHave = EnsureLookAhead(nFrameBytes + HEADER_BYTES);
    if (nHave == nFrameBytes + HEADER_BYTES) {
        const uint32_t nNext = LookAheadWord(nFrameBytes);
        return IsSyncWord(nNext) && (nNext & FORMAT_MASK) == (nWord & FORMAT_MASK) &&
               BitrateIndexOf(nNext) != 15;
    }
    // No room for another header: only a frame that the input ends right behind is whole.
    return m_nInEndPos != NO_END_POS && nHave >= nFrameBytes;
}

int CMpegAudioDecoder::AcceptFrame(uint32_t nWord, bool bConfirm, int& nFreeFormatBytes)
{
    nFreeFormatBytes = 0;
    if (!HeaderIsValid())
        return 0;
    int nFrameBytes = FrameBytes();
    if (m_nBitrateIndex == 0 && nFrameBytes == 0) {
        nFreeFormatBytes = MeasureFreeFormat(nWord);
        if (nFreeFormatBytes == 0)
            return 0;
        nFrameBytes = nFreeFormatBytes + m_nPadding * SlotBytes();
    }
    if (nFrameBytes < MinimumFrameBytes())
        return 0;
    if (bConfirm && !NextHeaderFollows(nWord, nFrameBytes))
        return 0;
    return nFrameBytes;
}

int CMpegAudioDecoder::DecodeFrame()
{
    if (InputIsWaiting())
        return FRAME_NEED_INPUT;
    // Align to the next byte. The search below counts no bits, so the count stays small however
    // much input it passes over.
    if (m_nBitsLeft != 0)
        GetBits(m_nBitsLeft);
    m_nFrameBits = 0;

    // Search a frame at byte positions: a sync word (eleven 1-bits and a version) and a valid
    // header. A header right where the previous frame ended, of that frame's format, is taken as
    // it is. The first header of a stream, one found after passing over bytes and one that
    // changes the format are taken only when the next frame's header follows at the computed
    // length, of the same version, layer and rate, or the input ends right behind the frame; so
    // junk and damaged data cannot lock the decoder onto false frames, a confirmed change of
    // format is taken on at once, and nothing of a false frame is read.
    bool bSkipped = false;
    int nFrameBytes = 0;
    int nFreeFormatBytes = 0;
    uint32_t nWord = 0;
    for (;;) {
        if (EnsureLookAhead(HEADER_BYTES) < HEADER_BYTES) {
            // Too few bytes are left for a header: read them, which finds the end.
            while (!m_bInputEnd)
                SkipInputBytes(1);
            m_nStreamEnd = m_bInputEnd;
            return FRAME_INPUT_ENDED;
        }
        nWord = LookAheadWord(0);
        if (IsSyncWord(nWord)) {
            SetHeaderFields(nWord);
            const bool bConfirm = bSkipped || FrameFormat() != m_nStreamFormat;
            nFrameBytes = AcceptFrame(nWord, bConfirm, nFreeFormatBytes);
            if (nFrameBytes > 0)
                break;
        }
        SkipInputBytes(1);
        bSkipped = true;
    }
    m_nStreamFormat = FrameFormat();
    if (nFreeFormatBytes > 0) {
        m_nFreeFormatBytes = nFreeFormatBytes;
        m_nFreeFormatFormat = FrameFormat();
    }

    // The header as looked at; the frame's bits are counted from its first bit.
    GetBits(32);
    m_nSamples = 0;
    m_nChannels = m_nMode == 3 ? 1 : 2;
    m_nSbLimit = m_nLayer == 2 ? SelectAllocTable() : 32;
    m_nJsBound = m_nMode == 1 ? s_nJsBound[m_nModeExt] : m_nSbLimit;
    m_nGranules = m_nId == 1 ? 2 : 1;
    if (m_nErrorProtection == 1)
        m_nCrc = GetBits(16);

    switch (m_nLayer) {
    case 1:
        DecodeLayer1();
        EndLayer12Spectrum();
        break;
    case 2:
        DecodeLayer2();
        EndLayer12Spectrum();
        break;
    default:
        m_nLayer3Error = 0;
        DecodeLayer3();
        if (m_nLayer3Error != 0) {
            // A frame whose main data begins before the stored bytes has still stored its own
            // main data, and the store is consistent: keep it, so the next frame, whose data
            // usually begins in this one, decodes. Emptying the store here would refuse every
            // following frame until one happens not to use the reservoir, which after a single
            // damaged frame can silence the rest of a file. Other errors empty the store.
            if (m_nLayer3Error == 3)
                m_nLayer3Error = 0;
            else
                ResetMainData();
            return FRAME_NOT_USABLE;
        }
        break;
    }

    // Skip to the end of the frame. The bits are dropped in whole bytes where possible, which
    // reads exactly what a bit-by-bit skip reads.
    int nRest = 8 * nFrameBytes - m_nFrameBits;
    while (nRest > 0) {
        int nTake = nRest < 32 ? nRest : 32;
        GetBits(nTake);
        nRest -= nTake;
    }
    m_nStreamEnd = m_bInputEnd;
    return FRAME_DECODED;
}
