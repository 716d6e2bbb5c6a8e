// Whether a file holds sound, judged from its first bytes: what the Save of the empty document
// must never replace.
#pragma once

#include <QString>

// True when the file at strPath begins as a sound file does: an ID3v2 tag, the signature of a
// known audio or media container (RIFF, AIFF, FLAC, Ogg, MP4, Matroska, ...), or MPEG audio
// frames (two headers in a row at the distance the first gives) within its first 64 KB. False
// for a file that does not exist or cannot be read.
bool FileHoldsSound(const QString& strPath);
