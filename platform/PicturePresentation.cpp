// How a persistent picture reaches the screen: steps straight to the X window, moves of what the
// window shows with repaints of the rest, and Qt's paints of regions of the picture.
#include "platform/PicturePresentation.h"

#include "platform/XcbWindowOutput.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

// Moving what the window shows pays when it moves at least this share of what changed.
constexpr double MIN_MOVED_SHARE = 0.25;

// The event that runs a step ahead of Qt's paint.
QEvent::Type StepEventType()
{
    static const auto s_type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_type;
}

} // namespace

// The step event lives in storage the presentation owns: Qt deletes a posted event once it has
// been delivered, and for this one that only ends its life, so asking for a step allocates
// nothing. While it lives (from its posting to the end of its delivery) no other is posted.
class CPicturePresentation::CStepEvent : public QEvent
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
static_assert(sizeof(CPicturePresentation::CStepEvent) <= CPicturePresentation::STEP_EVENT_BYTES);
static_assert(alignof(CPicturePresentation::CStepEvent) <= alignof(std::max_align_t));

CPicturePresentation::CPicturePresentation(QWidget* pWidget, CPictureOwner* pOwner)
    : m_pWidget(pWidget), m_pOwner(pOwner)
{}

CPicturePresentation::~CPicturePresentation()
{
    // A step event still queued lives in this object's storage: it goes first.
    QCoreApplication::removePostedEvents(m_pWidget, StepEventType());
}

void CPicturePresentation::Invalidate(bool bErase)
{
    m_bErasePending = m_bErasePending || bErase;
    m_bUpdatePending = true;
    if (!CanShowStepByScrolling()) {
        m_pWidget->update();
        return;
    }
    if (m_bHandlingNotification) {
        m_bStepAfterNotification = true;
        return;
    }
    PostStep();
}

bool CPicturePresentation::EnterNotification()
{
    const bool bOuter = m_bHandlingNotification;
    m_bHandlingNotification = true;
    return bOuter;
}

void CPicturePresentation::LeaveNotification(bool bOuter, bool (*pfnMoreWaiting)())
{
    m_bHandlingNotification = bOuter;
    // Decoding and sound go on while the window is minimised or hidden; the picture waits for
    // the next paint the window system asks for once it is seen again.
    if (m_pOwner->PaintsAfterEachNotification() && m_bUpdatePending && m_pOwner->IsPictureVisible())
        m_pWidget->repaint();
    if (!m_bStepAfterNotification)
        return;
    m_bStepAfterNotification = false;
    // The last of the notifications that came together takes the step for all of them at once,
    // as the posted step would; taking it here rather than posting it saves a turn of the event
    // loop, with its wake-ups, per sound buffer. One handled inside another's message box takes
    // it too, so the picture goes on behind the box.
    if (pfnMoreWaiting() || m_bStepPosted || m_bStepEventLive)
        PostStep();
    else
        TakeStep();
}

bool CPicturePresentation::HandleEvent(QEvent* pEvent)
{
    if (pEvent->type() != StepEventType())
        return false;
    TakeStep();
    return true;
}

void CPicturePresentation::PostStep()
{
    // Posted at the priority of Qt's own update requests, so that steps asked for before the
    // loop is next idle still merge into one.
    if (m_bStepPosted)
        return;
    if (m_bStepEventLive) {
        // The step event is being delivered (a step asked for from within a step).
        m_pWidget->update();
        return;
    }
    m_bStepPosted = true;
    QCoreApplication::postEvent(m_pWidget, new (m_stepEventStorage) CStepEvent(&m_bStepEventLive),
                                Qt::LowEventPriority);
}

bool CPicturePresentation::CanShowStepByScrolling() const
{
    // The window's scrolls work in logical pixels, so a scaled screen shows whole pictures; an
    // erase or a new surface changes every pixel anyway; runs faster than real time paint
    // directly after each notification.
    // A full-screen picture scaled by a whole number moves on screen by whole multiples of it;
    // one scaled smoothly is shown whole.
    if (m_pOwner->PaintsAfterEachNotification() || m_bErasePending || m_bEraseBeforeStep ||
        !m_pOwner->IsPictureVisible() || m_surface.IsNull())
        return false;
    const qreal dRatio = m_pWidget->devicePixelRatioF();
    if (dRatio != 1.0)
        return false;
    const SPictureScale scale = m_pOwner->PictureScaleAt(dRatio);
    return scale.nFactor >= 1 && m_surface.Size() == scale.szPicture;
}

void CPicturePresentation::TakeStep()
{
    m_bStepPosted = false;
    if (!m_bUpdatePending || m_pOwner->IsPictureHeld())
        return;
    if (!CanShowStepByScrolling()) {
        m_pWidget->update();
        return;
    }
    m_bUpdatePending = false;
    m_pOwner->DrawPicture(BeginStep());
    const qreal dRatio = m_pWidget->devicePixelRatioF();
    ShowStep(m_pOwner->PictureScaleAt(dRatio), m_pOwner->DeviceSizeAt(dRatio));
    m_pOwner->AfterStep();
}

void CPicturePresentation::OnPaint(QPaintEvent* pEvent)
{
    const qreal dRatio = m_pWidget->devicePixelRatioF();
    const SPictureScale scale = m_pOwner->PictureScaleAt(dRatio);
    if (EnsureSize(scale.szPicture, dRatio))
        m_bErasePending = true;
    // A paint that follows a step drawn ahead of it only shows the picture.
    const bool bShowOnly = TakeStepAwaitingPaint() && !m_bErasePending;
    // A window shown but minimised or off screen gets no new step (some platforms still deliver
    // paints to it); a widget rendered on request while hidden draws as usual. A held picture
    // draws nothing either: it stands still.
    const bool bDraw = !bShowOnly && !m_pOwner->IsPictureHeld() &&
                       (!m_pWidget->isVisible() || m_pOwner->IsPictureVisible());
    if (m_bErasePending || (bDraw && m_bEraseBeforeStep)) {
        CDC dc(&m_surface);
        m_pOwner->ErasePicture(&dc);
        m_bErasePending = false;
        m_bEraseBeforeStep = false;
    }
    if (bDraw) {
        m_bUpdatePending = false;
        CDC dc(&m_surface);
        m_pOwner->DrawPicture(&dc);
    }
    QPainter painter(m_pWidget);
    Paint(painter, pEvent->region(), scale, m_pOwner->DeviceSizeAt(dRatio), dRatio);
    if (bDraw)
        m_pOwner->AfterStep();
}

const QImage& CPicturePresentation::Picture() const
{
    m_surface.Straighten();
    return m_surface.Image();
}

bool CPicturePresentation::EnsureSize(const QSize& szPicture, qreal dRatio)
{
    const bool bNew = m_surface.Size() != szPicture;
    if (bNew)
        m_surface.Reset(NewImage(szPicture));
    if (m_surface.Image().devicePixelRatio() != dRatio)
        m_surface.Image().setDevicePixelRatio(dRatio);
    return bNew;
}

void CPicturePresentation::Fit(const QSize& szPicture, QRgb pxBackground, qreal dRatio)
{
    if (!m_surface.IsNull() && m_surface.Size() != szPicture)
        m_bEraseBeforeStep = true;
    QImage resized = NewImage(szPicture);
    resized.fill(pxBackground);
    if (!m_surface.IsNull()) {
        QPainter painter(&resized);
        const QImage& previous = Picture();
        painter.drawImage(QRect(QPoint(0, 0), previous.size()), previous);
    }
    resized.setDevicePixelRatio(dRatio);
    m_surface.Reset(std::move(resized));
    // The smooth scaling's copy is made again at the picture's new size when it is next used.
    m_scaleSource = QImage();
}

CDC* CPicturePresentation::BeginStep()
{
    m_damage.Clear();
    m_stepDC.emplace(&m_surface);
    m_stepDC->SetDamage(&m_damage);
    return &*m_stepDC;
}

void CPicturePresentation::ShowStep(const SPictureScale& scale, const QSize& szDevice)
{
    m_stepDC.reset();
    if (ShowStepDirectly(m_damage, scale, szDevice))
        return;
    // Qt's backing store may hold an older picture than the window: Qt shows it whole.
    if (m_bShownPastQt)
        m_pWidget->update();
    else
        ShowStepThroughQt(m_damage, scale);
    m_bStepAwaitingPaint = true;
}

bool CPicturePresentation::TakeStepAwaitingPaint()
{
    const bool bAwaiting = m_bStepAwaitingPaint;
    m_bStepAwaitingPaint = false;
    return bAwaiting;
}

bool CPicturePresentation::ShowStepDirectly(const CDrawDamage& damage, const SPictureScale& scale,
                                            const QSize& szDevice)
{
    // Only a picture shown pixel for pixel, in the window the output was made for, with nothing
    // over it (what a move carries must be on screen).
    if (!m_pXcbOutput || !m_pXcbOutput->IsUnobscured() ||
        m_pXcbOutput->Window() != m_pWidget->internalWinId())
        return false;
    if (scale.nFactor != 1 || scale.szPicture != szDevice)
        return false;
    // The record replayed: its moves in order, then its rectangles from the picture. Unlike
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

// A step is shown by moving what the window already shows where the picture moved and drawing
// again only the rest of what changed: a row in the sonogram, the upper half in the bonfires,
// the centre columns between fences and sonograms. Qt keeps the moved pixels on the window
// system's side; the plan never draws over them, which would make Qt fetch them back first.
// It pays only when it moves a good part of the picture; otherwise everything that changed is
// drawn again. A step that moves nothing (the rolling waves) is shown whole: the few columns it
// redraws reach the window system through its socket rather than shared memory when they are
// sent on their own, which costs more than sending the whole picture (measured).
void CPicturePresentation::ShowStepThroughQt(const CDrawDamage& damage, const SPictureScale& scale)
{
    SWindowUpdatePlan& plan = m_plan;
    if (!plan.Plan(damage) || plan.nMoves == 0 ||
        plan.nMovedPixels < MIN_MOVED_SHARE * (plan.nMovedPixels + plan.nRepaintPixels)) {
        m_pWidget->update();
        return;
    }
    // In picture pixels; a full-screen picture shows each as k x k window pixels.
    const int k = scale.nFactor;
    for (int n = 0; n < plan.nMoves; ++n) {
        const SWindowUpdatePlan::SMove& m = plan.moves[n];
        m_pWidget->scroll(
            k * m.dx, k * m.dy,
            QRect(k * m.left, k * m.top, k * (m.right - m.left), k * (m.bottom - m.top)));
    }
    for (int n = 0; n < plan.nRepaints; ++n) {
        const int* r = plan.repaints[n];
        m_pWidget->update(QRect(k * r[0], k * r[1], k * (r[2] - r[0]), k * (r[3] - r[1])));
    }
}

void CPicturePresentation::Paint(QPainter& painter, const QRegion& region,
                                 const SPictureScale& scale, const QSize& szDevice, qreal dRatio)
{
    if (scale.szPicture != szDevice) {
        PaintScaled(painter, region, scale);
    } else if (dRatio == 1.0) {
        // Only what Qt asks for (after a step: the strips scrolls uncovered and what the step
        // drew), in at most two pieces each from the ring of rows.
        for (const QRect& rc : region)
            m_surface.Draw(painter, rc.topLeft(), rc);
    } else {
        // Scaled to the screen, whole, from rows in order.
        painter.drawImage(0, 0, Picture());
    }
    // Qt's backing store holds the picture the window shows once Qt has painted all of it.
    if (region.rectCount() == 1 && region.boundingRect().contains(m_pWidget->rect()))
        m_bShownPastQt = false;
}

void CPicturePresentation::PaintScaled(QPainter& painter, const QRegion& region,
                                       const SPictureScale& scale)
{
    const QSize szPicture = scale.szPicture;
    const int nWidth = m_pWidget->width();
    const int nHeight = m_pWidget->height();
    // Painter (logical) units per picture pixel.
    const double dScaleX = nWidth / static_cast<double>(szPicture.width());
    const double dScaleY = nHeight / static_cast<double>(szPicture.height());
    if (scale.nFactor == 0) {
        // Smoothly, the whole picture from its rows in order.
        if (m_scaleSource.size() != szPicture)
            m_scaleSource = QImage(szPicture, QImage::Format_RGB32);
        m_surface.CopyInOrder(&m_scaleSource);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, nWidth, nHeight), m_scaleSource);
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

void CPicturePresentation::AttachWindowOutput()
{
    if (!m_pWidget->testAttribute(Qt::WA_NativeWindow))
        return;
    const WId nWindow = m_pWidget->winId();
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

bool CPicturePresentation::IsSharingPictureWithWindow() const
{
    return m_pXcbOutput && m_pXcbOutput->IsSharedPicture(m_surface.Image());
}

QImage CPicturePresentation::NewImage(const QSize& szPicture)
{
    if (m_pXcbOutput) {
        QImage image = m_pXcbOutput->NewSharedPicture(szPicture);
        if (!image.isNull())
            return image;
    }
    return NewPictureImage(szPicture);
}

void CPicturePresentation::AfterWindowExposed()
{
    if (m_bUpdatePending && m_pOwner->IsPictureVisible())
        m_pWidget->update();
}

void CPicturePresentation::OnWindowExposed()
{
    // Qt answers the server with what its backing store holds; once the window has been shown
    // past it, a paint that only shows the picture follows.
    if (!m_bShownPastQt)
        return;
    m_bStepAwaitingPaint = true;
    m_pWidget->update();
}
