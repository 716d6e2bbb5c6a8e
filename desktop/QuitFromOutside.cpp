#include "desktop/QuitFromOutside.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

void CloseAfterBoxes(const QPointer<QWidget>& pWindow, int nDismissed)
{
    if (!pWindow)
        return;
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pModal || nDismissed >= MAX_BOXES_DISMISSED) {
        pWindow->close();
        return;
    }
    // reject ends a dialog's loop even where close is ignored (a box without a cancel button).
    if (auto* pDialog = qobject_cast<QDialog*>(pModal))
        pDialog->reject();
    else
        pModal->close();
    // The box's loop returns first; the command under it goes on and may open another.
    QTimer::singleShot(0, pWindow,
                       [pWindow, nDismissed]() { CloseAfterBoxes(pWindow, nDismissed + 1); });
}

} // namespace

void CloseDismissingBoxes(QWidget* pWindow)
{
    if (!pWindow)
        return;
    const QPointer<QWidget> pGuarded(pWindow);
    QTimer::singleShot(0, pWindow, [pGuarded]() { CloseAfterBoxes(pGuarded, 0); });
}
