// The About box: its contents, its layout in dialog units of its font, and its keys.
#include "app/AboutDlg.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(AboutDlgTest, ShowsTheIconTheVersionASecondLineAndOneDefaultButton)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Virelmo"));
    EXPECT_EQ(dlg.m_pVersion->text(), QStringLiteral("Virelmo Version 1.0"));
    EXPECT_FALSE(dlg.m_pDescription->text().isEmpty());
    ASSERT_FALSE(dlg.m_pIcon->pixmap().isNull());
    const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
    EXPECT_TRUE(buttons[0]->isDefault());
}

TEST(AboutDlgTest, ItsLayoutIsInDialogUnitsOfItsFont)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.size(), dlg.MapDialogRect(QRect(0, 0, 235, 55)).size());
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()); // not resizable
    EXPECT_EQ(dlg.m_pIcon->geometry(), dlg.MapDialogRect(QRect(11, 17, 20, 20)));
    EXPECT_EQ(dlg.m_pVersion->geometry(), dlg.MapDialogRect(QRect(40, 10, 119, 8)));
    EXPECT_EQ(dlg.m_pDescription->geometry(), dlg.MapDialogRect(QRect(40, 25, 119, 8)));
    EXPECT_EQ(dlg.m_pOk->geometry(), dlg.MapDialogRect(QRect(178, 7, 50, 16)));
    // Everything inside the box, and the texts fit their lines.
    for (QWidget* pChild :
         {static_cast<QWidget*>(dlg.m_pIcon), static_cast<QWidget*>(dlg.m_pOk),
          static_cast<QWidget*>(dlg.m_pVersion), static_cast<QWidget*>(dlg.m_pDescription)}) {
        EXPECT_TRUE(dlg.rect().contains(pChild->geometry())) << pChild->metaObject()->className();
    }
    for (QLabel* pLabel : {dlg.m_pVersion, dlg.m_pDescription}) {
        EXPECT_LE(pLabel->fontMetrics().horizontalAdvance(pLabel->text()), pLabel->width())
            << qPrintable(pLabel->text());
    }
}

// The conversion itself, against numbers worked out by hand for one font: DejaVu Sans at 12
// pixels, whose 52 Latin letters are 385 pixels wide and whose lines are 14 pixels high, so a
// horizontal base unit is (385 / 26 + 1) / 2 = 7 pixels and a vertical one 14; a dialog unit
// is a quarter (x) or an eighth (y) of them, and every edge is rounded to the nearest pixel.
TEST(AboutDlgTest, DialogUnitsConvertAsWorkedOutByHand)
{
    const QFont original = QApplication::font();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    CAboutDlg dlg;
    QApplication::setFont(original);
    const QFontMetrics metrics(dlg.font());
    if (QFontInfo(dlg.font()).family() != QStringLiteral("DejaVu Sans") ||
        metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) != 385 ||
        metrics.height() != 14)
        GTEST_SKIP() << "the font the numbers were worked out for is not installed";

    // 235 x 55 units: 235 * 7 / 4 = 411.25, 55 * 14 / 8 = 96.25.
    EXPECT_EQ(dlg.size(), QSize(411, 96));
    // Icon at (11, 17), 20 x 20: edges 19.25, 29.75, 54.25, 64.75.
    EXPECT_EQ(dlg.m_pIcon->geometry(), QRect(19, 30, 35, 35));
    // Version text at (40, 10), 119 x 8: edges 70, 17.5, 278.25, 31.5 (halves round up).
    EXPECT_EQ(dlg.m_pVersion->geometry(), QRect(70, 18, 208, 14));
    // Description at (40, 25), 119 x 8: edges 70, 43.75, 278.25, 57.75.
    EXPECT_EQ(dlg.m_pDescription->geometry(), QRect(70, 44, 208, 14));
    // OK at (178, 7), 50 x 16: edges 311.5, 12.25, 399, 40.25.
    EXPECT_EQ(dlg.m_pOk->geometry(), QRect(312, 12, 87, 28));
}

TEST(AboutDlgTest, ALargerFontMakesALargerBox)
{
    const QFont original = QApplication::font();
    const QSize szNormal = CAboutDlg().size();
    QFont large = original;
    large.setPointSizeF(original.pointSizeF() * 2);
    QApplication::setFont(large);
    const QSize szLarge = CAboutDlg().size();
    QApplication::setFont(original);
    EXPECT_GT(szLarge.width(), szNormal.width() * 3 / 2);
    EXPECT_GT(szLarge.height(), szNormal.height() * 3 / 2);
}

TEST(AboutDlgTest, EnterAndEscapeCloseIt)
{
    struct SCase
    {
        Qt::Key eKey;
        int nResult;
    };
    const SCase cases[] = {{Qt::Key_Return, QDialog::Accepted},
                           {Qt::Key_Enter, QDialog::Accepted},
                           {Qt::Key_Escape, QDialog::Rejected}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.eKey);
        CAboutDlg dlg;
        dlg.show();
        QKeyEvent key(QEvent::KeyPress, c.eKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &key);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), c.nResult);
    }
}

TEST(AboutDlgTest, DoModalReportsOkForTheButton)
{
    CAboutDlg dlg;
    QMetaObject::invokeMethod(dlg.m_pOk, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

} // namespace
