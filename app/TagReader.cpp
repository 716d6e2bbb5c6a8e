/*
 * Hands file paths to one worker thread through a single slot guarded by a mutex, and returns each
 * result through the event loop of this object's thread.
 */
#include "app/TagReader.h"

CTagReader::~CTagReader()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CTagReader::Request(const QString& strPath)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_strWanted = strPath;
        m_bWanted = true;
    }
    m_wake.notify_one();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void CTagReader::Run()
{
    for (;;) {
        QString strPath;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested before sleeping, so a request made before the thread gets
            // here is not missed.
            m_wake.wait(lock, [this] { return m_bStop || m_bWanted; });
            if (m_bStop)
                return;
            strPath = m_strWanted;
            m_bWanted = false;
        }
        // Read with the lock released, so Request can replace the waiting path meanwhile.
        STrackTags tags = ReadTrackTags(strPath);
        // Delivered on the reader's own thread; a reader gone by then takes nothing.
        QMetaObject::invokeMethod(
            this, [this, strPath, tags = std::move(tags)]() { emit TagsRead(strPath, tags); },
            Qt::QueuedConnection);
    }
}
