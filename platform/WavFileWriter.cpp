/*
 * Writes PCM behind a header whose sizes are known only at the end. Create puts down a header with
 * a data size of 0, Append adds and counts bytes, and Finish seeks back to overwrite the header
 * with the count. Resume joins the same path on a file that already holds data. The first failure
 * is kept and blocks further appends, but Finish still closes the file.
 */
#include "WavFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

constexpr int HEADER_BYTES = 44;
// The RIFF size (36 + data + pad) must fit in 32 bits.
constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFull - 36 - 1;

// Lowest byte first on any host: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLe(unsigned char* p, uint32_t nValue, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<unsigned char>(nValue >> (8 * i));
}

// The header of a PCM WAV file whose data chunk holds nDataBytes.
void MakeHeader(unsigned char* h, int nRate, int nChannels, int nBits, uint32_t nDataBytes)
{
    const uint32_t nBlockAlign = static_cast<uint32_t>(nChannels * nBits / 8);
    std::fill(h, h + HEADER_BYTES, 0);
    std::copy_n("RIFF", 4, h);
    // Counts what follows the first 8 bytes, pad included: 5 data bytes give 36 + 5 + 1 = 42,
    // while the data chunk's own size stays 5.
    PutLe(h + 4, 36 + nDataBytes + (nDataBytes & 1), 4);
    std::copy_n("WAVEfmt ", 8, h + 8);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, 1, 2); // PCM
    PutLe(h + 22, static_cast<uint32_t>(nChannels), 2);
    PutLe(h + 24, static_cast<uint32_t>(nRate), 4);
    PutLe(h + 28, static_cast<uint32_t>(nRate) * nBlockAlign, 4);
    PutLe(h + 32, nBlockAlign, 2);
    PutLe(h + 34, static_cast<uint32_t>(nBits), 2);
    std::copy_n("data", 4, h + 36);
    PutLe(h + 40, nDataBytes, 4);
}

} // namespace

CWavFileWriter::~CWavFileWriter()
{
    // Reached without Finish, this leaves the header's old sizes in place.
    if (m_pFile)
        std::fclose(m_pFile);
}

bool CWavFileWriter::Fail(EFailure eFailure, int nErrno)
{
    if (m_eFailure == EFailure::None) {
        m_eFailure = eFailure;
        m_nFailureErrno = nErrno;
    }
    return false;
}

// Must run straight after fopen, since setvbuf is allowed only before other operations on the
// stream.
void CWavFileWriter::SetBuffer()
{
    // The buffer is made once per writer; the file is closed before it goes. Should it not be
    // had, the standard library's stays.
    if (m_nBufferBytes == 0)
        return;
    if (!m_pBuffer)
        m_pBuffer.reset(new (std::nothrow) char[m_nBufferBytes]);
    if (m_pBuffer)
        std::setvbuf(m_pFile, m_pBuffer.get(), _IOFBF, m_nBufferBytes);
}

bool CWavFileWriter::Create(const std::string& strPath, int nRate, int nChannels, int nBits,
                            bool bRaw)
{
    m_pFile = std::fopen(strPath.c_str(), "wb");
    if (!m_pFile)
        return Fail(EFailure::Create, errno);
    SetBuffer();
    m_bRaw = bRaw;
    m_nRate = nRate;
    m_nChannels = nChannels;
    m_nBits = nBits;
    if (!bRaw) {
        unsigned char header[HEADER_BYTES];
        MakeHeader(header, nRate, nChannels, nBits, 0);
        if (std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
            return Fail(EFailure::Write, errno);
    }
    return true;
}

bool CWavFileWriter::Resume(const std::string& strPath, int nRate, int nChannels, int nBits,
                            uint64_t nDataBytes)
{
    // "r+b" keeps the contents, where "wb" would empty the file.
    m_pFile = std::fopen(strPath.c_str(), "r+b");
    if (!m_pFile)
        return Fail(EFailure::Create, errno);
    SetBuffer();
    m_bRaw = false;
    m_nRate = nRate;
    m_nChannels = nChannels;
    m_nBits = nBits;
    m_nDataBytes = nDataBytes;
    // New data goes straight after the old, over the pad byte of an odd chunk.
    if (nDataBytes > MAX_DATA_BYTES ||
        std::fseek(m_pFile, static_cast<long>(HEADER_BYTES + nDataBytes), SEEK_SET) != 0)
        return Fail(EFailure::Write, errno);
    return true;
}

bool CWavFileWriter::Append(const void* pData, size_t nBytes)
{
    if (!m_pFile || m_eFailure != EFailure::None)
        return false;
    if (nBytes == 0)
        return true;
    // Checked before writing, so a refused block leaves no bytes behind.
    if (!m_bRaw && m_nDataBytes + nBytes > MAX_DATA_BYTES)
        return Fail(EFailure::TooLong, 0);
    if (std::fwrite(pData, 1, nBytes, m_pFile) != nBytes)
        return Fail(EFailure::Write, errno);
    m_nDataBytes += nBytes;
    return true;
}

bool CWavFileWriter::Finish()
{
    if (!m_pFile)
        return false;
    if (!m_bRaw && m_eFailure == EFailure::None) {
        unsigned char header[HEADER_BYTES];
        // The cast loses nothing: Append and Resume hold the count to MAX_DATA_BYTES.
        MakeHeader(header, m_nRate, m_nChannels, m_nBits, static_cast<uint32_t>(m_nDataBytes));
        // RIFF chunks are padded to an even length.
        const bool bPad = (m_nDataBytes & 1) != 0;
        // The pad goes first, while the position is still at the end of the data.
        if ((bPad && std::fputc(0, m_pFile) == EOF) || std::fseek(m_pFile, 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
            Fail(EFailure::Write, errno);
    }
    // Closing flushes buffered data, so a full disk may show only here.
    if (std::fclose(m_pFile) != 0)
        Fail(EFailure::Write, errno);
    // The stream is gone even if closing failed; null keeps the destructor from closing it again.
    m_pFile = nullptr;
    return m_eFailure == EFailure::None;
}
