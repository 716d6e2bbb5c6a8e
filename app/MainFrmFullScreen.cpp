// The full-screen picture: F11 or a double click on the picture toggles it, Escape leaves it.
// In full screen the view draws its picture smaller and shows it scaled up to fill the screen.
#include "app/MainFrm.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

void CMainFrame::MakeFullScreenKeys()
{
    // The full-screen keys are no accelerators of the frame's table: F11 toggles, Escape only
    // leaves (and is free for other uses while the frame is not full screen).
    m_pFullScreenKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    QObject::connect(m_pFullScreenKey, &QShortcut::activated, this,
                     [this]() { ToggleFullScreenView(); });
    m_pLeaveFullScreenKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_pLeaveFullScreenKey->setEnabled(false);
    QObject::connect(m_pLeaveFullScreenKey, &QShortcut::activated, this,
                     [this]() { SetFullScreenView(false); });
}

bool CMainFrame::ToggleOnDoubleClick(QObject* pWatched, QEvent* pEvent)
{
    CVirelmoView* pView = GetActiveView();
    if (pEvent->type() != QEvent::MouseButtonDblClick || !pView ||
        pWatched != static_cast<QObject*>(pView) ||
        static_cast<QMouseEvent*>(pEvent)->button() != Qt::LeftButton)
        return false;
    ToggleFullScreenView();
    return true;
}

void CMainFrame::SetFullScreenView(bool bOn)
{
    if (bOn == m_bFullScreenView)
        return;
    if (!bOn) {
        RestoreFromFullScreen();
        if (isFullScreen()) {
            if (m_bWasMaximized)
                showMaximized();
            else
                showNormal();
        }
        return;
    }
    // Bars the user has hidden stay hidden afterwards; the others come back.
    m_bToolBarWasShown = m_toolBar && !m_toolBar->isHidden();
    m_bStatusBarWasShown = m_statusBar && !m_statusBar->isHidden();
    m_bTransportBarWasShown = m_pTransportBar && !m_pTransportBar->isHidden();
    m_bWasMaximized = isMaximized();
    m_bFullScreenView = true;
    menuBar()->hide();
    if (m_toolBar)
        m_toolBar->hide();
    if (m_statusBar)
        m_statusBar->hide();
    if (m_pTransportBar)
        m_pTransportBar->hide();
    m_pLeaveFullScreenKey->setEnabled(true);
    if (CVirelmoView* pView = GetActiveView())
        pView->SetFullScreenPicture(true);
    showFullScreen();
    emit FullScreenChanged(true);
}

void CMainFrame::RestoreFromFullScreen()
{
    m_bFullScreenView = false;
    m_pLeaveFullScreenKey->setEnabled(false);
    if (CVirelmoView* pView = GetActiveView())
        pView->SetFullScreenPicture(false);
    menuBar()->show();
    if (m_toolBar)
        m_toolBar->setVisible(m_bToolBarWasShown);
    if (m_statusBar)
        m_statusBar->setVisible(m_bStatusBarWasShown);
    if (m_pTransportBar)
        m_pTransportBar->setVisible(m_bTransportBarWasShown);
    emit FullScreenChanged(false);
}

void CMainFrame::changeEvent(QEvent* pEvent)
{
    CFrameWnd::changeEvent(pEvent);
    if (pEvent->type() != QEvent::WindowStateChange)
        return;
    // The window manager may end the full screen on its own; the bars come back then too.
    if (m_bFullScreenView && !isFullScreen())
        RestoreFromFullScreen();
    // A minimised window does not paint; the picture goes on from the first paint after.
    const auto* pChange = static_cast<QWindowStateChangeEvent*>(pEvent);
    if ((pChange->oldState() & Qt::WindowMinimized) && !isMinimized() && GetActiveView())
        GetActiveView()->update();
}
