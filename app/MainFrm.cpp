// The main frame: construction, the toolbar and the status bar, the playback controller.
#include "app/MainFrm.h"

#include "app/AppIcon.h"
#include "app/AppResource.h"
#include "app/AppResources.h"
#include "app/ToolBarImages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QToolBar>

CMainFrame::CMainFrame()
{
    setWindowIcon(AppIcon());
    // The frame offers no menu of its own on the bars; the View menu shows and hides them.
    setContextMenuPolicy(Qt::NoContextMenu);
    qApp->installEventFilter(this);
    // Files dropped anywhere on the window are played.
    setAcceptDrops(true);
    MakeFullScreenKeys();
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // What follows the controller goes before it.
    delete m_pQueueWindow;
    m_pQueueWindow = nullptr;
    if (m_pTransportBar)
        m_pTransportBar->Attach(nullptr);
    m_pPlayer.reset();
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
    if (!LoadToolBar(TOOLBAR_IMAGE_COUNT, ToolBarIcon))
        return -1;

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(m_statusBar);
    // The message pane: the idle text shows whenever no prompt or message covers it.
    m_pIdlePane = new QLabel(LoadString(AFX_IDS_IDLEMESSAGE), m_statusBar);
    // Whatever it says (a long line of tags), it never makes the window wider.
    m_pIdlePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pIdlePane->setMinimumWidth(0);
    m_statusBar->addWidget(m_pIdlePane, 1);
    AddTimePane();
    AddIndicatorPanes();

    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Whole before the view is sized beside it.
    m_pTransportBar = new CTransportBar(this, CommandAction(ID_MUTE));
    addToolBar(Qt::BottomToolBarArea, m_pTransportBar);
    return 0;
}

void CMainFrame::OnIdleUpdateCmdUI()
{
    CFrameWnd::OnIdleUpdateCmdUI();
    UpdateIndicators();
    UpdateTimePane();
    if (m_pTransportBar) {
        m_pTransportBar->UpdatePosition();
        // Its buttons follow their commands as the toolbar's do.
        for (QAction* pAction : m_pTransportBar->actions()) {
            const UINT nID = pAction->data().toUInt();
            if (nID == 0)
                continue;
            CActionCmdUI ui(nID, pAction);
            UpdateCmdUI(nID, &ui);
        }
    }
}

CPlaybackController* CMainFrame::Player()
{
    if (m_pPlayer)
        return m_pPlayer.get();
    CVirelmoView* pView = GetActiveView();
    if (!pView)
        return nullptr;
    m_pPlayer = std::make_unique<CPlaybackController>(pView);
    // A file the queue skips is named in the status bar.
    QObject::connect(m_pPlayer.get(), &CPlaybackController::FileSkipped, this,
                     [this](const QString&, const QString& strLine) {
                         if (m_statusBar)
                             m_statusBar->showMessage(strLine);
                     });
    if (m_pTransportBar)
        m_pTransportBar->Attach(m_pPlayer.get());
    // The queue window, hidden until asked for.
    m_pQueueWindow = new CQueueWindow(this, m_pPlayer.get());
    m_pQueueWindow->hide();
    addDockWidget(Qt::RightDockWidgetArea, m_pQueueWindow);
    QObject::connect(m_pPlayer.get(), &CPlaybackController::Started, this,
                     [this]() { ShowNowPlaying(); });
    QObject::connect(m_pPlayer.get(), &CPlaybackController::Stopped, this,
                     [this]() { ClearNowPlaying(); });
    // A stream's new title is what plays now.
    QObject::connect(m_pPlayer.get(), &CPlaybackController::TrackChanged, this, [this]() {
        if (m_pPlayer->IsStream() && m_pPlayer->IsPlaying())
            ShowNowPlaying();
    });
    QObject::connect(m_pPlayer.get(), &CPlaybackController::ReplayGainApplied, this,
                     [this](double dGainDb) { ShowReplayGain(dGainDb); });
    QObject::connect(m_pPlayer.get(), &CPlaybackController::QueueNote, this,
                     [this](const QString& strLine) {
                         if (m_statusBar)
                             m_statusBar->showMessage(strLine);
                     });
    return m_pPlayer.get();
}

namespace {

// The level command of a level key: the plus key (or "=", where plus needs Shift) and the
// minus key move the upper level, the same keys with Shift the lower one. Window systems
// deliver Shift with the plus key as Shift and "+" or "=", Shift with minus as Shift and "_"
// or "-", on every layout; the keypad's keys count too. 0 for every other key.
UINT LevelKeyCommand(int nKey, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers others =
        modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (others != Qt::NoModifier)
        return 0;
    const bool bShift = modifiers & Qt::ShiftModifier;
    switch (nKey) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return bShift ? ID_LOWER_LEVEL_UP : ID_UPPER_LEVEL_UP;
    case Qt::Key_Minus:
        return bShift ? ID_LOWER_LEVEL_DOWN : ID_UPPER_LEVEL_DOWN;
    case Qt::Key_Underscore:
        return bShift ? ID_LOWER_LEVEL_DOWN : 0;
    default:
        return 0;
    }
}

} // namespace

bool CMainFrame::HandleLevelKey(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::ShortcutOverride && pEvent->type() != QEvent::KeyPress)
        return false;
    auto* pWidget = qobject_cast<QWidget*>(pWatched);
    if (!pWidget || pWidget->window() != this)
        return false;
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    const UINT nID = LevelKeyCommand(pKey->key(), pKey->modifiers());
    if (nID == 0)
        return false;
    // The key is taken from the shortcuts, whose matching of Shift differs between window
    // systems, and runs its command when it is pressed.
    pKey->accept();
    if (pEvent->type() == QEvent::KeyPress)
        SendCommand(nID);
    return true;
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (ToggleOnDoubleClick(pWatched, pEvent))
        return true;
    ReadLockKeys(pEvent);
    if (HandleLevelKey(pWatched, pEvent))
        return true;
    return CFrameWnd::eventFilter(pWatched, pEvent);
}
