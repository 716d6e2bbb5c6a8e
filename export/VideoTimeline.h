// CVideoTimeline: which video frames show which picture. Video frame j is shown from time
// j / fps and shows the latest picture whose frame of sound has started by then. Times are
// counted in sample pairs of the video's sound track, from its start.
#pragma once

#include <cstdint>

class CVideoTimeline
{
public:
    // nSampleRate: pairs per second of the sound track; nFps: video frames per second.
    CVideoTimeline(int nSampleRate, int nFps);

    // A new picture, whose sound starts at pair nStart, is about to be given: returns how many
    // more frames the picture given before it shows (the frames not given out yet whose time
    // comes before nStart; none when the video has passed nStart). At the end of the sound,
    // nStart is the track's length: the last picture lasts to its end.
    int64_t AdvanceTo(int64_t nStart);

    // Frames given out so far.
    int64_t Frames() const { return m_nNextFrame; }
    // The pair at which video frame nFrame is shown (rounded up to a whole pair).
    int64_t FrameStartSample(int64_t nFrame) const;

private:
    int64_t m_nSampleRate;
    int64_t m_nFps;
    int64_t m_nNextFrame = 0;
};
