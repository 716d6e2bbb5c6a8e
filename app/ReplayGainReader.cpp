/*
 * Hands file paths to a single worker thread and brings each file's gains back as a signal.
 * Request queues paths under the mutex and wakes Run, which takes one, reads it with the lock
 * released and posts the result to the thread the reader belongs to. The destructor stops and
 * joins the worker.
 */
#include "app/ReplayGainReader.h"

#include "app/ReplayGainTags.h"

CReplayGainReader::~CReplayGainReader()
{
    {
        // Set under the mutex, so the worker cannot miss the wake between testing its condition
        // and going to sleep.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CReplayGainReader::Request(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.insert(m_wanted.end(), paths.begin(), paths.end());
    }
    m_wake.notify_one();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void CReplayGainReader::Clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_wanted.clear();
}

void CReplayGainReader::Run()
{
    for (;;) {
        QString strPath;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStop || !m_wanted.empty(); });
            // Stop is tested before the queue, so paths still waiting are dropped.
            if (m_bStop)
                return;
            strPath = std::move(m_wanted.front());
            m_wanted.pop_front();
        }
        const SReplayGain gain = ReadReplayGain(strPath);
        // Delivered on the reader's own thread; a reader gone by then takes nothing.
        QMetaObject::invokeMethod(
            this, [this, strPath, gain]() { emit GainRead(strPath, gain); }, Qt::QueuedConnection);
    }
}
