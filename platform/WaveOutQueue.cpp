// The queue of written buffers between the program's thread and a sink's thread.
#include "platform/WaveOutQueue.h"

#include <algorithm>
#include <cstring>

CWaveOutQueue::CWaveOutQueue(ReturnFunction fnReturn) : m_fnReturn(std::move(fnReturn)) {}

// Hands back the buffers at the head that have nothing (left) to play: zero-length ones.
// Called only while the queue is not paused.
void CWaveOutQueue::ReturnFinishedLocked()
{
    while (!m_queue.empty() && m_queue.front()->dwBufferLength == m_nHeadOffset) {
        WAVEHDR* pHeader = m_queue.front();
        m_queue.pop_front();
        m_nHeadOffset = 0;
        m_fnReturn(pHeader);
    }
}

void CWaveOutQueue::Push(WAVEHDR* pHeader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool bWasEmpty = m_queue.empty();
    if (bWasEmpty)
        m_tProgress = std::chrono::steady_clock::now();
    m_queue.push_back(pHeader);
    if (!bWasEmpty)
        return;
    if (!m_bPaused)
        ReturnFinishedLocked();
    // A paced stream waits for a first buffer or for the play time of the head one, which a
    // buffer queued behind it does not change: only a buffer into an empty queue wakes it (a
    // wake per buffer would cost the stream's thread a needless turn every buffer).
    m_wake.notify_all();
}

void CWaveOutQueue::ReturnAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tProgress = std::chrono::steady_clock::now();
    ReturnQueuedLocked();
}

// Hands every queued buffer back unplayed; a stream waiting on the head buffer notices the reset
// and starts its clock afresh with the next one.
void CWaveOutQueue::ReturnQueuedLocked()
{
    while (!m_queue.empty()) {
        WAVEHDR* pHeader = m_queue.front();
        m_queue.pop_front();
        m_fnReturn(pHeader);
    }
    m_nHeadOffset = 0;
    m_bClockRunning = false;
    ++m_nResetCount;
    // What was queued is gone: the count of what is heard starts again.
    m_nHeardRuns = 0;
    m_nNewestRun = -1;
    m_nConsumedBytes = 0;
    m_bHeadRunNoted = false;
    m_wake.notify_all();
}

size_t CWaveOutQueue::Read(void* pDest, size_t nBytes)
{
    return Read(pDest, nBytes, Clock::now());
}

size_t CWaveOutQueue::Read(void* pDest, size_t nBytes, Clock::time_point tHeard)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* pOut = static_cast<char*>(pDest);
    size_t nDone = 0;
    if (m_bPaused || m_eFault != EWaveOutFault::None)
        return 0;
    ReturnFinishedLocked();
    while (nDone < nBytes && !m_queue.empty()) {
        const WAVEHDR* pHead = m_queue.front();
        const size_t nTake =
            std::min<size_t>(pHead->dwBufferLength - m_nHeadOffset, nBytes - nDone);
        std::memcpy(pOut + nDone, pHead->lpData + m_nHeadOffset, nTake);
        nDone += nTake;
        m_nHeadOffset += nTake;
        ReturnFinishedLocked();
    }
    if (nDone > 0) {
        m_tProgress = std::chrono::steady_clock::now();
        NoteHeardLocked(tHeard, nDone, m_nByteRate, false);
        m_nConsumedBytes += nDone;
    }
    return nDone;
}

bool CWaveOutQueue::PlayNext(uint32_t nBytesPerSecond, const Consumer& fnConsume)
{
    using namespace std::chrono;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopped || (!m_bPaused && !m_queue.empty()); });
        if (m_bStopped)
            return false;
        WAVEHDR* pHead = m_queue.front();
        if (nBytesPerSecond != 0) {
            // The buffer plays from the end of the one before it, or from now after a gap.
            const auto tNow = steady_clock::now();
            m_tProgress = tNow; // taken: its play time is running
            const auto tStart = m_bClockRunning && m_tPlayedUntil > tNow ? m_tPlayedUntil : tNow;
            const auto tDue = tStart + nanoseconds(uint64_t{pHead->dwBufferLength} * 1000000000ull /
                                                   nBytesPerSecond);
            const uint64_t nResetCount = m_nResetCount;
            const uint64_t nPauseCount = m_nPauseCount;
            if (!m_bHeadRunNoted)
                NoteHeardLocked(tStart, pHead->dwBufferLength, nBytesPerSecond, true);
            m_bHeadRunNoted = false;
            m_wake.wait_until(lock, tDue, [&] {
                return m_bStopped || m_nResetCount != nResetCount || m_nPauseCount != nPauseCount;
            });
            if (m_bStopped)
                return false;
            if (m_nResetCount != nResetCount)
                continue; // the buffer was given back unplayed
            if (m_nPauseCount != nPauseCount) {
                m_bClockRunning = false; // held: its time starts again at the restart
                continue;
            }
            m_tPlayedUntil = tDue;
            m_bClockRunning = true;
        }
        // Heard at once when there is no pacing; a paced buffer's run was noted as its play
        // time began.
        if (nBytesPerSecond == 0)
            NoteHeardLocked(steady_clock::now(), pHead->dwBufferLength, 0, false);
        QString strFailure;
        const bool bWritten = fnConsume(pHead->lpData, pHead->dwBufferLength, &strFailure);
        m_tProgress = steady_clock::now();
        if (!bWritten) {
            FailLocked(EWaveOutFault::OutputFailed, strFailure);
            return true;
        }
        m_queue.pop_front();
        m_nHeadOffset = 0;
        m_nConsumedBytes += pHead->dwBufferLength;
        // The buffer behind it plays on from the end of its time: noted before this one's
        // return is posted, so that whoever handles the return finds the next one heard.
        if (nBytesPerSecond != 0 && !m_queue.empty() && !m_bPaused) {
            NoteHeardLocked(m_tPlayedUntil, m_queue.front()->dwBufferLength, nBytesPerSecond, true);
            m_bHeadRunNoted = true;
        }
        m_fnReturn(pHead);
        ReturnFinishedLocked();
        return true;
    }
}

void CWaveOutQueue::SetPaused(bool bPaused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bPaused == m_bPaused)
        return;
    m_bPaused = bPaused;
    if (bPaused && m_nNewestRun >= 0 && m_heard[m_nNewestRun].bPaced) {
        // The paced buffer playing stops being heard here; it plays again from its start
        // after the pause.
        SHeardRun& run = m_heard[m_nNewestRun];
        run.nBytes = HeardBytesLocked(Clock::now()) - run.nFirstByte;
        run.bPaced = false;
    }
    if (bPaused) {
        ++m_nPauseCount;
        m_bHeadRunNoted = false; // its time starts again at the restart
    } else
        ReturnFinishedLocked(); // empty buffers held by the pause
    m_bClockRunning = false;
    m_tProgress = std::chrono::steady_clock::now();
    m_wake.notify_all();
}

void CWaveOutQueue::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopped = true;
    m_wake.notify_all();
}

void CWaveOutQueue::Fail(EWaveOutFault eFault, const QString& strReason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FailLocked(eFault, strReason);
}

void CWaveOutQueue::FailLocked(EWaveOutFault eFault, const QString& strReason)
{
    if (m_eFault != EWaveOutFault::None || eFault == EWaveOutFault::None)
        return;
    m_eFault = eFault;
    m_strFaultReason = strReason;
    ReturnQueuedLocked();
}

EWaveOutFault CWaveOutQueue::Fault(QString* pstrReason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pstrReason)
        *pstrReason = m_strFaultReason;
    return m_eFault;
}

bool CWaveOutQueue::IsStalled(int nLimitMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_eFault == EWaveOutFault::None && !m_bPaused && !m_queue.empty() &&
           std::chrono::steady_clock::now() - m_tProgress >= std::chrono::milliseconds(nLimitMs);
}

void CWaveOutQueue::SetByteRate(uint32_t nBytesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nByteRate = nBytesPerSecond;
}

// Notes nBytes from the first byte not yet consumed, heard from tStart on. The bytes count as
// consumed once their consumer has them, which for a paced buffer is the end of its time.
void CWaveOutQueue::NoteHeardLocked(Clock::time_point tStart, uint64_t nBytes,
                                    uint32_t nBytesPerSecond, bool bPaced)
{
    m_nNewestRun = (m_nNewestRun + 1) % HEARD_RUNS;
    m_nHeardRuns = std::min(m_nHeardRuns + 1, HEARD_RUNS);
    m_heard[m_nNewestRun] = SHeardRun{tStart, m_nConsumedBytes, nBytes, nBytesPerSecond, bPaced};
}

uint64_t CWaveOutQueue::HeardBytesLocked(Clock::time_point t) const
{
    const SHeardRun* pOldest = nullptr;
    for (int n = 0; n < m_nHeardRuns; ++n) {
        const SHeardRun& run = m_heard[(m_nNewestRun - n + HEARD_RUNS) % HEARD_RUNS];
        pOldest = &run;
        if (run.tStart > t)
            continue;
        if (run.nBytesPerSecond == 0)
            return run.nFirstByte + run.nBytes;
        const auto nElapsedNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(t - run.tStart).count();
        const uint64_t nHeard =
            static_cast<uint64_t>(nElapsedNs) * run.nBytesPerSecond / 1000000000ull;
        return run.nFirstByte + std::min(nHeard, run.nBytes);
    }
    // Nothing noted had begun by then: at most the oldest run's first byte.
    return pOldest ? pOldest->nFirstByte : 0;
}

uint64_t CWaveOutQueue::HeardBytes(Clock::time_point t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return HeardBytesLocked(t);
}

CWaveOutQueue::Clock::time_point CWaveOutQueue::HeardTime(uint64_t nByte)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nHeardRuns == 0)
        return Clock::now();
    const SHeardRun* pRun = nullptr;
    int n = 0;
    for (; n < m_nHeardRuns; ++n) {
        pRun = &m_heard[(m_nNewestRun - n + HEARD_RUNS) % HEARD_RUNS];
        // The newest run holding it, or the first one past it from the newest on.
        if (pRun->nFirstByte <= nByte && (n == 0 || nByte < pRun->nFirstByte + pRun->nBytes))
            break;
    }
    Clock::time_point tStart = pRun->tStart;
    if (tStart == Clock::time_point::max()) {
        // Not started yet: as if it followed the run before it without a gap.
        const SHeardRun* pBefore = n + 1 < m_nHeardRuns
                                       ? &m_heard[(m_nNewestRun - n - 1 + HEARD_RUNS) % HEARD_RUNS]
                                       : nullptr;
        if (!pBefore || pBefore->tStart == Clock::time_point::max() ||
            pBefore->nBytesPerSecond == 0)
            return Clock::now();
        tStart = pBefore->tStart + std::chrono::nanoseconds(pBefore->nBytes * 1000000000ull /
                                                            pBefore->nBytesPerSecond);
    }
    if (nByte < pRun->nFirstByte || pRun->nBytesPerSecond == 0)
        return tStart;
    const uint64_t nOffsetNs = (nByte - pRun->nFirstByte) * 1000000000ull / pRun->nBytesPerSecond;
    return tStart + std::chrono::nanoseconds(nOffsetNs);
}

void CWaveOutQueue::StartPendingRun(Clock::time_point t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nNewestRun >= 0 && m_heard[m_nNewestRun].tStart == Clock::time_point::max())
        m_heard[m_nNewestRun].tStart = t;
}
