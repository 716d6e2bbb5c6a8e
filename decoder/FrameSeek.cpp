// Seeking: the input moves to a frame found by the stream index, and the frames before it that
// the target needs are decoded without being played: those whose main data the target's bit
// reservoir reaches back into, and the two before it, whose filterbank and synthesis state the
// target's first samples are made with. The frames played from there on are what decoding the
// whole stream from its start gives, to the bit.
#include "decoder/DecoderTables.h"
#include "decoder/StreamIndex.h"

#include <algorithm>
#include <cstring>

namespace {

// Frames decoded before the target for the filterbank overlap and the synthesis history: the
// last frame's output depends on the overlap of the frame before it, and at the lower sampling
// frequencies one frame's 18 synthesis steps just cover the 16 the history holds.
constexpr long long HISTORY_FRAMES = 2;
// Largest main_data_begin: how far back into earlier frames a frame's main data may start.
constexpr int MPEG1_RESERVOIR_BYTES = 511;
constexpr int LSF_RESERVOIR_BYTES = 255;
// Bound on the frames decoded for the reservoir, for streams of tiny frames.
constexpr long long MAX_RESERVOIR_FRAMES = 64;
constexpr int SYNTH_COLUMNS = 16;

// Synthesis steps (each 32 samples of a channel) per frame of shape.
int SynthesisStepsPerFrame(const SMpegFrameShape& shape)
{
    return shape.nSamplesPerFrame / 32;
}

} // namespace

bool CMpegAudioDecoder::SeekInput(long long nOffset, long long nAudioEnd)
{
    if (!m_pFile || !m_pInBuf || nOffset < 0 || std::fseek(m_pFile, nOffset, SEEK_SET) != 0)
        return false;
    m_nInputBytesLeft = nAudioEnd >= 0 ? std::max(0LL, nAudioEnd - nOffset) : -1;
    // The reader starts afresh, as after Open; the frame search takes a header of the stream's
    // format where the input now starts, and confirms any other by the header after it.
    m_nFrameBits = 0;
    m_nInPos = 0;
    m_nBitsLeft = 0;
    m_nInEndPos = NO_END_POS;
    m_bInputEnd = 0;
    m_nStreamEnd = 0;
    m_nSearchedBytes = 0;
    m_nSamples = 0;
    ResetMainData();
    ResetLayer12Spectrum();
    return true;
}

long long CMpegAudioDecoder::PrimingFrames(const CMpegStreamIndex& index, long long nFrame) const
{
    const SMpegFrameShape& shape = index.FirstFrame();
    long long nPrime = std::min(nFrame, HISTORY_FRAMES);
    if (shape.nLayer == 3) {
        // Frames before the history ones until their main data cover the reservoir's reach.
        const int nOverhead = MpegMinimumFrameBytes(shape.bCrc, shape.nSideInfoBytes);
        const int nReach = shape.nId == 1 ? MPEG1_RESERVOIR_BYTES : LSF_RESERVOIR_BYTES;
        long long nFirst = nFrame - nPrime;
        // In 64 bits: where the index places frames by an estimate, one "frame" may span the
        // whole of a large file.
        long long nHave = 0;
        while (nFirst > 0 && nHave < nReach && nPrime < HISTORY_FRAMES + MAX_RESERVOIR_FRAMES) {
            const long long nBytes = index.FrameOffset(nFirst) - index.FrameOffset(nFirst - 1);
            nHave += std::max<long long>(1, nBytes - nOverhead);
            --nFirst;
            ++nPrime;
        }
    }
    return nPrime;
}

bool CMpegAudioDecoder::SeekFrame(const CMpegStreamIndex& index, long long nFrame)
{
    nFrame = std::clamp(nFrame, 0LL, index.FrameCount());
    const long long nPrime = PrimingFrames(index, nFrame);
    if (!SeekInput(index.FrameOffset(nFrame - nPrime), index.AudioEnd()))
        return false;
    const long long nHistory = std::min(nPrime, HISTORY_FRAMES);
    for (long long n = nPrime; n > nHistory && !m_nStreamEnd; --n)
        DecodeFrame();
    // Near the start there are too few frames before the target to fill the filter memories:
    // they start silent, as they do for a stream decoded from its start.
    if (nFrame - nHistory == 0) {
        std::memset(m_dOverlap, 0, sizeof(m_dOverlap));
        std::memset(m_dSynthBuf, 0, sizeof(m_dSynthBuf));
    }
    // The synthesis history is a ring whose sums run in ring order, so the last bit of every
    // sample depends on where the ring stands. It is set where decoding the stream from its
    // start would have it before the history frames (an information frame at the start counts
    // as a frame there); they then fill the ring as that decoding does.
    const SMpegFrameShape& shape = index.FirstFrame();
    const long long nDecoderFrame = nFrame - nHistory + (index.HasInformationFrame() ? 1 : 0);
    const long long nSteps = nDecoderFrame * SynthesisStepsPerFrame(shape);
    m_nSynthPos = static_cast<int>(((m_nOpenSynthPos - nSteps) % SYNTH_COLUMNS + SYNTH_COLUMNS) %
                                   SYNTH_COLUMNS);
    for (long long n = nHistory; n > 0 && !m_nStreamEnd; --n)
        DecodeFrame();
    m_nSamples = 0;
    return true;
}
