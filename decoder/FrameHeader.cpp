// The frame driver: byte alignment, sync search, header, CRC word, dispatch to the layer
// decoders and the move to the end of the frame; the Layer II table choice and bitrate lookup.
#include "DecoderTables.h"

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
    int nPerChannel = s_nBitrate[m_nId & 1][1][m_nBitrateIndex & 15] / m_nChannels;
    int nRate = GetSamplingRate();
    int nTable;
    if (m_nId == 0)
        nTable = 4;
    else if (nRate == 48000)
        nTable = nPerChannel >= 56 ? 0 : (nPerChannel > 48 ? 3 : 2);
    else if (nPerChannel >= 56 && nPerChannel <= 80)
        nTable = 0;
    else if (nPerChannel >= 96)
        nTable = 1;
    else
        // 44.1 and 32 kHz; the reserved rate (0) is treated as 44.1 kHz, its frame is refused
        // after decoding anyway.
        nTable = (nRate == 32000 || nPerChannel > 48) ? 3 : 2;
    if (nTable != m_nAllocTableNo) {
        m_pAllocTable = s_allocTables[nTable];
        m_nAllocTableNo = nTable;
    }
    return s_nAllocSbLimit[nTable];
}

int CMpegAudioDecoder::DecodeFrame()
{
    // Align to the next byte.
    if (m_nFrameBits % 8 != 0)
        GetBits(8 - m_nFrameBits % 8);

    bool bSkipped;
    for (;;) {
        // Search a sync word at byte positions: eleven 1-bits, after the first attempt preceded
        // by a 0-bit. The twelfth bit is the first version bit: 1 for MPEG-1 and MPEG-2, 0 for
        // MPEG 2.5.
        int nWindow = GetBits(12);
        bSkipped = (nWindow & 0xFFE) != 0xFFE;
        if (bSkipped) {
            while (!m_bInputEnd) {
                nWindow = ((nWindow << 8) | GetBits(8)) & 0xFFFFF;
                if ((nWindow & 0x1FFE) == 0x0FFE)
                    break;
            }
        }
        if (m_bInputEnd) {
            m_nStreamEnd = m_bInputEnd;
            return 3;
        }

        m_nSamples = 0;
        m_nFrameBits = 12;
        m_nMpeg25 = (nWindow & 1) == 0 ? 1 : 0;
        m_nId = GetBits(1);
        m_nLayer = 4 - GetBits(2);
        m_nErrorProtection = GetBits(1) == 0 ? 1 : 0;
        m_nBitrateIndex = GetBits(4);
        m_nSamplingIndex = GetBits(2);
        m_nPadding = GetBits(1);
        m_nPrivate = GetBits(1);
        m_nMode = GetBits(2);
        m_nModeExt = GetBits(2);
        m_nCopyright = GetBits(1);
        m_nOriginal = GetBits(1);
        m_nEmphasis = GetBits(2);

        // A header right where the previous frame ended is taken as it is (a stream may change
        // its format there). One found after skipping bytes (damage, junk) must be of the
        // stream's known format, or the search goes on behind it.
        bool bForeign = m_nKnownFormat >= 0 && FrameFormat() != m_nKnownFormat;
        // The version bits 01 are reserved: no header has them, so the search goes on.
        bool bReservedVersion = m_nMpeg25 == 1 && m_nId == 1;
        if (!(bSkipped && bForeign) && !bReservedVersion)
            break;
    }

    m_nChannels = m_nMode == 3 ? 1 : 2;
    m_nSbLimit = m_nLayer == 2 ? SelectAllocTable() : 32;
    if (m_nMode == 1) {
        if (m_nLayer < 1 || m_nLayer > 3)
            return 2;
        m_nJsBound = s_nJsBound[m_nModeExt];
    } else {
        m_nJsBound = m_nSbLimit;
    }
    m_nGranules = m_nId == 1 ? 2 : 1;
    if (m_nErrorProtection == 1)
        m_nCrc = GetBits(16);

    switch (m_nLayer) {
    case 1:
        DecodeLayer1();
        break;
    case 2:
        DecodeLayer2();
        break;
    case 3:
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
            return 0;
        }
        break;
    default:
        return 0;
    }

    int nRate = GetSamplingRate();
    if (nRate == 0)
        return 0;
    int nBitrate = GetBitrate();
    double dRateKHz = nRate * 0.001;
    int nFrameLength;
    if (m_nLayer == 1)
        nFrameLength = (static_cast<int>(12 * nBitrate / dRateKHz) + m_nPadding) * 32;
    else if (m_nLayer == 2 || m_nId == 1)
        nFrameLength = (static_cast<int>(144 * nBitrate / dRateKHz) + m_nPadding) * 8;
    else
        nFrameLength = (static_cast<int>(72 * nBitrate / dRateKHz) + m_nPadding) * 8;

    // Skip to the end of the frame; free format (index 0) skips nothing. The bits are dropped in
    // whole bytes where possible, which reads exactly what a bit-by-bit skip reads.
    if (m_nBitrateIndex > 0) {
        int nRest = nFrameLength - m_nFrameBits;
        while (nRest > 0) {
            int nTake = nRest < 32 ? nRest : 32;
            GetBits(nTake);
            nRest -= nTake;
        }
    }
    if (m_nKnownFormat < 0 || (!bSkipped && FrameFormat() == m_nLastFormat))
        m_nKnownFormat = FrameFormat();
    m_nLastFormat = FrameFormat();
    m_nStreamEnd = m_bInputEnd;
    return 1;
}
