// Test timers on a clock the test moves on.
#include "FakeWaitTimers.h"

#include <algorithm>
#include <utility>

// Enters itself in its owner's list for as long as it lives, so the owner must outlive it.
class CFakeWaitTimers::CTimer : public CWaitTimer
{
public:
    CTimer(CFakeWaitTimers& owner, std::function<void()> fnElapsed)
        : m_owner(owner), m_fnElapsed(std::move(fnElapsed))
    {
        m_owner.m_timers.push_back(this);
    }
    ~CTimer() override { std::erase(m_owner.m_timers, this); }

    void Start(std::chrono::milliseconds wait) override
    {
        m_bActive = true;
        // A negative wait counts as zero, so no wait ends before the present and the clock never
        // runs backwards.
        m_end = m_owner.m_now + std::max(wait, Duration(0));
        // A restart takes a new number and so queues behind waits that already end at the same
        // moment.
        m_nStart = ++m_owner.m_nStarts;
    }
    void Stop() override { m_bActive = false; }
    bool IsActive() const override { return m_bActive; }

    CFakeWaitTimers& m_owner;
    std::function<void()> m_fnElapsed;
    bool m_bActive = false;
    Duration m_end{0};
    long long m_nStart = 0;
};

std::unique_ptr<CWaitTimer> CFakeWaitTimers::MakeTimer(std::function<void()> fnElapsed)
{
    return std::make_unique<CTimer>(*this, std::move(fnElapsed));
}

CFakeWaitTimers::CTimer* CFakeWaitTimers::FirstEndingBy(Duration at) const
{
    CTimer* pFirst = nullptr;
    for (CTimer* pTimer : m_timers) {
        if (!pTimer->m_bActive || pTimer->m_end > at)
            continue;
        if (!pFirst || pTimer->m_end < pFirst->m_end ||
            (pTimer->m_end == pFirst->m_end && pTimer->m_nStart < pFirst->m_nStart))
            pFirst = pTimer;
    }
    return pFirst;
}

void CFakeWaitTimers::Advance(Duration step)
{
    const Duration target = m_now + step;
    // The search is repeated after each callback, so waits it starts can end in the same step: a
    // 30 ms timer that restarts itself runs at 30, 60 and 90 within Advance(100).
    while (CTimer* pTimer = FirstEndingBy(target)) {
        m_now = pTimer->m_end;
        // Cleared before the callback, which may start the timer again.
        pTimer->m_bActive = false;
        // The callback may destroy the timer it belongs to.
        const std::function<void()> fnElapsed = pTimer->m_fnElapsed;
        fnElapsed();
    }
    m_now = target;
}

std::optional<CFakeWaitTimers::Duration> CFakeWaitTimers::NextWait() const
{
    const CTimer* pFirst = FirstEndingBy(Duration::max());
    if (!pFirst)
        return std::nullopt;
    return pFirst->m_end - m_now;
}
