// Reading .m3u, .m3u8 and .pls playlists.
#include "app/PlaylistFile.h"

#include "platform/StreamAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

// The text of a playlist's bytes: UTF-8 (its byte-order mark dropped), or for .m3u files whose
// bytes are not valid UTF-8 the Latin-1 the older players wrote.
QString DecodePlaylistText(const QByteArray& text, EPlaylistFormat format)
{
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString strText = utf8.decode(bytes);
    if (utf8.hasError() && format == EPlaylistFormat::M3U)
        return QString::fromLatin1(bytes);
    return strText;
}

// Where a playlist's relative entries are taken from: the folder of a playlist file, or the
// address of a playlist a server sent (when valid).
struct SEntryBase
{
    QString strFolder;
    QUrl url;
};

// The entry a line names, resolved against base; empty for a line that names nothing the
// player can open.
QString ResolveEntry(const QString& strLine, const SEntryBase& base)
{
    switch (ClassifyAddress(strLine)) {
    case EAddressKind::STREAM:
        return StreamUrlOf(strLine).toString();
    case EAddressKind::UNSUPPORTED:
        return QString();
    case EAddressKind::LOCAL_PATH:
        break;
    }
    if (base.url.isValid()) {
        // A server's playlist names addresses on the network, never a file of this machine.
        const QString strAddress = base.url.resolved(QUrl(strLine)).toString();
        return ClassifyAddress(strAddress) == EAddressKind::STREAM
                   ? StreamUrlOf(strAddress).toString()
                   : QString();
    }
    const QString strPath = LocalPathOf(strLine);
    if (strPath.isEmpty() || strPath.contains(QChar(0)))
        return QString();
    return QDir::cleanPath(QDir(base.strFolder).absoluteFilePath(strPath));
}

// Adds an entry with its title; false (counted as broken by the caller) when it names nothing
// or the playlist holds its most entries already.
bool AddEntry(SPlaylist& playlist, const QString& strLine, const QString& strTitle,
              const SEntryBase& base)
{
    if (playlist.entries.size() >= MAX_PLAYLIST_ENTRIES)
        return false;
    const QString strEntry = ResolveEntry(strLine, base);
    if (strEntry.isEmpty())
        return false;
    playlist.entries << strEntry;
    playlist.titles << strTitle;
    return true;
}

// #EXTINF:<seconds>[ attributes],<title>
QString ExtinfTitle(const QString& strLine)
{
    const qsizetype nComma = strLine.indexOf(QLatin1Char(','));
    return nComma < 0 ? QString() : strLine.mid(nComma + 1).trimmed();
}

void ParseM3u(const QString& strText, const SEntryBase& base, SPlaylist& playlist)
{
    QString strTitle;
    for (const QString& strRaw : strText.split(QLatin1Char('\n'))) {
        const QString strLine = strRaw.trimmed();
        if (strLine.isEmpty())
            continue;
        if (strLine.startsWith(QLatin1Char('#'))) {
            // Directives and comments; only the title of the next entry is kept.
            if (strLine.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive))
                strTitle = ExtinfTitle(strLine);
            // A media playlist's segment length, a master playlist's variant streams.
            if (strLine.startsWith(QLatin1String("#EXT-X-TARGETDURATION"), Qt::CaseInsensitive) ||
                strLine.startsWith(QLatin1String("#EXT-X-STREAM-INF"), Qt::CaseInsensitive))
                playlist.bHls = true;
            continue;
        }
        if (!AddEntry(playlist, strLine, strTitle, base))
            ++playlist.nBrokenLines;
        strTitle.clear();
    }
}

// [playlist] with FileN=, TitleN=, LengthN=, NumberOfEntries= and Version=; entries in the
// order of their numbers.
void ParsePls(const QString& strText, const SEntryBase& base, SPlaylist& playlist)
{
    std::map<int, QString> files;
    std::map<int, QString> titles;
    for (const QString& strRaw : strText.split(QLatin1Char('\n'))) {
        const QString strLine = strRaw.trimmed();
        if (strLine.isEmpty() || strLine.startsWith(QLatin1Char(';')) ||
            strLine.startsWith(QLatin1Char('#')) || strLine.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype nEquals = strLine.indexOf(QLatin1Char('='));
        if (nEquals <= 0) {
            ++playlist.nBrokenLines;
            continue;
        }
        const QString strKey = strLine.left(nEquals).trimmed().toLower();
        const QString strValue = strLine.mid(nEquals + 1).trimmed();
        std::map<int, QString>* pTarget = nullptr;
        qsizetype nDigits = 0;
        if (strKey.startsWith(QLatin1String("file"))) {
            pTarget = &files;
            nDigits = 4;
        } else if (strKey.startsWith(QLatin1String("title"))) {
            pTarget = &titles;
            nDigits = 5;
        } else {
            continue; // LengthN, NumberOfEntries, Version: nothing to play
        }
        bool bNumber = false;
        const int nIndex = strKey.mid(nDigits).toInt(&bNumber);
        if (!bNumber || nIndex < 0 || strValue.isEmpty() ||
            (pTarget == &files && files.count(nIndex) != 0)) {
            ++playlist.nBrokenLines;
            continue;
        }
        (*pTarget)[nIndex] = strValue;
    }
    for (const auto& [nIndex, strFile] : files) {
        const auto title = titles.find(nIndex);
        if (!AddEntry(playlist, strFile, title != titles.end() ? title->second : QString(), base))
            ++playlist.nBrokenLines;
    }
}

} // namespace

bool IsPlaylistName(const QString& strPath, EPlaylistFormat* pFormat)
{
    const QString strSuffix = QFileInfo(strPath).suffix().toLower();
    EPlaylistFormat format;
    if (strSuffix == QLatin1String("m3u"))
        format = EPlaylistFormat::M3U;
    else if (strSuffix == QLatin1String("m3u8"))
        format = EPlaylistFormat::M3U8;
    else if (strSuffix == QLatin1String("pls"))
        format = EPlaylistFormat::PLS;
    else
        return false;
    if (pFormat)
        *pFormat = format;
    return true;
}

namespace {

SPlaylist ParsePlaylistText(const QByteArray& text, EPlaylistFormat format, const SEntryBase& base)
{
    SPlaylist playlist;
    QString strText = DecodePlaylistText(text, format);
    strText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (format == EPlaylistFormat::PLS)
        ParsePls(strText, base, playlist);
    else
        ParseM3u(strText, base, playlist);
    return playlist;
}

} // namespace

SPlaylist ParsePlaylist(const QByteArray& text, EPlaylistFormat format, const QString& strFolder)
{
    return ParsePlaylistText(text, format, {strFolder, QUrl()});
}

SPlaylist ParseFetchedPlaylist(const QByteArray& text, EPlaylistFormat format, const QUrl& url)
{
    return ParsePlaylistText(text, format, {QString(), url});
}

EPlaylistFormat FetchedPlaylistFormat(const QByteArray& text, const QString& strType,
                                      const QUrl& url)
{
    QByteArray start = text.left(64);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    if (start.trimmed().toLower().startsWith("[playlist]"))
        return EPlaylistFormat::PLS;
    EPlaylistFormat format = EPlaylistFormat::M3U;
    if (IsPlaylistName(url.path(), &format))
        return format;
    if (strType.contains(QLatin1String("scpls")) || strType == QLatin1String("application/pls+xml"))
        return EPlaylistFormat::PLS;
    return strType == QLatin1String("application/vnd.apple.mpegurl") ? EPlaylistFormat::M3U8
                                                                     : EPlaylistFormat::M3U;
}

bool ReadPlaylistFile(const QString& strPath, SPlaylist* pPlaylist, QString* pError)
{
    EPlaylistFormat format = EPlaylistFormat::M3U;
    IsPlaylistName(strPath, &format);
    QFile file(strPath);
    const QFileInfo info(strPath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (pError)
            *pError = QString::fromUtf8("не удалось открыть список");
        return false;
    }
    // One byte more than allowed tells a file that is too large from one that just fits.
    const QByteArray text = file.read(MAX_PLAYLIST_BYTES + 1);
    if (text.size() > MAX_PLAYLIST_BYTES) {
        if (pError)
            *pError = QString::fromUtf8("список слишком велик");
        return false;
    }
    *pPlaylist = ParsePlaylist(text, format, info.absolutePath());
    return true;
}

QString BrokenLinesNote(const QString& strPath, int nBrokenLines)
{
    if (nBrokenLines <= 0)
        return QString();
    return QString::fromUtf8("Список %1: пропущено строк: %2")
        .arg(QDir::toNativeSeparators(strPath))
        .arg(nBrokenLines);
}

QStringList ExpandPlaylists(const QStringList& files, QHash<QString, QString>* pTitles,
                            QStringList* pNotes, QList<QPair<QString, QString>>* pSkipped)
{
    QStringList entries;
    for (const QString& strFile : files) {
        if (ClassifyAddress(strFile) != EAddressKind::LOCAL_PATH) {
            const QUrl url = StreamUrlOf(strFile);
            entries << (url.isValid() ? url.toString() : strFile);
            continue;
        }
        const QString strPath = LocalPathOf(strFile);
        if (!IsPlaylistName(strPath)) {
            entries << strPath;
            continue;
        }
        SPlaylist playlist;
        QString strError;
        if (!ReadPlaylistFile(strPath, &playlist, &strError)) {
            pSkipped->append({strPath, strError});
            continue;
        }
        for (qsizetype i = 0; i < playlist.entries.size(); ++i) {
            if (!playlist.titles[i].isEmpty())
                pTitles->insert(playlist.entries[i], playlist.titles[i]);
        }
        entries << playlist.entries;
        if (const QString strNote = BrokenLinesNote(strPath, playlist.nBrokenLines);
            !strNote.isEmpty())
            pNotes->append(strNote);
    }
    return entries;
}
