// Files dropped on the window play as a queue: the files named, and the audio files of the
// folders named.
#include "app/MainFrm.h"

#include "app/PlayQueue.h"
#include "platform/FileNames.h"
#include "platform/StreamAddress.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// The local paths and stream addresses of a drop; empty unless every URL of it names a local
// file or folder or an http or https stream.
QStringList DroppedPaths(const QMimeData* pMimeData)
{
    if (!pMimeData || !pMimeData->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : pMimeData->urls()) {
        // The path's bytes as the URL carries them, so that a name that is not UTF-8 survives.
        // An http or https address (a station's link dragged from a browser) plays as a stream.
        const QString strPath =
            url.isLocalFile() && url.host().isEmpty()
                ? DecodeFileName(
                      QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()))
            : url.isLocalFile()                                       ? url.toLocalFile()
            : ClassifyAddress(url.toString()) == EAddressKind::STREAM ? url.toString()
                                                                      : QString();
        if (strPath.isEmpty())
            return {};
        paths << strPath;
    }
    return paths;
}

} // namespace

QStringList CMainFrame::DroppedFiles(const QMimeData* pMimeData)
{
    QStringList files;
    for (const QString& strPath : DroppedPaths(pMimeData)) {
        if (ClassifyAddress(strPath) == EAddressKind::LOCAL_PATH && QFileInfo(strPath).isDir())
            files << AudioFilesInFolder(strPath);
        else
            files << strPath;
    }
    return files;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    dragMoveEvent(pEvent);
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* pEvent)
{
    // Only ever a copy: a move would have the source delete the file once it is played. What a
    // folder holds is looked at only when it is dropped.
    if ((pEvent->possibleActions() & Qt::CopyAction) &&
        !DroppedPaths(pEvent->mimeData()).isEmpty()) {
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    const QStringList files = (pEvent->possibleActions() & Qt::CopyAction)
                                  ? DroppedFiles(pEvent->mimeData())
                                  : QStringList();
    if (files.isEmpty()) {
        pEvent->ignore();
        return;
    }
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
    // The open command decodes until the first frame and may wait for an earlier playback to
    // close; it runs once the drop has been answered, so the drag's source is not kept waiting.
    QTimer::singleShot(0, this, [this, files]() {
        if (CPlaybackController* pPlayer = Player())
            pPlayer->PlayFiles(files);
    });
}
