// Bitmap 128: the 16 x 15 button images of toolbar 128 (its seventeen and the pause button), drawn
// as pixel art in the sixteen colours of the classic palette, in the order of the toolbar's
// buttons.
#pragma once

#include <QIcon>
#include <QImage>

constexpr int TOOLBAR_IMAGE_WIDTH = 16;
constexpr int TOOLBAR_IMAGE_HEIGHT = 15;
constexpr int TOOLBAR_IMAGE_COUNT = 19;

// Image nImage (0 .. 17) on a transparent background; a null image for other numbers.
QImage ToolBarImage(int nImage);
// All images side by side, as one strip of 18 x 16 by 15 pixels.
QImage ToolBarBitmap();
// Image nImage as an icon that stays sharp on scaled screens: the pixels are enlarged by
// whole multiples, never smoothed.
QIcon ToolBarIcon(int nImage);
