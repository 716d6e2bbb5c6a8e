// sync-trace: plays one file in real time in a shown player view and writes, for every paint,
// when it happened and what it drew against what was heard, for bench/measure-sync.sh.
//
// Usage: sync-trace OUTPUT FILE TRACE [DELAY]   (OUTPUT: sdl, null or wav:PATH; DELAY: the
// picture delay in milliseconds, or "decoded" to draw each frame as it is decoded)
// Each line of TRACE: the paint's time on the steady clock in microseconds, where the first
// sample of the frame it drew lies in the stream and the place heard at that moment (both in
// seconds, by the view's own clock of what the sink has played).
#include "framework/Document.h"
#include "platform/AudioOptions.h"
#include "platform/Beep.h"
#include "platform/Dialogs.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct SPaint
{
    long long nMicroseconds;
    double dFrameSeconds;
    double dHeardSeconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: sync-trace OUTPUT FILE TRACE\n");
        return 2;
    }
    SAudioOptions audio;
    QString strError;
    if (!ParseAudioSink(args[1], &audio, &strError)) {
        std::fprintf(stderr, "sync-trace: %s\n", qPrintable(strError));
        return 2;
    }
    ConfigurePlatformAudio(audio);
    SetBeepOutput([](int, int) {});

    CDocument document;
    QMainWindow frame;
    auto* pView = new CVirelmoView;
    frame.setCentralWidget(pView);
    pView->SetDocument(&document);
    frame.resize(640, 360);
    frame.show();
    QApplication::processEvents();
    pView->OnInitialUpdate();
    if (args.size() > 4) {
        if (args[4] == QLatin1String("decoded"))
            pView->SetPictureFromDecoder(true);
        else
            pView->SetPictureDelayMs(args[4].toInt());
    }

    std::vector<SPaint> paints;
    paints.reserve(1 << 20);
    bool bStarted = false;
    pView->SetAfterPaintHook([&](const QImage&) {
        if (!bStarted || !pView->IsDeviceOpen() || pView->PaintedFrame().nFrame < 0)
            return;
        const auto tNow = std::chrono::steady_clock::now().time_since_epoch();
        paints.push_back({std::chrono::duration_cast<std::chrono::microseconds>(tNow).count(),
                          pView->PaintedFrame().dStreamSeconds, pView->ElapsedSeconds()});
    });
    QTimer::singleShot(0, pView, [&] {
        bStarted = pView->OpenFile(args[2]).eOutcome == EOpenOutcome::Playing;
        if (!bStarted) {
            std::fprintf(stderr, "sync-trace: %s does not play\n", qPrintable(args[2]));
            QApplication::exit(1);
        }
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bStarted && !pView->IsDeviceOpen())
            QApplication::exit(0);
    });
    watch.start(50);
    const int nResult = QApplication::exec();
    pView->SetAfterPaintHook(nullptr);

    std::FILE* pTrace = std::fopen(qPrintable(args[3]), "w");
    if (!pTrace) {
        std::fprintf(stderr, "sync-trace: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    for (const SPaint& paint : paints)
        std::fprintf(pTrace, "%lld %.6f %.6f\n", paint.nMicroseconds, paint.dFrameSeconds,
                     paint.dHeardSeconds);
    std::fclose(pTrace);
    return nResult;
}
