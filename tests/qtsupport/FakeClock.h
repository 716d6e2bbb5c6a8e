// A clock for tests: it stands still until the test moves it on.
#pragma once

#include "platform/Clock.h"

class CFakeClock : public CClock
{
public:
    TimePoint Now() const override { return m_tNow; }
    void Advance(TimePoint::duration step) { m_tNow += step; }

private:
    TimePoint m_tNow{std::chrono::hours(1)};
};
