// The render's progress and closing lines.
#include "export/RenderProgress.h"

#include <algorithm>
#include <cmath>

namespace {

// m:ss, or h:mm:ss from an hour on; whole seconds, rounded down.
QString Clock(double dSeconds)
{
    // A negative time counts as zero, and the cast drops the fraction: 3725.9 becomes 3725, shown
    // as 1:02:05.
    const long long nSeconds = static_cast<long long>(std::max(dSeconds, 0.0));
    const long long nHours = nSeconds / 3600;
    const int nMinutes = static_cast<int>(nSeconds / 60 % 60);
    const int nRest = static_cast<int>(nSeconds % 60);
    if (nHours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(nHours)
            .arg(nMinutes, 2, 10, QLatin1Char('0'))
            .arg(nRest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(nMinutes).arg(nRest, 2, 10, QLatin1Char('0'));
}

// Seconds of sound per second of clock; 0 when no time has passed, which also avoids dividing by
// zero.
double Speed(double dDoneSeconds, double dElapsedSeconds)
{
    return dElapsedSeconds > 0.0 ? dDoneSeconds / dElapsedSeconds : 0.0;
}

} // namespace

QString RenderProgressText(double dDoneSeconds, double dTotalSeconds, double dElapsedSeconds)
{
    const double dSpeed = Speed(dDoneSeconds, dElapsedSeconds);
    // The sound may run a little past a length taken from the file's headers.
    const double dTotal = std::max(dTotalSeconds, dDoneSeconds);
    // Tests the length as given, since dTotal has already been raised to the time done. Past this
    // return dTotal is above zero, so the division below is sound.
    if (dTotalSeconds <= 0.0)
        return QStringLiteral("video: %1 rendered, %2 x real time")
            .arg(Clock(dDoneSeconds))
            .arg(dSpeed, 0, 'f', 1);
    // Rounded down, so 149.9 of 150 seconds still shows 99%.
    const int nPercent = static_cast<int>(std::floor(100.0 * dDoneSeconds / dTotal));
    // Rounded up before Clock cuts fractions: 87 seconds left at 12 x is 7.25, shown as 0:08.
    // Without a speed there is no estimate.
    const QString strLeft =
        dSpeed > 0.0 ? Clock(std::ceil((dTotal - dDoneSeconds) / dSpeed)) : QStringLiteral("?");
    return QStringLiteral("video: %1% (%2 of %3), %4 x real time, %5 left")
        .arg(nPercent)
        .arg(Clock(dDoneSeconds), Clock(dTotal))
        .arg(dSpeed, 0, 'f', 1)
        .arg(strLeft);
}

QString RenderDoneText(const QString& strPath, double dSeconds, double dElapsedSeconds,
                       long long nFrames)
{
    // The speed is the whole render's average, taken from the unrounded seconds.
    return QStringLiteral("video: wrote %1, %2 in %3 s (%4 x real time), %5 frames")
        .arg(strPath, Clock(dSeconds))
        .arg(dElapsedSeconds, 0, 'f', 1)
        .arg(Speed(dSeconds, dElapsedSeconds), 0, 'f', 1)
        .arg(nFrames);
}
