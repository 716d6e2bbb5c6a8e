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
    // Nothing takes the place of the stream's end after all: hands out the pairs held back,
    // at most MAX_FRAME_PAIRS a call (call again while HeldPairs is not 0), and holds nothing
    // back from now on. The span lasts until the next call.
    std::span<const int16_t> Release();
    // Starts again with trim, as a new trimmer would (after a seek); allocates only when trim
    // holds back more than any trim before.
    void Reset(const SGaplessTrim& trim);
    // Holds back the stream's last nPairs from now on (a stream that was to play to its end
    // gets something to follow it): the pairs handed out already stay handed out, so when fewer
    // than nPairs come after this call, only those are dropped. Never holds back less than
    // before; may allocate, and the span of the last call is no longer valid.
    void HoldEnd(long long nPairs);

    // Pairs still to be skipped at the start, and pairs held back now (not handed out yet).
    long long SkipLeft() const { return m_nSkipLeft; }
    long long HeldPairs() const
    {
        return static_cast<long long>(m_held.size() / 2 - m_nReadyPairs);
    }

private:
    long long m_nSkipLeft;
    size_t m_nHoldPairs;
    // The pairs held back, then those handed out by the last Add, interleaved.
    std::vector<int16_t> m_held;
    size_t m_nReadyPairs = 0;
};
