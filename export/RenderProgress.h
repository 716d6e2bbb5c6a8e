// The progress line of a render: how far it is, how fast, and how long it has still to go.
#pragma once

#include <QString>

// The line for dDoneSeconds of sound rendered out of dTotalSeconds (0: not known) in
// dElapsedSeconds of the clock: "video: 42% (1:03 of 2:30), 12.3 x real time, 0:09 left".
QString RenderProgressText(double dDoneSeconds, double dTotalSeconds, double dElapsedSeconds);
// The line at the end: "video: wrote OUT, 2:30 in 12.2 s (12.3 x real time), 4500 frames".
QString RenderDoneText(const QString& strPath, double dSeconds, double dElapsedSeconds,
                       long long nFrames);
