// CVideoRun: the --video part of a command-line run. It renders the playback of the --play
// files into the video file through CVideoExport, shows a progress line on a terminal a few
// times a second, stops the playback when the file cannot be written, and at the end gives the
// file its name and says what was written.
#pragma once

#include "export/VideoExport.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class CVirelmoView;

class CVideoRun
{
public:
    CVideoRun(const QString& strPath, int nFps, const QStringList& playFiles);
    CVideoRun(const CVideoRun&) = delete;
    CVideoRun& operator=(const CVideoRun&) = delete;

    // Before the application starts (after the other sound settings): the export's checks and
    // its sound output. False with a one-line reason.
    bool Prepare(QString* pError);
    // After the start: the view whose pictures are rendered (it must remain live while this
    // run is in use), and what stops its playback when the render has failed.
    void Attach(CVirelmoView* pView, std::function<void()> fnStop);
    // After each paint of the view.
    void OnPaint(const QImage& picture);
    // After the event loop: finishes the file when playback ran to its end (bPlayedToEnd),
    // else gives it up. False with a one-line reason; *pbNothingPlayed is set when no sound at
    // all came (the files held no MPEG audio).
    bool Finish(bool bPlayedToEnd, QString* pError, bool* pbNothingPlayed);

private:
    void ShowProgress(bool bForce);

    CVideoExport m_export;
    QStringList m_playFiles;
    CVirelmoView* m_pView = nullptr;
    std::function<void()> m_fnStop;
    bool m_bStopped = false;
    bool m_bTerminal = false; // standard error is a terminal: the progress line is shown
    bool m_bProgressShown = false;
    std::chrono::steady_clock::time_point m_tLastProgress;
};
