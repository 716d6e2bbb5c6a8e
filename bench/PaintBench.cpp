// Cost of one paint of the picture (analysis and drawing) in each mode, in a 1152 x 600 view,
// from real spectral lines: the first frames of a music fixture, decoded by the view's own
// decoder and replayed one per paint.
#include "ReplayedSpectra.h"
#include "framework/Document.h"
#include "view/VirelmoView.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int VIEW_WIDTH = 1152;
constexpr int VIEW_HEIGHT = 600;
constexpr int FRAMES = 64; // spectra replayed in turn

// A frame holding a view of the benchmark's size, with its initial update done and the
// spectra of the fixture's first frames.
class CPaintRig
{
public:
    CPaintRig() : m_pView(new CVirelmoView(&m_frame))
    {
        SetScreenSizeOverride(1920, 1080);
        m_pView->resize(VIEW_WIDTH, VIEW_HEIGHT);
        m_pView->SetDocument(&m_document);
        m_pView->OnInitialUpdate();
        m_pView->OnResetLevels();
        QImage picture = NewPictureImage(QSize(VIEW_WIDTH, VIEW_HEIGHT)); // laid out as the view's
        picture.fill(0);
        m_surface.Reset(std::move(picture));
        m_spectra.Load(m_pView->m_decoder, FRAMES);
    }

    bool Ready() const { return m_spectra.Complete(); }
    CVirelmoView& View() { return *m_pView; }

    // One paint with the next frame's lines, as the widget's paint event does it.
    void Paint()
    {
        m_spectra.PutNext(m_pView->m_decoder);
        CDC dc(&m_surface);
        m_pView->OnDraw(&dc);
    }

private:
    QWidget m_frame; // owns the view; its caption is what the paints set
    CVirelmoView* m_pView;
    CDocument m_document;   // the view paints only when it has one
    CRingSurface m_surface; // kept as a ring of rows, as the view keeps its picture
    CReplayedSpectra m_spectra;
};

void PaintMode(benchmark::State& state)
{
    static auto* pRig = new CPaintRig; // one decoded rig for all modes
    if (!pRig->Ready()) {
        state.SkipWithError("cannot decode tests/fixtures/bench-30s.mp3");
        return;
    }
    pRig->View().m_nViewMode = static_cast<int>(state.range(0));
    pRig->View().m_strStatus = QStringLiteral("Frame 1 ");
    pRig->View().m_strPathName = QStringLiteral("/music/bench-30s.mp3");
    for (auto _ : state)
        pRig->Paint();
    state.SetLabel(std::string("mode ") + std::to_string(state.range(0)));
}

} // namespace

BENCHMARK(PaintMode)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
