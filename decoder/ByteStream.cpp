// The bounded byte store between a stream's reader and the decoder: a ring over one block.
#include "decoder/ByteStream.h"

#include <algorithm>
#include <cstring>

CByteStream::CByteStream(size_t nCapacity) : m_buffer(std::max<size_t>(nCapacity, 1)) {}

size_t CByteStream::Write(const unsigned char* pData, size_t nBytes)
{
    if (m_bEnded)
        return 0;
    const size_t nTake = std::min(nBytes, Room());
    if (nTake == 0)
        return 0;
    const size_t nSize = m_buffer.size();
    const size_t nTail = (m_nHead + m_nCount) % nSize;
    // In at most two pieces: up to the end of the block, then from its start.
    const size_t nFirst = std::min(nTake, nSize - nTail);
    std::memcpy(m_buffer.data() + nTail, pData, nFirst);
    std::memcpy(m_buffer.data(), pData + nFirst, nTake - nFirst);
    m_nCount += nTake;
    m_nWritten += static_cast<long long>(nTake);
    return nTake;
}

size_t CByteStream::Read(unsigned char* pDest, size_t nBytes)
{
    const size_t nTake = std::min(nBytes, m_nCount);
    if (nTake == 0)
        return 0;
    const size_t nSize = m_buffer.size();
    const size_t nFirst = std::min(nTake, nSize - m_nHead);
    std::memcpy(pDest, m_buffer.data() + m_nHead, nFirst);
    std::memcpy(pDest + nFirst, m_buffer.data(), nTake - nFirst);
    m_nHead = (m_nHead + nTake) % nSize;
    m_nCount -= nTake;
    m_nRead += static_cast<long long>(nTake);
    return nTake;
}

void CByteStream::Reset()
{
    m_nHead = 0;
    m_nCount = 0;
    m_bEnded = false;
    m_nWritten = 0;
    m_nRead = 0;
}
