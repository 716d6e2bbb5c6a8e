// What is playing: the tags of the view's file, their line in the status bar when it starts,
// and its cover picture as a temporary file for the desktop's sound menu.
#include "MainFrm.h"

#include "AppResource.h"
#include "AppResources.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// The file name extension a picture of the given MIME type is saved with.
QString PictureExtension(const QString& strMime)
{
    if (strMime.contains(QLatin1String("png"), Qt::CaseInsensitive))
        return QStringLiteral("png");
    if (strMime.contains(QLatin1String("gif"), Qt::CaseInsensitive))
        return QStringLiteral("gif");
    return QStringLiteral("jpg");
}

} // namespace

const STrackTags& CMainFrame::NowPlayingTags()
{
    if (const CPlaybackController* pPlayer = Player();
        pPlayer && pPlayer->CurrentFile() != m_strTagsPath)
        ReadNowPlaying(pPlayer->CurrentFile());
    return m_tags;
}

QString CMainFrame::NowPlayingArtUrl()
{
    NowPlayingTags();
    return m_pArtFile ? QUrl::fromLocalFile(m_pArtFile->fileName()).toString() : QString();
}

void CMainFrame::ShowNowPlaying()
{
    const CPlaybackController* pPlayer = Player();
    if (!pPlayer || !m_statusBar || !m_pIdlePane)
        return;
    const QString strLine = NowPlayingLine(NowPlayingTags());
    m_strNowPlaying = strLine.isEmpty() ? QFileInfo(pPlayer->CurrentFile()).fileName() : strLine;
    m_pIdlePane->setText(m_strNowPlaying);
    if (!strLine.isEmpty())
        m_statusBar->showMessage(strLine);
}

void CMainFrame::ClearNowPlaying()
{
    if (!m_statusBar || !m_pIdlePane)
        return;
    // The line of a file that no longer plays goes; any other message stays while it is due.
    if (!m_strNowPlaying.isEmpty() && m_statusBar->currentMessage() == m_strNowPlaying)
        m_statusBar->clearMessage();
    m_strNowPlaying.clear();
    m_pIdlePane->setText(LoadString(AFX_IDS_IDLEMESSAGE));
}

void CMainFrame::ReadNowPlaying(const QString& strPath)
{
    m_strTagsPath = strPath;
    m_tags = strPath.isEmpty() ? STrackTags() : ReadTrackTags(strPath);
    m_pArtFile.reset();
    if (m_tags.picture.isEmpty())
        return;
    auto pFile =
        std::make_unique<QTemporaryFile>(QDir(QDir::tempPath())
                                             .filePath(QStringLiteral("virelmo-cover-XXXXXX.") +
                                                       PictureExtension(m_tags.strPictureMime)));
    if (pFile->open() && pFile->write(m_tags.picture) == m_tags.picture.size() && pFile->flush())
        m_pArtFile = std::move(pFile);
}
