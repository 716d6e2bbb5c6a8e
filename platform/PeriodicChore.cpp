// A periodic chore that shares the wakes of its thread.
#include "platform/PeriodicChore.h"

#include <utility>

// Runs a chore on a repeating timer and lets code that is already awake run it slightly early,
// which restarts the interval and so puts off the timer's own wake.
CPeriodicChore::CPeriodicChore(int nIntervalMs, std::function<void()> fnChore, const CClock& clock)
    : m_clock(clock), m_fnChore(std::move(fnChore)),
      m_nEarliness(std::chrono::milliseconds(nIntervalMs) / 4)
{
    m_timer.setInterval(nIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        IntervalStarted();
        m_fnChore();
    });
}

void CPeriodicChore::Start()
{
    m_timer.start();
    IntervalStarted();
}

void CPeriodicChore::IntervalStarted()
{
    m_tDue = m_clock.Now() + std::chrono::milliseconds(m_timer.interval());
}

void CPeriodicChore::RunIfNearlyDue()
{
    // At a 1000 ms interval the earliness is 250 ms, so calls from 750 ms on run the chore.
    if (!m_timer.isActive() || m_clock.Now() < m_tDue - m_nEarliness)
        return;
    Start();
    m_fnChore();
}
