// A picture whose rows form a ring: row y of the picture lies in row (y + FirstRow()) modulo the
// height of the image that holds the pixels. A DC drawing on it (CDC) scrolls the whole picture
// up or down by moving the first row instead of the pixels, so a picture that moves by a row
// per paint costs a row's worth of copying, not the whole picture's. Showing it takes at most two
// pieces per rectangle: the rows up to the image's end and those from its start.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

class CRingSurface
{
public:
    CRingSurface() = default;
    CRingSurface(const CRingSurface&) = delete;
    CRingSurface& operator=(const CRingSurface&) = delete;

    // Takes image as the picture, its rows in order. It must hold 32-bit pixels.
    void Reset(QImage image);
    bool IsNull() const { return m_image.isNull(); }
    QSize Size() const { return m_image.size(); }

    // The image holding the pixels, row FirstRow() first.
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }
    int FirstRow() const { return m_nFirstRow; }

    // Moves the rows into order (FirstRow() 0), so that Image() reads as the picture.
    void Straighten();

    // Draws the rectangle rcSource of the picture (in pixels of the picture) with its top left
    // corner at ptTarget, unscaled.
    void Draw(QPainter& painter, const QPoint& ptTarget, const QRect& rcSource) const;

private:
    friend class CDC; // moves the first row when it scrolls the whole picture

    QImage m_image;
    int m_nFirstRow = 0;
};
