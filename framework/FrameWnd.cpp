// Making the frame: menus, accelerators and toolbar from the resources, the view, the caption.
#include "framework/FrameWnd.h"

#include "framework/Document.h"
#include "framework/FrameworkResource.h"
#include "framework/Resources.h"
#include "framework/View.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace {

// How often the toolbar buttons are brought up to date, ms.
constexpr int IDLE_UPDATE_INTERVAL_MS = 200;

// The view's client area when none is asked for, shrunk to fit smaller screens.
constexpr int DEFAULT_VIEW_WIDTH = 800;
constexpr int DEFAULT_VIEW_HEIGHT = 500;

} // namespace

// The chore is only set up here; LoadFrame starts it once there is something to refresh.
CFrameWnd::CFrameWnd() : m_idleUpdate(IDLE_UPDATE_INTERVAL_MS, [this] { OnIdleUpdateCmdUI(); }) {}

CFrameWnd::~CFrameWnd()
{
    // The chore calls back into this frame, so it must stop before the members and child widgets
    // it uses are destroyed.
    m_idleUpdate.Stop();
}

void CFrameWnd::RunChoresIfNearlyDue()
{
    m_idleUpdate.RunIfNearlyDue();
    // The list holds plain pointers, so an owner must call StopSharingWakesWith before its chore
    // dies. A chore run from here must not change the list, as that would invalidate the loop.
    for (CPeriodicChore* pChore : m_sharedChores)
        pChore->RunIfNearlyDue();
}

void CFrameWnd::ShareWakesWith(CPeriodicChore* pChore)
{
    // Null and repeated chores are ignored, so a chore runs at most once in each pass.
    if (pChore &&
        std::find(m_sharedChores.begin(), m_sharedChores.end(), pChore) == m_sharedChores.end())
        m_sharedChores.push_back(pChore);
}

void CFrameWnd::StopSharingWakesWith(CPeriodicChore* pChore)
{
    std::erase(m_sharedChores, pChore);
}

bool CFrameWnd::LoadFrame(UINT nIDResource, const CResourceTables& resources, CDocument* pDocument,
                          const CSingleDocTemplate::ViewClass& fnView, int nViewWidth,
                          int nViewHeight)
{
    // Both fields are set first because loading the menu, accelerators and toolbar reads them.
    m_nIDResource = nIDResource;
    m_pResources = &resources;
    if (!LoadMenu() || !LoadAccelTable())
        return false;
    // The bars come after the menu so that LoadToolBar can reuse the menu's actions. During
    // OnCreate the frame has no view or document yet.
    if (OnCreate() == -1)
        return false;
    m_pDocument = pDocument;
    m_pView = fnView(this, pDocument);
    if (!m_pView)
        return false;
    setCentralWidget(m_pView);

    if (nViewWidth <= 0 || nViewHeight <= 0) {
        nViewWidth = DEFAULT_VIEW_WIDTH;
        nViewHeight = DEFAULT_VIEW_HEIGHT;
        if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
            const QRect rcAvailable = pScreen->availableGeometry();
            // The default is capped at 4/5 of the available width and 3/5 of its height: 800 x 600
            // available gives 640 x 360, while 1920 x 1040 leaves 800 x 500 unchanged.
            nViewWidth = std::min(nViewWidth, rcAvailable.width() * 4 / 5);
            nViewHeight = std::min(nViewHeight, rcAvailable.height() * 3 / 5);
        }
    }
    SetViewClientSize(nViewWidth, nViewHeight);
    m_idleUpdate.Start();
    return true;
}

bool CFrameWnd::LoadMenu()
{
    const std::span<const SMenuEntry> entries = m_pResources->Menu();
    // The table is a flat list in which each popup is followed by its entries and an End.
    // AddMenuEntries moves i past that End, so the loop here only meets the start of the next
    // top-level popup.
    size_t i = 0;
    while (i < entries.size()) {
        const SMenuEntry& entry = entries[i++];
        if (entry.eKind != EMenuEntry::Popup)
            return false; // the bar holds popups only
        QMenu* pMenu = menuBar()->addMenu(QString::fromUtf8(entry.pszText));
        AddMenuEntries(pMenu, &i);
    }
    return true;
}

void CFrameWnd::AddMenuEntries(QMenu* pMenu, size_t* pIndex)
{
    QObject::connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu]() { UpdateMenu(pMenu); });
    const std::span<const SMenuEntry> entries = m_pResources->Menu();
    while (*pIndex < entries.size()) {
        const SMenuEntry& entry = entries[(*pIndex)++];
        switch (entry.eKind) {
        case EMenuEntry::End:
            return;
        case EMenuEntry::Separator:
            pMenu->addSeparator();
            break;
        case EMenuEntry::Item:
            pMenu->addAction(MakeCommandAction(entry.nID, QString::fromUtf8(entry.pszText)));
            break;
        case EMenuEntry::Popup:
            // The recursion shares pIndex: the submenu consumes entries up to its own End, and
            // this level goes on with the entry after it. The call also connects the submenu's own
            // update.
            AddMenuEntries(pMenu->addMenu(QString::fromUtf8(entry.pszText)), pIndex);
            break;
        }
    }
}

QAction* CFrameWnd::MakeCommandAction(UINT nID, const QString& strText)
{
    // A reference into the map, so the assignment below stores the new action. A command that
    // appears twice gets the same action, with the text of its first use, and so one enabled state
    // and check mark for all its places.
    QAction*& pAction = m_commandActions[nID];
    if (pAction)
        return pAction;
    pAction = new QAction(strText, this);
    pAction->setData(nID);
    pAction->setStatusTip(m_pResources->CommandPrompt(nID));
    const QString strToolTip = m_pResources->CommandToolTip(nID);
    if (!strToolTip.isEmpty())
        pAction->setToolTip(strToolTip);
    // On macOS Qt may otherwise move an item to the application menu because of its text.
    pAction->setMenuRole(QAction::NoRole);
    pAction->setIconVisibleInMenu(false); // the menus show no toolbar images
    QObject::connect(pAction, &QAction::triggered, this, [this, nID]() { SendCommand(nID); });
    return pAction;
}

bool CFrameWnd::LoadAccelTable()
{
    for (const SAccelerator& accelerator : m_pResources->Accelerators()) {
        const QKeySequence key(QString::fromLatin1(accelerator.pszKey), QKeySequence::PortableText);
        if (key.isEmpty())
            return false;
        // Keys sit on actions of their own, which UpdateCmdUI never enables or disables. A key
        // press therefore always reaches SendCommand, which asks the update handler at that
        // moment.
        QAction*& pAction = m_acceleratorActions[accelerator.nID];
        if (!pAction) {
            pAction = new QAction(this);
            pAction->setData(accelerator.nID);
            const UINT nID = accelerator.nID;
            QObject::connect(pAction, &QAction::triggered, this,
                             [this, nID]() { SendCommand(nID); });
            addAction(pAction); // active while the frame is the active window
        }
        // setShortcuts replaces the whole list, so the new key is added to the existing ones; a
        // command with two table rows answers to both keys.
        QList<QKeySequence> keys = pAction->shortcuts();
        keys << key;
        pAction->setShortcuts(keys);
    }
    return true;
}

bool CFrameWnd::LoadToolBar(int nImageCount, const std::function<QIcon(int)>& fnButtonImage)
{
    if (!m_toolBar)
        return false;
    int nImage = 0;
    for (UINT nID : m_pResources->ToolBar()) {
        // A separator uses up no image: for button, separator, button the images are 0 and 1, and
        // nImageCount must be 2.
        if (nID == ID_SEPARATOR) {
            m_toolBar->addSeparator();
            continue;
        }
        if (nImage >= nImageCount)
            return false;
        // A command already in the menu shares its action with the button, so one update serves
        // both. For others the lookup leaves a null slot that MakeCommandAction fills.
        QAction* pAction = m_commandActions[nID];
        if (!pAction)
            pAction = MakeCommandAction(nID, m_pResources->CommandToolTip(nID));
        pAction->setIcon(fnButtonImage(nImage++));
        m_toolBar->addAction(pAction);
    }
    return nImage == nImageCount;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDocument, bool bMakeVisible)
{
    m_pDocument = pDocument;
    // Shown before the view's initial update, so that the view has its final client size.
    if (bMakeVisible && !isVisible())
        show();
    if (m_pView)
        m_pView->OnInitialUpdate();
    OnUpdateFrameTitle();
    OnIdleUpdateCmdUI();
}

void CFrameWnd::OnUpdateFrameTitle()
{
    // The resources are null until LoadFrame runs; the title is then empty.
    const QString strAppTitle =
        m_pResources ? m_pResources->GetDocString(m_nIDResource, EDocString::WindowTitle)
                     : QString();
    if (m_pDocument && !m_pDocument->GetTitle().isEmpty())
        setWindowTitle(m_pDocument->GetTitle() + QStringLiteral(" - ") + strAppTitle);
    else
        setWindowTitle(strAppTitle);
}

void CFrameWnd::SetViewClientSize(int nWidth, int nHeight)
{
    if (!m_pView || nWidth <= 0 || nHeight <= 0)
        return;
    // The bars take what they need; grow or shrink the frame by what the view still lacks.
    // A second round catches bars that wrap differently at the new width.
    for (int nRound = 0; nRound < 3; ++nRound) {
        // Forces the pending layout now, so that the view's size read below is current.
        if (QLayout* pLayout = layout()) {
            pLayout->invalidate();
            pLayout->activate();
        }
        // Negative parts shrink the frame. With 800 x 500 wanted and a view of 780 x 520, the
        // difference is 20 x -20, so a 900 x 640 frame becomes 920 x 620. The round limit ends the
        // loop when a minimum size keeps the difference from reaching zero.
        const QSize szMissing = QSize(nWidth, nHeight) - m_pView->size();
        if (szMissing.isNull())
            break;
        resize(size() + szMissing);
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    }
}

QAction* CFrameWnd::CommandAction(UINT nID) const
{
    const auto it = m_commandActions.find(nID);
    return it == m_commandActions.end() ? nullptr : it->second;
}

QAction* CFrameWnd::AcceleratorAction(UINT nID) const
{
    const auto it = m_acceleratorActions.find(nID);
    return it == m_acceleratorActions.end() ? nullptr : it->second;
}

void CFrameWnd::closeEvent(QCloseEvent* pEvent)
{
    // A document that refuses to be closed keeps the window open.
    if (m_pDocument && !m_pDocument->SaveModified()) {
        pEvent->ignore();
        return;
    }
    pEvent->accept();
}
