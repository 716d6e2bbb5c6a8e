// Carrying out the command line's options.
#include "desktop/CommandLineRun.h"

#include "app/VirelmoApp.h"
#include "decoder/MpegAudioDecoder.h"
#include "desktop/FilesToPlay.h"
#include "platform/Beep.h"
#include "platform/FileNames.h"
#include "platform/FileSinks.h"
#include "view/Resource.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>

UINT ViewModeCommand(int nMode)
{
    static const UINT s_commands[7] = {ID_VIEW_SONOGRAM,         ID_VIEW_BONFIRE_SONOGRAM,
                                       ID_VIEW_BONFIRE,          ID_VIEW_SMALL_BONFIRE,
                                       ID_VIEW_ROLLING_WAVES,    ID_VIEW_FENCES,
                                       ID_VIEW_BETWEEN_SONOGRAMS};
    return nMode >= 0 && nMode < 7 ? s_commands[nMode] : 0;
}

namespace {

// True when both paths name one existing file (the same device and inode).
bool IsSameFile(const QString& strA, const QString& strB)
{
    struct stat a;
    struct stat b;
    return stat(EncodeFileName(strA).constData(), &a) == 0 &&
           stat(EncodeFileName(strB).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

CCommandLineRun::CCommandLineRun(const SVirelmoOptions& options) : m_options(options) {}

CCommandLineRun::~CCommandLineRun()
{
    if (m_pView)
        m_pView->SetAfterPaintHook(nullptr);
    QObject::disconnect(m_stoppedConnection);
    QObject::disconnect(m_skippedConnection);
    QObject::disconnect(m_noteConnection);
    if (m_pDialogs)
        SetDialogProvider(nullptr);
}

void CCommandLineRun::Warn(const QString& strText) const
{
    std::fprintf(stderr, "virelmo: %s\n", qPrintable(strText));
    std::fflush(stderr);
}

bool CCommandLineRun::Prepare(QString* pError)
{
    SAudioOptions audio = m_options.audio;
    if (!m_options.bAudioGiven) {
        // The sound card where someone can listen; nothing to hear on a machine without a
        // display, so the sound is played into nothing there, at its real pace.
        const QString strPlatform = QGuiApplication::platformName();
        const bool bDisplay =
            strPlatform != QLatin1String("offscreen") && strPlatform != QLatin1String("minimal");
        audio.eSink = bDisplay ? EAudioSink::Sdl : EAudioSink::Null;
    }
    // A folder plays as a drop of it does: its MPEG audio files, by name.
    QStringList warnings;
    m_options.playFiles = FilesToPlay(m_options.playFiles, &warnings);
    for (const QString& strWarning : warnings)
        Warn(strWarning);
    if (audio.eSink == EAudioSink::Wav) {
        // The WAV output would replace a file it is asked to play.
        for (const QString& strFile : m_options.playFiles) {
            if (IsSameFile(audio.strWavPath, strFile)) {
                *pError = QStringLiteral("--audio: the WAV output %1 is a file to play; it is not "
                                         "written over")
                              .arg(QDir::toNativeSeparators(audio.strWavPath));
                return false;
            }
        }
    }
    // A render makes no sound of its own: its beeps pass at once, and its sink is the video.
    if (!m_options.strVideo.isEmpty())
        audio.eSink = EAudioSink::Null;
    ConfigurePlatformAudio(audio);
    SetDecoderBeep(Beep);
    if (!m_options.strVideo.isEmpty()) {
        for (const QString& strFile : m_options.playFiles) {
            if (IsSameFile(m_options.strVideo, strFile)) {
                *pError = QStringLiteral("--video: %1 is a file to play; it is not written over")
                              .arg(QDir::toNativeSeparators(m_options.strVideo));
                return false;
            }
        }
        m_pVideo = std::make_unique<CVideoRun>(m_options.strVideo, m_options.nVideoFps,
                                               m_options.playFiles);
        if (!m_pVideo->Prepare(pError))
            return false;
    }

    if (!m_options.strSnapshot.isEmpty()) {
        const QFileInfo info(m_options.strSnapshot);
        if (!info.absoluteDir().exists()) {
            *pError = QStringLiteral("--snapshot: the folder %1 does not exist")
                          .arg(QDir::toNativeSeparators(info.absolutePath()));
            return false;
        }
        if (info.isDir()) {
            *pError = QStringLiteral("--snapshot: %1 is a folder, not a file name")
                          .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
            return false;
        }
    }
    if (!m_options.strFramesDir.isEmpty() && !QDir().mkpath(m_options.strFramesDir)) {
        *pError = QStringLiteral("--frames: cannot make the folder %1")
                      .arg(QDir::toNativeSeparators(m_options.strFramesDir));
        return false;
    }

    // The application's own dialogs, which answer the boxes of a run that nobody attends.
    m_pDialogs = std::make_shared<CAnsweringDialogs>(MakeDefaultDialogs());
    // Nobody waits to answer a run that ends by itself: its boxes must not stop it.
    m_pDialogs->SetUnattended(m_options.bExitWhenDone);
    SetDialogProvider(m_pDialogs);
    return true;
}

CCommandLineInfo CCommandLineRun::ShellCommand() const
{
    CCommandLineInfo info;
    if (!m_options.strFile.isEmpty()) {
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = m_options.strFile;
    }
    return info;
}

void CCommandLineRun::Start(CVirelmoApp* pApp)
{
    m_pFrame = pApp->GetMainWnd();
    m_pView = pApp->GetView();
    CPlaybackController* pPlayer = m_pFrame ? m_pFrame->Player() : nullptr;
    if (!m_pFrame || !m_pView || !pPlayer) {
        Done(EXIT_NOT_PLAYED);
        return;
    }

    // The view's settings go through its commands, as a user would give them; the colour,
    // which the command asks for in a dialog, is given to the view directly.
    if (m_options.bSmall)
        m_pFrame->SendCommand(ID_SMALL_WINDOW);
    if (m_options.bBackground)
        m_pView->SetBackgroundColour(m_options.crBackground);
    if (m_options.nMode >= 0) {
        m_pFrame->SendCommand(ViewModeCommand(m_options.nMode));
        if (m_pView->ViewMode() != m_options.nMode)
            Warn(QStringLiteral("--mode: the drawing modes are not available in this build "
                                "yet"));
    }
    if (m_options.bRandom) {
        if (!m_pView->IsRandomView())
            m_pFrame->SendCommand(ID_VIEW_RANDOM);
        if (!m_pView->IsRandomView())
            Warn(QStringLiteral("--random: the choice of view by sound events is not available "
                                "in this build yet"));
    }

    // Faster than real time the notifications never leave the loop idle, and paints would
    // merge into one at the end; paint after each decoded frame instead, as real time allows.
    if (m_options.audio.bFast)
        m_pView->SetPaintAfterEachNotification(true);
    m_pView->SetPictureDelayMs(m_options.nPictureDelayMs);
    pPlayer->SetReplayGainMode(m_options.eReplayGain);
    m_pView->SetPictureFromDecoder(m_options.bPictureFromDecoder);
    if (m_pVideo)
        m_pVideo->Attach(m_pView, [this]() {
            if (m_pFrame)
                m_pFrame->SendCommand(ID_STOP_PLAYBACK);
        });
    if (!m_options.strFramesDir.isEmpty() || m_pVideo)
        m_pView->SetAfterPaintHook([this](const QImage& surface) { OnPaint(surface); });
    m_stoppedConnection = QObject::connect(pPlayer, &CPlaybackController::Stopped, m_pFrame,
                                           [this]() { OnDeviceClosed(); });

    // Files of the queue that are skipped are noted on stderr too.
    m_skippedConnection =
        QObject::connect(pPlayer, &CPlaybackController::FileSkipped, m_pFrame,
                         [this](const QString&, const QString& strLine) { Warn(strLine); });
    m_noteConnection = QObject::connect(pPlayer, &CPlaybackController::QueueNote, m_pFrame,
                                        [this](const QString& strLine) { Warn(strLine); });

    // Once the event loop runs and the window has been shown.
    if (!m_options.playFiles.isEmpty()) {
        QTimer::singleShot(0, m_pFrame, [this]() { PlayFiles(); });
    } else if (m_options.bExitWhenDone) {
        QTimer::singleShot(0, m_pFrame, [this]() {
            Warn(QStringLiteral("nothing to play (give a file with --play)"));
            Done(EXIT_NOT_PLAYED);
        });
    }
}

void CCommandLineRun::PlayFiles()
{
    CPlaybackController* pPlayer = m_pFrame ? m_pFrame->Player() : nullptr;
    if (!pPlayer || !m_pDialogs)
        return;
    // Stream addresses stay as they are; the player refuses those it cannot play.
    const QStringList& files = m_options.playFiles;
    if (!pPlayer->PlayFiles(files)) {
        // No file could be played; its message box or the queue's lines have said why.
        if (m_options.bExitWhenDone) {
            // One file's box has said why; of several, the lines name each, and this sums up.
            if (m_pDialogs->MessageBoxCount() == 0 || files.size() > 1)
                Warn(QStringLiteral("nothing was played"));
            Done(EXIT_NOT_PLAYED);
        }
        return;
    }
}

bool CCommandLineRun::Played() const
{
    const CPlaybackController* pPlayer = m_pFrame ? m_pFrame->Player() : nullptr;
    return pPlayer && pPlayer->FilesPlayed() > 0;
}

void CCommandLineRun::OnDeviceClosed()
{
    // Playback has ended. Paints already asked for come first, so the saved picture is the
    // last one drawn.
    QTimer::singleShot(0, m_pFrame, [this]() {
        if (!m_options.strSnapshot.isEmpty())
            SaveSnapshot();
        if (m_options.bExitWhenDone)
            Done(PlayedStatus());
    });
}

void CCommandLineRun::OnPaint(const QImage& surface)
{
    if (m_pVideo)
        m_pVideo->OnPaint(surface);
    if (m_options.strFramesDir.isEmpty())
        return;
    ++m_nPaints;
    if (m_bFramesFailed || m_nPaints % FRAMES_PAINT_INTERVAL != 0)
        return;
    const QString strPath =
        QDir(m_options.strFramesDir)
            .filePath(QStringLiteral("frame-%1.png").arg(m_nPaints, 6, 10, QLatin1Char('0')));
    if (!surface.save(strPath, "PNG")) {
        Warn(QStringLiteral("--frames: cannot write %1; no further pictures are saved")
                 .arg(QDir::toNativeSeparators(strPath)));
        m_bFramesFailed = true;
        m_bOutputFailed = true;
    }
}

void CCommandLineRun::SaveSnapshot()
{
    if (!m_pView)
        return;
    if (m_pView->Surface().save(m_options.strSnapshot, "PNG")) {
        m_bSnapshotWritten = true;
    } else {
        Warn(QStringLiteral("--snapshot: cannot write %1")
                 .arg(QDir::toNativeSeparators(m_options.strSnapshot)));
        m_bOutputFailed = true;
    }
}

int CCommandLineRun::PlayedStatus() const
{
    // A file without MPEG audio opens the device too, but does not count as played.
    if (!Played())
        return EXIT_NOT_PLAYED;
    // Every box the program shows reports a fault, and so does every file a queue skips.
    if ((m_pDialogs && m_pDialogs->MessageBoxCount() > 0) || m_pFrame->Player()->FilesSkipped() > 0)
        return EXIT_PLAYED_WITH_ERRORS;
    return EXIT_OK;
}

void CCommandLineRun::Done(int nExitCode)
{
    if (m_bDone)
        return;
    m_bDone = true;
    m_nExitCode = nExitCode;
    if (m_fnFinished)
        m_fnFinished();
    QCoreApplication::exit(nExitCode);
}

int CCommandLineRun::Finish(int nLoopResult)
{
    if (!m_options.strSnapshot.isEmpty() && !m_bSnapshotWritten && !m_bOutputFailed) {
        Warn(QStringLiteral("--snapshot: no picture was saved, as playback did not end"));
        m_bOutputFailed = true;
    }
    if (m_pVideo) {
        QString strError;
        bool bNothingPlayed = false;
        if (!m_pVideo->Finish(m_bDone, &strError, &bNothingPlayed)) {
            Warn(strError);
            // Files without sound say so with their own status.
            if (!bNothingPlayed)
                m_bOutputFailed = true;
        }
    }
    if (m_bOutputFailed || WaveSinkHasFailed())
        return EXIT_OUTPUT_FAILED;
    if (m_options.bExitWhenDone)
        return m_bDone ? m_nExitCode : PlayedStatus();
    return nLoopResult;
}
