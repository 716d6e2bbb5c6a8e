// The frames on their way through the sound device and the choice of the one a paint draws.
#include "view/HeardFrames.h"

#include <algorithm>
#include <cstring>

void CHeardFrames::Add(const CMpegAudioDecoder& decoder, uint32_t nBytes, long long nStreamSample,
                       uint64_t nLeadBytes)
{
    // Slots are reused in a ring: sequence 50 overwrites slot 2, where frame 2 was, so a pointer
    // handed out earlier shows other lines once 48 newer frames are added.
    SFrameLines& frame = m_frames[m_nNextSequence % CAPACITY];
    std::memcpy(frame.dSpectrum, decoder.m_dSpectrum, sizeof(frame.dSpectrum));
    frame.nGranules = decoder.m_nSpectrumGranules;
    frame.nChannels = decoder.m_nSpectrumChannels;
    frame.nFrame = m_nNextSequence - m_nFrameBase;
    frame.nStreamSample = nStreamSample;
    frame.nSamplingRate = decoder.GetSamplingRate();
    // Taken before the count advances: with 4608 bytes queued and 400 held back, the frame starts
    // at byte 5008.
    frame.nFirstByte = m_nQueuedBytes + nLeadBytes;
    m_nQueuedBytes += nBytes;
    ++m_nNextSequence;
}

void CHeardFrames::DropFrom(uint64_t nByte)
{
    // The frames kept start in the order they were added, so those to go are the newest.
    const long long nFirst = std::max(m_nFirstUnheard, m_nNextSequence - CAPACITY);
    // Frames from before a restart are left alone, since their first bytes belong to an earlier
    // count.
    while (m_nNextSequence > nFirst &&
           m_frames[(m_nNextSequence - 1) % CAPACITY].nFirstByte >= nByte)
        --m_nNextSequence;
    // The dropped numbers are given out again; a pick left above them would make the new frames
    // look already drawn.
    m_nPicked = std::min(m_nPicked, m_nNextSequence - 1);
    m_nFrameBase = std::min(m_nFrameBase, m_nNextSequence);
}

void CHeardFrames::Restart()
{
    // Sequence numbers run on, so the frame picked last can still be found in its slot.
    m_nFirstUnheard = m_nNextSequence;
    m_nQueuedBytes = 0;
}

void CHeardFrames::Reset()
{
    Restart();
    m_nFrameBase = m_nNextSequence;
}

const SFrameLines* CHeardFrames::Kept(long long nSequence) const
{
    // After 100 frames only 52 to 99 are still in their slots.
    if (nSequence < 0 || nSequence >= m_nNextSequence || nSequence < m_nNextSequence - CAPACITY)
        return nullptr;
    return &m_frames[nSequence % CAPACITY];
}

const SFrameLines* CHeardFrames::Newest() const
{
    return m_nNextSequence > m_nFirstUnheard ? Kept(m_nNextSequence - 1) : nullptr;
}

const SFrameLines* CHeardFrames::Picked() const
{
    return Kept(m_nPicked);
}

const SFrameLines* CHeardFrames::PickHeard(uint64_t nHeardBytes)
{
    // Frames queued since the restart, the oldest still kept first.
    const long long nFirst = std::max(m_nFirstUnheard, m_nNextSequence - CAPACITY);
    long long nHeard = -1;
    for (long long n = m_nNextSequence - 1; n >= nFirst; --n) {
        // Strictly less: a frame starting at byte 4608 counts as heard from 4609 bytes on.
        if (m_frames[n % CAPACITY].nFirstByte < nHeardBytes) {
            nHeard = n;
            break;
        }
    }
    // A heard count that falls back, as when the picture delay grows, never moves the picture
    // backwards.
    if (nHeard >= 0 && nHeard > m_nPicked)
        m_nPicked = nHeard;
    return Picked();
}

const SFrameLines* CHeardFrames::PickNext()
{
    const long long nFirst = std::max(m_nFirstUnheard, m_nNextSequence - CAPACITY);
    // With 5 picked and 60 added, frames 6 to 11 are overwritten and 12 comes next.
    const long long nNext = std::max(m_nPicked + 1, nFirst);
    if (nNext < m_nNextSequence)
        m_nPicked = nNext;
    return Picked();
}

bool CHeardFrames::NextFirstByte(uint64_t* pnByte) const
{
    const long long nFirst = std::max(m_nFirstUnheard, m_nNextSequence - CAPACITY);
    const long long nNext = std::max(m_nPicked + 1, nFirst);
    if (nNext >= m_nNextSequence)
        return false;
    *pnByte = m_frames[nNext % CAPACITY].nFirstByte;
    return true;
}
