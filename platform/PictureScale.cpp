// Choosing the full-screen picture's size and scale.
#include "platform/PictureScale.h"

#include <algorithm>
#include <cmath>

// Rounds the width up to the smallest factor that fits the limit, and falls back to smooth scaling
// when either side leaves a remainder.
SPictureScale FullScreenPictureScale(const QSize& szScreen, int nMaxWidth)
{
    const int nWidth = std::max(szScreen.width(), 1);
    const int nHeight = std::max(szScreen.height(), 1);
    const int nFactor = (nWidth + nMaxWidth - 1) / nMaxWidth;
    if (nWidth % nFactor == 0 && nHeight % nFactor == 0)
        return {QSize(nWidth / nFactor, nHeight / nFactor), nFactor};
    // With nMaxWidth 1152, a 2560x1440 screen gives factor 3 and 2560 % 3 is 1, so it becomes
    // 1152x648.
    const int nPictureHeight = static_cast<int>(
        std::lround(static_cast<double>(nHeight) * nMaxWidth / static_cast<double>(nWidth)));
    return {QSize(nMaxWidth, std::max(nPictureHeight, 1)), 0};
}
