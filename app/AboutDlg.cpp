/*
 * Lays out a small fixed-size modal box by hand, without a Qt layout. The constructor creates the
 * child widgets, then passes each constant rectangle through MapDialogRect, which measures the
 * dialog's font, so the box grows and shrinks with that font. DoModal runs the finished dialog and
 * turns Qt's result into a Windows-style button number.
 */
#include "app/AboutDlg.h"

#include "app/AppIcon.h"
#include "platform/Dialogs.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

// Dialog 100, in dialog units.
const QRect DIALOG_RECT(0, 0, 235, 55);
const QRect ICON_RECT(11, 17, 20, 20);
const QRect VERSION_RECT(40, 10, 119, 8);
const QRect DESCRIPTION_RECT(40, 25, 119, 8);
const QRect OK_RECT(178, 7, 50, 16);

// a * b / c rounded to the nearest integer, for the non-negative values used here.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits, and half of c is added so that halves round up: 10 * 7 / 4
    // gives 72 / 4 = 18.
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("About Virelmo"));
    setModal(true);

    m_pIcon = new QLabel(this);
    m_pVersion = new QLabel(QStringLiteral("Virelmo Version 1.0"), this);
    m_pDescription = new QLabel(QStringLiteral("Colour music from MPEG audio"), this);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    QObject::connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

    const QRect rcIcon = MapDialogRect(ICON_RECT);
    m_pIcon->setGeometry(rcIcon);
    // A square in dialog units is rarely square in pixels: base units 7 and 16 make ICON_RECT 35 x
    // 40, so the icon is drawn at 35.
    const int nIconSize = std::min(rcIcon.width(), rcIcon.height());
    m_pIcon->setPixmap(QPixmap::fromImage(AppIconImage(nIconSize)));
    m_pVersion->setGeometry(MapDialogRect(VERSION_RECT));
    m_pDescription->setGeometry(MapDialogRect(DESCRIPTION_RECT));
    m_pOk->setGeometry(MapDialogRect(OK_RECT));
    setFixedSize(MapDialogRect(DIALOG_RECT).size());
    m_pOk->setFocus();
}

INT_PTR CAboutDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QRect CAboutDlg::MapDialogRect(const QRect& rcUnits) const
{
    // The base units: the average width of the 52 Latin letters, rounded, and the font's
    // height.
    const QFontMetrics metrics(font());
    const int nLetters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average, and adding 1 before halving rounds it: 338 pixels
    // give 13, then 7.
    const int nBaseX = (nLetters / 26 + 1) / 2;
    const int nBaseY = metrics.height();
    const int nLeft = MulDiv(rcUnits.left(), nBaseX, 4);
    const int nTop = MulDiv(rcUnits.top(), nBaseY, 8);
    // The far edge is converted, not the width, so rectangles that share an edge in units share it
    // in pixels.
    const int nRight = MulDiv(rcUnits.left() + rcUnits.width(), nBaseX, 4);
    const int nBottom = MulDiv(rcUnits.top() + rcUnits.height(), nBaseY, 8);
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}
