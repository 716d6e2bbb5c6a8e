#include "desktop/FilesToPlay.h"

#include "app/PlayQueue.h"
#include "platform/StreamAddress.h"

#include <QDir>
#include <QFileInfo>

QStringList FilesToPlay(const QStringList& given, QStringList* pWarnings)
{
    QStringList files;
    for (const QString& strGiven : given) {
        if (ClassifyAddress(strGiven) != EAddressKind::LOCAL_PATH) {
            files << strGiven;
            continue;
        }
        const QFileInfo info(LocalPathOf(strGiven));
        if (!info.isDir()) {
            files << info.absoluteFilePath();
            continue;
        }
        const QStringList found = AudioFilesInFolder(info.absoluteFilePath());
        if (found.isEmpty())
            *pWarnings << QStringLiteral("the folder %1 holds no MPEG audio files")
                              .arg(QDir::toNativeSeparators(strGiven));
        files << found;
    }
    return files;
}
