// The application icon: filled paths in a 48-unit grid, written as SVG path data (absolute
// M, L, C and Z only), which both the SVG writer and the painter read.
#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

// Side of the square that the path coordinates are written in; the painter's scale and the SVG
// viewBox both derive from it.
constexpr int ICON_GRID = 48;

struct SIconShape
{
    const char* pszFill; // #rrggbb
    const char* pszPath;
};

// The order is the painting order: each shape covers those before it, so the background must stay
// first and the smaller flames after the larger.
const SIconShape s_shapes[] = {
    // Background: a dark rounded square.
    {"#1d1f33", "M 11 3 L 37 3 C 41.4 3 45 6.6 45 11 L 45 37 C 45 41.4 41.4 45 37 45 L 11 45 "
                "C 6.6 45 3 41.4 3 37 L 3 11 C 3 6.6 6.6 3 11 3 Z"},
    // The flame: red, orange and yellow tongues.
    {"#e8412c", "M 24 6 C 28 13 36 17 36 28 C 36 35 30.6 39 24 39 C 17.4 39 12 35 12 28 "
                "C 12 22 15.5 19 17 14 C 18.7 17.5 20 19.5 21 21 C 21 15 22 10 24 6 Z"},
    {"#f5a623",
     "M 24 16 C 27 22 32 24.5 32 30.5 C 32 35 28.4 38 24 38 C 19.6 38 16 35 16 30.5 "
     "C 16 26.5 18.6 24.5 19.8 21.5 C 20.8 24 22 25.5 23 26.5 C 23 22.5 23.2 19 24 16 Z"},
    {"#ffe066", "M 24 25 C 26 28 28 30 28 33 C 28 35.5 26.2 37 24 37 C 21.8 37 20 35.5 20 33 "
                "C 20 30 22 28 24 25 Z"},
    // The three bands of the picture: low red, middle green, high blue.
    {"#e53935", "M 9 40 L 19 40 L 19 43 L 9 43 Z"},
    {"#43a047", "M 19 40 L 29 40 L 29 43 L 19 43 Z"},
    {"#1e88e5", "M 29 40 L 39 40 L 39 43 L 29 43 Z"},
};

// Reads the path subset used above into a painter path.
QPainterPath PathFromData(const char* pszData)
{
    // Letters and numbers must be separated by spaces. A token such as "M11" would match no
    // command and be skipped without an error.
    const QStringList tokens =
        QString::fromLatin1(pszData).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QPainterPath path;
    int i = 0;
    // Takes the next token as a number and moves i on; a missing or unreadable number counts as 0,
    // so the loop still ends on cut-off data.
    auto next = [&]() { return i < tokens.size() ? tokens[i++].toDouble() : 0.0; };
    while (i < tokens.size()) {
        const QString strCommand = tokens[i++];
        if (strCommand == QLatin1String("M")) {
            // x is read in a statement of its own because C++ does not fix the order in which
            // arguments are evaluated; two next() calls in one argument list could swap the
            // coordinates.
            const double x = next();
            path.moveTo(x, next());
        } else if (strCommand == QLatin1String("L")) {
            const double x = next();
            path.lineTo(x, next());
        } else if (strCommand == QLatin1String("C")) {
            const double x1 = next();
            const double y1 = next();
            const double x2 = next();
            const double y2 = next();
            const double x = next();
            path.cubicTo(x1, y1, x2, y2, x, next());
        } else if (strCommand == QLatin1String("Z")) {
            path.closeSubpath();
        }
    }
    return path;
}

} // namespace

void PaintAppIcon(QPainter* pPainter, int nSize)
{
    // Saved here and restored at the end, so the caller's pen, brush, scale and render hints come
    // back unchanged.
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing);
    pPainter->setPen(Qt::NoPen);
    // Maps the grid to the wanted size: at nSize 24 the factor is 0.5, and the edge at 45 falls on
    // 22.5, which antialiasing softens.
    pPainter->scale(static_cast<double>(nSize) / ICON_GRID, static_cast<double>(nSize) / ICON_GRID);
    for (const SIconShape& shape : s_shapes) {
        pPainter->setBrush(QColor(QLatin1String(shape.pszFill)));
        pPainter->drawPath(PathFromData(shape.pszPath));
    }
    pPainter->restore();
}

QImage AppIconImage(int nSize)
{
    QImage image(nSize, nSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the shapes leave the corners uncovered, so it has
    // to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintAppIcon(&painter, nSize);
    painter.end();
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    // Each size is painted from the paths instead of being scaled from one bitmap, which keeps the
    // small ones sharp.
    for (int nSize : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(AppIconImage(nSize)));
    return icon;
}

QString AppIconSvg()
{
    QString strSvg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                       "viewBox=\"0 0 %1 %1\">\n")
            .arg(ICON_GRID);
    for (const SIconShape& shape : s_shapes) {
        // Colour and path go in as they stand, without escaping, so the table may hold only text
        // that is valid inside an XML attribute.
        strSvg += QStringLiteral("  <path fill=\"%1\" d=\"%2\"/>\n")
                      .arg(QLatin1String(shape.pszFill), QLatin1String(shape.pszPath));
    }
    strSvg += QStringLiteral("</svg>\n");
    return strSvg;
}
