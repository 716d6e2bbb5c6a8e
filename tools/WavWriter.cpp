/*
 * Streams PCM to a file behind a 44-byte header whose sizes are known only at the end. Create
 * writes the header with a data size of 0, Append counts the bytes passed on, and Finish seeks
 * back and writes the header again with the total. A failed write sets m_bFailed, after which
 * Append refuses more data and Finish only closes the file. Raw output skips both header writes.
 */
#include "WavWriter.h"

#include <algorithm>
#include <limits>

namespace {

void PutLe(unsigned char* p, uint32_t value, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 44-byte header of a 16-bit PCM WAV file with the given data size.
void MakeHeader(unsigned char* h, int nRate, int nChannels, uint32_t nDataBytes)
{
    const int nBlockAlign = 2 * nChannels;
    std::fill(h, h + 44, 0);
    std::copy_n("RIFF", 4, h);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the data.
    PutLe(h + 4, 36 + nDataBytes, 4);
    std::copy_n("WAVEfmt ", 8, h + 8);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, 1, 2); // PCM
    PutLe(h + 22, static_cast<uint32_t>(nChannels), 2);
    PutLe(h + 24, static_cast<uint32_t>(nRate), 4);
    PutLe(h + 28, static_cast<uint32_t>(nRate * nBlockAlign), 4);
    PutLe(h + 32, static_cast<uint32_t>(nBlockAlign), 2);
    PutLe(h + 34, 16, 2);
    std::copy_n("data", 4, h + 36);
    PutLe(h + 40, nDataBytes, 4);
}

} // namespace

CWavWriter::~CWavWriter()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

bool CWavWriter::Create(const std::string& strPath, bool bRaw, int nRate, int nChannels)
{
    m_pFile = std::fopen(strPath.c_str(), "wb");
    if (!m_pFile)
        return false;
    m_bRaw = bRaw;
    m_nRate = nRate;
    m_nChannels = nChannels;
    if (!bRaw) {
        unsigned char header[44];
        MakeHeader(header, nRate, nChannels, 0);
        m_bFailed = std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header);
    }
    return !m_bFailed;
}

bool CWavWriter::Append(const void* pData, size_t nBytes)
{
    if (!m_pFile || m_bFailed)
        return false;
    if (nBytes > 0 && std::fwrite(pData, 1, nBytes, m_pFile) != nBytes)
        m_bFailed = true;
    m_nDataBytes += nBytes;
    return !m_bFailed;
}

bool CWavWriter::Finish()
{
    if (!m_pFile)
        return false;
    if (!m_bRaw && !m_bFailed) {
        // A WAV file holds at most 4 GB of data; longer output keeps the largest size it can say.
        uint64_t nMax = std::numeric_limits<uint32_t>::max() - 36;
        // The cap, 4294967295 - 36 = 4294967259, keeps the sum 36 + nDataBytes in MakeHeader from
        // wrapping.
        uint32_t nSize = static_cast<uint32_t>(std::min(m_nDataBytes, nMax));
        unsigned char header[44];
        MakeHeader(header, m_nRate, m_nChannels, nSize);
        if (std::fseek(m_pFile, 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
            m_bFailed = true;
    }
    // Buffered bytes may be written only now, so closing can still fail.
    if (std::fclose(m_pFile) != 0)
        m_bFailed = true;
    // Keeps the destructor from closing the file a second time.
    m_pFile = nullptr;
    return !m_bFailed;
}
