#include "app/SoundFileCheck.h"

#include "decoder/StreamIndex.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How much of the file is looked at.
constexpr int LOOK_BYTES = 64 * 1024;

// A signature: nLength bytes at nOffset.
struct SSignature
{
    int nOffset;
    int nLength;
    const char* pBytes;
};

const SSignature s_soundSignatures[] = {
    {0, 3, "ID3"},                              // an ID3v2 tag, ahead of MPEG audio mostly
    {0, 4, "RIFF"},                             // WAVE, AVI
    {0, 4, "RF64"},                             // large WAVE
    {0, 4, "FORM"},                             // AIFF
    {0, 4, "fLaC"},                             // FLAC
    {0, 4, "OggS"},                             // Ogg
    {4, 4, "ftyp"},                             // MP4, M4A
    {0, 4, "\x1A\x45\xDF\xA3"},                 // Matroska, WebM
    {0, 4, "MPCK"},                             // Musepack SV8
    {0, 3, "MP+"},                              // Musepack SV7
    {0, 4, "wvpk"},                             // WavPack
    {0, 4, "MAC "},                             // Monkey's Audio
    {0, 4, ".snd"},                             // AU
    {0, 4, "caff"},                             // Core Audio Format
    {0, 4, "MThd"},                             // MIDI
    {0, 8, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"}, // ASF (WMA)
};

uint32_t BigEndianWord(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// True when bytes hold a frame header followed by another of the same stream where the first
// frame ends.
bool HoldsMpegFrames(const unsigned char* pBytes, int nBytes)
{
    for (int i = 0; i + 4 <= nBytes; ++i) {
        if (pBytes[i] != 0xFF)
            continue;
        SMpegFrameShape first;
        if (!ReadFrameShape(BigEndianWord(pBytes + i), first) || first.nFrameBytes <= 0)
            continue;
        const int nNext = i + first.nFrameBytes;
        SMpegFrameShape next;
        if (nNext + 4 <= nBytes && ReadFrameShape(BigEndianWord(pBytes + nNext), next) &&
            next.nFormat == first.nFormat)
            return true;
    }
    return false;
}

} // namespace

bool FileHoldsSound(const QString& strPath)
{
    const int nFd = open(EncodeFileName(strPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0)
        return false;
    struct stat info;
    unsigned char bytes[LOOK_BYTES];
    ssize_t nRead = 0;
    if (fstat(nFd, &info) == 0 && S_ISREG(info.st_mode))
        nRead = pread(nFd, bytes, sizeof(bytes), 0);
    close(nFd);
    const int nBytes = static_cast<int>(std::max<ssize_t>(0, nRead));
    for (const SSignature& s : s_soundSignatures) {
        if (s.nOffset + s.nLength <= nBytes &&
            std::memcmp(bytes + s.nOffset, s.pBytes, static_cast<size_t>(s.nLength)) == 0)
            return true;
    }
    return HoldsMpegFrames(bytes, nBytes);
}
