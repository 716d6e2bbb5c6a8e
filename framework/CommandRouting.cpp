// Command routing and the update handlers: view, document, frame, application.
#include "framework/FrameWnd.h"

#include "framework/Document.h"
#include "framework/FrameworkResource.h"
#include "framework/View.h"
#include "framework/WinApp.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

CActionCmdUI::CActionCmdUI(UINT nID, QAction* pAction) : m_pAction(pAction)
{
    m_nID = nID;
}

// Setting m_bEnableChanged tells UpdateCmdUI that a handler has decided, so its fallback test does
// not overwrite the choice. The state is recorded even with no action, and IsCommandEnabled reads
// it from there.
void CActionCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = true;
    m_bEnabled = bOn != FALSE;
    if (m_pAction)
        m_pAction->setEnabled(m_bEnabled);
}

void CActionCmdUI::SetCheck(int nCheck)
{
    if (!m_pAction)
        return;
    // QAction ignores setChecked while it is not checkable, so this comes first.
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

bool CFrameWnd::SendCommand(UINT nID)
{
    if (!IsCommandEnabled(nID))
        return false;
    // Even a command that nothing handled is followed by a toolbar refresh.
    const bool bHandled = OnCmdMsg(nID);
    OnIdleUpdateCmdUI();
    return bHandled;
}

bool CFrameWnd::OnCmdMsg(UINT nID)
{
    if (m_pView && m_pView->OnCmdMsg(nID))
        return true;
    if (m_pDocument && m_pDocument->OnCmdMsg(nID))
        return true;
    if (OnFrameCmdMsg(nID))
        return true;
    // The built-in bar commands come after OnFrameCmdMsg, so the program's frame can take over
    // either id by handling it itself.
    switch (nID) {
    case ID_VIEW_TOOLBAR:
        OnViewControlBar(m_toolBar);
        return true;
    case ID_VIEW_STATUS_BAR:
        OnViewControlBar(m_statusBar);
        return true;
    default:
        break;
    }
    if (CWinApp* pApp = AfxGetApp())
        return pApp->OnCmdMsg(nID);
    return false;
}

void CFrameWnd::UpdateCmdUI(UINT nID, CActionCmdUI* pCmdUI)
{
    // The first update handler found wins: when the view has one, the frame's is not asked. Either
    // of them also replaces the built-in check mark for the two bars.
    const bool bViewUpdated =
        (m_pView && m_pView->OnUpdateCmdMsg(nID, pCmdUI)) || OnUpdateFrameCmdMsg(nID, pCmdUI);
    if (!bViewUpdated && (nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR)) {
        const QWidget* pBar = nID == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(m_toolBar)
                                                     : static_cast<QWidget*>(m_statusBar);
        // isHidden is true only for a bar that was itself hidden, so a bar keeps its check mark
        // while the whole frame is not yet shown.
        pCmdUI->SetCheck(pBar && !pBar->isHidden() ? 1 : 0);
    }
    // An item whose update handler leaves the enabled state alone is enabled exactly when a
    // handler for it exists.
    if (!pCmdUI->m_bEnableChanged) {
        const CWinApp* pApp = AfxGetApp();
        const bool bHasHandler = (m_pView && m_pView->HandlesCommand(nID)) ||
                                 (m_pDocument && CDocument::HasCommandHandler(nID)) ||
                                 FrameHandlesCommand(nID) || nID == ID_VIEW_TOOLBAR ||
                                 nID == ID_VIEW_STATUS_BAR || (pApp && pApp->HandlesCommand(nID));
        pCmdUI->Enable(bHasHandler);
    }
}

bool CFrameWnd::IsCommandEnabled(UINT nID)
{
    // With a null action the update handlers run as a pure query: the answer stays in state and no
    // menu item or button changes.
    CActionCmdUI state(nID, nullptr);
    UpdateCmdUI(nID, &state);
    return state.m_bEnabled;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (!m_toolBar)
        return;
    for (QAction* pAction : m_toolBar->actions()) {
        if (pAction->isSeparator())
            continue;
        const UINT nID = pAction->data().toUInt();
        CActionCmdUI ui(nID, pAction);
        UpdateCmdUI(nID, &ui);
    }
}

void CFrameWnd::UpdateMenu(QMenu* pMenu)
{
    for (QAction* pAction : pMenu->actions()) {
        // An entry that opens a submenu carries no command id. The submenu's own items are updated
        // when it is about to show.
        if (pAction->isSeparator() || pAction->menu())
            continue;
        const UINT nID = pAction->data().toUInt();
        CActionCmdUI ui(nID, pAction);
        UpdateCmdUI(nID, &ui);
    }
}

void CFrameWnd::OnViewControlBar(QWidget* pBar)
{
    if (pBar)
        pBar->setVisible(pBar->isHidden());
}
