// The view as a window: construction, the initial update, erasing, resizing, the small-window
// switch, the background colour, teardown, and the Qt plumbing that turns Qt's paint, resize and
// posted wave-out events into the view's handlers.
#include "FrameWnd.h"
#include "Resource.h"
#include "VirelmoView.h"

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

namespace {

// The event that runs a paint's step ahead of Qt's paint.
QEvent::Type StepEventType()
{
    static const auto s_type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_type;
}

} // namespace

// The step event lives in storage the view owns: Qt deletes a posted event once it has been
// delivered, and for this one that only ends its life, so asking for a paint allocates nothing.
// While it lives (from its posting to the end of its delivery) the view posts no other.
class CVirelmoView::CStepEvent : public QEvent
{
public:
    explicit CStepEvent(bool* pbLive) : QEvent(StepEventType()), m_pbLive(pbLive)
    {
        *m_pbLive = true;
    }
    ~CStepEvent() override { *m_pbLive = false; }
    CStepEvent(const CStepEvent&) = delete;
    CStepEvent& operator=(const CStepEvent&) = delete;

    static void* operator new(std::size_t, void* pWhere) { return pWhere; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}

private:
    bool* m_pbLive;
};
static_assert(sizeof(CVirelmoView::CStepEvent) <= CVirelmoView::STEP_EVENT_BYTES);
static_assert(alignof(CVirelmoView::CStepEvent) <= alignof(std::max_align_t));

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
    m_pPictureLines = m_decoder.m_dSpectrum;
    m_heardTimer.setSingleShot(true);
    m_heardTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_heardTimer, &QTimer::timeout, this, [this] { ScheduleHeardPaint(true); });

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
    // A step event still queued lives in this view's storage: it goes first.
    QCoreApplication::removePostedEvents(this, StepEventType());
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
    m_bErasePending = m_bErasePending || bErase;
    m_bUpdatePending = true;
    if (!CanShowStepByScrolling()) {
        update();
        return;
    }
    if (m_bHandlingNotification) {
        m_bStepAfterNotification = true;
        return;
    }
    PostStep();
}

void CVirelmoView::PostStep()
{
    // Posted at the priority of Qt's own update requests, so that paints asked for before the
    // loop is next idle still merge into one.
    if (m_bStepPosted)
        return;
    if (m_bStepEventLive) {
        // The step event is being delivered (a paint asked for from within a step).
        update();
        return;
    }
    m_bStepPosted = true;
    QCoreApplication::postEvent(this, new (m_stepEventStorage) CStepEvent(&m_bStepEventLive),
                                Qt::LowEventPriority);
}

bool CVirelmoView::CanShowStepByScrolling() const
{
    // The window's scrolls work in logical pixels, so a scaled screen shows whole pictures; an
    // erase or a new surface changes every pixel anyway; runs faster than real time paint
    // directly after each notification.
    // A full-screen picture scaled by a whole number moves on screen by whole multiples of it;
    // one scaled smoothly is shown whole.
    if (m_bPaintAfterEachNotification || m_bErasePending || !IsPictureVisible() ||
        m_surface.IsNull())
        return false;
    const qreal dRatio = devicePixelRatioF();
    if (dRatio != 1.0)
        return false;
    const SPictureScale scale = PictureScale(dRatio);
    return scale.nFactor >= 1 && m_surface.Size() == scale.szPicture;
}

// A step is shown by moving what the window already shows where the picture moved and drawing
// again only the rest of what changed: a row in the sonogram, the upper half in the bonfires,
// the centre columns between fences and sonograms. Qt keeps the moved pixels on the window
// system's side; the plan never draws over them, which would make Qt fetch them back first.
// It pays only when it moves a good part of the picture; otherwise everything that changed is
// drawn again. A step that moves nothing (the rolling waves) is shown whole: the few columns it
// redraws reach the window system through its socket rather than shared memory when they are
// sent on their own, which costs more than sending the whole picture (measured).
void CVirelmoView::ShowStepOnScreen(const CDrawDamage& damage)
{
    SWindowUpdate& plan = m_windowUpdate;
    if (!plan.Plan(damage) || plan.nMoves == 0 ||
        plan.nMovedPixels < MIN_MOVED_SHARE * (plan.nMovedPixels + plan.nRepaintPixels)) {
        update();
        return;
    }
    // In picture pixels; a full-screen picture shows each as k x k window pixels.
    const int k = PictureScale().nFactor;
    for (int n = 0; n < plan.nMoves; ++n) {
        const SWindowUpdate::SMove& m = plan.moves[n];
        scroll(k * m.dx, k * m.dy,
               QRect(k * m.left, k * m.top, k * (m.right - m.left), k * (m.bottom - m.top)));
    }
    for (int n = 0; n < plan.nRepaints; ++n) {
        const int* r = plan.repaints[n];
        update(QRect(k * r[0], k * r[1], k * (r[2] - r[0]), k * (r[3] - r[1])));
    }
}

void CVirelmoView::StepBeforePaint()
{
    m_bStepPosted = false;
    if (!m_bUpdatePending || m_bPaused)
        return;
    if (!CanShowStepByScrolling()) {
        update();
        return;
    }
    m_bUpdatePending = false;
    m_damage.Clear();
    {
        CDC dc(&m_surface);
        dc.SetDamage(&m_damage);
        OnDraw(&dc);
    }
    if (!ShowStepDirectly(m_damage)) {
        // Qt's backing store may hold an older picture than the window: Qt shows it whole.
        if (m_bShownPastQt)
            update();
        else
            ShowStepOnScreen(m_damage);
        m_bStepAwaitingPaint = true;
    }
    if (m_fnAfterPaint)
        m_fnAfterPaint(Surface());
}

void CVirelmoView::AttachWindowOutput()
{
    if (!testAttribute(Qt::WA_NativeWindow))
        return;
    const WId nWindow = winId();
    if (m_pXcbOutput && m_pXcbOutput->Window() == nWindow)
        return;
    m_pXcbOutput = CXcbWindowOutput::Create(nWindow);
    if (!m_pXcbOutput)
        return;
    m_pXcbOutput->SetExposeHandler([this](const QRect&) { OnWindowExposed(); });
    // The picture moves into a block the server reads steps from directly; from then on its
    // pixels change only once the server has read the last step's.
    m_surface.MoveInto(m_pXcbOutput->NewSharedPicture(m_surface.Size()));
    m_surface.SetBeforeChange([this] {
        if (m_pXcbOutput)
            m_pXcbOutput->WaitForPictureRead();
    });
}

bool CVirelmoView::IsSharingPictureWithWindow() const
{
    return m_pXcbOutput && m_pXcbOutput->IsSharedPicture(m_surface.Image());
}

QImage CVirelmoView::NewSurfaceImage(const QSize& szPicture)
{
    if (m_pXcbOutput) {
        QImage image = m_pXcbOutput->NewSharedPicture(szPicture);
        if (!image.isNull())
            return image;
    }
    return NewPictureImage(szPicture);
}

bool CVirelmoView::ShowStepDirectly(const CDrawDamage& damage)
{
    // Only a picture shown pixel for pixel, in the window the output was made for, with nothing
    // over it (what a move carries must be on screen).
    if (!m_pXcbOutput || !m_pXcbOutput->IsUnobscured() || m_pXcbOutput->Window() != internalWinId())
        return false;
    const qreal dRatio = devicePixelRatioF();
    const SPictureScale scale = PictureScale(dRatio);
    if (scale.nFactor != 1 || scale.szPicture != DeviceClientSize(dRatio))
        return false;
    // The record replayed: its moves in order, then its rectangles from the surface. Unlike
    // Qt's backing store the window may be drawn over where a move has just put pixels.
    CXcbWindowOutput& output = *m_pXcbOutput;
    if (damage.IsAll()) {
        output.Put(m_surface, QRect(QPoint(0, 0), m_surface.Size()));
    } else {
        for (int n = 0; n < damage.ScrollCount(); ++n) {
            const CDrawDamage::SScroll& s = damage.Scroll(n);
            output.Move(QRect(s.left, s.top, s.right - s.left, s.bottom - s.top), s.dx, s.dy);
        }
        QRect rects[CDrawDamage::MAX_RECTS];
        for (int n = 0; n < damage.RectCount(); ++n) {
            const int* r = damage.Rect(n);
            rects[n] = QRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        }
        output.Put(m_surface, rects, damage.RectCount());
    }
    output.Flush();
    m_bShownPastQt = true;
    return true;
}

void CVirelmoView::OnWindowExposed()
{
    // Qt answers the server with what its backing store holds; once the window has been shown
    // past it, a paint that only shows the surface follows.
    if (!m_bShownPastQt)
        return;
    m_bStepAwaitingPaint = true;
    update();
}

void CVirelmoView::showEvent(QShowEvent* pEvent)
{
    CView::showEvent(pEvent);
    // Before the window is mapped, so that the server reports its visibility from the start.
    AttachWindowOutput();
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
    if (m_surface.Size() != PictureSize()) {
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
        const bool bOuterHandling = m_bHandlingNotification;
        m_bHandlingNotification = true;
        WindowProc(pMessage->Message(), pMessage->WParam(), pMessage->LParam());
        m_bHandlingNotification = bOuterHandling;
        // Decoding and sound go on while the window is minimised or hidden; the picture
        // waits for the next paint the window system asks for once it is seen again.
        if (m_bPaintAfterEachNotification && m_bUpdatePending && IsPictureVisible())
            repaint();
        if (m_bStepAfterNotification) {
            m_bStepAfterNotification = false;
            // The last of the notifications that came together takes the step for all of them
            // at once, as the posted step would; taking it here rather than posting it saves a
            // turn of the event loop, with its wake-ups, per sound buffer. One handled inside
            // another's message box takes it too, so the picture goes on behind the box.
            if (WaveOutNotificationsPending() || m_bStepPosted || m_bStepEventLive)
                PostStep();
            else
                StepBeforePaint();
        }
        return true;
    }
    if (pEvent->type() == StepEventType()) {
        StepBeforePaint();
        return true;
    }
    return QWidget::event(pEvent);
}

void CVirelmoView::paintEvent(QPaintEvent* pEvent)
{
    const qreal dRatio = devicePixelRatioF();
    const SPictureScale scale = PictureScale(dRatio);
    if (m_surface.Size() != scale.szPicture) {
        m_surface.Reset(NewSurfaceImage(scale.szPicture));
        m_bErasePending = true;
    }
    if (m_surface.Image().devicePixelRatio() != dRatio)
        m_surface.Image().setDevicePixelRatio(dRatio);
    // A paint that follows a step drawn ahead of it only shows the surface.
    const bool bShowOnly = m_bStepAwaitingPaint && !m_bErasePending;
    m_bStepAwaitingPaint = false;
    if (m_bErasePending) {
        CDC dc(&m_surface);
        OnEraseBkgnd(&dc);
        m_bErasePending = false;
    }
    // A window shown but minimised or off screen gets no new time step (some platforms still
    // deliver paints to it); a view rendered on request while hidden draws as usual.
    // A held playback draws nothing either: its picture stands still.
    const bool bDraw = !bShowOnly && !m_bPaused && (!isVisible() || IsPictureVisible());
    if (bDraw) {
        m_bUpdatePending = false;
        CDC dc(&m_surface);
        OnDraw(&dc);
    }
    QPainter painter(this);
    if (scale.szPicture != DeviceClientSize(dRatio)) {
        ShowScaledPicture(painter, pEvent->region(), scale);
    } else if (dRatio == 1.0) {
        // Only what Qt asks for (after a step: the strips scrolls uncovered and what the step
        // drew), in at most two pieces each from the ring of rows.
        for (const QRect& rc : pEvent->region())
            m_surface.Draw(painter, rc.topLeft(), rc);
    } else {
        // Scaled to the screen, whole, from rows in order.
        painter.drawImage(0, 0, Surface());
    }
    if (bDraw && m_fnAfterPaint)
        m_fnAfterPaint(Surface());
    // Qt's backing store holds the picture the window shows once Qt has painted all of it.
    const QRegion& region = pEvent->region();
    if (region.rectCount() == 1 && region.boundingRect().contains(rect()))
        m_bShownPastQt = false;
}

void CVirelmoView::ShowScaledPicture(QPainter& painter, const QRegion& region,
                                     const SPictureScale& scale)
{
    const QSize szPicture = scale.szPicture;
    // Painter (logical) units per picture pixel.
    const double dScaleX = QWidget::width() / static_cast<double>(szPicture.width());
    const double dScaleY = QWidget::height() / static_cast<double>(szPicture.height());
    if (scale.nFactor == 0) {
        // Smoothly, the whole picture from its rows in order.
        if (m_scaleSource.size() != szPicture)
            m_scaleSource = QImage(szPicture, QImage::Format_RGB32);
        m_surface.CopyInOrder(&m_scaleSource);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, QWidget::width(), QWidget::height()), m_scaleSource);
        return;
    }
    // Each picture pixel a square of window pixels: only the rectangles asked for, widened to
    // whole picture pixels.
    for (const QRect& rc : region) {
        const int nLeft = static_cast<int>(std::floor(rc.left() / dScaleX));
        const int nTop = static_cast<int>(std::floor(rc.top() / dScaleY));
        const int nRight = static_cast<int>(std::ceil((rc.right() + 1) / dScaleX));
        const int nBottom = static_cast<int>(std::ceil((rc.bottom() + 1) / dScaleY));
        m_surface.DrawScaled(painter, QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop), dScaleX,
                             dScaleY);
    }
}

void CVirelmoView::FitSurfaceToPicture()
{
    // Keep what is drawn where it still fits, pixel for pixel; the newly exposed part gets
    // the background.
    QImage resized = NewSurfaceImage(PictureSize());
    resized.fill(PixelFromColorRef(m_crBackground));
    if (!m_surface.IsNull()) {
        QPainter painter(&resized);
        const QImage& previous = Surface();
        painter.drawImage(QRect(QPoint(0, 0), previous.size()), previous);
    }
    resized.setDevicePixelRatio(devicePixelRatioF());
    m_surface.Reset(std::move(resized));
    // The smooth scaling's copy is made again at the picture's new size when it is next used.
    m_scaleSource = QImage();
}

void CVirelmoView::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    FitSurfaceToPicture();
    OnSize(0, width(), height());
}
