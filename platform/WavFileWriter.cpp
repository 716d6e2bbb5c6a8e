#include "platform/WavFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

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

// The header of a PCM WAV file whose data chunk holds nDataBytes; bPadded: the pad byte of an
// odd chunk is in the file and counts in the RIFF size.
void MakeHeader(unsigned char* h, int nRate, int nChannels, int nBits, uint32_t nDataBytes,
                bool bPadded)
{
    const uint32_t nBlockAlign = static_cast<uint32_t>(nChannels * nBits / 8);
    std::fill(h, h + HEADER_BYTES, 0);
    std::copy_n("RIFF", 4, h);
    PutLe(h + 4, 36 + nDataBytes + (bPadded ? (nDataBytes & 1) : 0), 4);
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

// True when a descriptor of this process other than nExceptFd has the file (device, inode)
// open for reading. The program's inputs are the files it reads; an output must not replace
// one of them. Without /proc nothing can be told, and nothing is refused.
bool IsOpenForReading(dev_t nDevice, ino_t nInode, int nExceptFd)
{
    DIR* pDir = opendir("/proc/self/fd");
    if (!pDir)
        return false;
    const int nDirFd = dirfd(pDir);
    bool bFound = false;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long nFd = std::strtol(pEntry->d_name, &pEnd, 10);
        if (pEnd == pEntry->d_name || *pEnd != '\0' || nFd == nExceptFd || nFd == nDirFd)
            continue;
        const int nFlags = fcntl(static_cast<int>(nFd), F_GETFL);
        struct stat info;
        if (nFlags == -1 || (nFlags & O_ACCMODE) == O_WRONLY ||
            fstat(static_cast<int>(nFd), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode) && info.st_dev == nDevice && info.st_ino == nInode) {
            bFound = true;
            break;
        }
    }
    closedir(pDir);
    return bFound;
}

} // namespace

CWavFileWriter::~CWavFileWriter()
{
    if (m_pFile)
        std::fclose(m_pFile);
    if (m_nHeaderFd >= 0)
        close(m_nHeaderFd);
}

bool CWavFileWriter::Fail(EFailure eFailure, int nErrno)
{
    if (m_eFailure == EFailure::None) {
        m_eFailure = eFailure;
        m_nFailureErrno = nErrno;
    }
    return false;
}

bool CWavFileWriter::Adopt(int nFd, const char* pszMode)
{
    struct stat info;
    if (fstat(nFd, &info) == 0 && S_ISREG(info.st_mode))
        m_nHeaderFd = fcntl(nFd, F_DUPFD_CLOEXEC, 0);
    m_pFile = fdopen(nFd, pszMode);
    if (!m_pFile) {
        const int nErrno = errno;
        close(nFd);
        return Fail(EFailure::Create, nErrno);
    }
    SetBuffer();
    return true;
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
    // Opened without emptying it: whether it may be emptied is known only once it is open.
    const int nFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (nFd < 0)
        return Fail(EFailure::Create, errno);
    struct stat info;
    if (fstat(nFd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (IsOpenForReading(info.st_dev, info.st_ino, nFd)) {
            close(nFd);
            return Fail(EFailure::IsInput, 0);
        }
        if (ftruncate(nFd, 0) != 0) {
            const int nErrno = errno;
            close(nFd);
            return Fail(EFailure::Create, nErrno);
        }
    }
    if (!Adopt(nFd, "wb"))
        return false;
    m_bRaw = bRaw;
    m_nRate = nRate;
    m_nChannels = nChannels;
    m_nBits = nBits;
    if (bRaw)
        return true;
    // On a file the header is there at once, so that a run stopped before its first second
    // leaves an empty WAV file rather than nothing.
    if (m_nHeaderFd >= 0) {
        if (!WriteHeaderAt0(0, true) || std::fseek(m_pFile, HEADER_BYTES, SEEK_SET) != 0)
            return Fail(EFailure::Write, errno);
        return true;
    }
    unsigned char header[HEADER_BYTES];
    MakeHeader(header, nRate, nChannels, nBits, 0, true);
    if (std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
        return Fail(EFailure::Write, errno);
    return true;
}

bool CWavFileWriter::Resume(const std::string& strPath, int nRate, int nChannels, int nBits,
                            uint64_t nDataBytes)
{
    const int nFd = open(strPath.c_str(), O_RDWR | O_CLOEXEC);
    if (nFd < 0)
        return Fail(EFailure::Create, errno);
    if (!Adopt(nFd, "r+b"))
        return false;
    m_bRaw = false;
    m_nRate = nRate;
    m_nChannels = nChannels;
    m_nBits = nBits;
    m_nDataBytes = nDataBytes;
    m_nHeaderDataBytes = nDataBytes;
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
    size_t nTake = nBytes;
    if (!m_bRaw && m_nDataBytes + nBytes > MAX_DATA_BYTES) {
        // Up to the limit in whole samples, then no more.
        const uint64_t nBlockAlign = std::max(1, m_nChannels * m_nBits / 8);
        const uint64_t nRoom = MAX_DATA_BYTES - m_nDataBytes;
        nTake = static_cast<size_t>(nRoom - nRoom % nBlockAlign);
    }
    const size_t nWritten = nTake > 0 ? std::fwrite(pData, 1, nTake, m_pFile) : 0;
    m_nDataBytes += nWritten;
    if (nWritten != nTake)
        return Fail(EFailure::Write, errno);
    if (nTake != nBytes)
        return Fail(EFailure::TooLong, 0);
    RefreshHeaderWhenDue();
    return true;
}

void CWavFileWriter::RefreshHeaderWhenDue()
{
    const uint64_t nSecondBytes =
        static_cast<uint64_t>(std::max(1, m_nRate)) * std::max(1, m_nChannels * m_nBits / 8);
    if (m_bRaw || m_nHeaderFd < 0 || m_nDataBytes - m_nHeaderDataBytes < nSecondBytes)
        return;
    // The data first, so that the header never claims more than the file holds.
    if (std::fflush(m_pFile) != 0) {
        Fail(EFailure::Write, errno);
        return;
    }
    WriteHeaderAt0(m_nDataBytes, false);
}

bool CWavFileWriter::WriteHeaderAt0(uint64_t nDataBytes, bool bPadded)
{
    if (m_nHeaderFd < 0)
        return false;
    unsigned char header[HEADER_BYTES];
    MakeHeader(header, m_nRate, m_nChannels, m_nBits, static_cast<uint32_t>(nDataBytes), bPadded);
    if (pwrite(m_nHeaderFd, header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header)))
        return false;
    m_nHeaderDataBytes = nDataBytes;
    return true;
}

bool CWavFileWriter::Finish()
{
    if (!m_pFile)
        return false;
    // RIFF chunks are padded to an even length.
    const bool bPad = !m_bRaw && m_eFailure == EFailure::None && (m_nDataBytes & 1) != 0;
    if (bPad && std::fputc(0, m_pFile) == EOF)
        Fail(EFailure::Write, errno);
    // An output that is not a regular file (a device such as /dev/null) takes its header
    // through the stream, where it can be positioned at all; a pipe cannot take the sizes.
    if (!m_bRaw && m_nHeaderFd < 0 && m_eFailure == EFailure::None) {
        unsigned char header[HEADER_BYTES];
        MakeHeader(header, m_nRate, m_nChannels, m_nBits, static_cast<uint32_t>(m_nDataBytes),
                   bPad);
        if (std::fseek(m_pFile, 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
            Fail(EFailure::Write, errno);
    }
    if (std::fclose(m_pFile) != 0)
        Fail(EFailure::Write, errno);
    m_pFile = nullptr;
    if (!m_bRaw) {
        // What reached the file, which after a failure may be less than was handed over.
        uint64_t nDataBytes = m_nDataBytes;
        bool bPadded = bPad;
        struct stat info;
        if (m_nHeaderFd >= 0 && fstat(m_nHeaderFd, &info) == 0) {
            const uint64_t nOnFile =
                static_cast<uint64_t>(std::max<off_t>(0, info.st_size - HEADER_BYTES));
            if (nOnFile < nDataBytes + (bPad ? 1 : 0)) {
                nDataBytes = std::min(nDataBytes, nOnFile);
                bPadded = false;
            }
        }
        if (m_nHeaderFd >= 0 && !WriteHeaderAt0(nDataBytes, bPadded))
            Fail(EFailure::Write, errno);
    }
    if (m_nHeaderFd >= 0) {
        if (close(m_nHeaderFd) != 0)
            Fail(EFailure::Write, errno);
        m_nHeaderFd = -1;
    }
    return m_eFailure == EFailure::None;
}
