// The main frame: construction, the toolbar and the status bar, the open command with a file.
#include "MainFrm.h"

#include "AnsweringDialogs.h"
#include "AppIcon.h"
#include "AppResource.h"
#include "AppResources.h"
#include "ToolBarImages.h"

#include <QApplication>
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
    if (CVirelmoView* pView = GetActiveView())
        pView->SetContinuationHook(nullptr);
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
    m_statusBar->addWidget(m_pIdlePane, 1);
    AddTimePane();
    AddIndicatorPanes();

    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return 0;
}

void CMainFrame::OnIdleUpdateCmdUI()
{
    CFrameWnd::OnIdleUpdateCmdUI();
    UpdateIndicators();
    UpdateTimePane();
    UpdateNowPlaying();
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

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (ToggleOnDoubleClick(pWatched, pEvent))
        return true;
    ReadLockKeys(pEvent);
    return CFrameWnd::eventFilter(pWatched, pEvent);
}
