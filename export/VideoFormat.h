// The kinds of video file the export writes, chosen by the output file's extension.
#pragma once

#include <QString>

// What goes into one kind of video file: the container and the encoders of its two streams.
struct SVideoFormat
{
    const char* pszExtension;   // "mkv", "mp4", "webm"
    const char* pszMuxer;       // libavformat's name for the container
    const char* pszVideoCodec;  // libavcodec's encoder for the picture
    const char* pszAudioCodec;  // libavcodec's encoder for the sound
    const char* pszDescription; // for messages: "Matroska (H.264, FLAC)"
};

// The format for the extension of strPath (case does not matter); null for any other, with a
// one-line reason that lists the extensions known in *pError.
const SVideoFormat* VideoFormatForPath(const QString& strPath, QString* pError);
