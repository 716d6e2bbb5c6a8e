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

#include <algorithm>
#include <functional>

class QPainter;

// A 32-bit picture of size szPicture (Format_RGB32, its pixels not set) whose rows are spaced an
// odd number of 64-byte cache lines apart, the first row aligned to a line. Rows spaced a
// multiple of a large power of two apart (4608 bytes at 1152 pixels is 9 x 512) all fall into a
// few sets of the processor's cache, so a line drawn down a column evicts what the column beside
// it is about to use, and every pixel of a flame misses the first-level cache. Spread over all
// sets, the rows of a column stay cached for its neighbours: flames draw about three times
// faster. A null image when the memory cannot be had.
QImage NewPictureImage(const QSize& szPicture);
// The bytes from one row of such a picture nWidth pixels wide to the next.
qsizetype PictureBytesPerLine(int nWidth);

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
    // Takes image, of the same size, format and row spacing as Image(), as the block that holds
    // the picture: the pixels are copied over and the first row stays. False (and nothing
    // changed) when image does not match.
    bool MoveInto(QImage image);
    // fnBeforeChange runs before the picture's pixels change (a DC is made on it, the rows are
    // put in order), for a reader outside the program that must be done with them first.
    void SetBeforeChange(std::function<void()> fnBeforeChange)
    {
        m_fnBeforeChange = std::move(fnBeforeChange);
    }

    // Draws the rectangle rcSource of the picture (in pixels of the picture) with its top left
    // corner at ptTarget, unscaled.
    void Draw(QPainter& painter, const QPoint& ptTarget, const QRect& rcSource) const;
    // Draws the rectangle rcSource of the picture scaled by dScaleX, dScaleY (painter units per
    // picture pixel), where the whole picture so scaled would stand at the painter's origin.
    // Without smooth scaling on the painter each piece maps pixel for pixel; smooth scaling
    // would blend the rows at the ring's seam, so it wants a picture in order (CopyInOrder).
    void DrawScaled(QPainter& painter, const QRect& rcSource, double dScaleX, double dScaleY) const;
    // Copies the picture, its rows in order, into *pImage, which must have the same size and
    // format; the ring stays as it is.
    void CopyInOrder(QImage* pImage) const;

    // Calls fnPiece(nRowsBefore, rcImage) for the one or two pieces of Image() that hold the
    // picture's rows of rc (inside the picture): the rows up to the image's end, then the rest
    // from its start; nRowsBefore counts the rows of rc ahead of the piece.
    template <typename Piece> void ForEachPiece(const QRect& rc, Piece fnPiece) const
    {
        const int nHeight = m_image.height();
        int nRow = rc.top() + m_nFirstRow;
        if (nRow >= nHeight)
            nRow -= nHeight;
        const int nFirstPart = std::min(rc.height(), nHeight - nRow);
        fnPiece(0, QRect(rc.left(), nRow, rc.width(), nFirstPart));
        if (nFirstPart < rc.height())
            fnPiece(nFirstPart, QRect(rc.left(), 0, rc.width(), rc.height() - nFirstPart));
    }

private:
    friend class CDC; // moves the first row when it scrolls the whole picture

    void BeforeChange() const
    {
        if (m_fnBeforeChange)
            m_fnBeforeChange();
    }

    QImage m_image;
    int m_nFirstRow = 0;
    std::function<void()> m_fnBeforeChange;
};
