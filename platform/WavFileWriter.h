// CWavFileWriter: writes PCM to a WAV file (or headerless), filling in the header's sizes
// when finished. A data chunk of odd length gets the pad byte RIFF asks for. Used by the WAV sink
// and by virelmo-decode, so both write the same file for the same sound. Standard C++ only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CWavFileWriter
{
public:
    enum class EFailure
    {
        None,
        Create,  // the file could not be made
        Write,   // a write, the seek back to the header or the close failed
        TooLong, // more data than the 32-bit sizes of a WAV file can hold
    };

    CWavFileWriter() = default;
    // nBufferBytes: the size of the output buffer (0: the standard library's), given once the
    // file is open. A large one saves a system call per frame where the data is written in one
    // go; a small one notices a failing write sooner.
    explicit CWavFileWriter(size_t nBufferBytes) : m_nBufferBytes(nBufferBytes) {}
    CWavFileWriter(const CWavFileWriter&) = delete;
    CWavFileWriter& operator=(const CWavFileWriter&) = delete;
    ~CWavFileWriter();

    // Creates the file for nChannels channels of nBits-bit samples at nRate; with bRaw no
    // header is written. False when it cannot be created or the header cannot be written.
    bool Create(const std::string& strPath, int nRate, int nChannels, int nBits = 16,
                bool bRaw = false);
    // Opens a WAV file that Finish has finished, holding nDataBytes of data in this format, to
    // append more to it. False when it cannot be opened or positioned.
    bool Resume(const std::string& strPath, int nRate, int nChannels, int nBits,
                uint64_t nDataBytes);
    // Appends bytes of interleaved little-endian samples. False once anything failed.
    bool Append(const void* pData, size_t nBytes);
    // Pads an odd data chunk, fills in the header's sizes and closes the file. False when this
    // or anything before failed.
    bool Finish();

    uint64_t DataBytes() const { return m_nDataBytes; }
    // The first failure and the errno it came with (0 when there was none to report).
    EFailure Failure() const { return m_eFailure; }
    int FailureErrno() const { return m_nFailureErrno; }

private:
    bool Fail(EFailure eFailure, int nErrno);
    void SetBuffer();

    size_t m_nBufferBytes = 0;
    std::unique_ptr<char[]> m_pBuffer; // declared before the file: it outlives its close
    FILE* m_pFile = nullptr;
    bool m_bRaw = false;
    int m_nRate = 0;
    int m_nChannels = 0;
    int m_nBits = 16;
    uint64_t m_nDataBytes = 0;
    EFailure m_eFailure = EFailure::None;
    int m_nFailureErrno = 0;
};
