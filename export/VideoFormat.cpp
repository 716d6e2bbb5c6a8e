// The video files the export can write: Matroska and MP4 with H.264, WebM with VP9.
#include "export/VideoFormat.h"

#include <QFileInfo>

namespace {

// Matroska keeps the 16-bit sound as it is (FLAC is lossless); MP4 and WebM take the sound
// their players expect.
const SVideoFormat s_formats[] = {
    {"mkv", "matroska", "libx264", "flac", "Matroska (H.264, FLAC)"},
    {"mp4", "mp4", "libx264", "aac", "MP4 (H.264, AAC)"},
    {"webm", "webm", "libvpx-vp9", "libopus", "WebM (VP9, Opus)"},
};

} // namespace

const SVideoFormat* VideoFormatForPath(const QString& strPath, QString* pError)
{
    const QString strSuffix = QFileInfo(strPath).suffix().toLower();
    for (const SVideoFormat& format : s_formats) {
        if (strSuffix == QLatin1String(format.pszExtension))
            return &format;
    }
    *pError = QStringLiteral("--video: %1 does not end in .mkv, .mp4 or .webm, so the kind of "
                             "video file is not known")
                  .arg(strPath);
    return nullptr;
}
