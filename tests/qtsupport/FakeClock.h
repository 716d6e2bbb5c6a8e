// A clock for tests: it stands still until the test moves it on.
#pragma once

#include "platform/Clock.h"

class CFakeClock : public CClock
{
public:
    TimePoint Now() const override { return m_tNow; }
    void Advance(std::chrono::milliseconds nStep) { m_tNow += nStep; }

private:
    TimePoint m_tNow{std::chrono::hours(1)};
};
