// The queue window: the list of the queue and what it lets the user do with it.
#include "app/QueueWindow.h"

#include "app/MainFrm.h"
#include "app/PlaybackController.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>

#include <cmath>

namespace {

// Tags are read for at most this many entries; a longer queue names the others by file name,
// so that a dropped music library does not hold the window.
constexpr int MAX_TAGGED_ENTRIES = 500;
// The mark of the entry that plays.
const char* const PLAYING_MARK = "\u25B6 ";

// Rounding to whole seconds comes before the split, so 59.6 s gives 1:00 and not 0:60. Minutes are
// not folded into hours: 3725 s gives 62:05.
QString LengthText(long long nMicroseconds)
{
    const long long nSeconds = std::llround(static_cast<double>(nMicroseconds) / 1e6);
    return QStringLiteral("%1:%2").arg(nSeconds / 60).arg(nSeconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

CQueueList::CQueueList(QWidget* pParent, CPlaybackController* pPlayer)
    : QListWidget(pParent), m_pPlayer(pPlayer)
{
    setObjectName(QStringLiteral("queueList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // DragDrop and not InternalMove, which would refuse files from outside the list.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void CQueueList::keyPressEvent(QKeyEvent* pEvent)
{
    // Without a current row (-1) the key goes to the base class. The row itself stays until a
    // Refresh rebuilds the list from the queue.
    if (pEvent->key() == Qt::Key_Delete && currentRow() >= 0) {
        m_pPlayer->RemoveQueueFile(currentRow());
        pEvent->accept();
        return;
    }
    QListWidget::keyPressEvent(pEvent);
}

void CQueueList::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (pEvent->source() == this) {
        QListWidget::dragEnterEvent(pEvent);
        return;
    }
    if (!CMainFrame::DroppedFiles(pEvent->mimeData()).isEmpty()) {
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CQueueList::dragMoveEvent(QDragMoveEvent* pEvent)
{
    if (pEvent->source() == this) {
        QListWidget::dragMoveEvent(pEvent);
        return;
    }
    // Only ever a copy: a move would have the source delete the files.
    pEvent->setDropAction(Qt::CopyAction);
    // No second look at the files is needed: Qt sends moves only after dragEnterEvent has accepted
    // the drag.
    pEvent->accept();
}

void CQueueList::dropEvent(QDropEvent* pEvent)
{
    if (pEvent->source() != this) {
        const QStringList files = CMainFrame::DroppedFiles(pEvent->mimeData());
        if (files.isEmpty()) {
            pEvent->ignore();
            return;
        }
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
        m_pPlayer->AppendFiles(files);
        return;
    }
    // A move within the list goes to the queue, which the list then shows.
    const int nFrom = currentRow();
    // The entry under the pointer gives the target. Below the last entry indexAt yields row -1,
    // which means the end: with 5 entries nTo becomes 4.
    int nTo = indexAt(pEvent->position().toPoint()).row();
    if (nTo < 0)
        nTo = count() - 1;
    // With MoveAction the view that started the drag would remove the dragged row itself
    // afterwards. IgnoreAction leaves the change to MoveQueueFile alone.
    pEvent->setDropAction(Qt::IgnoreAction);
    pEvent->accept();
    m_pPlayer->MoveQueueFile(nFrom, nTo);
}

CQueueWindow::CQueueWindow(QWidget* pParent, CPlaybackController* pPlayer)
    : QDockWidget(QString::fromUtf8("Очередь"), pParent), m_pPlayer(pPlayer),
      m_pList(new CQueueList(this, pPlayer))
{
    setObjectName(QStringLiteral("queueWindow"));
    setWidget(m_pList);
    // Rows and queue positions match one to one, since Refresh adds an item for each entry in
    // order, so the row serves as the queue index.
    connect(m_pList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* pItem) { m_pPlayer->PlayQueueFile(m_pList->row(pItem)); });
    // The braced list deduces a single pointer type, so only signals of the same signature can
    // share this loop.
    for (auto pSignal : {&CPlaybackController::QueueChanged, &CPlaybackController::Stopped})
        connect(m_pPlayer, pSignal, this, [this]() { Refresh(); });
    connect(m_pPlayer, &CPlaybackController::Started, this, [this]() { Refresh(); });
    // The signals tell only of later changes; a queue that is already filled is shown here.
    Refresh();
}

// Tries the controller's title, the line made from the tags, the file name and last the whole
// path, which covers a path ending in a slash, whose file name is empty. An index outside the
// queue gives an empty path.
QString CQueueWindow::EntryText(int nIndex)
{
    const QString strPath = m_pPlayer->Queue().Files().value(nIndex);
    QString strTitle = m_pPlayer->EntryTitle(strPath);
    long long nLength = 0;
    // The tags are read even when a title is known, because the length comes from them. Entries
    // from index 500 on, and paths that are not existing files, get no length.
    if (nIndex < MAX_TAGGED_ENTRIES && QFileInfo(strPath).isFile()) {
        const STrackTags& tags = Tags(strPath);
        if (strTitle.isEmpty())
            strTitle = NowPlayingLine(tags);
        nLength = tags.nLengthMicroseconds;
    }
    if (strTitle.isEmpty())
        strTitle = QFileInfo(strPath).fileName();
    if (strTitle.isEmpty())
        strTitle = strPath;
    return nLength > 0 ? strTitle + QStringLiteral("  (") + LengthText(nLength) + QLatin1Char(')')
                       : strTitle;
}

// Rebuilds all rows from the queue. The selection is kept by row number and not by entry, so after
// a removal it falls on the entry that moved up.
void CQueueWindow::Refresh()
{
    const int nSelected = m_pList->currentRow();
    const CPlayQueue& queue = m_pPlayer->Queue();
    // -1 equals no row, so nothing is marked unless the playback comes from the queue.
    const int nPlaying =
        m_pPlayer->IsPlaying() && m_pPlayer->IsQueuePlaying() ? queue.Current() : -1;
    m_pList->clear();
    for (int i = 0; i < queue.Count(); ++i) {
        // Passing the list as parent appends the item and gives the list its ownership; clear()
        // deletes it at the next rebuild.
        auto* pItem = new QListWidgetItem(
            (i == nPlaying ? QString::fromUtf8(PLAYING_MARK) : QString()) + EntryText(i), m_pList);
        pItem->setToolTip(queue.Files().value(i));
        if (i == nPlaying) {
            QFont font = pItem->font();
            font.setBold(true);
            pItem->setFont(font);
        }
    }
    // The list may have become shorter: with the last of 5 rows removed, row 4 no longer exists
    // and is not restored.
    if (nSelected >= 0 && nSelected < m_pList->count())
        m_pList->setCurrentRow(nSelected);
}

// The reference points into m_tags, and a later insertion may move the entries, so use it before
// the next call with another path.
const STrackTags& CQueueWindow::Tags(const QString& strPath)
{
    auto it = m_tags.find(strPath);
    if (it == m_tags.end()) {
        STrackTags tags = ReadTrackTags(strPath);
        tags.picture.clear(); // the list shows no covers
        it = m_tags.insert(strPath, tags);
    }
    return *it;
}
