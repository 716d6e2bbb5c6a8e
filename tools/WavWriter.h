// Writes 16-bit PCM to a WAV file (or headerless), patching the sizes when finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CWavWriter
{
public:
    CWavWriter() = default;
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;
    ~CWavWriter();

    // Creates the file; with bRaw no header is written. False when it cannot be created.
    bool Create(const std::string& strPath, bool bRaw, int nRate, int nChannels);
    // Appends bytes of interleaved 16-bit little-endian samples. False on a write error.
    bool Append(const void* pData, size_t nBytes);
    // Fills in the header's sizes and closes the file. False on a write error.
    bool Finish();
    uint64_t DataBytes() const { return m_nDataBytes; }

private:
    FILE* m_pFile = nullptr;
    bool m_bRaw = false;
    bool m_bFailed = false;
    int m_nRate = 0;
    int m_nChannels = 0;
    uint64_t m_nDataBytes = 0;
};
