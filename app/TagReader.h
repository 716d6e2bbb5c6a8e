// CTagReader: reads the tags of one file at a time on a thread of its own, so that the window
// never waits on a slow disk or a large file. The result comes back as a signal on the thread
// the reader was made on (the GUI thread). A request made while another file is read replaces
// any request still waiting: only the latest file matters.
#pragma once

#include "app/TrackTags.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class CTagReader : public QObject
{
    Q_OBJECT
public:
    CTagReader() = default;
    // Waits for a read under way to end; ReadTrackTags reads a bounded part of a file, so that
    // is soon.
    ~CTagReader() override;
    CTagReader(const CTagReader&) = delete;
    CTagReader& operator=(const CTagReader&) = delete;

    // Reads the tags of strPath; TagsRead follows.
    void Request(const QString& strPath);

signals:
    void TagsRead(const QString& strPath, const STrackTags& tags);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_strWanted; // the file to read next, with m_bWanted
    bool m_bWanted = false;
    bool m_bStop = false;
    std::thread m_thread; // started by the first request
};
