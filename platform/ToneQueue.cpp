// The tone queue: a ring of waiting tones and the one thread that sounds them in order.
#include "platform/ToneQueue.h"

#include <chrono>
#include <utility>

CToneQueue::CToneQueue(std::unique_ptr<CToneSounder> pSounder) : m_pSounder(std::move(pSounder)) {}

CToneQueue::~CToneQueue()
{
    Finish();
}

void CToneQueue::Add(int nFrequency, int nDuration, double dVolume)
{
    Queue(nFrequency, nDuration, dVolume, true);
}

bool CToneQueue::AddIfRoom(int nFrequency, int nDuration, double dVolume)
{
    return Queue(nFrequency, nDuration, dVolume, false);
}

bool CToneQueue::Queue(int nFrequency, int nDuration, double dVolume, bool bWaitForRoom)
{
    if (nDuration <= 0)
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!bWaitForRoom && m_nCount >= CAPACITY)
        return false;
    m_cvChanged.wait(lock, [this] { return m_nCount < CAPACITY; });
    m_tones[(m_nFirst + m_nCount) % CAPACITY] = {nFrequency, nDuration, dVolume};
    ++m_nCount;
    if (!m_bServing) {
        // A thread that has ended by itself is still to be joined; it no longer needs the lock.
        if (m_thread.joinable())
            m_thread.join();
        m_bServing = true;
        m_bEnding = false;
        m_thread = std::thread(&CToneQueue::Serve, this);
    }
    m_cvWork.notify_one();
    return true;
}

bool CToneQueue::IsIdle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsIdleLocked();
}

bool CToneQueue::WaitUntilIdle(int nLimitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, std::chrono::milliseconds(nLimitMs),
                                [this] { return IsIdleLocked(); });
}

void CToneQueue::Finish()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnding = true;
        m_cvWork.notify_one();
        // Taken out, so that a tone added meanwhile either reaches this thread (while it still
        // serves) or starts a new one, never joins this one a second time.
        thread = std::move(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

void CToneQueue::Serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cvWork.wait(lock, [this] { return m_nCount > 0 || m_bEnding; });
        if (m_nCount == 0) {
            m_bServing = false; // ending, and nothing left to sound
            return;
        }
        const STone tone = m_tones[m_nFirst];
        m_nFirst = (m_nFirst + 1) % CAPACITY;
        --m_nCount;
        m_bBusy = true;
        m_cvChanged.notify_all();

        lock.unlock();
        m_pSounder->Sound(tone.nFrequency, tone.nDuration, tone.dVolume);
        lock.lock();
        if (m_nCount > 0)
            continue;
        // The last tone for now: the sounder lets go of its device before the queue counts as
        // idle, so that whoever waits for the queue finds the device free.
        lock.unlock();
        m_pSounder->Rest();
        lock.lock();
        if (m_nCount > 0)
            continue;
        m_bBusy = false;
        m_cvChanged.notify_all();
    }
}
