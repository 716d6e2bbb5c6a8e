// How a persistent picture reaches the screen of the widget it belongs to, and when its steps
// are drawn.
//
// The picture is a ring of rows (CRingSurface) the size the picture is drawn at. Its owner asks
// for a new step with Invalidate; the presentation has the owner draw it when it is due and
// shows it in the cheapest way that is right. A step taken ahead of Qt's paint is drawn through
// a DC that records what it changes and shown: on X straight from the picture to the widget's own
// window while nothing covers it; else by having the window move what it already shows where the
// picture moved and repainting only the rest through Qt; else by a repaint of the whole widget.
// Qt's paints (OnPaint) draw a step where one is due and show what Qt asks for, at the picture's
// scale to the window (pixel for pixel, a whole factor, or smoothly).
//
// Steps asked for while a sound notification is handled wait for the end of its handling and are
// taken then, unless more notifications wait; others are posted as an event at the priority of
// Qt's own update requests, so that requests before the loop is next idle merge into one.
//
// The widget and the owner must outlive the presentation; every call is made on the widget's
// thread.
#pragma once

#include "platform/DrawDamage.h"
#include "platform/Gdi.h"
#include "platform/PictureScale.h"
#include "platform/RingSurface.h"
#include "platform/WindowUpdatePlan.h"

#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstddef>
#include <memory>
#include <optional>

class CXcbWindowOutput;
class QEvent;
class QPaintEvent;
class QPainter;
class QWidget;

// What the presentation asks of the owner of the picture.
class CPictureOwner
{
public:
    // Draws the next step of the picture through pDC.
    virtual void DrawPicture(CDC* pDC) = 0;
    // Erases the whole picture through pDC.
    virtual void ErasePicture(CDC* pDC) = 0;
    // The picture's scale to the window, and the window's client area in device pixels, at the
    // device pixel ratio dRatio.
    virtual SPictureScale PictureScaleAt(qreal dRatio) const = 0;
    virtual QSize DeviceSizeAt(qreal dRatio) const = 0;
    // Whether the window is on screen (not hidden, minimised or unexposed).
    virtual bool IsPictureVisible() const = 0;
    // Whether the picture stands still (no step is drawn while it does).
    virtual bool IsPictureHeld() const = 0;
    // Whether each step is painted right after the notification that asked for it, instead of
    // ahead of Qt's paint (runs faster than real time).
    virtual bool PaintsAfterEachNotification() const = 0;
    // Called after each step drawn and shown.
    virtual void AfterStep() = 0;

protected:
    ~CPictureOwner() = default;
};

class CPicturePresentation
{
public:
    CPicturePresentation(QWidget* pWidget, CPictureOwner* pOwner);
    ~CPicturePresentation();
    CPicturePresentation(const CPicturePresentation&) = delete;
    CPicturePresentation& operator=(const CPicturePresentation&) = delete;

    // ---- The picture ----
    CRingSurface& Surface() { return m_surface; }
    const CRingSurface& Surface() const { return m_surface; }
    // The picture with its rows in order (putting them in order first).
    const QImage& Picture() const;
    // Makes the picture szPicture, erased to nothing in particular, when it is not that size
    // already; true when it was made anew. Its device pixel ratio becomes dRatio.
    bool EnsureSize(const QSize& szPicture, qreal dRatio);
    // Gives the picture the size szPicture, keeping what is drawn where it still fits, pixel for
    // pixel; the newly uncovered part takes pxBackground. A picture that changes size is shown
    // so until the next step, which erases it first: the steps after it draw at the new size
    // (another middle, another baseline), and nothing of the old size may stay beside them. A
    // picture held meanwhile keeps showing what it had.
    void Fit(const QSize& szPicture, QRgb pxBackground, qreal dRatio);

    // ---- Steps ----
    // Asks for a new step, erasing the picture to the owner's background first when bErase is
    // set.
    void Invalidate(bool bErase);
    // Brackets the handling of a sound notification: EnterNotification returns what
    // LeaveNotification takes back; pfnMoreWaiting tells whether more notifications wait (asked
    // only when a step waits for the end of the handling).
    bool EnterNotification();
    void LeaveNotification(bool bOuter, bool (*pfnMoreWaiting)());
    // The widget's event handler passes every event here first: true when it was the step's.
    bool HandleEvent(QEvent* pEvent);
    // Qt's paint of the widget: draws the step due, then shows what Qt asks for.
    void OnPaint(QPaintEvent* pEvent);

    // ---- The window ----
    // On X: makes the output to the widget's own window (when the widget has one) and moves the
    // picture into memory the X server shares. Called when the widget is shown, before its
    // window is mapped, so that the server reports its visibility from the start.
    void AttachWindowOutput();
    // The window has come on screen: a step asked for while it was not is drawn now. Qt shows
    // a window newly exposed from its backing store, without a paint, and the first paint of
    // all comes before the window is first exposed, when it draws no step.
    void AfterWindowExposed();
    // On X: the window shows steps that went to it straight from the picture since Qt last
    // painted the whole widget.
    bool IsShowingStepsDirectly() const { return m_bShownPastQt; }
    // On X: the picture lies in a block the X server reads the steps from.
    bool IsSharingPictureWithWindow() const;

    // The step event, and the storage it lives in while it is posted.
    class CStepEvent;
    static constexpr std::size_t STEP_EVENT_BYTES = 64;

private:
    // Whether a step can be shown by moving what the window shows: not on a scaled screen, not
    // for an erase, a new picture or one of a new size, not for runs that paint after each
    // notification.
    bool CanShowStepByScrolling() const;
    // Posts the step event, unless one is waiting or being delivered.
    void PostStep();
    // Draws the step due ahead of Qt's paint and shows it.
    void TakeStep();
    // Starts a step: the DC returned draws into the picture and records what it changes. It
    // lives until ShowStep.
    CDC* BeginStep();
    // Ends the step begun last and shows it; scale is the picture's scale to the window,
    // szDevice the window's client area in device pixels.
    void ShowStep(const SPictureScale& scale, const QSize& szDevice);
    // Whether the next paint only has to show the picture, as a step drawn ahead of it asked the
    // widget to repaint what it changed; cleared by asking.
    bool TakeStepAwaitingPaint();
    // Shows region (logical) of the picture in the widget's paint, at scale.
    void Paint(QPainter& painter, const QRegion& region, const SPictureScale& scale,
               const QSize& szDevice, qreal dRatio);
    // A new picture: shared with the X server where the window output can share one, else in
    // the program's own memory.
    QImage NewImage(const QSize& szPicture);
    // Shows the step that damage records through the X output; false when it cannot.
    bool ShowStepDirectly(const CDrawDamage& damage, const SPictureScale& scale,
                          const QSize& szDevice);
    // Has the window move what it shows and repaint the rest, or repaint the whole widget.
    void ShowStepThroughQt(const CDrawDamage& damage, const SPictureScale& scale);
    // Shows the parts of region (logical) of a picture scaled up to the window.
    void PaintScaled(QPainter& painter, const QRegion& region, const SPictureScale& scale);
    void OnWindowExposed();

    QWidget* m_pWidget;
    CPictureOwner* m_pOwner;
    bool m_bErasePending = true;     // the next paint erases the picture first
    bool m_bEraseBeforeStep = false; // the next step erases the picture first (a new size)
    bool m_bUpdatePending = false;   // a step has been asked for and not yet drawn
    bool m_bStepPosted = false;      // the step event is waiting in the event queue
    bool m_bStepEventLive = false;   // the step event is posted or being delivered
    bool m_bHandlingNotification = false;
    bool m_bStepAfterNotification = false; // a step waits for the notification's end
    alignas(std::max_align_t) unsigned char m_stepEventStorage[STEP_EVENT_BYTES];
    // The picture; mutable as reading it in order puts its rows in order.
    mutable CRingSurface m_surface;
    // The picture with its rows in order, for the smooth scaling (which would blend rows across
    // the ring's seam); made when the picture changes size, so a paint allocates nothing.
    QImage m_scaleSource;
    std::optional<CDC> m_stepDC;       // the DC of the step begun, until it is shown
    CDrawDamage m_damage;              // what the step changed
    SWindowUpdatePlan m_plan;          // how the window shows it through Qt
    bool m_bStepAwaitingPaint = false; // a step is drawn; the next paint only shows it
    // On X the widget has a window of its own, and a step goes to it straight from the picture
    // while nothing covers it, without Qt's paint; Qt's backing store then holds an older
    // picture until Qt next paints the whole widget.
    std::unique_ptr<CXcbWindowOutput> m_pXcbOutput;
    bool m_bShownPastQt = false; // the window shows steps Qt's backing store does not hold
};
