// What is playing: the tags of the view's file, their line in the status bar when it starts,
// and its cover picture as a temporary file for the desktop's sound menu.
#include "app/MainFrm.h"

#include "app/AppResource.h"
#include "app/AppResources.h"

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
    const CPlaybackController* pPlayer = Player();
    if (pPlayer && pPlayer->IsStream()) {
        // A stream has no tags: its title now playing, and its station for the album.
        m_strTagsPath = pPlayer->CurrentFile();
        m_tags = STrackTags();
        m_tags.strTitle = pPlayer->StreamTitle();
        m_tags.strAlbum = pPlayer->StreamStation();
        m_pArtFile.reset();
        return m_tags;
    }
    if (pPlayer && pPlayer->CurrentFile() != m_strTagsPath)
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
    QString strMessage = strLine;
    if (!m_strGainLine.isEmpty())
        strMessage += (strMessage.isEmpty() ? QString() : QStringLiteral("   ")) + m_strGainLine;
    if (!strMessage.isEmpty()) {
        m_strNowPlayingMessage = strMessage;
        m_statusBar->showMessage(strMessage);
    }
}

void CMainFrame::ShowReplayGain(double dGainDb)
{
    m_strGainLine = CPlaybackController::ReplayGainText(dGainDb);
    ShowNowPlaying();
}

void CMainFrame::ClearNowPlaying()
{
    if (!m_statusBar || !m_pIdlePane)
        return;
    // The line of a file that no longer plays goes; any other message stays while it is due.
    const QString strShown = m_statusBar->currentMessage();
    if ((!m_strNowPlaying.isEmpty() && strShown == m_strNowPlaying) ||
        (!m_strNowPlayingMessage.isEmpty() && strShown == m_strNowPlayingMessage))
        m_statusBar->clearMessage();
    m_strNowPlaying.clear();
    m_strNowPlayingMessage.clear();
    m_strGainLine.clear();
    m_pIdlePane->setText(LoadString(AFX_IDS_IDLEMESSAGE));
}

void CMainFrame::ReadNowPlaying(const QString& strPath)
{
    // Nothing of the file before stays meanwhile; the tags come when they have been read.
    m_strTagsPath = strPath;
    m_tags = STrackTags();
    m_pArtFile.reset();
    if (strPath.isEmpty())
        return;
    // Only the latest file's tags matter: one asked for before and not yet read is not read.
    if (!m_pTagReader)
        m_pTagReader = std::make_unique<CFileReadThread<STrackTags>>(
            ReadTrackTags,
            [this](const QString& strRead, const STrackTags& tags) {
                OnNowPlayingRead(strRead, tags);
            },
            CFileReadThread<STrackTags>::EWaiting::LatestOnly);
    m_pTagReader->Request({strPath});
}

void CMainFrame::OnNowPlayingRead(const QString& strPath, const STrackTags& tags)
{
    // The tags of a file that is no longer the current one are of no use.
    if (strPath != m_strTagsPath)
        return;
    m_tags = tags;
    SaveCoverPicture();
    // What is playing, named by its tags now that they are known.
    if (!m_strNowPlaying.isEmpty())
        ShowNowPlaying();
    emit NowPlayingChanged();
}

void CMainFrame::SaveCoverPicture()
{
    m_pArtFile.reset();
    if (m_tags.picture.isEmpty())
        return;
    // In the user's own runtime folder where there is one (a temporary file is readable by its
    // owner only), so that other users of the machine do not see what is played.
    const QString strRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString strFolder =
        !strRuntime.isEmpty() && QFileInfo(strRuntime).isDir() ? strRuntime : QDir::tempPath();
    auto pFile = std::make_unique<QTemporaryFile>(QDir(strFolder).filePath(
        QStringLiteral("virelmo-cover-XXXXXX.") + PictureExtension(m_tags.strPictureMime)));
    if (pFile->open() && pFile->write(m_tags.picture) == m_tags.picture.size() && pFile->flush())
        m_pArtFile = std::move(pFile);
}
