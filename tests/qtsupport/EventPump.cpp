/*
 * Waits in short slices, handing out wave-out notifications as they arrive and testing the
 * condition again after each slice.
 */
#include "EventPump.h"

#include "platform/WaveOut.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

bool PumpUntil(const std::function<bool()>& fnDone, int nLimitMs)
{
    const QDeadlineTimer deadline(nLimitMs);
    // Hands out what has already arrived, so fnDone can hold without any waiting.
    WaveOutDeliverNotifications();
    while (!fnDone()) {
        if (deadline.hasExpired())
            return false;
        WaveOutWaitForNotifications(50);
    }
    return true;
}

bool PumpEventsUntil(const std::function<bool()>& fnDone, int nLimitMs)
{
    const QDeadlineTimer deadline(nLimitMs);
    while (!fnDone()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        WaveOutWaitForNotifications(20);
    }
    return true;
}

void PumpUntilQuiet()
{
    while (WaveOutWaitForNotifications(100) > 0) {
    }
}
