/*
 * Turns the given addresses into one flat list in the order given, with each folder replaced by
 * the audio files found in it. Whether a file exists is not tested, so a missing one stays in the
 * list.
 */
#include "desktop/FilesToPlay.h"

#include "app/PlayQueue.h"
#include "platform/FileNames.h"
#include "platform/StreamAddress.h"

#include <QDir>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// strPath made absolute from the working folder, by its bytes: Qt's own path functions turn a
// name that is not UTF-8 into another name.
QString AbsolutePath(const QString& strPath)
{
    if (QDir::isAbsolutePath(strPath))
        return QDir::cleanPath(strPath);
    // In the folder /music, "../a.mp3" becomes "/a.mp3"; cleanPath works on the text alone and
    // follows no links. Qt's current path is used only when getcwd fails.
    char szFolder[PATH_MAX];
    if (!getcwd(szFolder, sizeof(szFolder)))
        return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + strPath);
    return QDir::cleanPath(DecodeFileName(QByteArray(szFolder)) + QLatin1Char('/') + strPath);
}

bool IsFolder(const QString& strPath)
{
    // stat follows links, so a link to a folder counts as one; a path it cannot read counts as a
    // file.
    struct stat info;
    return stat(EncodeFileName(strPath).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

QStringList FilesToPlay(const QStringList& given, QStringList* pWarnings)
{
    QStringList files;
    for (const QString& strGiven : given) {
        if (ClassifyAddress(strGiven) != EAddressKind::LOCAL_PATH) {
            files << strGiven;
            continue;
        }
        const QString strPath = AbsolutePath(LocalPathOf(strGiven));
        if (!IsFolder(strPath)) {
            files << strPath;
            continue;
        }
        const QStringList found = AudioFilesInFolder(strPath);
        if (found.isEmpty())
            *pWarnings << QStringLiteral("the folder %1 holds no MPEG audio files")
                              .arg(QDir::toNativeSeparators(strGiven));
        files << found;
    }
    return files;
}
