// CMainFrame: the program's main window. It carries menu 128, toolbar 128 (flat, movable and
// dockable on any side), the status bar with its message pane and the CAP, NUM and SCRL
// indicators, and the accelerator keys; the view fills the rest. Commands are routed by the
// framework's frame (CFrameWnd).
//
// Beside those, the frame offers what a desktop player is expected to: the playback controller
// (PlaybackController.h), which plays a queue of files one after the other (from the command
// line, a drop of files or folders, or the open dialog with several files), with commands for
// the next and the previous file; F11 or a double click on the picture toggles a full-screen
// picture without menus and bars, and Escape leaves it.
//
// Its pieces live in the .cpp files named after their concern: MainFrm.cpp (construction, the
// bars, the playback controller), MainFrmIndicators.cpp (the lock-key indicators),
// MainFrmFullScreen.cpp (the full-screen picture), MainFrmDragDrop.cpp (files dropped on it),
// MainFrmTimePane.cpp (the time played and the length in the status bar), MainFrmQueue.cpp (the
// queue and its commands), MainFrmNowPlaying.cpp (the tags of the file playing),
// MainFrmReplayGain.cpp (the ReplayGain mode).
#pragma once

#include "app/FileReadThread.h"
#include "app/PlaybackController.h"
#include "app/QueueWindow.h"
#include "app/TrackTags.h"
#include "app/TransportBar.h"
#include "framework/FrameWnd.h"
#include "view/VirelmoView.h"

#include <memory>

class QLabel;
class QMimeData;
class QShortcut;
class QTemporaryFile;

class CMainFrame : public CFrameWnd
{
    Q_OBJECT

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

    // The player under the window: the queue and what plays, made with the view (null until
    // the frame has its view).
    CPlaybackController* Player();
    // The files a drop of pMimeData plays, in order: each file named, and the audio files of
    // each folder named; empty unless every URL names a local file or folder.
    static QStringList DroppedFiles(const QMimeData* pMimeData);

    // ---- The queue's commands (MainFrmQueue.cpp) ----
    // The open dialog with more than one file to choose; they play as a queue.
    void OnOpenMp3Files();
    // "Открыть адрес потока": asks for an http or https address (a one-line dialog starting
    // with the address last given) and plays the stream.
    void OnOpenStream();
    void OnUpdateOpenStream(CCmdUI* pCmdUI);
    // The next and the previous file of the queue; each is enabled when there is one.
    void OnNextFile();
    void OnPreviousFile();
    void OnUpdateNextFile(CCmdUI* pCmdUI);
    void OnUpdatePreviousFile(CCmdUI* pCmdUI);
    // "Воспроизвести": the queue's current file again, or a held playback on; enabled while
    // there is a file to play and it does not play. The Space key: this while nothing plays,
    // the pause command while something does.
    void OnPlay();
    void OnUpdatePlay(CCmdUI* pCmdUI);
    void OnPlayOrPause();
    // "Очередь" (key Q): the queue window shown or hidden; checked while it shows.
    void OnViewQueue();
    void OnUpdateViewQueue(CCmdUI* pCmdUI);
    CQueueWindow* QueueWindow() const { return m_pQueueWindow; }
    // "Перемешать", "Повторять очередь", "Повторять файл": each turns its order of play on
    // or off (the two repeats exclude each other) and is checked while it is on.
    void OnShuffle();
    void OnUpdateShuffle(CCmdUI* pCmdUI);
    void OnRepeatQueue();
    void OnUpdateRepeatQueue(CCmdUI* pCmdUI);
    void OnRepeatFile();
    void OnUpdateRepeatFile(CCmdUI* pCmdUI);
    // "Без звука" (key M): the sound off or on again; checked while it is off.
    void OnMute();
    void OnUpdateMute(CCmdUI* pCmdUI);

    // ---- ReplayGain (MainFrmReplayGain.cpp) ----
    // The three modes, each checked while it is the player's.
    void OnReplayGainOff();
    void OnReplayGainTrack();
    void OnReplayGainAlbum();
    void OnUpdateReplayGainOff(CCmdUI* pCmdUI);
    void OnUpdateReplayGainTrack(CCmdUI* pCmdUI);
    void OnUpdateReplayGainAlbum(CCmdUI* pCmdUI);

    // ---- What is playing (MainFrmNowPlaying.cpp) ----
    // The tags of the current file, read once per file off the GUI thread: empty until they
    // have been read, then NowPlayingChanged. Their line is shown in the status bar while the
    // file plays.
    const STrackTags& NowPlayingTags();
    // A file URL of the cover picture of the view's file (a temporary file kept while that file
    // is the view's), empty when its tags carry none.
    QString NowPlayingArtUrl();

    // The full-screen picture: the frame fills the screen and shows only the view.
    bool IsFullScreenView() const { return m_bFullScreenView; }
    void SetFullScreenView(bool bOn);
    void ToggleFullScreenView() { SetFullScreenView(!m_bFullScreenView); }

signals:
    // The full-screen picture has begun or ended.
    void FullScreenChanged(bool bOn);
    // The tags of the current file (and its cover) have been read.
    void NowPlayingChanged();

public:
    // The status bar's indicator pane for ID_INDICATOR_CAPS, _NUM or _SCRL; null otherwise.
    QLabel* IndicatorPane(UINT nID) const;
    // The message pane's idle text ("Ready"), shown whenever no other message is.
    QLabel* IdlePane() const { return m_pIdlePane; }
    // The time pane: "elapsed / total" while a file plays, empty otherwise.
    QLabel* TimePane() const { return m_pTimePane; }
    // The bar with the seek bar and the volume, under the picture.
    CTransportBar* TransportBar() const { return m_pTransportBar; }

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
    // The level keys (+ = - and Shift with them) run their commands by the key pressed; true
    // when pEvent was one of them.
    bool HandleLevelKey(QObject* pWatched, QEvent* pEvent);

    // ---- Indicators (MainFrmIndicators.cpp) ----
    void AddIndicatorPanes();
    void UpdateIndicators();
    // Reads the lock-key states from a key event.
    void ReadLockKeys(const QEvent* pEvent);

    // ---- Time (MainFrmTimePane.cpp) ----
    void AddTimePane();
    void UpdateTimePane();
    // ---- What is playing (MainFrmNowPlaying.cpp) ----
    // While a file plays, what it is (its tags' line, else its name) is the message pane's
    // idle text, and shows in it as the file starts; once nothing plays, the idle text is the
    // frame's own again.
    // The status bar's message then is the tags' line, followed by the gain ReplayGain gives
    // the file (ReplayGainText) when it gives one.
    void ShowNowPlaying();
    void ClearNowPlaying();
    void ShowReplayGain(double dGainDb);
    void SetReplayGainMode(EReplayGainMode eMode);
    void UpdateReplayGainMode(CCmdUI* pCmdUI, EReplayGainMode eMode);
    // Starts reading the tags of strPath, forgetting those of the file before.
    void ReadNowPlaying(const QString& strPath);
    void OnNowPlayingRead(const QString& strPath, const STrackTags& tags);
    // The cover picture of m_tags as a temporary file, for the desktop's sound menu.
    void SaveCoverPicture();

    // ---- Full screen (MainFrmFullScreen.cpp) ----
    void MakeFullScreenKeys();
    // A double click on the picture toggles full screen; true when pEvent was one.
    bool ToggleOnDoubleClick(QObject* pWatched, QEvent* pEvent);
    void RestoreFromFullScreen();

    std::unique_ptr<CPlaybackController> m_pPlayer;

    std::unique_ptr<CFileReadThread<STrackTags>> m_pTagReader;
    QString m_strTagsPath; // the file m_tags are (being) read from
    STrackTags m_tags;
    std::unique_ptr<QTemporaryFile> m_pArtFile;
    QString m_strNowPlaying;        // the idle text while a file plays
    QString m_strLastStreamAddress; // what the stream address dialog was last given
    QString m_strGainLine;          // the gain given to the file playing, as shown
    QString m_strNowPlayingMessage; // the message ShowNowPlaying showed last

    QLabel* m_pIdlePane = nullptr;
    QLabel* m_pTimePane = nullptr;
    CTransportBar* m_pTransportBar = nullptr;
    CQueueWindow* m_pQueueWindow = nullptr;                 // made with the controller
    QLabel* m_pIndicators[3] = {nullptr, nullptr, nullptr}; // CAP, NUM, SCRL
    // Lock-key states read from the last key event: -1 unknown, else 0 or 1.
    int m_nCapsLock = -1;
    int m_nNumLock = -1;

    // The full-screen picture, and what it hid, to be shown again when it ends.
    bool m_bFullScreenView = false;
    bool m_bToolBarWasShown = true;
    bool m_bStatusBarWasShown = true;
    bool m_bTransportBarWasShown = true;
    bool m_bWasMaximized = false;
    QShortcut* m_pFullScreenKey = nullptr;      // F11
    QShortcut* m_pLeaveFullScreenKey = nullptr; // Escape, only while full screen
};
