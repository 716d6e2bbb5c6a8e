// Playlist files (.m3u, .m3u8 and .pls): what they list, in their order. An entry is a local
// path (a relative one taken from the playlist's folder) or the address of a stream; the titles
// of #EXTINF lines and of .pls Title keys come with their entries. Lines that name nothing
// playable are passed over and counted, never fatal. A playlist a server sent lists addresses
// only (relative ones taken from its own address).
#pragma once

#include "platform/StreamAddress.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

struct SPlaylist
{
    QStringList entries; // absolute local paths and http/https addresses, in order
    QStringList titles;  // the title given for each entry, empty where none is
    int nBrokenLines = 0;
    // The playlist is HLS (media segments, or the variants of a stream), not a list of
    // stations.
    bool bHls = false;
};

enum class EPlaylistFormat
{
    M3U,  // UTF-8 where the bytes are valid UTF-8, else Latin-1
    M3U8, // UTF-8
    PLS
};

// Entries taken from one playlist at most; further ones count as broken lines.
constexpr int MAX_PLAYLIST_ENTRIES = 10000;

// True for a name ending in .m3u, .m3u8 or .pls (in any case); sets *pFormat when not null.
bool IsPlaylistName(const QString& strPath, EPlaylistFormat* pFormat = nullptr);

// The entries of a playlist's text; relative paths are taken from strFolder.
SPlaylist ParsePlaylist(const QByteArray& text, EPlaylistFormat format, const QString& strFolder);

// The entries of a playlist a server sent from url: addresses, relative ones taken from url. A
// local path or file: URL in it names no file of this machine and counts as a broken line.
SPlaylist ParseFetchedPlaylist(const QByteArray& text, EPlaylistFormat format, const QUrl& url);
// The format of a playlist a server sent with the content type strType (lowercase, without
// parameters) from url: .pls when its text opens with "[playlist]", else by its type or the
// address's name; M3U (UTF-8 or Latin-1) when neither tells.
EPlaylistFormat FetchedPlaylistFormat(const QByteArray& text, const QString& strType,
                                      const QUrl& url);

// Reads and parses the playlist file strPath. False, with a reason in *pError (Russian, for
// the status bar or a box), when the file cannot be read or is too large.
bool ReadPlaylistFile(const QString& strPath, SPlaylist* pPlaylist, QString* pError);

// The line that tells how many lines of a playlist were passed over; empty when none was.
QString BrokenLinesNote(const QString& strPath, int nBrokenLines);

// What a list of files to play gives, in order: each playlist among them (by its name) its
// entries in its place, stream addresses as they are (tidied), file: URLs as paths, other
// paths as they stand. The titles playlists give are added to *pTitles (by entry), a line for
// each playlist with broken lines to *pNotes, and each playlist that could not be read to
// *pSkipped with the reason.
QStringList ExpandPlaylists(const QStringList& files, QHash<QString, QString>* pTitles,
                            QStringList* pNotes, QList<QPair<QString, QString>>* pSkipped);
