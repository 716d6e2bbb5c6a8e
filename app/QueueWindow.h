// CQueueWindow: the dock window "Очередь" that lists the playback controller's queue, the
// playing entry marked. Each entry is titled as its playlist or its tags name it, else by its
// file name, with its length when the tags tell it. A double click plays an entry, Delete takes
// the selected one out, a drag moves it, and files dropped on the list are appended to the
// queue as every append takes them (folders with their MPEG audio files, playlists with their
// entries).
//
// The controller must outlive the window.
#pragma once

#include "app/TrackTags.h"

#include <QDockWidget>
#include <QHash>
#include <QListWidget>

class CPlaybackController;

// The list itself: the Delete key, drags within it and drops from outside.
class CQueueList : public QListWidget
{
public:
    CQueueList(QWidget* pParent, CPlaybackController* pPlayer);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    CPlaybackController* m_pPlayer;
};

class CQueueWindow : public QDockWidget
{
public:
    CQueueWindow(QWidget* pParent, CPlaybackController* pPlayer);

    QListWidget* List() const { return m_pList; }
    // The text of entry nIndex as the list shows it.
    QString EntryText(int nIndex);

private:
    // Shows the queue as it is now.
    void Refresh();
    const STrackTags& Tags(const QString& strPath);

    CPlaybackController* m_pPlayer;
    CQueueList* m_pList;
    QHash<QString, STrackTags> m_tags; // read once per file
};
