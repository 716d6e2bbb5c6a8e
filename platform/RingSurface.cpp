// A picture kept as a ring of rows: putting the rows in order and drawing a piece of it.
#include "platform/RingSurface.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr qsizetype CACHE_LINE_BYTES = 64;
constexpr qsizetype BYTES_PER_PIXEL = 4;

void FreePixels(void* pPixels)
{
    std::free(pPixels);
}

} // namespace

qsizetype PictureBytesPerLine(int nWidth)
{
    qsizetype nLines =
        (qsizetype{nWidth} * BYTES_PER_PIXEL + CACHE_LINE_BYTES - 1) / CACHE_LINE_BYTES;
    if (nLines % 2 == 0)
        ++nLines;
    return nLines * CACHE_LINE_BYTES;
}

QImage NewPictureImage(const QSize& szPicture)
{
    if (szPicture.isEmpty())
        return {};
    const qsizetype nBytesPerLine = PictureBytesPerLine(szPicture.width());
    if (szPicture.height() > std::numeric_limits<qsizetype>::max() / nBytesPerLine)
        return {};
    void* pPixels = std::aligned_alloc(CACHE_LINE_BYTES,
                                       static_cast<size_t>(nBytesPerLine * szPicture.height()));
    if (!pPixels)
        return {};
    // The image owns the block from here on: the last copy of it frees it.
    return QImage(static_cast<uchar*>(pPixels), szPicture.width(), szPicture.height(),
                  nBytesPerLine, QImage::Format_RGB32, FreePixels, pPixels);
}

void CRingSurface::Reset(QImage image)
{
    m_image = std::move(image);
    m_nFirstRow = 0;
    m_columns = SColumnRings{m_image.width(), m_image.width() / 2, 0, 0};
}

void CRingSurface::Straighten()
{
    if ((m_nFirstRow == 0 && m_columns.IsStraight()) || m_image.isNull())
        return;
    BeforeChange();
    // The rows of the image follow each other every bytesPerLine() bytes (a row's unused end
    // included), so turning the whole block puts row m_nFirstRow first.
    uchar* pBits = m_image.bits();
    const qsizetype nRowBytes = m_image.bytesPerLine();
    std::rotate(pBits, pBits + m_nFirstRow * nRowBytes, pBits + m_image.height() * nRowBytes);
    m_nFirstRow = 0;
    if (m_columns.IsStraight())
        return;
    // Each half's ring of columns, turned back row by row.
    const SColumnRings& c = m_columns;
    for (int y = 0; y < m_image.height(); ++y) {
        auto* pRow = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        std::rotate(pRow, pRow + c.nLeftTurn, pRow + c.nSplit);
        std::rotate(pRow + c.nSplit, pRow + c.nSplit + c.nRightTurn, pRow + c.nWidth);
    }
    m_columns.nLeftTurn = 0;
    m_columns.nRightTurn = 0;
}

bool CRingSurface::MoveInto(QImage image)
{
    if (m_image.isNull() || image.size() != m_image.size() || image.format() != m_image.format() ||
        image.bytesPerLine() != m_image.bytesPerLine())
        return false;
    std::memcpy(image.bits(), m_image.constBits(), static_cast<size_t>(m_image.sizeInBytes()));
    image.setDevicePixelRatio(m_image.devicePixelRatio());
    m_image = std::move(image);
    return true;
}

void CRingSurface::Draw(QPainter& painter, const QPoint& ptTarget, const QRect& rcSource) const
{
    const QRect rc = rcSource & QRect(QPoint(0, 0), m_image.size());
    if (rc.isEmpty())
        return;
    const QPoint ptAt = ptTarget + (rc.topLeft() - rcSource.topLeft());
    ForEachPiece(rc, [&](const QPoint& ptBefore, const QRect& rcImage) {
        painter.drawImage(ptAt + ptBefore, m_image, rcImage);
    });
}

void CRingSurface::DrawScaled(QPainter& painter, const QRect& rcSource, double dScaleX,
                              double dScaleY) const
{
    const QRect rc = rcSource & QRect(QPoint(0, 0), m_image.size());
    if (rc.isEmpty())
        return;
    ForEachPiece(rc, [&](const QPoint& ptBefore, const QRect& rcImage) {
        const QRectF rcTarget((rc.left() + ptBefore.x()) * dScaleX,
                              (rc.top() + ptBefore.y()) * dScaleY, rcImage.width() * dScaleX,
                              rcImage.height() * dScaleY);
        painter.drawImage(rcTarget, m_image, QRectF(rcImage));
    });
}

void CRingSurface::CopyInOrder(QImage* pImage) const
{
    if (m_image.isNull() || pImage->size() != m_image.size() ||
        pImage->format() != m_image.format())
        return;
    // Row by row from the first row on, as the two images may space their rows differently,
    // each row in the runs of columns that hold it.
    const int nHeight = m_image.height();
    for (int y = 0; y < nHeight; ++y) {
        const int nRow = y + m_nFirstRow < nHeight ? y + m_nFirstRow : y + m_nFirstRow - nHeight;
        const auto* pFrom = reinterpret_cast<const QRgb*>(m_image.constScanLine(nRow));
        auto* pTo = reinterpret_cast<QRgb*>(pImage->scanLine(y));
        m_columns.ForEachRun(0, m_image.width(), [&](int nColumn, int x, int nCount) {
            std::memcpy(pTo + x, pFrom + nColumn, static_cast<size_t>(nCount) * BYTES_PER_PIXEL);
        });
    }
}
