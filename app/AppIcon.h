// The application icon (icon 128): a flame over the three colour bands of the picture, drawn
// from one description in a 48 x 48 grid, so the run-time icon, the installed SVG and the
// installed PNG are the same picture.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

class QPainter;

// Paints the icon into the square (0, 0, nSize, nSize) of pPainter.
void PaintAppIcon(QPainter* pPainter, int nSize);
// The icon as an image of nSize x nSize pixels on a transparent background.
QImage AppIconImage(int nSize);
// The icon in the usual sizes, for windows and dialogs.
QIcon AppIcon();
// The icon as a standalone SVG document.
QString AppIconSvg();
