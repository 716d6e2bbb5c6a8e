// The information frames encoders put at the start of a file: the Xing header ("Xing" for
// variable, "Info" for constant bitrate) after the Layer III side information, and the VBRI
// header 32 bytes after the header. Both give the number of frames, and the byte count and a
// table of contents for seeking. LAME writes its own tag after the Xing fields: the encoder's
// delay and padding, and ReplayGain.
#include "decoder/StreamIndex.h"

#include "decoder/DecoderTables.h"

#include <algorithm>

namespace {

constexpr int HEADER_BYTES = 4;
constexpr int VBRI_OFFSET = HEADER_BYTES + 32;
constexpr uint32_t XING_FRAMES = 1;
constexpr uint32_t XING_BYTES = 2;
constexpr uint32_t XING_TOC = 4;
constexpr uint32_t XING_QUALITY = 8;
constexpr int XING_TOC_ENTRIES = 100;
// The LAME tag: 36 bytes after the Xing fields, its own CRC in the last two, over every byte of
// the frame before them.
constexpr size_t LAME_TAG_BYTES = 36;
constexpr size_t LAME_PEAK_AT = 11;
constexpr size_t LAME_RADIO_GAIN_AT = 15;
constexpr size_t LAME_AUDIOPHILE_GAIN_AT = 17;
constexpr size_t LAME_GAP_AT = 21;
constexpr size_t LAME_CRC_AT = 34;
// The peak is a fixed-point number with 23 fraction bits.
constexpr double LAME_PEAK_ONE = 8388608.0;
// A ReplayGain field: name (1 radio, 2 audiophile) in bits 15..13, originator (0 = not set) in
// 12..10, the sign in bit 9 and the gain in tenths of a dB in 8..0.
constexpr uint32_t GAIN_NAME_RADIO = 1;
constexpr uint32_t GAIN_NAME_AUDIOPHILE = 2;
// Frames of slack when a frame count is checked against the file's size: an encoder's count
// may leave out a frame or two at either end.
constexpr long long FRAME_COUNT_SLACK = 2;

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

// CRC-16 with the polynomial x^16 + x^15 + x^2 + 1, bits taken least significant first, from 0.
uint32_t LameCrc(const std::vector<uint8_t>& bytes, size_t nCount)
{
    uint32_t nCrc = 0;
    for (size_t i = 0; i < nCount; ++i) {
        nCrc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            nCrc = (nCrc & 1) != 0 ? (nCrc >> 1) ^ 0xA001u : nCrc >> 1;
    }
    return nCrc;
}

// A ReplayGain field of the LAME tag named nName; false when it is another or not set.
bool ReadLameGain(uint32_t nField, uint32_t nName, double& dGainDb)
{
    if ((nField >> 13) != nName || ((nField >> 10) & 7) == 0)
        return false;
    const double dTenths = static_cast<double>(nField & 0x1FF);
    dGainDb = ((nField & 0x200) != 0 ? -dTenths : dTenths) / 10.0;
    return true;
}

// Frame lengths in bytes of the shortest and the longest frame of shape's kind.
void FrameBytesRange(const SMpegFrameShape& shape, long long& nShortest, long long& nLongest)
{
    const long long nFactor = shape.nLayer == 1 ? 48 : (shape.nSamplesPerFrame == 576 ? 72 : 144);
    const int* pRates = s_nBitrate[shape.nId][shape.nLayer - 1];
    // Index 1 is each table's lowest rate, 14 its highest.
    nShortest = nFactor * pRates[1] * 1000 / shape.nSamplingRate;
    nLongest = nFactor * pRates[14] * 1000 / shape.nSamplingRate + (shape.nLayer == 1 ? 4 : 1);
}

} // namespace

bool CMpegStreamIndex::FrameCountFitsFile(long long nFrames) const
{
    if (m_first.nSamplingRate <= 0)
        return false;
    long long nShortest = 0, nLongest = 0;
    if (m_first.nBitrate == 0) {
        // Free format: every frame is as long as the first, a padding byte more or less.
        nShortest = std::max(1, m_first.nFrameBytes - 1);
        nLongest = m_first.nFrameBytes + 1;
    } else {
        FrameBytesRange(m_first, nShortest, nLongest);
    }
    const long long nAudioBytes = m_nAudioEnd - m_nFirstAudio;
    // Divisions rather than products: a count near 2^32 times a frame length stays in range.
    return nFrames - FRAME_COUNT_SLACK <= nAudioBytes / nShortest &&
           nFrames + FRAME_COUNT_SLACK >= nAudioBytes / nLongest;
}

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
        n += XING_TOC_ENTRIES;
        // A table that goes backwards is damaged: seeking goes by the average instead.
        for (int i = 1; i < XING_TOC_ENTRIES; ++i) {
            if (toc[static_cast<size_t>(i)] < toc[static_cast<size_t>(i) - 1]) {
                toc.clear();
                break;
            }
        }
    }
    if (nFlags & XING_QUALITY)
        n += 4;
    ReadLameTag(frame, n);
    // The information frame is no audio; without a frame count it tells nothing of the length,
    // and a count the file cannot hold is damage: the length is then found as for a file
    // without the header.
    m_nFirstAudio = m_nFirstFrame + m_first.nFrameBytes;
    if (nFrames <= 0 || !FrameCountFitsFile(nFrames))
        return false;
    m_nFrames = nFrames;
    // A byte count beyond the file tells nothing either: the table then counts in the file's.
    m_nXingBytes = nBytes <= m_nAudioEnd - m_nFirstFrame ? nBytes : 0;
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
    if (nFrames <= 0 || !FrameCountFitsFile(nFrames))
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

void CMpegStreamIndex::ReadLameTag(const std::vector<uint8_t>& frame, size_t nAt)
{
    // The tag is taken only when its CRC holds: an information frame of another encoder may
    // hold anything after the Xing fields.
    if (nAt + LAME_TAG_BYTES > frame.size() ||
        LameCrc(frame, nAt + LAME_CRC_AT) != BigEndian(frame, nAt + LAME_CRC_AT, 2))
        return;
    const uint32_t nGap = BigEndian(frame, nAt + LAME_GAP_AT, 3);
    m_gap.eSource = SEncoderGap::ESource::LameTag;
    m_gap.nDelay = static_cast<int>(nGap >> 12);
    m_gap.nPadding = static_cast<int>(nGap & 0xFFF);
    m_gap.nSoundSamples = 0;
    m_lameGain = SLameReplayGain();
    const uint32_t nPeak = BigEndian(frame, nAt + LAME_PEAK_AT, 4);
    m_lameGain.bPeak = nPeak != 0;
    m_lameGain.dPeak = static_cast<double>(nPeak) / LAME_PEAK_ONE;
    m_lameGain.bTrackGain = ReadLameGain(BigEndian(frame, nAt + LAME_RADIO_GAIN_AT, 2),
                                         GAIN_NAME_RADIO, m_lameGain.dTrackGainDb);
    m_lameGain.bAlbumGain = ReadLameGain(BigEndian(frame, nAt + LAME_AUDIOPHILE_GAIN_AT, 2),
                                         GAIN_NAME_AUDIOPHILE, m_lameGain.dAlbumGainDb);
}
