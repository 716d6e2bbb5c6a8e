// Pumps for tests that wait on the sound device: deliver what arrives until a condition holds.
// The limits only keep a broken device or run from hanging the tests; they measure no speed.
#pragma once

#include <functional>

// Delivers wave-out notifications (and nothing else) until fnDone holds. False when the limit
// passed first.
bool PumpUntil(const std::function<bool()>& fnDone, int nLimitMs = 60000);

// Runs the Qt event loop and delivers wave-out notifications until fnDone holds, for tests of
// the whole application, whose timers and posted events take part.
bool PumpEventsUntil(const std::function<bool()>& fnDone, int nLimitMs = 60000);

// Delivers what is there and what it sets off, until nothing more comes for 100 ms.
void PumpUntilQuiet();
