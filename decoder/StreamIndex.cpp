// The stream index: the first frame, the length of a stream of one bitrate, and the walk over
// the frame headers that places every frame.
#include "decoder/StreamIndex.h"

#include "decoder/AudioBounds.h"
#include "decoder/DecoderTables.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr int HEADER_BYTES = MPEG_HEADER_BYTES;
// Bytes read from the file at a time by the walk and the header search.
constexpr size_t BLOCK_BYTES = 64 * 1024;
// How far past damage or junk the next frame is looked for.
constexpr long long RESYNC_SEARCH_BYTES = CMpegAudioDecoder::SEARCH_LIMIT_BYTES;
// Frames compared at the start of a stream without an information frame to tell a stream of
// one bitrate from one whose frames differ.
constexpr int CONSTANT_CHECK_FRAMES = 64;

// Where a decoder of the file at strPath takes its first frame, and, for free format, the frame
// length without padding it measured there; -1 when it finds none.
long long FirstFrameOfDecoder(const std::string& strPath, int& nFreeFormatBytes)
{
    nFreeFormatBytes = 0;
    // Large: on the heap; it only searches, so its filter state is never touched.
    const std::unique_ptr<CMpegAudioDecoder> pDecoder(new (std::nothrow) CMpegAudioDecoder);
    if (!pDecoder || !pDecoder->Open(strPath))
        return -1;
    const long long nAt = pDecoder->NextFrameOffset();
    if (nAt >= 0 && pDecoder->m_nBitrateIndex == 0)
        nFreeFormatBytes = pDecoder->m_nFreeFormatBytes;
    return nAt;
}

} // namespace

CMpegStreamIndex::~CMpegStreamIndex()
{
    Close();
}

void CMpegStreamIndex::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_eSource = ESource::None;
    m_first = SMpegFrameShape();
    m_nFirstWord = 0;
    m_nFreeFormatBytes = 0;
    m_nFirstFrame = m_nFirstAudio = m_nAudioEnd = m_nFrames = m_nXingBytes = 0;
    m_toc.clear();
    m_vbriToc.clear();
    m_nVbriFramesPerEntry = 0;
    m_dConstantFrameBytes = 0.0;
    m_gap = SEncoderGap();
    m_lameGain = SLameReplayGain();
    m_bWalking = false;
    m_frameOffsets.clear();
    m_nWalkPos = 0;
    m_nBlockStart = 0;
    m_nBlockBytes = 0;
}

bool CMpegStreamIndex::Open(const std::string& strPath)
{
    Close();
    m_file = std::fopen(strPath.c_str(), "rb");
    if (!m_file)
        return false;
    if (std::fseek(m_file, 0, SEEK_END) != 0) {
        Close();
        return false;
    }
    const SAudioBounds bounds = FindAudioBounds(m_file, std::ftell(m_file));
    const long long nStart = bounds.nStart;
    m_nAudioEnd = bounds.nEnd;
    m_block.resize(BLOCK_BYTES);

    // The first frame: where the decoder's search takes it, so that the frames counted and
    // placed here are the frames the decoder plays.
    const long long nAt = FirstFrameOfDecoder(strPath, m_nFreeFormatBytes);
    uint32_t nWord = 0;
    if (nAt < nStart || !WordAt(nAt, nWord) || !ReadFrameShape(nWord, m_first) ||
        (m_first.nBitrate == 0 && m_nFreeFormatBytes == 0)) {
        Close();
        return false;
    }
    m_nFirstWord = nWord;
    if (m_first.nBitrate == 0)
        m_first.nFrameBytes = MpegFreeFormatFrameBytes(nWord, m_nFreeFormatBytes);
    m_nFirstFrame = m_nFirstAudio = nAt;

    const bool bInformationFrame = ReadInformationFrame();
    ReadGapComment();
    if (!bInformationFrame && (m_first.nBitrate == 0 || LooksConstant())) {
        // One length for every frame: free format, or one bitrate throughout.
        if (m_first.nBitrate == 0) {
            m_dConstantFrameBytes = FreeFormatMeanFrameBytes();
        } else {
            const double dFactor =
                m_first.nLayer == 1 ? 48.0 : (m_first.nSamplesPerFrame == 576 ? 72.0 : 144.0);
            m_dConstantFrameBytes =
                dFactor * m_first.nBitrate * 1000.0 / static_cast<double>(m_first.nSamplingRate);
        }
        m_nFrames =
            std::llround(static_cast<double>(m_nAudioEnd - m_nFirstAudio) / m_dConstantFrameBytes);
        m_eSource = ESource::ConstantBitrate;
    } else if (!bInformationFrame) {
        m_eSource = ESource::HeaderWalk;
    }
    // Every stream is walked, whatever gives its length: the places that a table of contents
    // or the bitrate give lie only near a frame's start, and a seek must land on the frame
    // asked for. Room for the frames the length says, or where only the walk can tell, for
    // those a file of this size holds at the lowest bitrate of its kind.
    m_bWalking = true;
    m_nWalkPos = m_nFirstAudio;
    m_frameOffsets.clear();
    const double dMinFrameBytes = std::max(1, m_first.nFrameBytes / 4);
    const long long nRoom =
        m_eSource == ESource::HeaderWalk
            ? static_cast<long long>(static_cast<double>(m_nAudioEnd - m_nFirstAudio) /
                                     dMinFrameBytes)
            : m_nFrames + m_nFrames / 16;
    m_frameOffsets.reserve(static_cast<size_t>(std::max(0LL, nRoom)) + 16);
    return true;
}

bool CMpegStreamIndex::LooksConstant()
{
    long long nAt = m_nFirstAudio;
    for (int n = 0; n < CONSTANT_CHECK_FRAMES; ++n) {
        uint32_t nWord = 0;
        SMpegFrameShape shape;
        if (!WordAt(nAt, nWord))
            return true; // the whole stream was compared
        if (!ReadFrameShape(nWord, shape) || shape.nFormat != m_first.nFormat)
            return false; // damaged or not contiguous: only a walk finds its frames
        if (shape.nBitrate != m_first.nBitrate)
            return false;
        nAt += shape.nFrameBytes;
    }
    // The middle of the file too: some encoders start with frames of one rate.
    const long long nMiddle = Resynchronise(m_nFirstAudio + (m_nAudioEnd - m_nFirstAudio) / 2);
    uint32_t nWord = 0;
    SMpegFrameShape shape;
    return nMiddle < 0 || (WordAt(nMiddle, nWord) && ReadFrameShape(nWord, shape) &&
                           shape.nBitrate == m_first.nBitrate);
}

bool CMpegStreamIndex::Walk(long long nMaxBytes)
{
    if (IsComplete())
        return true;
    const long long nStop = m_nWalkPos + std::max(1LL, nMaxBytes);
    while (m_nWalkPos < nStop) {
        uint32_t nWord = 0;
        if (!WordAt(m_nWalkPos, nWord)) {
            m_bWalking = false;
            break;
        }
        const int nFrameBytes = StreamFrameBytes(nWord);
        if (nFrameBytes == 0) {
            // Damage or junk between frames: on at the next confirmed header. Where there is
            // none, the walk ends where the last frame did, which is where the audio ends.
            const long long nNext = Resynchronise(m_nWalkPos + 1);
            if (nNext < 0) {
                m_bWalking = false;
                break;
            }
            m_nWalkPos = nNext;
            continue;
        }
        // A frame cut short by the end of the file is not played.
        if (m_nWalkPos + nFrameBytes > m_nAudioEnd) {
            m_bWalking = false;
            break;
        }
        m_frameOffsets.push_back(m_nWalkPos);
        m_nWalkPos += nFrameBytes;
    }
    // The frames walked are the length where no information frame gives it.
    if (!m_bWalking && (m_eSource == ESource::HeaderWalk || m_eSource == ESource::ConstantBitrate))
        m_nFrames = static_cast<long long>(m_frameOffsets.size());
    return !m_bWalking;
}

void CMpegStreamIndex::WalkTo(long long nFrame)
{
    while (!IsComplete() && static_cast<long long>(m_frameOffsets.size()) <= nFrame)
        Walk(static_cast<long long>(BLOCK_BYTES));
}

long long CMpegStreamIndex::FrameCount() const
{
    if (m_bWalking && m_eSource == ESource::HeaderWalk) {
        const long long nWalked = m_nWalkPos - m_nFirstAudio;
        if (nWalked <= 0 || m_frameOffsets.empty())
            return 0;
        return std::llround(static_cast<double>(m_frameOffsets.size()) *
                            static_cast<double>(m_nAudioEnd - m_nFirstAudio) /
                            static_cast<double>(nWalked));
    }
    return m_nFrames;
}

double CMpegStreamIndex::Seconds() const
{
    if (m_first.nSamplingRate == 0)
        return 0.0;
    return static_cast<double>(FrameCount()) * m_first.nSamplesPerFrame / m_first.nSamplingRate;
}

long long CMpegStreamIndex::FrameOffset(long long nFrame) const
{
    const long long nFrames = FrameCount();
    nFrame = std::clamp(nFrame, 0LL, std::max(0LL, nFrames));
    const double dAudioBytes = static_cast<double>(m_nAudioEnd - m_nFirstAudio);
    // A count rounded from the audio's size may place the last frames past its end.
    const auto fnEven = [&](double dFrameBytes) {
        return std::min(m_nAudioEnd,
                        m_nFirstAudio +
                            static_cast<long long>(static_cast<double>(nFrame) * dFrameBytes));
    };
    // Walked: exact. Past the last frame walked: where it ends.
    if (nFrame < static_cast<long long>(m_frameOffsets.size()))
        return m_frameOffsets[static_cast<size_t>(nFrame)];
    if (!m_bWalking && m_eSource != ESource::None)
        return m_nWalkPos;
    switch (m_eSource) {
    case ESource::HeaderWalk:
        return fnEven(nFrames > 0 ? dAudioBytes / static_cast<double>(nFrames) : 0.0);
    case ESource::Xing:
        if (m_toc.size() == 100 && nFrames > 0) {
            // The table holds, for each percent of the playing time, the byte position as a
            // fraction of 256 of the stream counted from the information frame.
            const double dPercent = 100.0 * static_cast<double>(nFrame) / nFrames;
            const int i = std::min(99, static_cast<int>(dPercent));
            const double dA = m_toc[static_cast<size_t>(i)];
            const double dB = i < 99 ? m_toc[static_cast<size_t>(i) + 1] : 256.0;
            const double dPos = dA + (dB - dA) * (dPercent - i);
            const double dBytes = m_nXingBytes > 0
                                      ? static_cast<double>(m_nXingBytes)
                                      : static_cast<double>(m_nAudioEnd - m_nFirstFrame);
            const long long nOffset = m_nFirstFrame + static_cast<long long>(dPos / 256.0 * dBytes);
            return std::clamp(nOffset, m_nFirstAudio, m_nAudioEnd);
        }
        return fnEven(nFrames > 0 ? dAudioBytes / static_cast<double>(nFrames) : 0.0);
    case ESource::Vbri:
        if (!m_vbriToc.empty() && m_nVbriFramesPerEntry > 0) {
            const long long nEntry = nFrame / m_nVbriFramesPerEntry;
            const long long nLast = static_cast<long long>(m_vbriToc.size()) - 1;
            const long long nA = m_vbriToc[static_cast<size_t>(std::min(nEntry, nLast))];
            const long long nB =
                nEntry + 1 <= nLast ? m_vbriToc[static_cast<size_t>(nEntry + 1)] : m_nAudioEnd;
            const double dFraction =
                static_cast<double>(nFrame % m_nVbriFramesPerEntry) / m_nVbriFramesPerEntry;
            const long long nOffset =
                nEntry > nLast
                    ? m_nAudioEnd
                    : nA + static_cast<long long>(dFraction * static_cast<double>(nB - nA));
            return std::clamp(nOffset, m_nFirstAudio, m_nAudioEnd);
        }
        return fnEven(nFrames > 0 ? dAudioBytes / static_cast<double>(nFrames) : 0.0);
    case ESource::ConstantBitrate:
        return fnEven(m_dConstantFrameBytes);
    case ESource::None:
        break;
    }
    return 0;
}

bool CMpegStreamIndex::Load(long long nOffset)
{
    m_nBlockStart = nOffset;
    m_nBlockBytes = 0;
    if (std::fseek(m_file, static_cast<long>(nOffset), SEEK_SET) != 0)
        return false;
    const long long nWanted = std::min<long long>(BLOCK_BYTES, m_nAudioEnd - nOffset);
    if (nWanted <= 0)
        return false;
    m_nBlockBytes = std::fread(m_block.data(), 1, static_cast<size_t>(nWanted), m_file);
    return m_nBlockBytes > 0;
}

bool CMpegStreamIndex::WordAt(long long nOffset, uint32_t& nWord)
{
    if (!m_file || nOffset < 0 || nOffset + HEADER_BYTES > m_nAudioEnd)
        return false;
    if (nOffset < m_nBlockStart ||
        nOffset + HEADER_BYTES > m_nBlockStart + static_cast<long long>(m_nBlockBytes)) {
        if (!Load(nOffset) || m_nBlockBytes < HEADER_BYTES)
            return false;
    }
    const uint8_t* p = m_block.data() + (nOffset - m_nBlockStart);
    nWord = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return true;
}

long long CMpegStreamIndex::Resynchronise(long long nOffset)
{
    // No further than the decoder searches before it gives a stream up: the zeros of a file
    // still being written are not walked to their end.
    const long long nStop = std::min(m_nAudioEnd, nOffset + RESYNC_SEARCH_BYTES);
    for (long long nAt = nOffset; nAt + HEADER_BYTES <= nStop; ++nAt) {
        uint32_t nWord = 0;
        if (!WordAt(nAt, nWord))
            return -1;
        const int nFrameBytes = StreamFrameBytes(nWord);
        if (nFrameBytes == 0)
            continue;
        uint32_t nNext = 0;
        const long long nNextAt = nAt + nFrameBytes;
        if (nNextAt + HEADER_BYTES > m_nAudioEnd)
            return nNextAt <= m_nAudioEnd ? nAt : -1;
        if (WordAt(nNextAt, nNext) && StreamFrameBytes(nNext) > 0)
            return nAt;
    }
    return -1;
}

double CMpegStreamIndex::FreeFormatMeanFrameBytes()
{
    // Frames of one free-format stream differ only in their padding: the share of padded frames
    // among the first ones gives the mean length.
    long long nAt = m_nFirstAudio;
    long long nBytes = 0;
    int nFrames = 0;
    uint32_t nWord = 0;
    while (nFrames < CONSTANT_CHECK_FRAMES && WordAt(nAt, nWord) &&
           IsFreeFormatSuccessor(m_nFirstWord, nWord)) {
        const int nFrameBytes = MpegFreeFormatFrameBytes(nWord, m_nFreeFormatBytes);
        if (nAt + nFrameBytes > m_nAudioEnd)
            break;
        nBytes += nFrameBytes;
        nAt += nFrameBytes;
        ++nFrames;
    }
    return nFrames > 0 ? static_cast<double>(nBytes) / nFrames : m_nFreeFormatBytes;
}

int CMpegStreamIndex::StreamFrameBytes(uint32_t nWord) const
{
    SMpegFrameShape shape;
    if (!ReadFrameShape(nWord, shape) || shape.nFormat != m_first.nFormat)
        return 0;
    if (shape.nBitrate != 0)
        return shape.nFrameBytes;
    return m_nFreeFormatBytes > 0 && IsFreeFormatSuccessor(m_nFirstWord, nWord)
               ? MpegFreeFormatFrameBytes(nWord, m_nFreeFormatBytes)
               : 0;
}
