// The Layer III main-data store (bit reservoir): a 4096-byte ring addressed by running indexes,
// the main-data size of a frame and the bit reader over the store.
#include "decoder/DecoderTables.h"

#include <cstring>

int CMpegAudioDecoder::GetMainDataSize()
{
    int nRate = GetSamplingRate();
    if (nRate == 0) {
        m_nLayer3Error = 2;
        return 0;
    }
    int n;
    if (m_nBitrateIndex == 0) {
        // Free format: the stream's measured frame length, which the frame driver knows before
        // it decodes the frame; without it the frame has no size.
        if (m_nFreeFormatBytes == 0 || m_nFreeFormatFormat != FrameFormat()) {
            m_nLayer3Error = 2;
            return 0;
        }
        n = m_nFreeFormatBytes;
    } else {
        int nBitrate = s_nBitrate[m_nId & 1][2][m_nBitrateIndex & 15];
        n = static_cast<int>(nBitrate * 144000.0 / nRate);
        if (m_nId == 0)
            n /= 2;
    }
    if (m_nId == 1)
        n -= m_nChannels == 1 ? 17 : 32;
    else
        n -= m_nChannels == 1 ? 9 : 17;
    if (m_nPadding)
        n += 1;
    n -= 4;
    if (m_nErrorProtection)
        n -= 2;
    // A size below zero cannot be placed in the store, and counting it would shift the store's
    // numbering for every later frame.
    if (n < 0) {
        m_nLayer3Error = 2;
        return 0;
    }
    return n;
}

void CMpegAudioDecoder::StoreMainData(int nBytes)
{
    while (nBytes > 0) {
        // The run up to the end of the ring or of the frame's bytes, copied from the input
        // buffer where they are there, else one byte through the bit reader.
        const int nAt = m_nMainWritePos & (MAIN_DATA_SIZE - 1);
        int nRun = MAIN_DATA_SIZE - nAt;
        if (nRun > nBytes)
            nRun = nBytes;
        int nCopied = ReadBytesInBuffer(m_mainData + nAt, nRun);
        if (nCopied == 0) {
            m_mainData[nAt] = static_cast<unsigned char>(GetBits(8));
            nCopied = 1;
        }
        m_nMainWritePos += nCopied;
        nBytes -= nCopied;
    }
}

int CMpegAudioDecoder::GetMainBits(int n)
{
    if (m_nLayer3Error != 0)
        return 0;
    m_nMainBitsRead += n;
    if (n <= 0)
        return 0;
    // Bits beyond the low 32 of a longer read fall away (only a skip asks for that many).
    uint32_t nResult = 0;
    while (n > 0) {
        if (m_nMainBitsLeft == 0) {
            ++m_nMainReadPos;
            m_nMainBitsLeft = 8;
            if (m_nMainReadPos > m_nMainWritePos) {
                m_nLayer3Error = 1;
                return 0;
            }
        }
        int nTake = n < m_nMainBitsLeft ? n : m_nMainBitsLeft;
        uint32_t nByte = m_mainData[m_nMainReadPos & (MAIN_DATA_SIZE - 1)];
        uint32_t nBits = (nByte & s_nBitMask[m_nMainBitsLeft]) >> (m_nMainBitsLeft - nTake);
        if (n - nTake < 32)
            nResult |= nBits << (n - nTake);
        m_nMainBitsLeft -= nTake;
        n -= nTake;
    }
    return static_cast<int>(nResult);
}

void CMpegAudioDecoder::ResetMainData()
{
    std::memset(m_mainData, 0, sizeof(m_mainData));
    m_nMainBitsRead = 0;
    m_nMainBitsLeft = 8;
    m_nMainReadPos = 0;
    m_nMainWritePos = 0;
    m_nFrameStart = 0;
    m_nLayer3Error = 0;
}
