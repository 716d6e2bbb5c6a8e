// A chore that runs every so often on a timer of the thread it belongs to. A thread woken often
// for other work (while sound plays: for every frame) can run the chore from such a wake once
// it is nearly due; its interval then starts again, so the chore costs no wake of its own.
#pragma once

#include "platform/Clock.h"

#include <QTimer>

#include <chrono>
#include <functional>

class CPeriodicChore
{
public:
    // clock tells the time for RunIfNearlyDue (a test's clock must outlive the chore).
    CPeriodicChore(int nIntervalMs, std::function<void()> fnChore,
                   const CClock& clock = SteadyClock());
    CPeriodicChore(const CPeriodicChore&) = delete;
    CPeriodicChore& operator=(const CPeriodicChore&) = delete;

    // Starts the interval (again); the chore first runs when it ends.
    void Start();
    void Stop() { m_timer.stop(); }
    bool IsActive() const { return m_timer.isActive(); }

    // From a wake the thread has anyway: runs the chore now when its timer would fire within a
    // quarter of the interval, and starts the interval again. Nothing while stopped.
    void RunIfNearlyDue();

private:
    QTimer m_timer;
    const CClock& m_clock;
    std::function<void()> m_fnChore;
    // When the timer fires next, kept here: asking the timer for its remaining time costs a
    // lookup in the thread's timer list, and the check runs in every wake it shares.
    CClock::TimePoint m_tDue;
    std::chrono::steady_clock::duration
        m_nEarliness; // how long before m_tDue a shared wake runs the chore
    // The timer has just started an interval (started, or fired and went on): m_tDue moves.
    void IntervalStarted();
};
