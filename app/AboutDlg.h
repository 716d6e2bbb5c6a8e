// CAboutDlg: the About box (dialog 100). Its layout is given in dialog units, which follow the
// dialog's font: a horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
#pragma once

#include "platform/WinTypes.h"

#include <QDialog>
#include <QRect>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog
{
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    // Shows the box and waits until it is closed: IDOK for OK or Enter, IDCANCEL for Escape or
    // the window's close button.
    INT_PTR DoModal();

    // A rectangle in dialog units converted to pixels for the dialog's font.
    QRect MapDialogRect(const QRect& rcUnits) const;

    QLabel* m_pIcon;
    QLabel* m_pVersion;
    QLabel* m_pDescription;
    QPushButton* m_pOk;
};
