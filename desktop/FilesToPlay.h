// The files a command line gives to play, as the player takes them wherever it runs.
#pragma once

#include <QString>
#include <QStringList>

// A folder gives its MPEG audio files by name, as a drop of it does (a line in *pWarnings for
// one that holds none); a local path or file: URL becomes an absolute path, since the player
// that plays it may run in another folder; a stream address stays as it is.
QStringList FilesToPlay(const QStringList& given, QStringList* pWarnings);
