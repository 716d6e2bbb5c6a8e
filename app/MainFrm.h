// CMainFrame: the program's main window. It carries menu 128, toolbar 128 (flat, movable and
// dockable on any side), the status bar with its message pane and the CAP, NUM and SCRL
// indicators, and the accelerator keys; the view fills the rest. Commands are routed by the
// framework's frame (CFrameWnd).
//
// Beside those, the frame offers what a desktop player is expected to: a file dropped on the
// window is played through the open command; F11 or a double click on the picture toggles a
// full-screen picture without menus and bars, and Escape leaves it. These add no command ids,
// menu items or accelerators.
//
// Its pieces live in the .cpp files named after their concern: MainFrm.cpp (construction, the
// bars, the open command with a given file), MainFrmIndicators.cpp (the lock-key indicators),
// MainFrmFullScreen.cpp (the full-screen picture), MainFrmDragDrop.cpp (files dropped on it),
// MainFrmTimePane.cpp (the time played and the length in the status bar).
#pragma once

#include "FrameWnd.h"
#include "VirelmoView.h"

class QLabel;
class QMimeData;
class QShortcut;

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
    // The file a drop of pMimeData would play: the first URL, when it names a local file that
    // is not a folder; empty otherwise.
    static QString DroppedFile(const QMimeData* pMimeData);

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

    // ---- Full screen (MainFrmFullScreen.cpp) ----
    void MakeFullScreenKeys();
    // A double click on the picture toggles full screen; true when pEvent was one.
    bool ToggleOnDoubleClick(QObject* pWatched, QEvent* pEvent);
    void RestoreFromFullScreen();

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
