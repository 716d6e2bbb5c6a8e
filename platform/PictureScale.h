// The size a full-screen picture is drawn at, and how it is shown scaled up to cover the screen.
//
// The modes draw at most MAX_DRAW_WIDTH columns (two channels of 576 lines); on a wider screen
// the picture is drawn smaller, with the screen's aspect ratio, and scaled up. A whole-number
// factor keeps every drawn pixel a sharp square of factor x factor screen pixels; it is used
// where the smallest factor that brings the width within the limit divides both sides of the
// screen exactly. Elsewhere the picture is drawn at the widest size and scaled smoothly.
#pragma once

#include <QSize>

struct SPictureScale
{
    QSize szPicture; // the size the picture is drawn at
    int nFactor;     // the whole-number scale to the screen; 0 when it is scaled smoothly
};

// The picture for a screen (or full-screen window) of szScreen pixels. A screen no wider than
// nMaxWidth is drawn on as it is (factor 1).
SPictureScale FullScreenPictureScale(const QSize& szScreen, int nMaxWidth);
