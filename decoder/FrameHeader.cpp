// The frame driver: byte alignment, the search for a frame, header, CRC word, dispatch to the
// layer decoders and the move to the end of the frame; the Layer II table choice and bitrate
// lookup.
#include "decoder/DecoderTables.h"
#include "decoder/FrameShape.h"

namespace {

constexpr int HEADER_BYTES = MPEG_HEADER_BYTES;
constexpr uint32_t FORMAT_MASK = CMpegAudioDecoder::HEADER_FORMAT_MASK;
// Bytes passed over that count as a slip rather than a new start: a header found after at most
// this many must be followed by the next one; after more, by a run of them.
constexpr int SLIP_BYTES = 4;

bool IsSyncWord(uint32_t nWord)
{
    return IsMpegSyncWord(nWord);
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
    m_nBitrateIndex = static_cast<int>((nWord >> 12) & 15);
    m_nSamplingIndex = static_cast<int>((nWord >> 10) & 3);
    m_nPadding = MpegPaddingBit(nWord);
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
    return MpegSlotBytes(m_nLayer);
}

int CMpegAudioDecoder::MinimumFrameBytes() const
{
    return MpegMinimumFrameBytes(m_nErrorProtection != 0,
                                 MpegSideInfoBytes(m_nLayer, m_nId, m_nMode == 3));
}

int CMpegAudioDecoder::FrameBytes() const
{
    if (m_nBitrateIndex == 0) {
        if (m_nFreeFormatBytes == 0 || m_nFreeFormatFormat != FrameFormat())
            return 0;
        return m_nFreeFormatBytes + m_nPadding * SlotBytes();
    }
    return MpegFrameBytes(m_nLayer, m_nId, GetBitrate(), GetSamplingRate(), m_nPadding);
}

int CMpegAudioDecoder::FreeFormatBitrate() const
{
    if (m_nFreeFormatBytes == 0 || m_nFreeFormatFormat != FrameFormat())
        return 0;
    return BitrateOfFrameBytes(m_nFreeFormatBytes);
}

int CMpegAudioDecoder::BitrateOfFrameBytes(int nBytes) const
{
    return MpegBitrateOfFrameBytes(MpegSamplesPerFrame(m_nLayer, m_nId), GetSamplingRate(), nBytes);
}

int CMpegAudioDecoder::MeasureFreeFormat(uint32_t nWord)
{
    const int nAvailable = EnsureLookAhead(m_nInBufSize);
    return MeasureFreeFormatBytes(nWord, [&](int nAhead, uint32_t& nFound) {
        if (nAhead + HEADER_BYTES > nAvailable)
            return false;
        nFound = LookAheadWord(nAhead);
        return true;
    });
}

int CMpegAudioDecoder::AcceptFrame(uint32_t nWord, int nConfirm, int& nFreeFormatBytes)
{
    nFreeFormatBytes = 0;
    if (!HeaderIsValid())
        return 0;
    int nFrameBytes = FrameBytes();
    if (m_nBitrateIndex == 0 && nFrameBytes == 0) {
        nFreeFormatBytes = MeasureFreeFormat(nWord);
        if (nFreeFormatBytes == 0)
            return 0;
        nFrameBytes = MpegFreeFormatFrameBytes(nWord, nFreeFormatBytes);
    }
    if (nFrameBytes < MinimumFrameBytes())
        return 0;
    const int nUnpadded = m_nBitrateIndex == 0 ? nFrameBytes - m_nPadding * SlotBytes() : 0;
    switch (nConfirm) {
    case CONFIRM_NEXT:
        if (FollowingFrameBytes(nWord, nFrameBytes, nUnpadded) < 0 ||
            !FrameFieldsAreLegal(nFrameBytes, nUnpadded))
            return 0;
        break;
    case CONFIRM_RUN:
        // A Layer I free-format stream, which no common encoder writes, is taken only where
        // the audio begins with it: its header is the byte pair most common in PCM, 0xFF 0xFF,
        // followed by small values, and byte patterns that repeat exactly (a square wave's
        // samples) make runs of its frames of any length.
        if (m_nLayer == 1 && m_nBitrateIndex == 0 &&
            (m_nStreamFormat != 0 || m_nSearchedBytes != 0))
            return 0;
        if (!FrameRunFollows(nWord, 0, nFrameBytes, nUnpadded, true) ||
            !FrameFieldsAreLegal(nFrameBytes, nUnpadded))
            return 0;
        break;
    default:
        break;
    }
    return nFrameBytes;
}

void CMpegAudioDecoder::SetDerivedFields()
{
    m_nChannels = m_nMode == 3 ? 1 : 2;
    m_nSbLimit = m_nLayer == 2 ? SelectAllocTable() : 32;
    m_nJsBound = m_nMode == 1 ? s_nJsBound[m_nModeExt] : m_nSbLimit;
    m_nGranules = m_nId == 1 ? 2 : 1;
}

uint32_t CMpegAudioDecoder::StreamKind(uint32_t nWord)
{
    // The format bits, and whether the frame is of a single channel: bit 0, which the format
    // bits leave clear.
    return (nWord & FORMAT_MASK) | (((nWord >> 6) & 3) == 3 ? 1u : 0u);
}

int CMpegAudioDecoder::FindFrame(uint32_t& nWord)
{
    // A file of another kind of audio is refused before its bytes can be taken for frames.
    if (m_bStreamStart) {
        m_bStreamStart = false;
        if (!EnterContainer()) {
            GiveUpStream();
            return 0;
        }
    }

    // Search a frame at byte positions: a sync word (eleven 1-bits and a version) and a valid
    // header. A header right where the previous frame ended, of that frame's kind, is taken as
    // it is; one found after a slip of a few bytes when the next frame's header follows at the
    // computed length. The first header of a stream, one found after passing over more bytes
    // and one that changes the stream's kind (version, layer, rate, one channel or two) are
    // taken only at the start of a run of headers of that kind, each at the length the one
    // before it gives, or of fewer frames that the end of the audio follows; a Layer I or II
    // frame's fields must be legal too. So junk, damaged data and the samples of other files
    // cannot lock the decoder onto false frames, a confirmed change of format is taken on at
    // once, and nothing of a false frame is read. A search that passes over SEARCH_LIMIT_BYTES
    // without a frame to play gives the stream up.
    int nSkipped = 0;
    int nFrameBytes = 0;
    int nFreeFormatBytes = 0;
    for (;;) {
        if (EnsureLookAhead(HEADER_BYTES) < HEADER_BYTES) {
            // Too few bytes are left for a header: read them, which finds the end.
            while (!m_bInputEnd)
                SkipInputBytes(1);
            m_nStreamEnd = m_bInputEnd;
            return 0;
        }
        if (m_nSearchedBytes >= SEARCH_LIMIT_BYTES) {
            GiveUpStream();
            return 0;
        }
        nWord = LookAheadWord(0);
        if (IsSyncWord(nWord)) {
            SetHeaderFields(nWord);
            int nConfirm = CONFIRM_NONE;
            if (StreamKind(nWord) != m_nStreamFormat || nSkipped > SLIP_BYTES)
                nConfirm = CONFIRM_RUN;
            else if (nSkipped > 0)
                nConfirm = CONFIRM_NEXT;
            nFrameBytes = AcceptFrame(nWord, nConfirm, nFreeFormatBytes);
            if (nFrameBytes > 0)
                break;
        }
        SkipInputBytes(1);
        ++nSkipped;
        ++m_nSearchedBytes;
    }
    m_nStreamFormat = StreamKind(nWord);
    if (nFreeFormatBytes > 0) {
        m_nFreeFormatBytes = nFreeFormatBytes;
        m_nFreeFormatFormat = FrameFormat();
    }
    return nFrameBytes;
}

long long CMpegAudioDecoder::NextFrameOffset()
{
    if (!m_pFile)
        return -1;
    if (m_nBitsLeft != 0)
        GetBits(m_nBitsLeft);
    m_nFrameBits = 0;
    uint32_t nWord = 0;
    if (FindFrame(nWord) == 0)
        return -1;
    // The bytes taken from the file so far, less those still unread in the buffer.
    const long long nRead = std::ftell(m_pFile);
    return nRead < 0 ? -1 : nRead - LookAheadBytes();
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

    uint32_t nWord = 0;
    const int nFrameBytes = FindFrame(nWord);
    if (nFrameBytes == 0)
        return FRAME_INPUT_ENDED;

    // The header as looked at; the frame's bits are counted from its first bit.
    GetBits(32);
    m_nSamples = 0;
    SetDerivedFields();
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
    m_nSearchedBytes = 0;
    m_nStreamEnd = m_bInputEnd;
    return FRAME_DECODED;
}

int CMpegAudioDecoder::GiveUpStream()
{
    m_bInputEnd = 1;
    m_nStreamEnd = 1;
    return FRAME_INPUT_ENDED;
}
