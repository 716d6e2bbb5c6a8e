// CHeardFrames: the spectral lines of the frames queued on the sound device, each kept with
// its place in the device's count of bytes, until a newer frame is heard; and the choice of the
// frame a paint draws.
#pragma once

#include "decoder/MpegAudioDecoder.h"

#include <cstdint>

// One frame's lines as the decoder left them after it (both granule and both channel slots,
// what the frame did not write included), with the counts the frame produced.
struct SFrameLines
{
    double dSpectrum[2][2][CMpegAudioDecoder::GRANULE_LINES];
    int nGranules = 0;
    int nChannels = 0;
    long long nFrame = -1;       // frames queued since the file was opened before this one
    long long nStreamSample = 0; // sample pairs of the stream before its first one
    int nSamplingRate = 0;
    uint64_t nFirstByte = 0; // its first byte in the device's count
};

class CHeardFrames
{
public:
    // Frames kept: those queued (ten), those the sound server still holds after the device
    // gave their buffers back, and half a second of picture delay at 44.1 kHz.
    static constexpr int CAPACITY = 48;

    CHeardFrames() = default;
    CHeardFrames(const CHeardFrames&) = delete;
    CHeardFrames& operator=(const CHeardFrames&) = delete;

    // Keeps decoder's lines for the frame just queued with nBytes of sound. Its first byte is
    // the sum of the bytes queued before it since the last Restart, and nLeadBytes more where
    // sound of earlier frames is still to be queued ahead of it (a trim holds back a stream's
    // last samples); nStreamSample is where it starts in the stream.
    void Add(const CMpegAudioDecoder& decoder, uint32_t nBytes, long long nStreamSample,
             uint64_t nLeadBytes = 0);
    // nBytes of sound queued that no frame of its own brought (samples held back before).
    void AddQueuedBytes(uint32_t nBytes) { m_nQueuedBytes += nBytes; }
    // The sound from byte nByte on will not be queued after all (a join cut it): the frames
    // that start there go.
    void DropFrom(uint64_t nByte);
    // A new file follows in the same count of bytes: its frames are numbered from 0.
    void StartFile() { m_nFrameBase = m_nNextSequence; }
    // The device counts from 0 again (a new device, or a reset): every frame not yet picked
    // will not be heard and goes; the one picked last stays for paints until a new one is.
    // The frame numbers go on from where they were.
    void Restart();
    // Restart, and the frame numbers start again at 0 (a new file).
    void Reset();

    // The newest frame whose first byte is among the nHeardBytes heard; the frame picked last
    // when none is (it stays until a newer one is heard); null when nothing has been heard and
    // nothing picked.
    const SFrameLines* PickHeard(uint64_t nHeardBytes);
    // The frame after the one picked last (the first one kept when that is gone), or the one
    // picked last when none follows: every frame in order, one per call.
    const SFrameLines* PickNext();
    // The frame queued last since the last Restart; null when there is none.
    const SFrameLines* Newest() const;
    // The frame picked last, while it is kept; null otherwise.
    const SFrameLines* Picked() const;
    // The first byte of the frame after the one picked last; false when none is queued yet.
    bool NextFirstByte(uint64_t* pnByte) const;
    // Bytes queued since the last Restart.
    uint64_t QueuedBytes() const { return m_nQueuedBytes; }

private:
    const SFrameLines* Kept(long long nSequence) const;

    SFrameLines m_frames[CAPACITY];
    long long m_nNextSequence = 0; // the sequence number of the next frame added
    long long m_nFirstUnheard = 0; // frames before it were dropped by a restart
    long long m_nPicked = -1;      // the sequence number of the frame picked last
    long long m_nFrameBase = 0;    // the sequence number of the file's first frame
    uint64_t m_nQueuedBytes = 0;
};
