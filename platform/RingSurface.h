// A picture whose rows form a ring: row y of the picture lies in row (y + FirstRow()) modulo the
// height of the image that holds the pixels. A DC drawing on it (CDC) scrolls the whole picture
// up or down by moving the first row instead of the pixels, so a picture that moves by a row
// per paint costs a row's worth of copying, not the whole picture's. The columns of each half of
// the picture form a ring as well, so that a half moved sideways by a few columns turns its ring
// instead of moving every pixel of it. Showing a rectangle takes at most two bands of rows (up to
// the image's end and from its start), each in at most four runs of columns.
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

// Where the picture's columns lie in its image. The columns before nSplit (the left half) and
// those from nSplit on (the right half) each form a ring: column x of a half lies nTurn columns
// further on, wrapping round within the half. Both turns 0: every column lies where it shows.
struct SColumnRings
{
    int nWidth = 0;
    int nSplit = 0;
    int nLeftTurn = 0;  // 0 .. nSplit - 1
    int nRightTurn = 0; // 0 .. nWidth - nSplit - 1

    bool IsStraight() const { return nLeftTurn == 0 && nRightTurn == 0; }

    // The image column of picture column x (0 .. nWidth - 1).
    int Column(int x) const
    {
        if (x < nSplit) {
            const int c = x + nLeftTurn;
            return c < nSplit ? c : c - nSplit;
        }
        const int c = x + nRightTurn;
        return c < nWidth ? c : c - (nWidth - nSplit);
    }

    // Calls fnRun(nImageColumn, nPictureColumn, nCount) for the runs of neighbouring image
    // columns that hold picture columns xFrom .. xTo - 1 (inside the picture), in picture order,
    // each run as long as it can be (straight columns: one).
    template <typename Run> void ForEachRun(int xFrom, int xTo, Run fnRun) const
    {
        if (xFrom >= xTo)
            return;
        // A run is handed on once the next one does not continue it in the image.
        int nRunColumn = 0;
        int nRunX = xFrom;
        int nRunCount = 0;
        const auto add = [&](int nColumn, int x, int nCount) {
            if (nRunCount > 0 && nColumn == nRunColumn + nRunCount) {
                nRunCount += nCount;
                return;
            }
            if (nRunCount > 0)
                fnRun(nRunColumn, nRunX, nRunCount);
            nRunColumn = nColumn;
            nRunX = x;
            nRunCount = nCount;
        };
        if (xFrom < nSplit)
            RunsInHalf(0, nSplit, nLeftTurn, xFrom, std::min(xTo, nSplit), add);
        if (xTo > nSplit)
            RunsInHalf(nSplit, nWidth, nRightTurn, std::max(xFrom, nSplit), xTo, add);
        fnRun(nRunColumn, nRunX, nRunCount);
    }

private:
    template <typename Run>
    static void RunsInHalf(int nStart, int nEnd, int nTurn, int xFrom, int xTo, const Run& fnRun)
    {
        if (xFrom >= xTo)
            return;
        int nColumn = xFrom + nTurn;
        if (nColumn >= nEnd)
            nColumn -= nEnd - nStart;
        const int nFirst = std::min(xTo - xFrom, nEnd - nColumn);
        fnRun(nColumn, xFrom, nFirst);
        if (nFirst < xTo - xFrom)
            fnRun(nStart, xFrom + nFirst, xTo - xFrom - nFirst);
    }
};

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

    // The image holding the pixels, row FirstRow() first, the columns as Columns() has them.
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }
    int FirstRow() const { return m_nFirstRow; }
    const SColumnRings& Columns() const { return m_columns; }

    // Moves the rows and columns into order (FirstRow() 0, the columns straight), so that
    // Image() reads as the picture.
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

    // Calls fnPiece(ptBefore, rcImage) for the pieces of Image() that hold the picture's rc
    // (inside the picture): for each run of columns that holds rc's columns, in picture order,
    // the rows up to the image's end, then the rest from its start. ptBefore counts the columns
    // and rows of rc ahead of the piece.
    template <typename Piece> void ForEachPiece(const QRect& rc, Piece fnPiece) const
    {
        const int nHeight = m_image.height();
        int nRow = rc.top() + m_nFirstRow;
        if (nRow >= nHeight)
            nRow -= nHeight;
        const int nFirstPart = std::min(rc.height(), nHeight - nRow);
        m_columns.ForEachRun(
            rc.left(), rc.left() + rc.width(), [&](int nColumn, int x, int nCount) {
                const int nBefore = x - rc.left();
                fnPiece(QPoint(nBefore, 0), QRect(nColumn, nRow, nCount, nFirstPart));
                if (nFirstPart < rc.height())
                    fnPiece(QPoint(nBefore, nFirstPart),
                            QRect(nColumn, 0, nCount, rc.height() - nFirstPart));
            });
    }

private:
    friend class CDC; // moves the first row or a half's columns when it scrolls them

    void BeforeChange() const
    {
        if (m_fnBeforeChange)
            m_fnBeforeChange();
    }

    QImage m_image;
    int m_nFirstRow = 0;
    SColumnRings m_columns;
    std::function<void()> m_fnBeforeChange;
};
