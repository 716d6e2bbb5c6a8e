#include "app/SoundFileCheck.h"

#include "decoder/ContainerSignature.h"
#include "decoder/FrameShape.h"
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

// What holds sound beyond the formats the decoder refuses: an ID3v2 tag (ahead of MPEG audio
// mostly), and the RIFF and AIFF forms, which the decoder tells apart by their form.
const SContainerSignature s_soundSignatures[] = {
    {0, 3, "ID3"},  // an ID3v2 tag
    {0, 4, "RIFF"}, // WAVE, AVI
    {0, 4, "RF64"}, // large WAVE
    {0, 4, "FORM"}, // AIFF
};

// True when bytes begin with signature s.
bool Begins(const unsigned char* pBytes, int nBytes, const SContainerSignature& s)
{
    return s.nOffset + s.nLength <= nBytes &&
           std::memcmp(pBytes + s.nOffset, s.pBytes, static_cast<size_t>(s.nLength)) == 0;
}

uint32_t BigEndianWord(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The length of the frame whose header is at i: from its bit-rate, or measured as the decoder
// measures a free-format frame; 0 when there is no frame there.
int FrameBytesAt(const unsigned char* pBytes, int nBytes, int i, SMpegFrameShape& shape)
{
    const uint32_t nWord = BigEndianWord(pBytes + i);
    if (!ReadFrameShape(nWord, shape))
        return 0;
    if (shape.nFrameBytes > 0)
        return shape.nFrameBytes;
    const auto fnWordAt = [&](int nAt, uint32_t& nNext) {
        if (nAt < 0 || nAt > nBytes - 4 - i)
            return false;
        nNext = BigEndianWord(pBytes + i + nAt);
        return true;
    };
    const int nUnpadded = MeasureFreeFormatBytes(nWord, fnWordAt);
    return nUnpadded > 0 ? MpegFreeFormatFrameBytes(nWord, nUnpadded) : 0;
}

// True when bytes hold a frame header followed by another of the same stream where the first
// frame ends.
bool HoldsMpegFrames(const unsigned char* pBytes, int nBytes)
{
    for (int i = 0; i + 4 <= nBytes; ++i) {
        if (pBytes[i] != 0xFF)
            continue;
        SMpegFrameShape first;
        const int nFrameBytes = FrameBytesAt(pBytes, nBytes, i, first);
        if (nFrameBytes <= 0)
            continue;
        const int nNext = i + nFrameBytes;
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
    for (const SContainerSignature& s : s_soundSignatures) {
        if (Begins(bytes, nBytes, s))
            return true;
    }
    for (const SContainerSignature& s : ForeignContainerSignatures()) {
        if (Begins(bytes, nBytes, s))
            return true;
    }
    return HoldsMpegFrames(bytes, nBytes);
}
