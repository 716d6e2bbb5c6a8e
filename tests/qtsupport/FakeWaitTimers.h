// Timers for tests on a clock that stands still until the test moves it on: each wait ends, in
// the order the waits end, as the clock passes its end, and the timer's callback runs then,
// inside Advance. Waits started by a callback count from the moment it runs.
#pragma once

#include "platform/WaitTimer.h"

#include <chrono>
#include <optional>
#include <vector>

class CFakeWaitTimers : public CWaitTimers
{
public:
    using Duration = std::chrono::milliseconds;

    CFakeWaitTimers() = default;
    CFakeWaitTimers(const CFakeWaitTimers&) = delete;
    CFakeWaitTimers& operator=(const CFakeWaitTimers&) = delete;

    std::unique_ptr<CWaitTimer> MakeTimer(std::function<void()> fnElapsed) override;

    // Moves the clock on by step, ending every wait that ends by then.
    void Advance(Duration step);
    // The time since the timers were made, as the clock has been moved.
    Duration Now() const { return m_now; }
    // How long until the next wait under way ends; none when no wait is under way.
    std::optional<Duration> NextWait() const;

private:
    class CTimer;
    // The wait that ends first (by its end, then by its start) no later than at; null if none.
    CTimer* FirstEndingBy(Duration at) const;

    Duration m_now{0};
    long long m_nStarts = 0; // orders waits that end at the same moment by their start
    std::vector<CTimer*> m_timers;
};
