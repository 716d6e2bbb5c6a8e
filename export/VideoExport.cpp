// A render of the playback into a video file.
#include "export/VideoExport.h"

#include "platform/WaveSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

CVideoExport::CVideoExport(const QString& strPath, int nFps) : m_strPath(strPath)
{
    m_settings.nFps = nFps;
}

CVideoExport::~CVideoExport()
{
    // The sink plays into this render's encoder; nothing may reach it after this.
    if (m_pSink && WaveOutGetSink() == m_pSink)
        WaveOutSetSink(nullptr);
    Abandon();
}

bool CVideoExport::Prepare(QString* pError)
{
    CVideoFile::SilenceLibraryMessages();
    m_settings.pFormat = VideoFormatForPath(m_strPath, pError);
    if (!m_settings.pFormat || !CVideoFile::CanWrite(*m_settings.pFormat, pError))
        return false;
    const QFileInfo info(m_strPath);
    if (info.isDir()) {
        *pError = QStringLiteral("--video: %1 is a folder, not a file name")
                      .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
        return false;
    }
    if (!info.absoluteDir().exists()) {
        *pError = QStringLiteral("--video: the folder %1 does not exist")
                      .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    // A hidden name beside the file asked for, so that the final rename stays on one file
    // system and replaces an older file at once.
    QTemporaryFile temporary(
        info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(info.fileName())));
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        *pError = QStringLiteral("--video: cannot write in the folder %1: %2")
                      .arg(QDir::toNativeSeparators(info.absolutePath()), temporary.errorString());
        return false;
    }
    m_strTemporaryPath = temporary.fileName();
    temporary.close();
    // A temporary file is made for its owner alone; the video gets what any new file gets.
    const mode_t nMask = ::umask(0);
    ::umask(nMask);
    ::chmod(QFile::encodeName(m_strTemporaryPath).constData(), 0666 & ~nMask);
    m_settings.strPath = m_strTemporaryPath;
    m_pSink = std::make_shared<CVideoSink>(m_pEncoder, m_settings);
    WaveOutSetSink(m_pSink);
    m_tStart = std::chrono::steady_clock::now();
    return true;
}

void CVideoExport::SetPictureSize(const QSize& szPicture)
{
    m_settings.nWidth = (szPicture.width() + 1) / 2 * 2;
    m_settings.nHeight = (szPicture.height() + 1) / 2 * 2;
    if (m_pSink)
        m_pSink->SetSettings(m_settings);
}

void CVideoExport::AddPaint(const QImage& picture, double dStreamSeconds)
{
    if (!m_pSink || !m_pEncoder->IsOpen())
        return;
    const int nRate = m_pSink->SampleRate();
    if (!m_pTimeline)
        m_pTimeline = std::make_unique<CVideoTimeline>(nRate, m_settings.nFps);
    // The stream's time in whole pairs, exactly as they were counted.
    const int64_t nStart = m_pSink->DeviceStart() + std::llround(dStreamSeconds * nRate);
    m_pEncoder->ShowPicture(m_pTimeline->AdvanceTo(nStart));
    m_pEncoder->NextPicture(picture);
}

bool CVideoExport::HasFailed() const
{
    return m_pEncoder->HasFailed() || (m_pSink && !m_pSink->OpenFailure().isEmpty());
}

bool CVideoExport::Finish(QString* pError)
{
    if (m_bFinished)
        return true;
    QString strError;
    bool bOk = false;
    if (m_pSink && !m_pSink->OpenFailure().isEmpty()) {
        strError = m_pSink->OpenFailure();
    } else if (!m_pEncoder->IsOpen()) {
        strError = QStringLiteral("nothing was played into it");
    } else {
        if (m_pTimeline)
            m_pEncoder->ShowPicture(m_pTimeline->AdvanceTo(m_pSink->TrackSamples()));
        bOk = m_pEncoder->Finish(&strError);
    }
    if (bOk) {
        // rename() puts the finished file in the place of any older one in one step.
        const QByteArray from = QFile::encodeName(m_strTemporaryPath);
        const QByteArray to = QFile::encodeName(m_strPath);
        if (std::rename(from.constData(), to.constData()) != 0) {
            strError = QStringLiteral("cannot name it %1: %2")
                           .arg(QDir::toNativeSeparators(m_strPath),
                                QString::fromLocal8Bit(std::strerror(errno)));
            bOk = false;
        }
    }
    if (!bOk) {
        RemoveTemporaryFile();
        *pError = QStringLiteral("--video: %1 was not written: %2")
                      .arg(QDir::toNativeSeparators(m_strPath), strError);
    }
    m_bFinished = true;
    return bOk;
}

void CVideoExport::Abandon()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    // A device still open plays on into the encoder, which writes nothing more.
    m_pEncoder->Abandon();
    RemoveTemporaryFile();
}

void CVideoExport::RemoveTemporaryFile()
{
    if (!m_strTemporaryPath.isEmpty())
        QFile::remove(m_strTemporaryPath);
}

double CVideoExport::RenderedSeconds() const
{
    const int nRate = m_pSink ? m_pSink->SampleRate() : 0;
    return nRate > 0 ? static_cast<double>(m_pSink->TrackSamples()) / nRate : 0.0;
}

double CVideoExport::ElapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tStart).count();
}

long long CVideoExport::VideoFrames() const
{
    return m_pTimeline ? m_pTimeline->Frames() : 0;
}
