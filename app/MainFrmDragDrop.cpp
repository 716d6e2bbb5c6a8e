// Files dropped on the window play through the open command.
#include "MainFrm.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

QString CMainFrame::DroppedFile(const QMimeData* pMimeData)
{
    if (!pMimeData || !pMimeData->hasUrls())
        return QString();
    const QList<QUrl> urls = pMimeData->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QString();
    const QString strPath = urls.first().toLocalFile();
    if (strPath.isEmpty() || QFileInfo(strPath).isDir())
        return QString();
    return strPath;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    dragMoveEvent(pEvent);
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* pEvent)
{
    // Only ever a copy: a move would have the source delete the file once it is played.
    if ((pEvent->possibleActions() & Qt::CopyAction) &&
        !DroppedFile(pEvent->mimeData()).isEmpty()) {
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    const QString strPath = DroppedFile(pEvent->mimeData());
    if (!(pEvent->possibleActions() & Qt::CopyAction) || strPath.isEmpty()) {
        pEvent->ignore();
        return;
    }
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
    // The open command decodes until the first frame and may wait for an earlier playback to
    // close; it runs once the drop has been answered, so the drag's source is not kept waiting.
    QTimer::singleShot(0, this, [this, strPath]() { OpenMp3File(strPath); });
}
