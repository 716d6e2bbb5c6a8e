// The video's frames against the sound's pairs, in whole numbers: frame j starts at pair
// j * rate / fps, so no rounding builds up over a long video.
#include "export/VideoTimeline.h"

#include <algorithm>

CVideoTimeline::CVideoTimeline(int nSampleRate, int nFps)
    : m_nSampleRate(std::max(nSampleRate, 1)), m_nFps(std::max(nFps, 1))
{}

int64_t CVideoTimeline::FrameStartSample(int64_t nFrame) const
{
    return (nFrame * m_nSampleRate + m_nFps - 1) / m_nFps;
}

int64_t CVideoTimeline::AdvanceTo(int64_t nStart)
{
    // Frame j comes before pair n when j * rate < n * fps: the frames before n are
    // ceil(n * fps / rate).
    const int64_t nEnd =
        nStart > 0 ? (nStart * m_nFps + m_nSampleRate - 1) / m_nSampleRate : int64_t{0};
    const int64_t nFrames = std::max<int64_t>(nEnd - m_nNextFrame, 0);
    m_nNextFrame += nFrames;
    return nFrames;
}
