// CFileReadThread: reads files on a thread of its own, so that the window never waits on a slow
// disk or a large file. Each file asked for is read there by the read function given, and the
// result comes back to the thread the reader was made on (the GUI thread), to the function
// given for it. Files are read in the order asked; a reader made to keep only the latest drops
// the files still waiting whenever another is asked for, as where only the newest file matters.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

template <typename Result> class CFileReadThread
{
public:
    enum class EWaiting
    {
        All,        // every file asked for is read, in turn
        LatestOnly, // a request replaces the files still waiting
    };
    using ReadFn = Result (*)(const QString& strPath);
    using DoneFn = std::function<void(const QString& strPath, const Result& result)>;

    CFileReadThread(ReadFn fnRead, DoneFn fnDone, EWaiting eWaiting)
        : m_fnRead(fnRead), m_fnDone(std::move(fnDone)), m_eWaiting(eWaiting)
    {}
    // Waits for the read under way to end (the read functions read a bounded part of a file);
    // the files still waiting are not read, and no result comes after this.
    ~CFileReadThread()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    CFileReadThread(const CFileReadThread&) = delete;
    CFileReadThread& operator=(const CFileReadThread&) = delete;

    // Reads each file after those asked for before (or instead of them, keeping the latest
    // only); a result follows for each file read.
    void Request(const QStringList& paths)
    {
        if (paths.isEmpty())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_eWaiting == EWaiting::LatestOnly)
                m_wanted.clear();
            m_wanted.insert(m_wanted.end(), paths.begin(), paths.end());
        }
        m_wake.notify_one();
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    // The files asked for and not yet read are not read; the one being read still reports.
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.clear();
    }

private:
    void Run()
    {
        for (;;) {
            QString strPath;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_bStop || !m_wanted.empty(); });
                if (m_bStop)
                    return;
                strPath = std::move(m_wanted.front());
                m_wanted.pop_front();
            }
            Result result = m_fnRead(strPath);
            // Delivered through an object of the thread the reader was made on: the results
            // still on their way when the reader goes are dropped with that object.
            QMetaObject::invokeMethod(
                &m_receiver,
                [this, strPath, result = std::move(result)]() { m_fnDone(strPath, result); },
                Qt::QueuedConnection);
        }
    }

    const ReadFn m_fnRead;
    const DoneFn m_fnDone;
    const EWaiting m_eWaiting;
    QObject m_receiver; // made on, and living in, the thread the reader was made on
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_wanted;
    bool m_bStop = false;
    std::thread m_thread; // started by the first request
};
