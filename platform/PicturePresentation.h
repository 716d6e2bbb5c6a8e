// How a persistent picture reaches the screen of the widget it belongs to.
//
// The picture is a ring of rows (CRingSurface) the size the picture is drawn at. A step of it is
// drawn through the DC that BeginStep hands out, which records what the step changes; ShowStep
// then shows the step in the cheapest way that is right: on X, straight from the picture to the
// widget's own window while nothing covers it; else by having the window move what it already
// shows where the picture moved and repainting only the rest through Qt; else by a repaint of
// the whole widget. Qt's paints show regions of the picture through Paint, at the picture's scale
// to the window (pixel for pixel, a whole factor, or smoothly).
//
// The widget must outlive the presentation; every call is made on the widget's thread.
#pragma once

#include "DrawDamage.h"
#include "Gdi.h"
#include "PictureScale.h"
#include "RingSurface.h"
#include "WindowUpdatePlan.h"

#include <QImage>
#include <QRegion>
#include <QSize>

#include <memory>
#include <optional>

class CXcbWindowOutput;
class QPainter;
class QWidget;

class CPicturePresentation
{
public:
    explicit CPicturePresentation(QWidget* pWidget);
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
    // pixel; the newly uncovered part takes pxBackground.
    void Fit(const QSize& szPicture, QRgb pxBackground, qreal dRatio);

    // ---- Steps ----
    // Starts a step: the DC returned draws into the picture and records what it changes. It
    // lives until ShowStep.
    CDC* BeginStep();
    // Ends the step begun last and shows it; scale is the picture's scale to the window,
    // szDevice the window's client area in device pixels.
    void ShowStep(const SPictureScale& scale, const QSize& szDevice);
    // Whether the next paint only has to show the picture, as a step drawn ahead of it asked the
    // widget to repaint what it changed; cleared by asking.
    bool TakeStepAwaitingPaint();

    // ---- Qt's paints ----
    // Shows region (logical) of the picture in the widget's paint, at scale.
    void Paint(QPainter& painter, const QRegion& region, const SPictureScale& scale,
               const QSize& szDevice, qreal dRatio);

    // ---- The window ----
    // On X: makes the output to the widget's own window (when the widget has one) and moves the
    // picture into memory the X server shares. Called when the widget is shown, before its
    // window is mapped, so that the server reports its visibility from the start.
    void AttachWindowOutput();
    // On X: the window shows steps that went to it straight from the picture since Qt last
    // painted the whole widget.
    bool IsShowingStepsDirectly() const { return m_bShownPastQt; }
    // On X: the picture lies in a block the X server reads the steps from.
    bool IsSharingPictureWithWindow() const;

private:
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
