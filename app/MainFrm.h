// CMainFrame: the program's main window. It carries menu 128, toolbar 128 (flat, movable and
// dockable on any side), the status bar with its message pane and the CAP, NUM and SCRL
// indicators, and the accelerator keys; the view fills the rest. Commands are routed by the
// framework's frame (CFrameWnd).
//
// Beside those, the frame offers what a desktop player is expected to: a queue of files that
// play one after the other (from the command line, a drop of several files or a folder, or the
// open dialog with several files), with commands for the next and the previous file; a file
// dropped on the window is played through the open command; F11 or a double click on the picture
// toggles a full-screen picture without menus and bars, and Escape leaves it.
//
// Its pieces live in the .cpp files named after their concern: MainFrm.cpp (construction, the
// bars, the open command with a given file), MainFrmIndicators.cpp (the lock-key indicators),
// MainFrmFullScreen.cpp (the full-screen picture), MainFrmDragDrop.cpp (files dropped on it),
// MainFrmTimePane.cpp (the time played and the length in the status bar), MainFrmQueue.cpp (the
// queue and its commands), MainFrmNowPlaying.cpp (the tags of the file playing).
#pragma once

#include "FrameWnd.h"
#include "PlayQueue.h"
#include "TrackTags.h"
#include "VirelmoView.h"

#include <functional>
#include <memory>

class QLabel;
class QMimeData;
class QShortcut;
class QTemporaryFile;

class CMainFrame : public CFrameWnd
{
public:
    CMainFrame();
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The toolbar and the status bar; -1 when one of them could not be made, else 0.
    int OnCreate() override;
    // Refreshes the toolbar buttons and the keyboard indicators.
    void OnIdleUpdateCmdUI() override;

    // The program's view (the framework's active view, as the program's class).
    CVirelmoView* GetActiveView() const
    {
        return static_cast<CVirelmoView*>(CFrameWnd::GetActiveView());
    }

    // Runs the open command (32773) with strPath as the file chosen in its dialog, exactly as
    // if the user had chosen it there (a running playback stops first). False when the command
    // did not ask for a file, so nothing was opened.
    bool OpenMp3File(const QString& strPath);
    // The file a drop of pMimeData plays first: the first URL, when every URL names a local
    // file or folder and the first is a file; empty otherwise.
    static QString DroppedFile(const QMimeData* pMimeData);
    // The files a drop of pMimeData plays, in order: each file named, and the audio files of
    // each folder named; empty unless every URL names a local file or folder.
    static QStringList DroppedFiles(const QMimeData* pMimeData);

    // ---- The queue (MainFrmQueue.cpp) ----
    // Makes files the queue and plays it from the first file that can be played; a file that
    // cannot is skipped with a line in the status bar (a single file reports as the open
    // command does). False when none could be played.
    bool PlayFiles(const QStringList& files);
    const CPlayQueue& Queue() const { return m_queue; }
    // True while the view plays (or last played) the queue's current file.
    bool IsQueuePlaying() const;
    // Receives each line the queue shows in the status bar about a skipped file.
    void SetQueueNoteHook(std::function<void(const QString&)> fnHook)
    {
        m_fnQueueNote = std::move(fnHook);
    }
    // The open dialog with more than one file to choose; they play as a queue.
    void OnOpenMp3Files();
    // The next and the previous file of the queue; each is enabled when there is one.
    void OnNextFile();
    void OnPreviousFile();
    void OnUpdateNextFile(CCmdUI* pCmdUI);
    void OnUpdatePreviousFile(CCmdUI* pCmdUI);

    // ---- What is playing (MainFrmNowPlaying.cpp) ----
    // The tags of the view's file, read once per file; their line is shown in the status bar
    // when the file starts to play.
    const STrackTags& NowPlayingTags();
    // A file URL of the cover picture of the view's file (a temporary file kept while that file
    // is the view's), empty when its tags carry none.
    QString NowPlayingArtUrl();

    // The full-screen picture: the frame fills the screen and shows only the view.
    bool IsFullScreenView() const { return m_bFullScreenView; }
    void SetFullScreenView(bool bOn);
    void ToggleFullScreenView() { SetFullScreenView(!m_bFullScreenView); }

    // The status bar's indicator pane for ID_INDICATOR_CAPS, _NUM or _SCRL; null otherwise.
    QLabel* IndicatorPane(UINT nID) const;
    // The message pane's idle text ("Ready"), shown whenever no other message is.
    QLabel* IdlePane() const { return m_pIdlePane; }
    // The time pane: "elapsed / total" while a file plays, empty otherwise.
    QLabel* TimePane() const { return m_pTimePane; }

protected:
    bool OnFrameCmdMsg(UINT nID) override;
    bool OnUpdateFrameCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    bool FrameHandlesCommand(UINT nID) const override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // ---- Indicators (MainFrmIndicators.cpp) ----
    void AddIndicatorPanes();
    void UpdateIndicators();
    // Reads the lock-key states from a key event.
    void ReadLockKeys(const QEvent* pEvent);

    // ---- Time (MainFrmTimePane.cpp) ----
    void AddTimePane();
    void UpdateTimePane();
    // ---- The queue (MainFrmQueue.cpp) ----
    // Plays the first file that can be played from nIndex on, going by nStep (+1 or -1).
    // False when none could. bWithinQueue: the playback it stops belongs to the same queue,
    // which goes on (no closing signal); otherwise that playback ends as after a stop.
    bool MoveInQueue(int nIndex, int nStep, bool bWithinQueue = true);
    // Opens file nIndex through the open command; false when it could not be played (noted
    // in the status bar, when the queue has more than one file).
    bool OpenQueueFile(int nIndex);
    void NoteSkippedFile(const QString& strPath, const QString& strReason);
    // The view's continuation hook: at the end of the queue's current file, the next one.
    bool ContinuePlayback(bool bStreamEnded);

    // ---- What is playing (MainFrmNowPlaying.cpp) ----
    // Reads the tags when the view's file has changed, and shows their line once it plays.
    void UpdateNowPlaying();
    void ReadNowPlaying(const QString& strPath);

    // ---- Full screen (MainFrmFullScreen.cpp) ----
    void MakeFullScreenKeys();
    // A double click on the picture toggles full screen; true when pEvent was one.
    bool ToggleOnDoubleClick(QObject* pWatched, QEvent* pEvent);
    void RestoreFromFullScreen();

    CPlayQueue m_queue;
    bool m_bQueueMoving = false;       // the queue is opening a file of its own
    bool m_bMovingWithinQueue = false; // from a file of the same queue
    bool m_bClosedForMove = false;     // and closed the playback before it to do so
    std::function<void(const QString&)> m_fnQueueNote;

    QString m_strTagsPath; // the file m_tags were read from
    STrackTags m_tags;
    std::unique_ptr<QTemporaryFile> m_pArtFile;
    bool m_bNowPlayingShown = false; // the tags' line has been shown for this playback

    QLabel* m_pIdlePane = nullptr;
    QLabel* m_pTimePane = nullptr;
    QLabel* m_pIndicators[3] = {nullptr, nullptr, nullptr}; // CAP, NUM, SCRL
    // Lock-key states read from the last key event: -1 unknown, else 0 or 1.
    int m_nCapsLock = -1;
    int m_nNumLock = -1;

    // The full-screen picture, and what it hid, to be shown again when it ends.
    bool m_bFullScreenView = false;
    bool m_bToolBarWasShown = true;
    bool m_bStatusBarWasShown = true;
    bool m_bWasMaximized = false;
    QShortcut* m_pFullScreenKey = nullptr;      // F11
    QShortcut* m_pLeaveFullScreenKey = nullptr; // Escape, only while full screen
};
