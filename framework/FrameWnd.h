// CFrameWnd: the framework's main window. It builds its menu bar, accelerators and toolbar from
// the program's resource tables, holds the view that fills its client area, and routes commands
// as a document-view framework does: a command id goes first to the view, then to the document,
// then to the frame (its own commands show and hide the toolbar and the status bar), then to the
// application object. Before a menu opens, and for the toolbar buttons regularly and after each
// command, every item's update handler runs and sets its enabled state and check mark; a command
// that its update handler disables does not run.
//
// FrameWnd.cpp makes the frame and its bars from the resources; CommandRouting.cpp routes
// commands and runs the update handlers. The program's frame adds its bars in OnCreate.
#pragma once

#include "framework/CmdUI.h"
#include "framework/DocTemplate.h"
#include "platform/PeriodicChore.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class CDocument;
class CResourceTables;
class CView;
class QAction;
class QIcon;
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

class CFrameWnd : public QMainWindow
{
public:
    CFrameWnd();
    ~CFrameWnd() override;
    CFrameWnd(const CFrameWnd&) = delete;
    CFrameWnd& operator=(const CFrameWnd&) = delete;

    // Makes the frame from resource nIDResource of resources: the menu and the accelerators,
    // then OnCreate (bars), then the view for pDocument, sized so that its client area is
    // nViewWidth x nViewHeight (0: a default that fits the screen). False when a step failed.
    bool LoadFrame(UINT nIDResource, const CResourceTables& resources, CDocument* pDocument,
                   const CSingleDocTemplate::ViewClass& fnView, int nViewWidth, int nViewHeight);
    // The program's bars; -1 when one of them could not be made, else 0.
    virtual int OnCreate() { return 0; }

    // Shows the frame if asked and it is hidden, runs the view's initial update for
    // pDocument and refreshes the caption.
    void InitialUpdateFrame(CDocument* pDocument, bool bMakeVisible);
    // Sets the caption to "<document title> - <application title>".
    virtual void OnUpdateFrameTitle();
    // Resizes the frame so that the view's client area becomes nWidth x nHeight (as far as
    // the frame's own minimum size allows).
    void SetViewClientSize(int nWidth, int nHeight);

    CView* GetActiveView() const { return m_pView; }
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
    // Refreshes the toolbar buttons, as the framework does when the program is idle.
    virtual void OnIdleUpdateCmdUI();
    // From a wake the program has anyway (a step of the picture): the refresh and the chores
    // shared with the frame, those nearly due, run now rather than on wakes of their own.
    void RunChoresIfNearlyDue();
    // pChore (which stays its owner's) runs in those wakes too, until it is taken out again.
    void ShareWakesWith(CPeriodicChore* pChore);
    void StopSharingWakesWith(CPeriodicChore* pChore);

    // The action that carries command nID in the menu and on the toolbar; null if none.
    QAction* CommandAction(UINT nID) const;
    // The hidden action bound to command nID's accelerator keys; null if none.
    QAction* AcceleratorAction(UINT nID) const;

    QStatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;

protected:
    // The program frame's own commands, asked after the view and the document and before the
    // frame's built-in ones: runs the handler of nID (false when it has none), runs its update
    // handler (false when it has none), and tells whether it has a handler.
    virtual bool OnFrameCmdMsg(UINT /*nID*/) { return false; }
    virtual bool OnUpdateFrameCmdMsg(UINT /*nID*/, CCmdUI* /*pCmdUI*/) { return false; }
    virtual bool FrameHandlesCommand(UINT /*nID*/) const { return false; }
    // Fills m_toolBar from the toolbar resource: button n (separators not counted) shows
    // fnButtonImage(n). False unless there are exactly nImageCount buttons.
    bool LoadToolBar(int nImageCount, const std::function<QIcon(int)>& fnButtonImage);
    void closeEvent(QCloseEvent* pEvent) override;

private:
    bool LoadMenu();
    void AddMenuEntries(QMenu* pMenu, size_t* pIndex);
    QAction* MakeCommandAction(UINT nID, const QString& strText);
    bool LoadAccelTable();
    void UpdateMenu(QMenu* pMenu);
    void OnViewControlBar(QWidget* pBar);

    UINT m_nIDResource = 0;
    const CResourceTables* m_pResources = nullptr;
    CView* m_pView = nullptr;
    CDocument* m_pDocument = nullptr;
    std::map<UINT, QAction*> m_commandActions;
    std::map<UINT, QAction*> m_acceleratorActions;
    CPeriodicChore m_idleUpdate;
    std::vector<CPeriodicChore*> m_sharedChores;
};
