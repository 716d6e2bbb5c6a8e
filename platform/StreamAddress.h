// Telling the address of a network stream from a local path: what the user types, drops or a
// playlist lists may be either.
#pragma once

#include <QString>
#include <QUrl>

enum class EAddressKind
{
    LOCAL_PATH,  // a path, or a file: URL (its path is what to open)
    STREAM,      // an http or https address
    UNSUPPORTED, // an address of another scheme (ftp, rtsp, mms, ...), or a malformed one
};

// What strText names. An address is a scheme of two or more letters followed by "://"; a
// single letter before a colon is a drive, not a scheme, and makes a (relative) path.
EAddressKind ClassifyAddress(const QString& strText);

// The path a file: URL names (a local path is returned as it stands).
QString LocalPathOf(const QString& strText);

// The stream address of strText (trimmed), invalid unless ClassifyAddress says STREAM.
QUrl StreamUrlOf(const QString& strText);

// The box text for an address the player cannot open: the scheme is named.
QString UnsupportedAddressText(const QString& strText);

// Playlists are small: a larger one, on disk or from a server, is no playlist the player reads.
constexpr qint64 MAX_PLAYLIST_BYTES = 1024 * 1024;

// True when a server's answer of the content type strType (lowercase, without parameters) for
// url is a playlist rather than sound: a playlist's type, or an address naming a .pls, .m3u or
// .m3u8 file served as anything but audio.
bool IsPlaylistAnswer(const QString& strType, const QUrl& url);
