// Addresses of streams beside local paths.
#include "platform/StreamAddress.h"

namespace {

// The scheme of strText ("http" of "http://host/"), empty when it has none.
QString SchemeOf(const QString& strText)
{
    const qsizetype nColon = strText.indexOf(QLatin1String("://"));
    if (nColon < 2)
        return QString();
    const QString strScheme = strText.left(nColon);
    for (qsizetype i = 0; i < strScheme.size(); ++i) {
        const QChar c = strScheme[i];
        const bool bLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool bOther =
            c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!bLetter && !(i > 0 && bOther))
            return QString();
    }
    return strScheme.toLower();
}

} // namespace

EAddressKind ClassifyAddress(const QString& strText)
{
    const QString strTrimmed = strText.trimmed();
    const QString strScheme = SchemeOf(strTrimmed);
    if (strScheme.isEmpty())
        return EAddressKind::LOCAL_PATH;
    if (strScheme == QLatin1String("file")) {
        // A file: URL with a host names a file on another machine.
        const QUrl url(strTrimmed);
        return url.isLocalFile() && url.host().isEmpty() ? EAddressKind::LOCAL_PATH
                                                         : EAddressKind::UNSUPPORTED;
    }
    if (strScheme == QLatin1String("http") || strScheme == QLatin1String("https")) {
        // Tolerant: an address shown as text has its spaces and other characters decoded
        // ("a b.mp3" for "a%20b.mp3"), and the request encodes them again.
        const QUrl url(strTrimmed);
        return url.isValid() && !url.host().isEmpty() ? EAddressKind::STREAM
                                                      : EAddressKind::UNSUPPORTED;
    }
    return EAddressKind::UNSUPPORTED;
}

QString LocalPathOf(const QString& strText)
{
    // Text without the file scheme goes back untrimmed. The host is not checked here:
    // ClassifyAddress does that.
    if (SchemeOf(strText.trimmed()) == QLatin1String("file"))
        return QUrl(strText.trimmed()).toLocalFile();
    return strText;
}

QUrl StreamUrlOf(const QString& strText)
{
    // An empty QUrl tells the caller that the text is no stream address.
    if (ClassifyAddress(strText) != EAddressKind::STREAM)
        return QUrl();
    return QUrl(strText.trimmed());
}

QString UnsupportedAddressText(const QString& strText)
{
    const QString strScheme = SchemeOf(strText.trimmed());
    // Both values go into one arg() call: with chained calls, a "%1F" inside the address would be
    // taken for a placeholder.
    return QString::fromUtf8("Адрес %1 не открыт: поток воспроизводится только по http и "
                             "https.\n\nV - Only http and https streams can be played (%2) - 170.")
        .arg(strText.trimmed(), strScheme.isEmpty() ? QStringLiteral("?") : strScheme);
}

bool IsPlaylistAnswer(const QString& strType, const QUrl& url)
{
    static const char* const s_playlistTypes[] = {
        "audio/x-scpls",       "audio/scpls",
        "application/pls+xml", "audio/x-mpegurl",
        "audio/mpegurl",       "application/x-mpegurl",
        "application/mpegurl", "application/vnd.apple.mpegurl"};
    // The match is exact, so strType must come in lower case and without parameters. It runs
    // before the name test, which turns down every remaining "audio/" type.
    for (const char* pszType : s_playlistTypes) {
        if (strType == QLatin1String(pszType))
            return true;
    }
    // path() leaves out the query, so "/list.m3u?id=1" still counts by its ending.
    const QString strPath = url.path().toLower();
    const bool bNamesPlaylist = strPath.endsWith(QLatin1String(".pls")) ||
                                strPath.endsWith(QLatin1String(".m3u")) ||
                                strPath.endsWith(QLatin1String(".m3u8"));
    // "/live.m3u" answered as "audio/mpeg" is sound; answered as "text/plain" or with no type, it
    // is a playlist.
    return bNamesPlaylist && !strType.startsWith(QLatin1String("audio/"));
}
