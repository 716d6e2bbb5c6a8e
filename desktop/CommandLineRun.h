// CCommandLineRun: carries out the options of the command line around the application's own
// start-up: sets up the sound output and the beeps before the start, then gives the view the
// chosen mode and size switch through its commands and the colour directly, plays the --play
// files as the playback controller's queue, saves the pictures asked for, and quits after
// playback when told to.
#pragma once

#include "app/AnsweringDialogs.h"
#include "app/MainFrm.h"
#include "desktop/CommandLine.h"
#include "desktop/VideoRun.h"
#include "view/VirelmoView.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>

class CVirelmoApp;
struct CCommandLineInfo;

// The view's command for drawing mode nMode (0 .. 6); 0 for other values.
UINT ViewModeCommand(int nMode);

class CCommandLineRun
{
public:
    explicit CCommandLineRun(const SVirelmoOptions& options);
    ~CCommandLineRun();
    CCommandLineRun(const CCommandLineRun&) = delete;
    CCommandLineRun& operator=(const CCommandLineRun&) = delete;

    // Before the application starts (a QApplication must exist): the sound output, the beeps,
    // the dialog provider, the folders for pictures. False with a one-line reason when an
    // output cannot be made.
    bool Prepare(QString* pError);
    // The shell command for the application's start-up: the bare file, if any, opens.
    CCommandLineInfo ShellCommand() const;
    // After a successful start-up: applies the view's options and schedules --play (or the
    // exit, with --exit-when-done and nothing to play) for when the event loop runs.
    void Start(CVirelmoApp* pApp);
    // After the event loop has ended: the program's exit status. Says on stderr what went
    // wrong with the outputs.
    int Finish(int nLoopResult);

    // Runs when an --exit-when-done run is complete, just before the program quits.
    void SetFinishedHook(std::function<void()> fnHook) { m_fnFinished = std::move(fnHook); }
    // True once a --play file has started to play.
    bool Played() const;

private:
    void Warn(const QString& strText) const;
    void PlayFiles();
    void OnDeviceClosed();
    void OnPaint(const QImage& surface);
    void SaveSnapshot();
    // The exit status of a run that has ended: did a --play file play, and did every one of
    // them play without a box?
    int PlayedStatus() const;
    void Done(int nExitCode);

    SVirelmoOptions m_options;
    std::shared_ptr<CAnsweringDialogs> m_pDialogs;
    std::unique_ptr<CVideoRun> m_pVideo; // --video
    QPointer<CMainFrame> m_pFrame;
    QPointer<CVirelmoView> m_pView;
    std::function<void()> m_fnFinished;
    // The connections to the playback controller's signals, cut when the run goes.
    QMetaObject::Connection m_stoppedConnection;
    QMetaObject::Connection m_skippedConnection;
    QMetaObject::Connection m_noteConnection;
    bool m_bDone = false;
    int m_nExitCode = EXIT_OK;
    bool m_bSnapshotWritten = false;
    bool m_bOutputFailed = false;
    bool m_bFramesFailed = false;
    long long m_nPaints = 0;
};
