// The command line: `virelmo [options] [file]`. A file alone opens as the (empty) document, as
// the framework does; the options drive the same commands a user would give.
#pragma once

#include "app/ReplayGain.h"
#include "platform/AudioOptions.h"
#include "platform/Gdi.h"

#include <QSize>
#include <QString>
#include <QStringList>

// With --frames, one picture is saved for every this many paints.
constexpr int FRAMES_PAINT_INTERVAL = 10;
// The frame rates --video-fps takes.
constexpr int MIN_VIDEO_FPS = 1;
constexpr int MAX_VIDEO_FPS = 120;

// The program's exit status.
enum EExitCode
{
    EXIT_OK = 0,            // normal end; with --exit-when-done: the file was played
    EXIT_NOT_PLAYED = 1,    // --exit-when-done and nothing was played (no MPEG audio, a refused
                            // device, ...), or the start-up failed
    EXIT_USAGE = 2,         // a bad command line
    EXIT_OUTPUT_FAILED = 3, // a file the options asked for could not be written
    EXIT_PLAYED_WITH_ERRORS =
        4 // --exit-when-done: played, but a box reported a fault or a file was skipped
};

struct SVirelmoOptions
{
    bool bHelp = false;
    bool bVersion = false;
    QString strFile;       // the bare file argument (empty: none)
    QStringList playFiles; // --play FILE and the files after it, in order (empty: none)
    bool bEnqueue = false; // the files came with --enqueue: a running player adds them to its queue
    bool bNewInstance = false; // --new-instance
    // True when the start gives nothing but files (--play, --enqueue, the bare file) or nothing,
    // without --new-instance: a player that runs already may take them. Any other option asks
    // for a run of its own, which the running player could not give.
    bool bMayHandOver = false;
    bool bAudioGiven = false;
    SAudioOptions audio; // --audio and --fast
    int nMode = -1;      // --mode, -1 when not given
    bool bRandom = false;
    bool bSmall = false;
    bool bBackground = false;
    COLORREF crBackground = 0;
    QSize szView;         // --size, invalid when not given
    QString strSnapshot;  // --snapshot
    QString strFramesDir; // --frames
    // --picture-delay: milliseconds the picture shows after the sound heard (negative: before);
    // bPictureFromDecoder with "decoded".
    int nPictureDelayMs = 0;
    bool bPictureFromDecoder = false;
    EReplayGainMode eReplayGain = EReplayGainMode::Off; // --replaygain
    QString strVideo;   // --video: the video file to render (empty: none)
    int nVideoFps = 30; // --video-fps
    bool bExitWhenDone = false;
};

// Reads the arguments (the first is the program's name). False with a one-line explanation in
// *pError on anything that is not a valid command line.
bool ParseVirelmoCommandLine(const QStringList& arguments, SVirelmoOptions* pOptions,
                             QString* pError);
// The text --help prints.
QString VirelmoHelpText();
// The text --version prints.
QString VirelmoVersionText();
