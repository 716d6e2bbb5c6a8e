// A picture kept as a ring of rows: putting the rows in order and drawing a piece of it.
#include "RingSurface.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

void CRingSurface::Reset(QImage image)
{
    m_image = std::move(image);
    m_nFirstRow = 0;
}

void CRingSurface::Straighten()
{
    if (m_nFirstRow == 0 || m_image.isNull())
        return;
    // The rows of a 32-bit image follow each other without gaps, so turning the whole block
    // puts row m_nFirstRow first.
    uchar* pBits = m_image.bits();
    const qsizetype nRowBytes = m_image.bytesPerLine();
    std::rotate(pBits, pBits + m_nFirstRow * nRowBytes, pBits + m_image.height() * nRowBytes);
    m_nFirstRow = 0;
}

void CRingSurface::Draw(QPainter& painter, const QPoint& ptTarget, const QRect& rcSource) const
{
    const QRect rc = rcSource & QRect(QPoint(0, 0), m_image.size());
    if (rc.isEmpty())
        return;
    const QPoint ptAt = ptTarget + (rc.topLeft() - rcSource.topLeft());
    ForEachPiece(rc, [&](int nRowsBefore, const QRect& rcImage) {
        painter.drawImage(ptAt + QPoint(0, nRowsBefore), m_image, rcImage);
    });
}

void CRingSurface::DrawScaled(QPainter& painter, const QRect& rcSource, double dScaleX,
                              double dScaleY) const
{
    const QRect rc = rcSource & QRect(QPoint(0, 0), m_image.size());
    if (rc.isEmpty())
        return;
    ForEachPiece(rc, [&](int nRowsBefore, const QRect& rcImage) {
        const QRectF rcTarget(rc.left() * dScaleX, (rc.top() + nRowsBefore) * dScaleY,
                              rc.width() * dScaleX, rcImage.height() * dScaleY);
        painter.drawImage(rcTarget, m_image, QRectF(rcImage));
    });
}

void CRingSurface::CopyInOrder(QImage* pImage) const
{
    if (m_image.isNull() || pImage->size() != m_image.size() ||
        pImage->bytesPerLine() != m_image.bytesPerLine())
        return;
    // The rows from the first row to the image's end, then those before it.
    const qsizetype nRowBytes = m_image.bytesPerLine();
    const qsizetype nTailRows = m_image.height() - m_nFirstRow;
    const uchar* pBits = m_image.constBits();
    uchar* pTarget = pImage->bits();
    std::memcpy(pTarget, pBits + m_nFirstRow * nRowBytes,
                static_cast<size_t>(nTailRows * nRowBytes));
    std::memcpy(pTarget + nTailRows * nRowBytes, pBits,
                static_cast<size_t>(m_nFirstRow * nRowBytes));
}
