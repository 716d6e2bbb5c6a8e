// A chore that runs every so often on a timer of the thread it belongs to. A thread woken often
// for other work (while sound plays: for every frame) can run the chore from such a wake once
// it is nearly due; its interval then starts again, so the chore costs no wake of its own.
#pragma once

#include <QTimer>

#include <functional>

class CPeriodicChore
{
public:
    CPeriodicChore(int nIntervalMs, std::function<void()> fnChore);
    CPeriodicChore(const CPeriodicChore&) = delete;
    CPeriodicChore& operator=(const CPeriodicChore&) = delete;

    // Starts the interval (again); the chore first runs when it ends.
    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }
    bool IsActive() const { return m_timer.isActive(); }

    // From a wake the thread has anyway: runs the chore now when its timer would fire within a
    // quarter of the interval, and starts the interval again. Nothing while stopped.
    void RunIfNearlyDue();

private:
    QTimer m_timer;
    std::function<void()> m_fnChore;
};
