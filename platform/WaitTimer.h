// One-shot waits that a class is given rather than owning QTimers of its own, so that a test
// can run them on a clock it moves on itself instead of waiting in real time. The program's
// waits are Qt's timers; a test's end when the test says so much time has passed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class CWaitTimer
{
public:
    virtual ~CWaitTimer() = default;
    // Starts the wait, or starts it again from now; when it has passed, the timer's callback
    // runs once.
    virtual void Start(std::chrono::milliseconds wait) = 0;
    // Nothing runs for the wait under way; also when the timer is destroyed.
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class CWaitTimers
{
public:
    virtual ~CWaitTimers() = default;
    // A timer whose callback runs on the thread that made it; the maker must outlive it.
    virtual std::unique_ptr<CWaitTimer> MakeTimer(std::function<void()> fnElapsed) = 0;
};

// Qt's timers, the program's own. It holds no state, so it serves every caller.
CWaitTimers& QtWaitTimers();
