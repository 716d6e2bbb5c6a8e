// CQuitOnSignals: SIGINT and SIGTERM (Ctrl+C, a desktop logout) end the program as its Exit
// command does, on the GUI thread, so that a WAV output gets its header and temporary files are
// removed. A second signal while that is under way ends the program at once, as without this.
//
// The signal handler can do nothing but write a byte to a pipe that the event loop watches; the
// pipe's write end is the one program-wide value the handler needs. One object at a time.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class CQuitOnSignals : public QObject
{
    Q_OBJECT
public:
    // fnQuit runs on the GUI thread when a signal arrives.
    explicit CQuitOnSignals(std::function<void()> fnQuit);
    // Gives the signals back their default action.
    ~CQuitOnSignals() override;
    CQuitOnSignals(const CQuitOnSignals&) = delete;
    CQuitOnSignals& operator=(const CQuitOnSignals&) = delete;

    // False when the pipe or the handlers could not be set up (the signals then end the
    // program at once, as they always did).
    bool IsWatching() const { return m_pNotifier != nullptr; }

private:
    void OnSignal();

    std::function<void()> m_fnQuit;
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
};
