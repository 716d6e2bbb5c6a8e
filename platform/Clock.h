// The time that timed work in the program goes by. The program reads the steady clock; a test
// hands in a clock of its own and moves it on, instead of sleeping until a moment comes.
#pragma once

#include <chrono>

class CClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~CClock() = default;
    virtual TimePoint Now() const = 0;
};

// The steady clock, the program's own. It holds no state, so it serves every caller.
const CClock& SteadyClock();
