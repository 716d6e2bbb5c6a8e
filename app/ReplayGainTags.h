// Reads a file's ReplayGain: the ID3v2 tag's TXXX frames and the APE tag's items named
// REPLAYGAIN_TRACK_GAIN, REPLAYGAIN_TRACK_PEAK, REPLAYGAIN_ALBUM_GAIN and REPLAYGAIN_ALBUM_PEAK
// (in any case), read with TagLib, and where they leave a value out, the LAME tag's radio
// (track) gain, audiophile (album) gain and peak.
#pragma once

#include "app/ReplayGain.h"

#include <QString>

// The gains and peaks of the MPEG audio file at strPath; empty for a file without them, one
// that cannot be read, or no regular file at all.
SReplayGain ReadReplayGain(const QString& strPath);
