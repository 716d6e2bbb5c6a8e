// The main frame: menus, toolbar, status bar, accelerators, and command routing.
#include "MainFrm.h"

#include "AnsweringDialogs.h"
#include "AppIcon.h"
#include "AppResource.h"
#include "Document.h"
#include "MenuResource.h"
#include "StringTable.h"
#include "ToolBarImages.h"
#include "VirelmoApp.h"
#include "VirelmoView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace {

// How often the toolbar buttons and the indicators are brought up to date, ms.
constexpr int IDLE_UPDATE_INTERVAL_MS = 200;

// The view's client area when none is asked for, shrunk to fit smaller screens.
constexpr int DEFAULT_VIEW_WIDTH = 800;
constexpr int DEFAULT_VIEW_HEIGHT = 500;

// Where X11 and xkb keep the lock keys in a key event's native modifier mask: Lock for Caps
// Lock, Mod2 for Num Lock (the usual keymaps). Scroll Lock is no modifier and is never reported.
constexpr quint32 NATIVE_CAPS_LOCK_MASK = 0x02;
constexpr quint32 NATIVE_NUM_LOCK_MASK = 0x10;

const UINT s_indicatorIds[3] = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

bool PlatformReportsLockKeys()
{
    const QString strPlatform = QGuiApplication::platformName();
    return strPlatform == QLatin1String("xcb") || strPlatform.startsWith(QLatin1String("wayland"));
}

} // namespace

CActionCmdUI::CActionCmdUI(UINT nID, QAction* pAction) : m_pAction(pAction)
{
    m_nID = nID;
}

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
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

CMainFrame::CMainFrame()
{
    setWindowIcon(AppIcon());
    // The frame offers no menu of its own on the bars; the View menu shows and hides them.
    setContextMenuPolicy(Qt::NoContextMenu);
    m_idleTimer.setInterval(IDLE_UPDATE_INTERVAL_MS);
    QObject::connect(&m_idleTimer, &QTimer::timeout, this, [this]() { OnIdleUpdateCmdUI(); });
    qApp->installEventFilter(this);

    // Files dropped anywhere on the window are played.
    setAcceptDrops(true);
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

CMainFrame::~CMainFrame()
{
    m_idleTimer.stop();
    qApp->removeEventFilter(this);
}

bool CMainFrame::LoadFrame(UINT /*nIDResource*/, CDocument* pDocument,
                           const CSingleDocTemplate::ViewClass& fnView, int nViewWidth,
                           int nViewHeight)
{
    if (!LoadMenu() || !LoadAccelTable())
        return false;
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
            nViewWidth = std::min(nViewWidth, rcAvailable.width() * 4 / 5);
            nViewHeight = std::min(nViewHeight, rcAvailable.height() * 3 / 5);
        }
    }
    SetViewClientSize(nViewWidth, nViewHeight);
    m_idleTimer.start();
    return true;
}

int CMainFrame::OnCreate()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    if (!LoadToolBar())
        return -1;

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(m_statusBar);
    // The message pane: the idle text shows whenever no prompt or message covers it.
    m_pIdlePane = new QLabel(LoadString(AFX_IDS_IDLEMESSAGE), m_statusBar);
    m_statusBar->addWidget(m_pIdlePane, 1);
    for (int i = 0; i < 3; ++i) {
        auto* pPane = new QLabel(LoadString(s_indicatorIds[i]), m_statusBar);
        pPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pPane->setAlignment(Qt::AlignCenter);
        pPane->setMinimumWidth(pPane->fontMetrics().horizontalAdvance(pPane->text()) + 10);
        pPane->setEnabled(false); // dimmed until a key event tells the state
        m_statusBar->addPermanentWidget(pPane);
        m_pIndicators[i] = pPane;
    }

    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return 0;
}

bool CMainFrame::LoadMenu()
{
    const std::span<const SMenuEntry> entries = MainMenuResource();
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

void CMainFrame::AddMenuEntries(QMenu* pMenu, size_t* pIndex)
{
    QObject::connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu]() { UpdateMenu(pMenu); });
    const std::span<const SMenuEntry> entries = MainMenuResource();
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
            AddMenuEntries(pMenu->addMenu(QString::fromUtf8(entry.pszText)), pIndex);
            break;
        }
    }
}

QAction* CMainFrame::MakeCommandAction(UINT nID, const QString& strText)
{
    QAction*& pAction = m_commandActions[nID];
    if (pAction)
        return pAction;
    pAction = new QAction(strText, this);
    pAction->setData(nID);
    pAction->setStatusTip(CommandPrompt(nID));
    const QString strToolTip = CommandToolTip(nID);
    if (!strToolTip.isEmpty())
        pAction->setToolTip(strToolTip);
    pAction->setMenuRole(QAction::NoRole);
    pAction->setIconVisibleInMenu(false); // the menus show no toolbar images
    QObject::connect(pAction, &QAction::triggered, this, [this, nID]() { SendCommand(nID); });
    return pAction;
}

bool CMainFrame::LoadAccelTable()
{
    for (const SAccelerator& accelerator : AcceleratorResource()) {
        const QKeySequence key(QString::fromLatin1(accelerator.pszKey), QKeySequence::PortableText);
        if (key.isEmpty())
            return false;
        QAction*& pAction = m_acceleratorActions[accelerator.nID];
        if (!pAction) {
            pAction = new QAction(this);
            pAction->setData(accelerator.nID);
            const UINT nID = accelerator.nID;
            QObject::connect(pAction, &QAction::triggered, this,
                             [this, nID]() { SendCommand(nID); });
            addAction(pAction); // active while the frame is the active window
        }
        QList<QKeySequence> keys = pAction->shortcuts();
        keys << key;
        pAction->setShortcuts(keys);
    }
    return true;
}

bool CMainFrame::LoadToolBar()
{
    int nImage = 0;
    for (UINT nID : ToolBarResource()) {
        if (nID == ID_SEPARATOR) {
            m_toolBar->addSeparator();
            continue;
        }
        if (nImage >= TOOLBAR_IMAGE_COUNT)
            return false;
        QAction* pAction = m_commandActions[nID];
        if (!pAction)
            pAction = MakeCommandAction(nID, CommandToolTip(nID));
        pAction->setIcon(ToolBarIcon(nImage++));
        m_toolBar->addAction(pAction);
    }
    return nImage == TOOLBAR_IMAGE_COUNT;
}

void CMainFrame::InitialUpdateFrame(CDocument* pDocument, bool bMakeVisible)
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

void CMainFrame::OnUpdateFrameTitle()
{
    const QString strAppTitle = GetDocString(EDocString::WindowTitle);
    if (m_pDocument && !m_pDocument->GetTitle().isEmpty())
        setWindowTitle(m_pDocument->GetTitle() + QStringLiteral(" - ") + strAppTitle);
    else
        setWindowTitle(strAppTitle);
}

void CMainFrame::SetViewClientSize(int nWidth, int nHeight)
{
    if (!m_pView || nWidth <= 0 || nHeight <= 0)
        return;
    // The bars take what they need; grow or shrink the frame by what the view still lacks.
    // A second round catches bars that wrap differently at the new width.
    for (int nRound = 0; nRound < 3; ++nRound) {
        if (QLayout* pLayout = layout()) {
            pLayout->invalidate();
            pLayout->activate();
        }
        const QSize szMissing = QSize(nWidth, nHeight) - m_pView->size();
        if (szMissing.isNull())
            break;
        resize(size() + szMissing);
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    }
}

bool CMainFrame::SendCommand(UINT nID)
{
    if (!IsCommandEnabled(nID))
        return false;
    const bool bHandled = OnCmdMsg(nID);
    OnIdleUpdateCmdUI();
    return bHandled;
}

bool CMainFrame::OnCmdMsg(UINT nID)
{
    if (m_pView && m_pView->OnCmdMsg(nID))
        return true;
    if (m_pDocument && m_pDocument->OnCmdMsg(nID))
        return true;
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
    if (CVirelmoApp* pApp = AfxGetApp())
        return pApp->OnCmdMsg(nID);
    return false;
}

void CMainFrame::UpdateCmdUI(UINT nID, CActionCmdUI* pCmdUI)
{
    const bool bViewUpdated = m_pView && m_pView->OnUpdateCmdMsg(nID, pCmdUI);
    if (!bViewUpdated && (nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR)) {
        const QWidget* pBar = nID == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(m_toolBar)
                                                     : static_cast<QWidget*>(m_statusBar);
        pCmdUI->SetCheck(pBar && !pBar->isHidden() ? 1 : 0);
    }
    // An item whose update handler leaves the enabled state alone is enabled exactly when a
    // handler for it exists.
    if (!pCmdUI->m_bEnableChanged) {
        const bool bHasHandler = (m_pView && CVirelmoView::HasCommandHandler(nID)) ||
                                 (m_pDocument && CDocument::HasCommandHandler(nID)) ||
                                 nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR ||
                                 CVirelmoApp::HasCommandHandler(nID);
        pCmdUI->Enable(bHasHandler);
    }
}

bool CMainFrame::IsCommandEnabled(UINT nID)
{
    CActionCmdUI state(nID, nullptr);
    UpdateCmdUI(nID, &state);
    return state.m_bEnabled;
}

void CMainFrame::OnIdleUpdateCmdUI()
{
    if (m_toolBar) {
        for (QAction* pAction : m_toolBar->actions()) {
            if (pAction->isSeparator())
                continue;
            const UINT nID = pAction->data().toUInt();
            CActionCmdUI ui(nID, pAction);
            UpdateCmdUI(nID, &ui);
        }
    }
    UpdateIndicators();
}

void CMainFrame::UpdateMenu(QMenu* pMenu)
{
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->isSeparator() || pAction->menu())
            continue;
        const UINT nID = pAction->data().toUInt();
        CActionCmdUI ui(nID, pAction);
        UpdateCmdUI(nID, &ui);
    }
}

bool CMainFrame::OpenMp3File(const QString& strPath)
{
    CAnsweringDialogs& dialogs = ApplicationDialogs();
    dialogs.AnswerFile(strPath);
    SendCommand(ID_OPEN_MP3);
    if (dialogs.PendingFileAnswers() == 0)
        return true;
    // The command never asked for its file; the answer must not go to a later dialog.
    dialogs.ClearAnswers();
    return false;
}

QString CMainFrame::DroppedFile(const QMimeData* pMimeData)
{
    if (!pMimeData || !pMimeData->hasUrls())
        return QString();
    const QList<QUrl> urls = pMimeData->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QString();
    const QString strPath = urls.first().toLocalFile();
    if (strPath.isEmpty() || QFileInfo(strPath).isDir())
        return QString();
    return strPath;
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
    m_bWasMaximized = isMaximized();
    m_bFullScreenView = true;
    menuBar()->hide();
    if (m_toolBar)
        m_toolBar->hide();
    if (m_statusBar)
        m_statusBar->hide();
    m_pLeaveFullScreenKey->setEnabled(true);
    showFullScreen();
}

void CMainFrame::RestoreFromFullScreen()
{
    m_bFullScreenView = false;
    m_pLeaveFullScreenKey->setEnabled(false);
    menuBar()->show();
    if (m_toolBar)
        m_toolBar->setVisible(m_bToolBarWasShown);
    if (m_statusBar)
        m_statusBar->setVisible(m_bStatusBarWasShown);
}

QAction* CMainFrame::CommandAction(UINT nID) const
{
    const auto it = m_commandActions.find(nID);
    return it == m_commandActions.end() ? nullptr : it->second;
}

QAction* CMainFrame::AcceleratorAction(UINT nID) const
{
    const auto it = m_acceleratorActions.find(nID);
    return it == m_acceleratorActions.end() ? nullptr : it->second;
}

QLabel* CMainFrame::IndicatorPane(UINT nID) const
{
    for (int i = 0; i < 3; ++i) {
        if (s_indicatorIds[i] == nID)
            return m_pIndicators[i];
    }
    return nullptr;
}

void CMainFrame::OnViewControlBar(QWidget* pBar)
{
    if (pBar)
        pBar->setVisible(pBar->isHidden());
}

void CMainFrame::UpdateIndicators()
{
    if (m_pIndicators[0]) {
        m_pIndicators[0]->setEnabled(m_nCapsLock == 1);
        m_pIndicators[1]->setEnabled(m_nNumLock == 1);
        m_pIndicators[2]->setEnabled(false);
    }
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::MouseButtonDblClick && m_pView &&
        pWatched == static_cast<QObject*>(m_pView) &&
        static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton) {
        ToggleFullScreenView();
        return true;
    }
    if ((pEvent->type() == QEvent::KeyPress || pEvent->type() == QEvent::KeyRelease) &&
        PlatformReportsLockKeys()) {
        const quint32 nNative = static_cast<QKeyEvent*>(pEvent)->nativeModifiers();
        const int nCaps = (nNative & NATIVE_CAPS_LOCK_MASK) ? 1 : 0;
        const int nNum = (nNative & NATIVE_NUM_LOCK_MASK) ? 1 : 0;
        if (nCaps != m_nCapsLock || nNum != m_nNumLock) {
            m_nCapsLock = nCaps;
            m_nNumLock = nNum;
            UpdateIndicators();
        }
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    if (m_pDocument && !m_pDocument->SaveModified()) {
        pEvent->ignore();
        return;
    }
    pEvent->accept();
}

void CMainFrame::changeEvent(QEvent* pEvent)
{
    QMainWindow::changeEvent(pEvent);
    if (pEvent->type() != QEvent::WindowStateChange)
        return;
    // The window manager may end the full screen on its own; the bars come back then too.
    if (m_bFullScreenView && !isFullScreen())
        RestoreFromFullScreen();
    // A minimised window does not paint; the picture goes on from the first paint after.
    const auto* pChange = static_cast<QWindowStateChangeEvent*>(pEvent);
    if ((pChange->oldState() & Qt::WindowMinimized) && !isMinimized() && m_pView)
        m_pView->update();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    dragMoveEvent(pEvent);
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* pEvent)
{
    // Only ever a copy: a move would have the source delete the file once it is played.
    if ((pEvent->possibleActions() & Qt::CopyAction) &&
        !DroppedFile(pEvent->mimeData()).isEmpty()) {
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    const QString strPath = DroppedFile(pEvent->mimeData());
    if (!(pEvent->possibleActions() & Qt::CopyAction) || strPath.isEmpty()) {
        pEvent->ignore();
        return;
    }
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
    // The open command decodes until the first frame and may wait for an earlier playback to
    // close; it runs once the drop has been answered, so the drag's source is not kept waiting.
    QTimer::singleShot(0, this, [this, strPath]() { OpenMp3File(strPath); });
}
