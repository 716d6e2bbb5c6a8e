// File names as the system holds them: bytes, nearly always UTF-8. Qt turns bytes that are not
// UTF-8 into U+FFFD, after which the name opens nothing. These functions keep each such byte as
// a lone low surrogate (U+DC80 .. U+DCFF, which no UTF-8 text yields), so that a name read from
// the command line or a drop comes back to the very bytes it was made of. For a name that is
// UTF-8 they give what QFile::decodeName and QFile::encodeName give.
#pragma once

#include <QByteArray>
#include <QString>

QString DecodeFileName(const QByteArray& name);
QByteArray EncodeFileName(const QString& strName);

// Why the file at path cannot be played, in English, before anything opens it: empty when path
// names a regular file (links followed), else the system's reason ("No such file or
// directory", "Is a directory") or what the path names instead ("Is a named pipe, not a
// file"). Only regular files are opened for playing: opening a named pipe waits for a writer,
// and a device such as /dev/zero never ends.
QString InputFileRefusal(const QByteArray& path);
