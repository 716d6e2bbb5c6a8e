#include "desktop/VirelmoMain.h"

#include "app/MainFrm.h"
#include "app/VirelmoApp.h"
#include "desktop/CommandLine.h"
#include "desktop/CommandLineRun.h"
#include "desktop/FilesToPlay.h"
#include "desktop/InstanceService.h"
#include "desktop/MprisService.h"
#include "desktop/QuitFromOutside.h"
#include "desktop/QuitOnSignals.h"
#include "platform/FileNames.h"
#include "platform/SdlTones.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QStatusBar>
#include <QWidget>

#include <cstdio>

namespace {

// Without a display server Qt's windows go to its offscreen platform, unless the environment
// has chosen a platform already.
void ChooseOffscreenWithoutDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QtMessageHandler s_fnDefaultMessageHandler = nullptr;

// Qt's offscreen platform remarks on every window operation it has no use for ("This plugin
// does not support raise()"); those remarks say nothing about the program and are dropped.
void FilterPlatformRemarks(QtMsgType eType, const QMessageLogContext& context,
                           const QString& strMessage)
{
    if (eType == QtWarningMsg &&
        strMessage.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (s_fnDefaultMessageHandler)
        s_fnDefaultMessageHandler(eType, context, strMessage);
}

// A start that gives only files, while a player runs: the files go to that player, and the start
// ends with the status returned; -1 when the start is to run a player of its own.
int HandOverToTheRunningPlayer(const SVirelmoOptions& options)
{
    QStringList given = options.playFiles;
    if (given.isEmpty() && !options.strFile.isEmpty())
        given << options.strFile;
    QStringList warnings;
    const QStringList files = FilesToPlay(given, &warnings);
    // Folders without MPEG audio leave nothing to give: the start says so as it runs.
    if (files.isEmpty() && !given.isEmpty())
        return -1;
    QString strReason;
    switch (HandOverToRunningPlayer(QDBusConnection::sessionBus(), files, options.bEnqueue,
                                    &strReason)) {
    case EHandOver::Taken:
        for (const QString& strWarning : warnings)
            std::fprintf(stderr, "virelmo: %s\n", qPrintable(strWarning));
        return EXIT_OK;
    case EHandOver::Failed:
        std::fprintf(stderr, "virelmo: %s; this start runs a player of its own\n",
                     qPrintable(strReason));
        break;
    case EHandOver::NoPlayer:
        break;
    }
    return -1;
}

} // namespace

int RunVirelmo(int argc, char** argv, const std::function<void(CVirelmoApp&)>& fnWhenDone,
               bool bForceExitWhenDone)
{
    ChooseOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        s_fnDefaultMessageHandler = qInstallMessageHandler(FilterPlatformRemarks);
    CVirelmoApp theApp;

    // The arguments as their bytes were given (Qt has taken its own out of argv by now): a file
    // name that is not UTF-8 must still name its file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodeFileName(QByteArray(argv[i]));
    SVirelmoOptions options;
    QString strError;
    if (!ParseVirelmoCommandLine(arguments, &options, &strError)) {
        std::fprintf(stderr, "virelmo: %s\nTry 'virelmo --help' for more information.\n",
                     qPrintable(strError));
        return EXIT_USAGE;
    }
    if (options.bHelp) {
        std::fputs(qPrintable(VirelmoHelpText()), stdout);
        return EXIT_OK;
    }
    if (options.bVersion) {
        std::fputs(qPrintable(VirelmoVersionText()), stdout);
        return EXIT_OK;
    }
    if (bForceExitWhenDone) {
        options.bExitWhenDone = true;
        options.bMayHandOver = false;
    }
    // One player at a time: the files of a plain start go to the one that runs.
    if (options.bMayHandOver && HasSessionBus()) {
        const int nStatus = HandOverToTheRunningPlayer(options);
        if (nStatus >= 0)
            return nStatus;
    }

    CCommandLineRun run(options);
    if (!run.Prepare(&strError)) {
        std::fprintf(stderr, "virelmo: %s\n", qPrintable(strError));
        return EXIT_OUTPUT_FAILED;
    }
    if (options.szView.isValid())
        theApp.SetInitialViewSize(options.szView.width(), options.szView.height());
    if (!theApp.InitInstance(run.ShellCommand())) {
        std::fprintf(stderr, "virelmo: the program could not start\n");
        return EXIT_NOT_PLAYED;
    }
    // The window's bars have a smallest width (and the picture's sizes follow it): a picture
    // narrower than that cannot be had, which the run must say rather than draw another size.
    // A picture of a given size is not resized by hand: no size grip, which would widen the
    // window's smallest width once it shows.
    if (options.szView.isValid() && theApp.GetMainWnd() && theApp.GetMainWnd()->m_statusBar) {
        theApp.GetMainWnd()->m_statusBar->setSizeGripEnabled(false);
        theApp.GetMainWnd()->SetViewClientSize(options.szView.width(), options.szView.height());
    }
    if (options.szView.isValid() && theApp.GetView() &&
        theApp.GetView()->size() != options.szView) {
        const QSize szGot = theApp.GetView()->size();
        std::fprintf(stderr,
                     "virelmo: --size: the picture cannot be %dx%d in this window, which makes "
                     "it %dx%d; give at least that\n",
                     options.szView.width(), options.szView.height(), szGot.width(),
                     szGot.height());
        return EXIT_USAGE;
    }
    if (fnWhenDone)
        run.SetFinishedHook([&theApp, &fnWhenDone]() { fnWhenDone(theApp); });
    // The desktop's media keys and sound menu reach the player over the session bus, when
    // there is one.
    CMprisService mpris(theApp.GetMainWnd());
    if (HasSessionBus())
        mpris.Register(QDBusConnection::sessionBus());
    // A player a person runs takes the files of later starts; runs of their own keep out.
    CInstanceService instance(theApp.GetMainWnd());
    if (options.bMayHandOver && HasSessionBus())
        instance.Register(QDBusConnection::sessionBus());
    // Ctrl+C or a logout ends the program as Exit does: outputs are finished, temporary files go.
    CQuitOnSignals quitOnSignals([&theApp]() { CloseDismissingBoxes(theApp.GetMainWnd()); });
    run.Start(&theApp);
    const int nLoopResult = QApplication::exec();
    const int nStatus = run.Finish(nLoopResult);
    // The closing signal may still be sounding: it plays to its end out of sight, and the
    // thread that plays it ends before the program does.
    for (QWidget* pWindow : QApplication::topLevelWidgets())
        pWindow->hide();
    FinishSdlTones();
    return nStatus;
}
