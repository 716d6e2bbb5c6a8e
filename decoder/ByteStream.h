// CByteStream: a bounded first-in first-out store of bytes that a reader outside the decoder
// fills (the network stream of a radio station) and the decoder drains through its input, in
// place of a file. It is either open ("more may come": the writer is still at work) or ended
// (what it holds is all there is). It allocates once, when it is made; every call after that
// only copies bytes. All calls come from one thread.
#pragma once

#include <cstddef>
#include <vector>

class CByteStream
{
public:
    // Room for nCapacity bytes (at least 1).
    explicit CByteStream(size_t nCapacity);
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    // Appends up to nBytes of pData; returns how many fitted (the rest stays with the writer).
    // Nothing is taken once the stream has ended.
    size_t Write(const unsigned char* pData, size_t nBytes);
    // Takes up to nBytes, oldest first, into pDest; returns how many were taken.
    size_t Read(unsigned char* pDest, size_t nBytes);
    // No more bytes will come; what is held can still be read.
    void MarkEnded() { m_bEnded = true; }
    bool Ended() const { return m_bEnded; }
    // Empties the store and opens it again, for a new stream.
    void Reset();

    size_t Available() const { return m_nCount; }
    size_t Room() const { return m_buffer.size() - m_nCount; }
    size_t Capacity() const { return m_buffer.size(); }
    // Bytes written and read since the last Reset.
    long long BytesWritten() const { return m_nWritten; }
    long long BytesRead() const { return m_nRead; }

private:
    std::vector<unsigned char> m_buffer;
    size_t m_nHead = 0;  // index of the oldest byte
    size_t m_nCount = 0; // bytes held
    bool m_bEnded = false;
    long long m_nWritten = 0;
    long long m_nRead = 0;
};
