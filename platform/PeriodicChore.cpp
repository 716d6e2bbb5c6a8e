// A periodic chore that shares the wakes of its thread.
#include "PeriodicChore.h"

#include <utility>

CPeriodicChore::CPeriodicChore(int nIntervalMs, std::function<void()> fnChore)
    : m_fnChore(std::move(fnChore))
{
    m_timer.setInterval(nIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_fnChore(); });
}

void CPeriodicChore::RunIfNearlyDue()
{
    if (!m_timer.isActive())
        return;
    const int nRemainingMs = m_timer.remainingTime();
    if (nRemainingMs < 0 || nRemainingMs > m_timer.interval() / 4)
        return;
    m_timer.start();
    m_fnChore();
}
