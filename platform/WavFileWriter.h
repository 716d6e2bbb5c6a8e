// CWavFileWriter: writes PCM to a WAV file (or headerless). The header's sizes always say what
// the file holds: they are refreshed after each second of sound written, so that a run that is
// killed leaves a file that plays up to then, and written again by Finish after a failure with
// the bytes that reached the file. A data chunk of odd length gets the pad byte RIFF asks for.
// Used by the WAV sink and by virelmo-decode, so both write the same file for the same sound.
// Standard C++ and POSIX only.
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
        IsInput, // the path names a file this program has open for reading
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
    // header is written. False when it cannot be created or the header cannot be written, and
    // (touching nothing) when the path names a file this program is reading: the output would
    // destroy its own input.
    bool Create(const std::string& strPath, int nRate, int nChannels, int nBits = 16,
                bool bRaw = false);
    // Opens a WAV file that Finish has finished, holding nDataBytes of data in this format, to
    // append more to it. False when it cannot be opened or positioned.
    bool Resume(const std::string& strPath, int nRate, int nChannels, int nBits,
                uint64_t nDataBytes);
    // Appends bytes of interleaved little-endian samples. False once anything failed. Of data
    // that would take the file past what a WAV file can hold, the whole samples that fit are
    // written.
    bool Append(const void* pData, size_t nBytes);
    // Pads an odd data chunk, fills in the header's sizes and closes the file. False when this
    // or anything before failed; the header then gives the data that did reach the file.
    bool Finish();

    uint64_t DataBytes() const { return m_nDataBytes; }
    // The first failure and the errno it came with (0 when there was none to report).
    EFailure Failure() const { return m_eFailure; }
    int FailureErrno() const { return m_nFailureErrno; }

private:
    bool Fail(EFailure eFailure, int nErrno);
    // Takes the file open on nFd (made or opened by the caller) as the stream to write.
    bool Adopt(int nFd, const char* pszMode);
    void SetBuffer();
    // Writes the header for nDataBytes at the start of the file, by its own descriptor, without
    // moving the stream. False when it cannot (also when the output is not a regular file).
    bool WriteHeaderAt0(uint64_t nDataBytes, bool bPadded);
    // Brings the header up to the data written once a second of sound has come since it was
    // last written.
    void RefreshHeaderWhenDue();

    size_t m_nBufferBytes = 0;
    std::unique_ptr<char[]> m_pBuffer; // declared before the file: it outlives its close
    FILE* m_pFile = nullptr;
    int m_nHeaderFd = -1; // a second descriptor of the file, for the header; -1 when not seekable
    bool m_bRaw = false;
    int m_nRate = 0;
    int m_nChannels = 0;
    int m_nBits = 16;
    uint64_t m_nDataBytes = 0;
    uint64_t m_nHeaderDataBytes = 0; // the data size the header on file gives
    EFailure m_eFailure = EFailure::None;
    int m_nFailureErrno = 0;
};
