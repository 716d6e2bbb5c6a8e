// The information frames encoders put at the start of a file: the Xing header ("Xing" for
// variable, "Info" for constant bitrate) after the Layer III side information, and the VBRI
// header 32 bytes after the header. Both give the number of frames, and the byte count and a
// table of contents for seeking.
#include "StreamIndex.h"

namespace {

constexpr int HEADER_BYTES = 4;
constexpr int VBRI_OFFSET = HEADER_BYTES + 32;
constexpr uint32_t XING_FRAMES = 1;
constexpr uint32_t XING_BYTES = 2;
constexpr uint32_t XING_TOC = 4;
constexpr int XING_TOC_ENTRIES = 100;

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t nAt, int nBytes)
{
    uint32_t nValue = 0;
    for (int i = 0; i < nBytes; ++i)
        nValue = (nValue << 8) | bytes[nAt + static_cast<size_t>(i)];
    return nValue;
}

bool HasTag(const std::vector<uint8_t>& bytes, size_t nAt, const char* pszTag)
{
    if (nAt + 4 > bytes.size())
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (bytes[nAt + i] != static_cast<uint8_t>(pszTag[i]))
            return false;
    }
    return true;
}

} // namespace

bool CMpegStreamIndex::ReadInformationFrame()
{
    if (m_first.nLayer != 3 || m_first.nFrameBytes < HEADER_BYTES)
        return false;
    std::vector<uint8_t> frame(static_cast<size_t>(m_first.nFrameBytes));
    if (std::fseek(m_file, static_cast<long>(m_nFirstFrame), SEEK_SET) != 0 ||
        std::fread(frame.data(), 1, frame.size(), m_file) != frame.size())
        return false;
    m_nBlockBytes = 0; // the file position moved under the read-ahead block
    // The Xing header follows the side information; some encoders count a CRC word before it.
    const int nXingAt = HEADER_BYTES + m_first.nSideInfoBytes;
    if (ReadXing(frame, nXingAt) || (m_first.bCrc && ReadXing(frame, nXingAt + 2)))
        return true;
    return ReadVbri(frame, VBRI_OFFSET);
}

bool CMpegStreamIndex::ReadXing(const std::vector<uint8_t>& frame, int nAt)
{
    size_t n = static_cast<size_t>(nAt);
    if (!HasTag(frame, n, "Xing") && !HasTag(frame, n, "Info"))
        return false;
    if (n + 8 > frame.size())
        return false;
    const uint32_t nFlags = BigEndian(frame, n + 4, 4);
    n += 8;
    long long nFrames = 0;
    if (nFlags & XING_FRAMES) {
        if (n + 4 > frame.size())
            return false;
        nFrames = BigEndian(frame, n, 4);
        n += 4;
    }
    long long nBytes = 0;
    if (nFlags & XING_BYTES) {
        if (n + 4 > frame.size())
            return false;
        nBytes = BigEndian(frame, n, 4);
        n += 4;
    }
    std::vector<uint8_t> toc;
    if (nFlags & XING_TOC) {
        if (n + XING_TOC_ENTRIES > frame.size())
            return false;
        toc.assign(frame.begin() + static_cast<long>(n),
                   frame.begin() + static_cast<long>(n) + XING_TOC_ENTRIES);
        // A table that goes backwards is damaged: seeking goes by the average instead.
        for (int i = 1; i < XING_TOC_ENTRIES; ++i) {
            if (toc[static_cast<size_t>(i)] < toc[static_cast<size_t>(i) - 1]) {
                toc.clear();
                break;
            }
        }
    }
    // The information frame is no audio; without a frame count it tells nothing of the length.
    m_nFirstAudio = m_nFirstFrame + m_first.nFrameBytes;
    if (nFrames <= 0)
        return false;
    m_nFrames = nFrames;
    m_nXingBytes = nBytes;
    m_toc = std::move(toc);
    m_eSource = ESource::Xing;
    return true;
}

bool CMpegStreamIndex::ReadVbri(const std::vector<uint8_t>& frame, int nAt)
{
    size_t n = static_cast<size_t>(nAt);
    if (!HasTag(frame, n, "VBRI") || n + 26 > frame.size())
        return false;
    const long long nBytes = BigEndian(frame, n + 10, 4);
    const long long nFrames = BigEndian(frame, n + 14, 4);
    const int nEntries = static_cast<int>(BigEndian(frame, n + 18, 2));
    const int nScale = static_cast<int>(BigEndian(frame, n + 20, 2));
    const int nEntryBytes = static_cast<int>(BigEndian(frame, n + 22, 2));
    const int nFramesPerEntry = static_cast<int>(BigEndian(frame, n + 24, 2));
    m_nFirstAudio = m_nFirstFrame + m_first.nFrameBytes;
    if (nFrames <= 0)
        return false;
    m_nFrames = nFrames;
    m_nXingBytes = nBytes;
    m_eSource = ESource::Vbri;
    // The table: the byte size of each run of nFramesPerEntry frames, in units of nScale bytes,
    // from the first frame of audio on.
    n += 26;
    if (nEntryBytes >= 1 && nEntryBytes <= 4 && nFramesPerEntry > 0 && nEntries > 0 &&
        n + static_cast<size_t>(nEntries) * static_cast<size_t>(nEntryBytes) <= frame.size()) {
        m_vbriToc.reserve(static_cast<size_t>(nEntries) + 1);
        long long nOffset = m_nFirstAudio;
        m_vbriToc.push_back(nOffset);
        for (int i = 0; i < nEntries; ++i) {
            nOffset += static_cast<long long>(BigEndian(frame, n, nEntryBytes)) * nScale;
            n += static_cast<size_t>(nEntryBytes);
            m_vbriToc.push_back(nOffset);
        }
        m_nVbriFramesPerEntry = nFramesPerEntry;
    }
    return true;
}
