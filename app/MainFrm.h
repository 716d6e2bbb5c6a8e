// CMainFrame: the program's main window. It carries menu 128, toolbar 128 (flat, movable and
// dockable on any side), the status bar with its message pane and the CAP, NUM and SCRL
// indicators, and the accelerator keys; the view fills the rest.
//
// Beside those, the frame offers what a desktop player is expected to: a file dropped on the
// window is played through the open command; F11 or a double click on the picture toggles a
// full-screen picture without menus and bars, and Escape leaves it. These add no command ids,
// menu items or accelerators.
//
// Commands reach their handlers as in a document-view framework: a command id goes first to
// the view, then to the document, then to the frame, then to the application object. Before a
// menu opens, and for the toolbar buttons regularly and after each command, every item's update
// handler runs and sets its enabled state and check mark; a command that its update handler
// disables does not run.
#pragma once

#include "CmdUI.h"
#include "DocTemplate.h"

#include <QMainWindow>
#include <QTimer>

#include <map>

class CDocument;
class CVirelmoView;
class QAction;
class QMimeData;
class QShortcut;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

// The update object for one command: applies what the update handler sets to the command's
// action (menu item and toolbar button), when there is one, and records it.
class CActionCmdUI : public CCmdUI
{
public:
    CActionCmdUI(UINT nID, QAction* pAction);
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;

    QAction* m_pAction;
    bool m_bEnableChanged = false;
    bool m_bEnabled = true;
};

class CMainFrame : public QMainWindow
{
public:
    CMainFrame();
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Makes the frame from resource nIDResource: the menu and the accelerators, then OnCreate
    // (bars), then the view for pDocument, sized so that its client area is nViewWidth x
    // nViewHeight (0: a default that fits the screen). False when a step failed.
    bool LoadFrame(UINT nIDResource, CDocument* pDocument,
                   const CSingleDocTemplate::ViewClass& fnView, int nViewWidth, int nViewHeight);
    // The toolbar and the status bar; -1 when one of them could not be made, else 0.
    int OnCreate();

    // Shows the frame if asked and it is hidden, runs the view's initial update for
    // pDocument and refreshes the caption.
    void InitialUpdateFrame(CDocument* pDocument, bool bMakeVisible);
    // Sets the caption to "<document title> - Virelmo".
    void OnUpdateFrameTitle();
    // Resizes the frame so that the view's client area becomes nWidth x nHeight (as far as
    // the frame's own minimum size allows).
    void SetViewClientSize(int nWidth, int nHeight);

    CVirelmoView* GetActiveView() const { return m_pView; }
    CDocument* GetActiveDocument() const { return m_pDocument; }

    // Runs command nID as a menu item, toolbar button or key would: not at all when its update
    // handler disables it. True when a handler ran.
    bool SendCommand(UINT nID);
    // Routes command nID to the first of view, document, frame and application that handles
    // it. True when one did.
    bool OnCmdMsg(UINT nID);
    // Runs the update handler of nID on pCmdUI; a command without one is enabled exactly when
    // something handles it.
    void UpdateCmdUI(UINT nID, CActionCmdUI* pCmdUI);
    // True when the update handler leaves nID enabled.
    bool IsCommandEnabled(UINT nID);
    // Refreshes the toolbar buttons and the keyboard indicators, as the framework does when
    // the program is idle.
    void OnIdleUpdateCmdUI();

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

    // The action that carries command nID in the menu and on the toolbar; null if none.
    QAction* CommandAction(UINT nID) const;
    // The hidden action bound to command nID's accelerator keys; null if none.
    QAction* AcceleratorAction(UINT nID) const;
    // The status bar's indicator pane for ID_INDICATOR_CAPS, _NUM or _SCRL; null otherwise.
    QLabel* IndicatorPane(UINT nID) const;
    // The message pane's idle text ("Ready"), shown whenever no other message is.
    QLabel* IdlePane() const { return m_pIdlePane; }

    QStatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    bool LoadMenu();
    void AddMenuEntries(QMenu* pMenu, size_t* pIndex);
    QAction* MakeCommandAction(UINT nID, const QString& strText);
    bool LoadAccelTable();
    bool LoadToolBar();
    void UpdateMenu(QMenu* pMenu);
    void OnViewControlBar(QWidget* pBar);
    void UpdateIndicators();
    void RestoreFromFullScreen();

    CVirelmoView* m_pView = nullptr;
    CDocument* m_pDocument = nullptr;
    std::map<UINT, QAction*> m_commandActions;
    std::map<UINT, QAction*> m_acceleratorActions;
    QLabel* m_pIdlePane = nullptr;
    QLabel* m_pIndicators[3] = {nullptr, nullptr, nullptr}; // CAP, NUM, SCRL
    // Lock-key states read from the last key event: -1 unknown, else 0 or 1.
    int m_nCapsLock = -1;
    int m_nNumLock = -1;
    QTimer m_idleTimer;

    // The full-screen picture, and what it hid, to be shown again when it ends.
    bool m_bFullScreenView = false;
    bool m_bToolBarWasShown = true;
    bool m_bStatusBarWasShown = true;
    bool m_bWasMaximized = false;
    QShortcut* m_pFullScreenKey = nullptr;      // F11
    QShortcut* m_pLeaveFullScreenKey = nullptr; // Escape, only while full screen
};
