// Cost of painting and showing the picture while it plays, per paint, in each mode: a window with
// the view at 1152 x 600 on the screen, one decoded frame's lines per paint, the view asked to
// paint as a decoded frame asks it and the event loop run until the paint is shown. Each mode
// runs a fixed number of paints, so that instruction counts (callgrind) compare between builds.
// Run it in a real X display (QT_QPA_PLATFORM=xcb) to include the work of sending the picture
// to the window system; under the offscreen platform it measures Qt's side alone.
#include "ReplayedSpectra.h"
#include "framework/Document.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int VIEW_WIDTH = 1152;
constexpr int VIEW_HEIGHT = 600;
constexpr int FRAMES = 64;   // spectra replayed in turn
constexpr int PAINTS = 400;  // paints per mode
constexpr int WARM_UP = 400; // paints before each mode's, so that the bonfire baseline settles

// A shown main window whose client is the view, and the spectra of the fixture's first frames.
class CShowRig
{
public:
    CShowRig() : m_pView(new CVirelmoView)
    {
        m_frame.setCentralWidget(m_pView);
        m_pView->SetDocument(&m_document);
        m_frame.resize(VIEW_WIDTH, VIEW_HEIGHT);
        m_frame.show();
        QApplication::processEvents();
        // The client area exactly 1152 x 600, whatever the frame adds around it.
        m_frame.resize(m_frame.size() + QSize(VIEW_WIDTH, VIEW_HEIGHT) - m_pView->QWidget::size());
        QApplication::processEvents();
        m_pView->OnInitialUpdate();
        m_pView->OnResetLevels();
        m_spectra.Load(m_pView->m_decoder, FRAMES);
    }

    bool Ready() const { return m_spectra.Complete(); }
    CVirelmoView& View() { return *m_pView; }
    QSize ClientSize() const { return m_pView->QWidget::size(); }

    // One frame's paint: the next lines, the view asked to paint, the loop run until it has.
    void PaintAndShow()
    {
        m_spectra.PutNext(m_pView->m_decoder);
        m_pView->InvalidateView(false);
        for (int n = 0; n < 3; ++n)
            QApplication::processEvents();
    }

private:
    QMainWindow m_frame; // owns the view
    CVirelmoView* m_pView;
    CDocument m_document; // the view paints only when it has one
    CReplayedSpectra m_spectra;
};

CShowRig* Rig()
{
    static auto* s_pRig = new CShowRig; // one shown window for all modes
    return s_pRig;
}

// The paints that count, apart from the warm-up, so that a profiler can collect only these
// (valgrind --tool=callgrind --toggle-collect='*CountedPaint*').
[[gnu::noinline]] void CountedPaint(CShowRig* pRig)
{
    pRig->PaintAndShow();
}

void ShowMode(benchmark::State& state)
{
    CShowRig* pRig = Rig();
    if (!pRig->Ready()) {
        state.SkipWithError("cannot decode tests/fixtures/bench-30s.mp3");
        return;
    }
    if (pRig->ClientSize() != QSize(VIEW_WIDTH, VIEW_HEIGHT)) {
        state.SkipWithError("the screen cannot show a 1152 x 600 client area");
        return;
    }
    pRig->View().m_nViewMode = static_cast<int>(state.range(0));
    pRig->View().m_strStatus = QStringLiteral("Frame 1 ");
    pRig->View().m_strPathName = QStringLiteral("/music/bench-30s.mp3");
    for (int n = 0; n < WARM_UP; ++n)
        pRig->PaintAndShow();
    for (auto _ : state)
        CountedPaint(pRig);
    state.SetLabel(std::string("mode ") + std::to_string(state.range(0)));
}

} // namespace

BENCHMARK(ShowMode)->DenseRange(0, 6)->Iterations(PAINTS)->Unit(benchmark::kMicrosecond);
