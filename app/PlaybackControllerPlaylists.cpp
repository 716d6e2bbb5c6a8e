// Playlists that a stream's address gives in place of sound: their entries take the address's
// place in the queue and play as the entries of a playlist file do.
#include "app/PlaybackController.h"

#include "app/PlaylistFile.h"
#include "view/VirelmoView.h"

#include <QUrl>

namespace {

// The box's text for a playlist from strPath that is not played.
QString FetchedPlaylistRefusal(const QString& strPath, const char* pszWhy, const char* pszEnglish,
                               int nNumber)
{
    return QString::fromUtf8("Поток %1 не открыт: %2.\n\nV - %3 - %4.")
        .arg(QUrl(strPath).toString(QUrl::RemoveUserInfo), QString::fromUtf8(pszWhy),
             QLatin1String(pszEnglish))
        .arg(nNumber);
}

} // namespace

bool CPlaybackController::OnStreamPlaylist(const QString& strPath, const SFetchedPlaylist& fetched,
                                           QString* pstrRefusal)
{
    const int nIndex = m_queue.Current();
    if (!m_pView || nIndex < 0 || m_queue.CurrentFile() != strPath)
        return false;
    // The entries of a fetched playlist are not fetched as playlists in turn: a playlist that
    // names itself would never end.
    if (m_fetchedEntries.contains(strPath)) {
        *pstrRefusal =
            FetchedPlaylistRefusal(strPath, "это список внутри загруженного списка",
                                   "A playlist named by a fetched playlist is not fetched", 179);
        return false;
    }
    const SPlaylist playlist = ParseFetchedPlaylist(
        fetched.text, FetchedPlaylistFormat(fetched.text, fetched.strContentType, fetched.url),
        fetched.url);
    if (playlist.bHls) {
        *pstrRefusal =
            FetchedPlaylistRefusal(strPath, "это список сегментов HLS, а не список станций",
                                   "An HLS playlist is not a list of stations", 178);
        return false;
    }
    if (const QString strNote = BrokenLinesNote(strPath, playlist.nBrokenLines); !strNote.isEmpty())
        emit QueueNote(strNote);
    if (playlist.entries.isEmpty()) {
        *pstrRefusal = FetchedPlaylistRefusal(strPath, "в списке нет ни одного адреса потока",
                                              "The playlist names nothing to play", 180);
        return false;
    }
    for (qsizetype i = 0; i < playlist.entries.size(); ++i) {
        m_fetchedEntries.insert(playlist.entries[i]);
        if (!playlist.titles[i].isEmpty())
            m_entryTitles.insert(playlist.entries[i], playlist.titles[i]);
    }
    m_queue.ReplaceAt(nIndex, playlist.entries);
    MakeOrder();
    emit QueueChanged();
    // The queue goes on from the first entry; when neither it nor anything after it plays,
    // the playback is over.
    if (!MoveInQueue(nIndex, +1, true))
        m_pView->FinishPlayback();
    return true;
}
