// What a file says it holds: title, artist, album and length from its ID3v2 (2.2 to 2.4),
// ID3v1 and APE tags, read with TagLib, and the front cover when an ID3v2 tag carries one.
#pragma once

#include <QByteArray>
#include <QString>

struct STrackTags
{
    QString strTitle;
    QString strArtist;
    QString strAlbum;
    long long nLengthMicroseconds = 0; // 0 when unknown
    QByteArray picture;                // the picture's bytes, empty when there is none
    QString strPictureMime;            // e.g. "image/jpeg"

    bool HasText() const
    {
        return !strTitle.isEmpty() || !strArtist.isEmpty() || !strAlbum.isEmpty();
    }
};

// Reads the tags of the MPEG audio file at strPath; empty fields for a file without tags, one
// TagLib cannot read, or no file at all.
STrackTags ReadTrackTags(const QString& strPath);

// The line the status bar shows when a file starts: "Artist - Title (Album)", with what is
// missing left out; empty when the tags name nothing.
QString NowPlayingLine(const STrackTags& tags);
