// The walk over an ID3v2 tag's frames in search of one comment.
#include "decoder/Id3v2Comment.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t TAG_HEADER_BYTES = 10;
constexpr uint8_t TAG_UNSYNCHRONISED = 0x80;
constexpr uint8_t TAG_EXTENDED_HEADER = 0x40; // ID3v2.3 and 2.4; in ID3v2.2 compression
// A comment longer than this is not the one looked for; it is passed over unread.
constexpr uint32_t MAX_COMMENT_BYTES = 4096;
// A tag unsynchronised as a whole counts its frame sizes after the sync bytes are taken out, so
// it is read whole to be walked: at most this much of it.
constexpr long long MAX_UNSYNCHRONISED_TAG_BYTES = 1 << 20;
// Frames looked at before the walk gives up.
constexpr int MAX_FRAMES = 4096;
// Text encodings of ID3v2 frames beside Latin-1 (0) and UTF-8 (3), which are read byte by byte.
constexpr int ENCODING_UTF16 = 1;   // with a byte-order mark
constexpr int ENCODING_UTF16BE = 2; // without one
// ID3v2.3 frame flags (second byte), ID3v2.4 frame format flags.
constexpr uint8_t V3_COMPRESSED = 0x80, V3_ENCRYPTED = 0x40, V3_GROUPED = 0x20;
constexpr uint8_t V4_GROUPED = 0x40, V4_COMPRESSED = 0x08, V4_ENCRYPTED = 0x04,
                  V4_UNSYNCHRONISED = 0x02, V4_DATA_LENGTH = 0x01;

uint32_t BigEndian(const uint8_t* p, int nBytes)
{
    uint32_t nValue = 0;
    for (int i = 0; i < nBytes; ++i)
        nValue = (nValue << 8) | p[i];
    return nValue;
}

// A 28-bit size stored in the low seven bits of four bytes.
uint32_t SyncSafe(const uint8_t* p)
{
    return (uint32_t{p[0] & 0x7Fu} << 21) | (uint32_t{p[1] & 0x7Fu} << 14) |
           (uint32_t{p[2] & 0x7Fu} << 7) | uint32_t{p[3] & 0x7Fu};
}

// Takes out the zero byte that unsynchronisation puts after every 0xFF.
void Resynchronise(std::vector<uint8_t>& bytes)
{
    size_t nOut = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[nOut++] = bytes[i];
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
            ++i;
    }
    bytes.resize(nOut);
}

// The tag's body (after its header): read from the file where it is needed, or, for a tag
// unsynchronised as a whole, held in memory with the sync bytes taken out.
class CTagBody
{
public:
    CTagBody(FILE* pFile, long long nBytes) : m_pFile(pFile), m_nBytes(nBytes) {}

    bool LoadResynchronised()
    {
        m_bInMemory = true;
        m_bytes.resize(static_cast<size_t>(std::min(m_nBytes, MAX_UNSYNCHRONISED_TAG_BYTES)));
        if (std::fseek(m_pFile, static_cast<long>(TAG_HEADER_BYTES), SEEK_SET) != 0 ||
            std::fread(m_bytes.data(), 1, m_bytes.size(), m_pFile) != m_bytes.size())
            return false;
        Resynchronise(m_bytes);
        m_nBytes = static_cast<long long>(m_bytes.size());
        return true;
    }
    long long Size() const { return m_nBytes; }
    // nCount bytes from nAt of the body into pDest; false where they are not all there.
    bool Read(long long nAt, size_t nCount, uint8_t* pDest) const
    {
        if (nAt < 0 || nAt + static_cast<long long>(nCount) > m_nBytes)
            return false;
        if (m_bInMemory) {
            std::memcpy(pDest, m_bytes.data() + nAt, nCount);
            return true;
        }
        return std::fseek(m_pFile, static_cast<long>(TAG_HEADER_BYTES + nAt), SEEK_SET) == 0 &&
               std::fread(pDest, 1, nCount, m_pFile) == nCount;
    }

private:
    FILE* m_pFile;
    long long m_nBytes;
    bool m_bInMemory = false;
    std::vector<uint8_t> m_bytes;
};

// Text in nEncoding from p (nBytes) up to its terminator or the end, as ASCII; nUsed is set to
// the bytes taken, terminator included.
std::string AsciiText(const uint8_t* p, size_t nBytes, int nEncoding, size_t& nUsed)
{
    std::string str;
    if (nEncoding != ENCODING_UTF16 && nEncoding != ENCODING_UTF16BE) {
        size_t i = 0;
        for (; i < nBytes && p[i] != 0; ++i)
            str += p[i] < 0x80 ? static_cast<char>(p[i]) : '?';
        nUsed = i < nBytes ? i + 1 : i;
        return str;
    }
    bool bLittle = false;
    size_t i = 0;
    if (nEncoding == ENCODING_UTF16 && nBytes >= 2 &&
        ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        bLittle = p[0] == 0xFF;
        i = 2;
    }
    for (; i + 1 < nBytes; i += 2) {
        const unsigned nUnit = bLittle ? p[i] | (p[i + 1] << 8) : (p[i] << 8) | p[i + 1];
        if (nUnit == 0) {
            nUsed = i + 2;
            return str;
        }
        str += nUnit < 0x80 ? static_cast<char>(nUnit) : '?';
    }
    nUsed = nBytes;
    return str;
}

// A comment frame's body: encoding, language, description, text. True when the description
// is pszDescription; its text goes to strText.
bool CommentMatches(const std::vector<uint8_t>& body, const char* pszDescription,
                    std::string& strText)
{
    if (body.size() < 4)
        return false;
    const int nEncoding = body[0];
    size_t nUsed = 0;
    const std::string strDescription =
        AsciiText(body.data() + 4, body.size() - 4, nEncoding, nUsed);
    if (strDescription != pszDescription)
        return false;
    size_t nTextUsed = 0;
    strText = AsciiText(body.data() + 4 + nUsed, body.size() - 4 - nUsed, nEncoding, nTextUsed);
    return true;
}

} // namespace

bool FindId3v2Comment(FILE* pFile, const char* pszDescription, std::string& strText)
{
    uint8_t h[TAG_HEADER_BYTES];
    if (std::fseek(pFile, 0, SEEK_SET) != 0 || std::fread(h, 1, sizeof(h), pFile) != sizeof(h))
        return false;
    const int nVersion = h[3];
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || nVersion < 2 || nVersion > 4 ||
        ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
        return false;
    const uint8_t nFlags = h[5];
    // An ID3v2.2 tag with its compression flag set has no defined compression: nothing to read.
    if (nVersion == 2 && (nFlags & 0x40) != 0)
        return false;
    CTagBody tag(pFile, SyncSafe(h + 6));
    // ID3v2.4 unsynchronises frame by frame, the earlier versions the tag as a whole.
    if ((nFlags & TAG_UNSYNCHRONISED) != 0 && nVersion < 4 && !tag.LoadResynchronised())
        return false;

    long long nAt = 0;
    if (nVersion > 2 && (nFlags & TAG_EXTENDED_HEADER) != 0) {
        uint8_t e[4];
        if (!tag.Read(0, sizeof(e), e))
            return false;
        // ID3v2.3 counts the extended header without its size field, ID3v2.4 with it.
        nAt = nVersion == 3 ? 4 + static_cast<long long>(BigEndian(e, 4)) : SyncSafe(e);
    }
    const size_t nHeaderBytes = nVersion == 2 ? 6 : 10;
    const char* pszId = nVersion == 2 ? "COM" : "COMM";
    const size_t nIdBytes = nVersion == 2 ? 3 : 4;
    std::vector<uint8_t> body;
    body.reserve(MAX_COMMENT_BYTES);
    for (int nFrame = 0; nFrame < MAX_FRAMES; ++nFrame) {
        uint8_t f[10];
        if (!tag.Read(nAt, nHeaderBytes, f) || f[0] == 0) // the end, or the padding after it
            return false;
        const uint32_t nSize = nVersion == 2   ? BigEndian(f + 3, 3)
                               : nVersion == 3 ? BigEndian(f + 4, 4)
                                               : SyncSafe(f + 4);
        const long long nBodyAt = nAt + static_cast<long long>(nHeaderBytes);
        nAt = nBodyAt + nSize;
        if (nAt > tag.Size())
            return false;
        if (std::memcmp(f, pszId, nIdBytes) != 0 || nSize > MAX_COMMENT_BYTES)
            continue;
        body.resize(nSize);
        if (!tag.Read(nBodyAt, nSize, body.data()))
            return false;
        size_t nSkip = 0;
        if (nVersion == 3) {
            if ((f[9] & (V3_COMPRESSED | V3_ENCRYPTED)) != 0)
                continue;
            nSkip = (f[9] & V3_GROUPED) != 0 ? 1 : 0;
        } else if (nVersion == 4) {
            if ((f[9] & (V4_COMPRESSED | V4_ENCRYPTED)) != 0)
                continue;
            nSkip = ((f[9] & V4_GROUPED) != 0 ? 1 : 0) + ((f[9] & V4_DATA_LENGTH) != 0 ? 4 : 0);
        }
        if (nSkip > body.size())
            continue;
        body.erase(body.begin(), body.begin() + static_cast<long>(nSkip));
        if (nVersion == 4 && (f[9] & V4_UNSYNCHRONISED) != 0)
            Resynchronise(body);
        if (CommentMatches(body, pszDescription, strText))
            return true;
    }
    return false;
}
