// CWaveOutQueue: the buffers written to one open wave-out device and not yet played, between
// the program's thread and the sink's thread.
#pragma once

#include "WaveOut.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// The buffers written to one open device and not yet consumed, shared by the program's thread
// (which writes and resets) and the sink's thread (which consumes). Each buffer consumed or
// reset is handed to the return function, in queue order; it posts the done notification.
class CWaveOutQueue
{
public:
    using ReturnFunction = std::function<void(WAVEHDR*)>;

    explicit CWaveOutQueue(ReturnFunction fnReturn);
    CWaveOutQueue(const CWaveOutQueue&) = delete;
    CWaveOutQueue& operator=(const CWaveOutQueue&) = delete;

    // Appends a buffer. A zero-length buffer with nothing ahead of it is returned at once (at
    // the restart when the queue is paused).
    void Push(WAVEHDR* pHeader);
    // Returns every buffer still queued, in order, and forgets any partly played one.
    void ReturnAll();

    // Pull consumption: copies up to nBytes from the head of the queue into pDest, returning
    // each buffer as it is used up. Returns the number of bytes copied (fewer on underrun).
    size_t Read(void* pDest, size_t nBytes);

    // Paced consumption: waits for a buffer at the head of the queue and for its play time,
    // nBytesPerSecond (0: no waiting) counted from the end of the buffer before it; then hands
    // its bytes to fnConsume and returns it. Returns false once Stop has been called.
    bool PlayNext(uint32_t nBytesPerSecond,
                  const std::function<void(const char* pData, size_t nBytes)>& fnConsume);
    // Makes PlayNext return false from now on (and wakes it).
    void Stop();
    // Holds the queue: while paused, Read copies nothing and PlayNext waits; a buffer whose
    // play time was running when the pause came plays its whole time again after it, so the
    // paced sinks lose nothing and keep their real-time pace from the restart on.
    void SetPaused(bool bPaused);

private:
    void ReturnFinishedLocked();

    ReturnFunction m_fnReturn;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WAVEHDR*> m_queue;
    size_t m_nHeadOffset = 0;   // bytes of the head buffer already read
    uint64_t m_nResetCount = 0; // changes with every ReturnAll, so a waiting PlayNext notices
    bool m_bStopped = false;
    bool m_bPaused = false;
    uint64_t m_nPauseCount = 0; // changes with every pause, so a waiting PlayNext notices
    bool m_bClockRunning = false;
    std::chrono::steady_clock::time_point m_tPlayedUntil;
};
