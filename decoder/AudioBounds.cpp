// The audio between a file's tags.
#include "decoder/AudioBounds.h"

#include <cstring>

namespace {

constexpr int ID3V2_HEADER_BYTES = 10;
constexpr int ID3V1_TAG_BYTES = 128;
// An APE tag ends with a 32-byte footer ("APETAGEX", version, size, items, flags); the size
// counts the items and the footer, and a header of 32 bytes more where the flags say so.
constexpr int APE_FOOTER_BYTES = 32;
constexpr unsigned APE_HAS_HEADER = 0x80000000u;
constexpr unsigned APE_IS_HEADER = 0x20000000u; // set in the header, clear in the footer
// Lyrics3 v2 ends with its size in six digits and "LYRICS200"; v1 ends with "LYRICSEND" and
// holds at most 5100 bytes of lyrics after its "LYRICSBEGIN".
constexpr int LYRICS3_V2_TRAILER_BYTES = 15;
constexpr int LYRICS3_V1_MAX_BYTES = 5100 + 11 + 9;
constexpr char LYRICS3_BEGIN[] = "LYRICSBEGIN";
// Tags that may follow each other at the end: APE or Lyrics3, then ID3v1; a few at most.
constexpr int MAX_TRAILING_TAGS = 4;

// Reads n bytes at nOffset into p; false where the file does not hold them.
bool ReadAt(FILE* pFile, long long nOffset, unsigned char* p, size_t n)
{
    return nOffset >= 0 && std::fseek(pFile, static_cast<long>(nOffset), SEEK_SET) == 0 &&
           std::fread(p, 1, n, pFile) == n;
}

unsigned LittleEndian32(const unsigned char* p)
{
    return unsigned{p[0]} | (unsigned{p[1]} << 8) | (unsigned{p[2]} << 16) | (unsigned{p[3]} << 24);
}

// The bytes of the tag that ends at nEnd (after nStart), 0 when none does.
long long TrailingTagBytes(FILE* pFile, long long nStart, long long nEnd)
{
    const long long nRoom = nEnd - nStart;
    unsigned char b[APE_FOOTER_BYTES];
    if (nRoom >= ID3V1_TAG_BYTES && ReadAt(pFile, nEnd - ID3V1_TAG_BYTES, b, 3) &&
        std::memcmp(b, "TAG", 3) == 0)
        return ID3V1_TAG_BYTES;
    if (nRoom >= APE_FOOTER_BYTES && ReadAt(pFile, nEnd - APE_FOOTER_BYTES, b, APE_FOOTER_BYTES) &&
        std::memcmp(b, "APETAGEX", 8) == 0) {
        const unsigned nFlags = LittleEndian32(b + 20);
        if (nFlags & APE_IS_HEADER)
            return 0;
        const long long nBytes =
            LittleEndian32(b + 12) + ((nFlags & APE_HAS_HEADER) ? APE_FOOTER_BYTES : 0);
        return nBytes >= APE_FOOTER_BYTES && nBytes <= nRoom ? nBytes : 0;
    }
    if (nRoom >= LYRICS3_V2_TRAILER_BYTES &&
        ReadAt(pFile, nEnd - LYRICS3_V2_TRAILER_BYTES, b, LYRICS3_V2_TRAILER_BYTES) &&
        std::memcmp(b + 6, "LYRICS200", 9) == 0) {
        long long nSize = 0;
        for (int i = 0; i < 6; ++i) {
            if (b[i] < '0' || b[i] > '9')
                return 0;
            nSize = 10 * nSize + (b[i] - '0');
        }
        const long long nBytes = nSize + LYRICS3_V2_TRAILER_BYTES;
        unsigned char begin[sizeof(LYRICS3_BEGIN) - 1];
        return nBytes <= nRoom && ReadAt(pFile, nEnd - nBytes, begin, sizeof(begin)) &&
                       std::memcmp(begin, LYRICS3_BEGIN, sizeof(begin)) == 0
                   ? nBytes
                   : 0;
    }
    if (nRoom >= 9 && ReadAt(pFile, nEnd - 9, b, 9) && std::memcmp(b, "LYRICSEND", 9) == 0) {
        // The last "LYRICSBEGIN" within the longest such tag.
        unsigned char tail[LYRICS3_V1_MAX_BYTES];
        const long long nLength = nRoom < LYRICS3_V1_MAX_BYTES ? nRoom : LYRICS3_V1_MAX_BYTES;
        if (!ReadAt(pFile, nEnd - nLength, tail, static_cast<size_t>(nLength)))
            return 0;
        const long long nBegin = sizeof(LYRICS3_BEGIN) - 1;
        for (long long i = nLength - 9 - nBegin; i >= 0; --i) {
            if (std::memcmp(tail + i, LYRICS3_BEGIN, static_cast<size_t>(nBegin)) == 0)
                return nLength - i;
        }
    }
    return 0;
}

} // namespace

long long Id3v2TagBytes(const unsigned char* h)
{
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return 0;
    // The size is four 7-bit bytes; a set top bit means this is no tag header.
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    const long long nBody =
        (static_cast<long long>(h[6]) << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
    const bool bFooter = (h[5] & 0x10) != 0;
    return ID3V2_HEADER_BYTES + nBody + (bFooter ? ID3V2_HEADER_BYTES : 0);
}

SAudioBounds FindAudioBounds(FILE* pFile, long long nFileBytes)
{
    SAudioBounds bounds;
    bounds.nEnd = nFileBytes;
    unsigned char h[ID3V2_HEADER_BYTES];
    if (ReadAt(pFile, 0, h, sizeof(h)))
        bounds.nStart = Id3v2TagBytes(h);
    if (bounds.nStart > nFileBytes)
        bounds.nStart = nFileBytes;
    for (int i = 0; i < MAX_TRAILING_TAGS; ++i) {
        const long long nTag = TrailingTagBytes(pFile, bounds.nStart, bounds.nEnd);
        if (nTag == 0)
            break;
        bounds.nEnd -= nTag;
    }
    return bounds;
}
