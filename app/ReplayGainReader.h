// CReplayGainReader: reads the ReplayGain of files on a thread of its own, in the order asked,
// so that the window never waits on a slow disk. Each result comes back as a signal on the
// thread the reader was made on (the GUI thread).
#pragma once

#include "app/ReplayGain.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CReplayGainReader : public QObject
{
    Q_OBJECT
public:
    CReplayGainReader() = default;
    // Waits for the read under way to end (a bounded part of one file); the files still
    // waiting are not read.
    ~CReplayGainReader() override;
    CReplayGainReader(const CReplayGainReader&) = delete;
    CReplayGainReader& operator=(const CReplayGainReader&) = delete;

    // Reads the gains of each file after those asked for before; GainRead follows for each.
    void Request(const QStringList& paths);
    // The files asked for and not yet read are not read (a new queue); the one being read
    // still reports.
    void Clear();

signals:
    void GainRead(const QString& strPath, const SReplayGain& gain);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_wanted;
    bool m_bStop = false;
    std::thread m_thread; // started by the first request
};
