// CCommandLineRun: carries out the options of the command line around the application's own
// start-up: sets up the sound output and the beeps before the start, then gives the view the
// chosen mode, colour and size switch through its commands, plays the --play file through the
// open command (its file dialog answered with the file), saves the pictures asked for, and
// quits after playback when told to.
#pragma once

#include "CommandLine.h"
#include "Dialogs.h"
#include "MainFrm.h"
#include "VirelmoView.h"

#include <QImage>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class CVirelmoApp;
struct CCommandLineInfo;

// A dialog provider that answers the next file and colour dialogs from its queue and leaves
// every other dialog and every message box to the provider it replaces.
class CCommandLineDialogs : public CDialogProvider
{
public:
    explicit CCommandLineDialogs(std::shared_ptr<CDialogProvider> pFallback);

    void AnswerFile(const QString& strPath) { m_files.push_back(strPath); }
    void AnswerColor(COLORREF crColor) { m_colors.push_back(crColor); }
    // Answers still waiting for their dialog.
    size_t PendingFileAnswers() const { return m_files.size(); }
    size_t PendingColorAnswers() const { return m_colors.size(); }
    void ClearAnswers();

    bool ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter,
                    QString* pPath) override;
    bool ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen) override;
    int ShowMessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
                       UINT nType) override;

private:
    std::shared_ptr<CDialogProvider> m_pFallback;
    std::deque<QString> m_files;
    std::deque<COLORREF> m_colors;
};

// The provider the program uses when nothing else is installed: real dialogs on a display,
// headless ones otherwise.
std::shared_ptr<CDialogProvider> MakeDefaultDialogs();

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
    // True once the device has been opened by the --play file.
    bool Played() const { return m_bPlayed; }

private:
    void Warn(const QString& strText) const;
    void PlayFile();
    void OnDeviceClosed();
    void OnPaint(const QImage& surface);
    void SaveSnapshot();
    void Done(int nExitCode);

    SVirelmoOptions m_options;
    std::shared_ptr<CCommandLineDialogs> m_pDialogs;
    QPointer<CMainFrame> m_pFrame;
    QPointer<CVirelmoView> m_pView;
    std::function<void()> m_fnFinished;
    bool m_bPlayed = false;
    bool m_bDone = false;
    int m_nExitCode = EXIT_OK;
    bool m_bSnapshotWritten = false;
    bool m_bOutputFailed = false;
    bool m_bFramesFailed = false;
    long long m_nPaints = 0;
};
