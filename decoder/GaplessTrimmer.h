// CGaplessTrimmer: cuts a stream's decoded output to the sound the encoder was given. The
// frames go in as they are decoded; what is to be played comes out: the samples at the start
// that the trim skips never, and the last samples of the stream held back as the frames go in,
// so that those the trim drops at the end are never handed out.
#pragma once

#include "decoder/StreamIndex.h"

#include <cstdint>
#include <span>
#include <vector>

class CGaplessTrimmer
{
public:
    // The most stereo pairs one call of Add takes: a frame.
    static constexpr int MAX_FRAME_PAIRS = 1152;

    // Allocates what the trim needs once; Add allocates nothing.
    explicit CGaplessTrimmer(const SGaplessTrim& trim);
    CGaplessTrimmer(const CGaplessTrimmer&) = delete;
    CGaplessTrimmer& operator=(const CGaplessTrimmer&) = delete;

    // Takes nPairs (at most MAX_FRAME_PAIRS) interleaved stereo pairs and returns the pairs now
    // to be played, interleaved; the span lasts until the next call. At the end of the stream
    // the pairs still held are the ones the trim drops.
    std::span<const int16_t> Add(const int16_t* pPairs, int nPairs);

private:
    long long m_nSkipLeft;
    size_t m_nHoldPairs;
    // The pairs held back, then those handed out by the last Add, interleaved.
    std::vector<int16_t> m_held;
    size_t m_nReadyPairs = 0;
};
