// CWaveOutQueue: the buffers written to one open wave-out device and not yet played, between
// the program's thread and the sink's thread.
#pragma once

#include "platform/WaveOut.h"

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
    // The bytes copied begin to be heard at tHeard (the stream knows how long its device holds
    // them), one after the other at the queue's byte rate; without tHeard, at once.
    using Clock = std::chrono::steady_clock;
    size_t Read(void* pDest, size_t nBytes);
    size_t Read(void* pDest, size_t nBytes, Clock::time_point tHeard);
    // For a stream that learns only later when what it read is heard: Read with tHeard
    // Clock::time_point::max() leaves the bytes waiting, and StartPendingRun(t) says they are
    // heard from t on.
    void StartPendingRun(Clock::time_point t);

    // Paced consumption: waits for a buffer at the head of the queue and for its play time,
    // nBytesPerSecond (0: no waiting) counted from the end of the buffer before it; then hands
    // its bytes to fnConsume and returns it. Returns false once Stop has been called. A consumer
    // that can write no more returns false with the reason: the queue then fails with
    // EWaveOutFault::OutputFailed before that buffer comes back, so whoever handles its return
    // already sees the fault.
    using Consumer = std::function<bool(const char* pData, size_t nBytes, QString* pstrFailure)>;
    bool PlayNext(uint32_t nBytesPerSecond, const Consumer& fnConsume);
    // Makes PlayNext return false from now on (and wakes it).
    void Stop();

    // The clock of what is heard. Bytes are counted from the queue's start or its last
    // ReturnAll, in the order they are consumed; HeardBytes(t) is how many of them have begun
    // to be heard by time t (a paced buffer is heard over its play time, pulled bytes from the
    // moment the stream named), and HeardTime(n) the time byte n is heard, estimated for bytes
    // not yet consumed as if they followed without a gap. Either is exact for the paced sinks
    // and as good as the stream's latency for the pulling ones.
    void SetByteRate(uint32_t nBytesPerSecond);
    uint64_t HeardBytes(Clock::time_point t);
    Clock::time_point HeardTime(uint64_t nByte);

    // Marks the device with a lasting fault (the first one counts) and returns every buffer
    // still queued; Read and PlayNext consume nothing from then on. Any thread may call it, but
    // not from inside a PlayNext consumer.
    void Fail(EWaveOutFault eFault, const QString& strReason = QString());
    EWaveOutFault Fault(QString* pstrReason = nullptr);
    // True when the queue has held a buffer with bytes to play, not paused, without any byte
    // being taken for at least nLimitMs.
    bool IsStalled(int nLimitMs);
    // Holds the queue: while paused, Read copies nothing and PlayNext waits; a buffer whose
    // play time was running when the pause came plays its whole time again after it, so the
    // paced sinks lose nothing and keep their real-time pace from the restart on.
    void SetPaused(bool bPaused);

private:
    // A run of consumed bytes and when its first one is heard; the rest follow at
    // nBytesPerSecond (0: all of them at once).
    struct SHeardRun
    {
        Clock::time_point tStart;
        uint64_t nFirstByte = 0;
        uint64_t nBytes = 0;
        uint32_t nBytesPerSecond = 0;
        bool bPaced = false; // a paced buffer's play time, which a pause cuts short
    };
    // Enough runs for a second and a half of SDL callbacks or of paced buffers.
    static constexpr int HEARD_RUNS = 64;
    void NoteHeardLocked(Clock::time_point tStart, uint64_t nBytes, uint32_t nBytesPerSecond,
                         bool bPaced);
    uint64_t HeardBytesLocked(Clock::time_point t) const;
    SHeardRun m_heard[HEARD_RUNS];
    int m_nHeardRuns = 0; // runs kept, the newest at m_nNewestRun
    int m_nNewestRun = -1;
    uint64_t m_nConsumedBytes = 0; // since the start or the last ReturnAll
    uint32_t m_nByteRate = 0;
    bool m_bHeadRunNoted = false; // the head buffer's play time has been noted ahead of it

    void ReturnFinishedLocked();
    void ReturnQueuedLocked();
    void FailLocked(EWaveOutFault eFault, const QString& strReason);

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
    // The last time the consumer took bytes, or the queue began to wait for it (a buffer into
    // an empty queue, the end of a pause, a reset).
    std::chrono::steady_clock::time_point m_tProgress = std::chrono::steady_clock::now();
    EWaveOutFault m_eFault = EWaveOutFault::None;
    QString m_strFaultReason;
};
