// The view as a window: construction, the initial update, erasing, resizing, the small-window
// switch, the background colour, teardown, and the Qt plumbing that turns Qt's paint, resize and
// posted wave-out events into the view's handlers.
#include "framework/FrameWnd.h"
#include "view/Resource.h"
#include "view/VirelmoView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

CVirelmoView::CVirelmoView(QWidget* pParent) : CView(pParent)
{
    // The view paints every pixel itself from its surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // On X a window of its own, which steps can reach without Qt's backing store.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
    }

    m_pHeardFrames = std::make_unique<CHeardFrames>();
    m_pStreamIndex = std::make_unique<CMpegStreamIndex>();
    m_pJoinIndex = std::make_unique<CMpegStreamIndex>();
    m_joinTimer.setSingleShot(true);
    m_joinTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_joinTimer, &QTimer::timeout, this, [this] { CheckJoinHeard(); });
    m_pPictureLines = m_decoder.m_dSpectrum;
    m_heardTimer.setSingleShot(true);
    m_heardTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_heardTimer, &QTimer::timeout, this, [this] { ScheduleHeardPaint(true); });
    // A start that waited long enough for its ReplayGain plays with the factor it has.
    m_gainWaitTimer.setSingleShot(true);
    QObject::connect(&m_gainWaitTimer, &QTimer::timeout, this, [this] {
        m_bGainAwaited = false;
        ReleaseHeldStart();
    });

    m_bFileChosen = 0;
    m_strStatus = QString::fromUtf8("Нет сообщения");
    m_bPlaying = false;
    m_mmResult = MMSYSERR_NOERROR;
    m_hWaveOut = nullptr;
    std::memset(&m_waveFormat, 0, sizeof(m_waveFormat));
    std::memset(m_waveHdr, 0, sizeof(m_waveHdr));
    m_pPcmBlock = nullptr;
    for (short*& p : m_pPcmBuf)
        p = nullptr;

    // Values the initial update or the first analysis sets; defined here so nothing reads
    // garbage if a paint comes first.
    for (int ch = 0; ch < 2; ++ch) {
        m_dTotalLevel[ch] = -1000.0;
        m_dPrevTotalLevel[ch] = -1000.0;
        for (int band = 0; band < 3; ++band) {
            m_dBandLevel[band][ch] = -100.0;
            m_dColourVector[band][ch] = 0.0;
            m_dBandRise[band][ch] = 0.0;
        }
    }
    m_nScreenWidth = 0;
    m_nScreenHeight = 0;
    m_nColorRefLen = 0;
    m_nPaintCount = 100;
    pColorRef[0] = nullptr;
    pColorRef[1] = nullptr;

    OnResetLevels();

    m_bSmallWindow = 0;
    m_crBackground = 0;
    pColorRef[0] = nullptr;
    pColorRef[1] = nullptr;
    m_nRow = 0;
    m_bRandomView = 0;
    m_nViewMode = VIEW_BONFIRE_SONOGRAM;
    m_nSmallWidth = 98;
    m_nSmallHeight = 65;
}

CVirelmoView::~CVirelmoView()
{
    // A device still open would post to a view that no longer exists: give its buffers back and
    // close it before the PCM block goes.
    if (m_hWaveOut) {
        waveOutReset(m_hWaveOut);
        waveOutClose(m_hWaveOut);
        m_hWaveOut = nullptr;
    }
    delete[] m_pPcmBlock;
    m_pPcmBlock = nullptr;
    for (COLORREF*& p : pColorRef) {
        delete[] p;
        p = nullptr;
    }
}

void CVirelmoView::OnInitialUpdate()
{
    // The base update repaints the whole view from the background. The scroll sizes of the
    // view (10 x 10 pixels of content) never call for scroll bars, so there are none.
    InvalidateView(true);

    // The screen in device pixels, the unit the picture is drawn in.
    CDC dcScreen;
    dcScreen.CreateCompatibleDC(nullptr);
    const qreal dRatio = devicePixelRatioF();
    m_nScreenWidth = static_cast<int>(std::lround(dcScreen.GetDeviceCaps(HORZRES) * dRatio));
    m_nScreenHeight = static_cast<int>(std::lround(dcScreen.GetDeviceCaps(VERTRES) * dRatio));
    m_nColorRefLen = m_nScreenWidth / 2;

    static const char* const s_messages[2] = {
        "Не хватило памяти для pColorRef [ 0 ]. Программу следует прервать!",
        "Не хватило памяти для pColorRef [ 1 ]. Программу следует прервать!"};
    // At least one entry, so that a screen reported as 0 pixels wide still gets arrays.
    const int nEntries = std::max(m_nColorRefLen, 1);
    for (int ch = 0; ch < 2; ++ch) {
        delete[] pColorRef[ch];
        pColorRef[ch] = new (std::nothrow) COLORREF[nEntries];
        if (!pColorRef[ch])
            AfxMessageBox(QString::fromUtf8(s_messages[ch]), MB_OK);
    }
    for (COLORREF* pHistory : pColorRef) {
        if (pHistory)
            std::fill(pHistory, pHistory + nEntries, COLORREF{0});
    }
    dcScreen.DeleteDC();

    m_dTotalLevel[0] = m_dTotalLevel[1] = -1000.0;
    m_nRow = height() - 1;
    m_nPaintCount = 100;
}

BOOL CVirelmoView::OnEraseBkgnd(CDC* pDC)
{
    pDC->FillSolidRect(0, 0, width(), height(), m_crBackground);
    return TRUE;
}

void CVirelmoView::OnSize(UINT /*nType*/, int cx, int cy)
{
    QWidget* pFrame = window();
    if (pFrame != this && pFrame->isVisible()) {
        m_strMessage = QString::asprintf("%i x %i", cx, cy);
        SetStatusBarText(m_strMessage);
    }
    OnResetLevels();
}

void CVirelmoView::OnSmallWindow()
{
    m_bSmallWindow = !m_bSmallWindow;
    InvalidateView(true);
}

void CVirelmoView::OnUpdateSmallWindow(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bSmallWindow ? 1 : 0);
}

void CVirelmoView::OnBackgroundColour()
{
    CColorDialog dlg(m_crBackground, 0);
    if (dlg.DoModal() == IDOK)
        SetBackgroundColour(dlg.GetColor());
}

void CVirelmoView::SetBackgroundColour(COLORREF crBackground)
{
    m_crBackground = crBackground;
    InvalidateView(true);
}

void CVirelmoView::InvalidateView(bool bErase)
{
    m_presentation.Invalidate(bErase);
}

void CVirelmoView::AfterStep()
{
    if (m_fnAfterPaint)
        m_fnAfterPaint(Surface());
}

void CVirelmoView::showEvent(QShowEvent* pEvent)
{
    CView::showEvent(pEvent);
    // Before the window is mapped, so that the server reports its visibility from the start.
    m_presentation.AttachWindowOutput();
    WatchWindowExposure();
}

void CVirelmoView::WatchWindowExposure()
{
    QWindow* pWindow = window()->windowHandle();
    if (pWindow == m_pExposureWindow)
        return;
    if (m_pExposureWindow)
        m_pExposureWindow->removeEventFilter(this);
    m_pExposureWindow = pWindow;
    if (pWindow)
        pWindow->installEventFilter(this);
}

bool CVirelmoView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Seen before the window handles its exposure, which then paints what is asked for.
    if (pEvent->type() == QEvent::Expose && pWatched == m_pExposureWindow)
        m_presentation.AfterWindowExposed();
    return CView::eventFilter(pWatched, pEvent);
}

void CVirelmoView::SetFrameCaption(const QString& strText)
{
    QWidget* pFrame = window();
    if (pFrame != this)
        pFrame->setWindowTitle(strText);
}

void CVirelmoView::SetStatusBarText(const QString& strText)
{
    // Only a status bar the frame already has: asking QMainWindow for one would make one.
    auto* pFrame = qobject_cast<QMainWindow*>(window());
    if (!pFrame || pFrame == static_cast<QWidget*>(this))
        return;
    if (auto* pStatusBar = pFrame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        pStatusBar->showMessage(strText);
}

LRESULT CVirelmoView::WindowProc(UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
    switch (message) {
    case MM_WOM_OPEN:
        OnWomOpen();
        break;
    case MM_WOM_DONE:
        OnWomDone(reinterpret_cast<WAVEHDR*>(lParam));
        // While sound plays, a buffer comes back for every frame: the frame's regular chores
        // (its toolbar refresh among them) run in these wakes instead of in wakes of their own.
        if (CFrameWnd* pFrame = ChoreFrame())
            pFrame->RunChoresIfNearlyDue();
        break;
    case MM_WOM_CLOSE:
        OnWomClose();
        break;
    default:
        break;
    }
    return 0;
}

CFrameWnd* CVirelmoView::ChoreFrame()
{
    QWidget* pWindow = window();
    if (pWindow != m_pChoreWindow) {
        m_pChoreWindow = pWindow;
        m_pChoreFrame = dynamic_cast<CFrameWnd*>(pWindow);
    }
    return m_pChoreFrame;
}

QSize CVirelmoView::DeviceClientSize() const
{
    return DeviceClientSize(devicePixelRatioF());
}

QSize CVirelmoView::DeviceClientSize(qreal dRatio) const
{
    // Rounded up, so that the surface covers the whole client area at fractional ratios too;
    // the small allowance keeps exact products (100 x 1.1) from rounding up past them.
    const QSize szLogical = QWidget::size();
    return QSize(static_cast<int>(std::ceil(szLogical.width() * dRatio - 1e-6)),
                 static_cast<int>(std::ceil(szLogical.height() * dRatio - 1e-6)));
}

SPictureScale CVirelmoView::PictureScale() const
{
    return PictureScale(devicePixelRatioF());
}

SPictureScale CVirelmoView::PictureScale(qreal dRatio) const
{
    if (!m_bFullScreenPicture)
        return {DeviceClientSize(dRatio), 1};
    return FullScreenPictureScale(DeviceClientSize(dRatio), MAX_DRAW_WIDTH);
}

void CVirelmoView::SetFullScreenPicture(bool bOn)
{
    if (bOn == m_bFullScreenPicture)
        return;
    m_bFullScreenPicture = bOn;
    // The window's size changes next, as a rule; when it does not, the picture's may still.
    if (m_presentation.Surface().Size() != PictureSize()) {
        FitSurfaceToPicture();
        OnSize(0, width(), height());
    }
    update();
}

bool CVirelmoView::IsPictureVisible() const
{
    if (!isVisible())
        return false;
    const QWidget* pWindow = window();
    if (pWindow->isMinimized())
        return false;
    const QWindow* pHandle = pWindow->windowHandle();
    return !pHandle || pHandle->isExposed();
}

bool CVirelmoView::event(QEvent* pEvent)
{
    if (pEvent->type() == CWaveOutMessage::EventType()) {
        auto* pMessage = static_cast<CWaveOutMessage*>(pEvent);
        const bool bOuter = m_presentation.EnterNotification();
        WindowProc(pMessage->Message(), pMessage->WParam(), pMessage->LParam());
        m_presentation.LeaveNotification(bOuter, &WaveOutNotificationsPending);
        return true;
    }
    if (m_presentation.HandleEvent(pEvent))
        return true;
    return QWidget::event(pEvent);
}

void CVirelmoView::paintEvent(QPaintEvent* pEvent)
{
    m_presentation.OnPaint(pEvent);
}

void CVirelmoView::FitSurfaceToPicture()
{
    // Keep what is drawn where it still fits, pixel for pixel; the newly exposed part gets
    // the background.
    m_presentation.Fit(PictureSize(), PixelFromColorRef(m_crBackground), devicePixelRatioF());
}

void CVirelmoView::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    FitSurfaceToPicture();
    OnSize(0, width(), height());
}
