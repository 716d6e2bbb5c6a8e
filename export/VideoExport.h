// CVideoExport: renders the playback into a video file. It installs a CVideoSink as the
// program's sound output, so the player's own playback, run as fast as the sink takes it,
// fills the sound track; after each paint it is handed the picture with the frame of sound
// that picture draws, and puts the picture in the video from the moment that frame is heard.
// The file is written under a temporary name beside the one asked for and takes that name only
// when it is complete, so a failed render leaves nothing under it.
//
// All calls come from the program's thread.
#pragma once

#include "export/VideoEncoder.h"
#include "export/VideoFormat.h"
#include "export/VideoSink.h"
#include "export/VideoTimeline.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>

class CVideoExport
{
public:
    // strPath: the file to write; nFps: video frames per second.
    CVideoExport(const QString& strPath, int nFps);
    ~CVideoExport(); // an unfinished render removes its temporary file
    CVideoExport(const CVideoExport&) = delete;
    CVideoExport& operator=(const CVideoExport&) = delete;

    // Before playback: the kind of file from the extension, the installed libraries' muxer
    // and encoders for it, and the temporary file beside the given name. Then installs the
    // video sink as the wave-out sink. False with a one-line reason.
    bool Prepare(QString* pError);
    // The pictures' size, before the first file plays. An odd width or height gets one more
    // black column or row, as the encoders need even ones.
    void SetPictureSize(const QSize& szPicture);
    // The length of the sound to render, in seconds (0: not known), for the progress line.
    void SetExpectedSeconds(double dSeconds) { m_dExpectedSeconds = dSeconds; }

    // After a paint: picture draws the frame of sound that starts dStreamSeconds into the
    // stream now playing.
    void AddPaint(const QImage& picture, double dStreamSeconds);
    // True once the render cannot succeed (the file could not be made or written); playback
    // may as well stop.
    bool HasFailed() const;

    // At the end of playback: the last picture up to the end of the sound, the file finished
    // and given its name. False with a one-line reason (the temporary file is removed then).
    bool Finish(QString* pError);
    // When playback did not reach its end (the program was told to quit): nothing is written
    // under the name, and the temporary file goes.
    void Abandon();

    // Seconds of sound rendered so far, seconds since Prepare, and frames written.
    double RenderedSeconds() const;
    double ElapsedSeconds() const;
    long long VideoFrames() const;
    double ExpectedSeconds() const { return m_dExpectedSeconds; }
    const QString& Path() const { return m_strPath; }

private:
    void RemoveTemporaryFile();

    QString m_strPath;
    QString m_strTemporaryPath;
    SVideoSettings m_settings;
    std::shared_ptr<CVideoEncoder> m_pEncoder = std::make_shared<CVideoEncoder>();
    std::shared_ptr<CVideoSink> m_pSink;
    std::unique_ptr<CVideoTimeline> m_pTimeline;
    double m_dExpectedSeconds = 0.0;
    bool m_bFinished = false;
    std::chrono::steady_clock::time_point m_tStart = std::chrono::steady_clock::now();
};
