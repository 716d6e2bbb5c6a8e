// The --video run: the render, its progress line and its closing line.
#include "desktop/VideoRun.h"

#include "decoder/StreamIndex.h"
#include "export/RenderProgress.h"
#include "view/VirelmoView.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

// How often the progress line changes.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(250);
// How far the length of a file without a length in its headers is walked for it.
constexpr long long LENGTH_WALK_BYTES = 64ll * 1024 * 1024;

// The length of the files to render, as far as their headers tell it.
double ExpectedSeconds(const QStringList& files)
{
    double dSeconds = 0.0;
    for (const QString& strFile : files) {
        CMpegStreamIndex index;
        if (index.Open(QFile::encodeName(strFile).toStdString())) {
            index.Walk(LENGTH_WALK_BYTES);
            dSeconds += index.Seconds();
        }
    }
    return dSeconds;
}

} // namespace

CVideoRun::CVideoRun(const QString& strPath, int nFps, const QStringList& playFiles)
    : m_export(strPath, nFps), m_playFiles(playFiles)
{}

bool CVideoRun::Prepare(QString* pError)
{
    if (!m_export.Prepare(pError))
        return false;
    m_export.SetExpectedSeconds(ExpectedSeconds(m_playFiles));
    m_bTerminal = isatty(STDERR_FILENO) == 1;
    return true;
}

void CVideoRun::Attach(CVirelmoView* pView, std::function<void()> fnStop)
{
    m_pView = pView;
    m_fnStop = std::move(fnStop);
    m_export.SetPictureSize(pView->PictureSize());
}

void CVideoRun::OnPaint(const QImage& picture)
{
    if (!m_pView)
        return;
    // A paint of lines no queued frame brought (before the first frame) has no place in time.
    const CVirelmoView::SPaintedFrame frame = m_pView->PaintedFrame();
    if (frame.nFrame >= 0)
        m_export.AddPaint(picture, frame.dStreamSeconds);
    if (m_export.HasFailed() && !m_bStopped) {
        // Nothing more can go into the file; the rest need not be played.
        m_bStopped = true;
        if (m_fnStop)
            m_fnStop();
    }
    ShowProgress(false);
}

void CVideoRun::ShowProgress(bool bForce)
{
    if (!m_bTerminal)
        return;
    const auto tNow = std::chrono::steady_clock::now();
    if (!bForce && m_bProgressShown && tNow - m_tLastProgress < PROGRESS_INTERVAL)
        return;
    m_tLastProgress = tNow;
    m_bProgressShown = true;
    const QString strLine = RenderProgressText(
        m_export.RenderedSeconds(), m_export.ExpectedSeconds(), m_export.ElapsedSeconds());
    // Back to the line's start, the text, and the rest of the line cleared.
    std::fprintf(stderr, "\r%s\033[K", qPrintable(strLine));
    std::fflush(stderr);
}

bool CVideoRun::Finish(bool bPlayedToEnd, QString* pError, bool* pbNothingPlayed)
{
    if (m_bProgressShown) {
        std::fputs("\r\033[K", stderr);
        m_bProgressShown = false;
    }
    *pbNothingPlayed = m_export.RenderedSeconds() <= 0.0 && !m_export.HasFailed();
    if (!bPlayedToEnd) {
        m_export.Abandon();
        *pError = QStringLiteral("--video: %1 was not written: the program was told to quit "
                                 "before the end")
                      .arg(m_export.Path());
        return false;
    }
    if (!m_export.Finish(pError))
        return false;
    std::fprintf(stderr, "virelmo: %s\n",
                 qPrintable(RenderDoneText(m_export.Path(), m_export.RenderedSeconds(),
                                           m_export.ElapsedSeconds(), m_export.VideoFrames())));
    std::fflush(stderr);
    return true;
}
