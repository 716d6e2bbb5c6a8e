// Reading an MP3 stream over HTTP(S) with Qt Network's sockets, with the station's Icy titles
// taken out of the audio, bounded waits and reconnection after a drop.
#include "platform/NetworkStream.h"

#include "decoder/ByteStream.h"
#include "platform/HttpGet.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// A metadata block's length byte counts 16-byte units: at most 16 x 255 bytes.
constexpr int METADATA_UNIT = 16;
constexpr int MAX_METADATA_BYTES = METADATA_UNIT * 255;
// icy-metaint values beyond this are no real station's (they send every 8 to 64 KB).
constexpr qint64 MAX_METAINT = 1024 * 1024;
// Header values taken from the server are cut to this many characters.
constexpr int MAX_HEADER_CHARS = 256;

// Content types under which MPEG audio is served; others (AAC, Ogg, HTML, ...) are not MPEG,
// unless the bytes prove otherwise.
bool IsMpegContentType(const QString& strType)
{
    static const char* const s_types[] = {
        "audio/mpeg",  "audio/mp3", "audio/mpeg3",    "audio/x-mpeg",
        "audio/x-mp3", "audio/mpg", "audio/x-mpeg-3", "application/octet-stream"};
    for (const char* pszType : s_types) {
        if (strType == QLatin1String(pszType))
            return true;
    }
    return false;
}

// Text the server sent: UTF-8 where valid, else Latin-1 (older stations); control characters
// dropped, cut to nMaxChars.
QString ServerText(const QByteArray& bytes, int nMaxChars)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString strText = utf8.decode(bytes);
    if (utf8.hasError())
        strText = QString::fromLatin1(bytes);
    strText.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    strText = strText.trimmed();
    if (strText.size() > nMaxChars)
        strText.truncate(nMaxChars);
    return strText;
}

// The value of StreamTitle='...'; in a metadata block; null when the block has none. The title
// ends at the quote that is followed by a semicolon (titles may hold quotes).
QByteArray StreamTitleOf(const QByteArray& block)
{
    const QByteArray key = "StreamTitle='";
    const qsizetype nStart = block.indexOf(key);
    if (nStart < 0)
        return QByteArray();
    const qsizetype nFrom = nStart + key.size();
    qsizetype nEnd = block.indexOf("';", nFrom);
    if (nEnd < 0)
        nEnd = block.lastIndexOf('\'');
    if (nEnd < nFrom)
        nEnd = block.size();
    return block.mid(nFrom, nEnd - nFrom);
}

} // namespace

CNetworkStream::CNetworkStream(CByteStream* pStore, QObject* pParent)
    : QObject(pParent), m_pStore(pStore)
{
    m_metadata.reserve(MAX_METADATA_BYTES);
    SetWaitTimers(QtWaitTimers());
}

void CNetworkStream::SetWaitTimers(CWaitTimers& timers)
{
    m_pFirstByteTimer = timers.MakeTimer([this] { OnFirstByteTimeout(); });
    m_pStallTimer = timers.MakeTimer([this] { OnStallTimeout(); });
    m_pReconnectTimer = timers.MakeTimer([this] { OpenConnection(); });
}

CNetworkStream::~CNetworkStream()
{
    Stop();
}

bool CNetworkStream::ContentTypeMayBeMpeg() const
{
    return m_strContentType.isEmpty() || IsMpegContentType(m_strContentType);
}

void CNetworkStream::Start(const QUrl& url)
{
    Stop();
    m_pStore->Reset();
    m_url = url;
    m_strStationName.clear();
    m_strStreamTitle.clear();
    m_strContentType.clear();
    m_nAnnouncedBitrate = 0;
    m_strError.clear();
    m_nReconnects = 0;
    m_nContentLength = -1;
    m_nBodyOffset = 0;
    OpenConnection();
}

void CNetworkStream::Stop()
{
    m_pFirstByteTimer->Stop();
    m_pStallTimer->Stop();
    m_pReconnectTimer->Stop();
    DropReply();
    if (m_eState != EState::IDLE && m_eState != EState::ENDED && m_eState != EState::FAILED &&
        m_eState != EState::PLAYLIST)
        m_eState = EState::IDLE;
    m_pStore->MarkEnded();
}

void CNetworkStream::DropReply()
{
    if (!m_pReply)
        return;
    CHttpGet* pReply = m_pReply;
    m_pReply = nullptr;
    // Nothing of this answer reaches the reader any more, whatever the network still does.
    pReply->disconnect(this);
    pReply->Abort();
    pReply->deleteLater();
}

void CNetworkStream::OpenConnection()
{
    // A file served with its length goes on where it broke off; a live stream (and one with
    // titles, whose blocks are counted from the start of a body) starts afresh.
    m_nSkipBytes = 0;
    if (m_nMetaInt > 0 || m_nContentLength <= 0)
        m_nBodyOffset = 0;
    m_eState = EState::CONNECTING;
    m_nRedirects = 0;
    Request(m_url);
    // Certificate errors are not passed over: the answer fails with them, and the user is told.
    m_pFirstByteTimer->Start(std::chrono::milliseconds(m_limits.nFirstByteMs));
}

void CNetworkStream::Request(const QUrl& url)
{
    DropReply();
    QList<QPair<QByteArray, QByteArray>> fields = {
        {"User-Agent", "Virelmo/1.0"},
        {"Icy-MetaData", "1"},
        // A stream is audio as it was sent: no compression.
        {"Accept-Encoding", "identity"}};
    if (m_nBodyOffset > 0)
        fields.append({"Range", "bytes=" + QByteArray::number(m_nBodyOffset) + "-"});
    m_answerUrl = url;
    m_bBodyStarted = false;
    m_nBodyTaken = 0;
    m_nMetaInt = 0;
    m_nAudioLeft = 0;
    m_nMetaLeft = -1;
    m_metadata.clear();
    m_bPlaylist = false;
    m_playlistText.clear();
    m_pReply = new CHttpGet(this);
    connect(m_pReply, &CHttpGet::HeadArrived, this, &CNetworkStream::OnHeadArrived);
    connect(m_pReply, &CHttpGet::ReadyRead, this, &CNetworkStream::OnReadyRead);
    connect(m_pReply, &CHttpGet::Finished, this, &CNetworkStream::OnReplyFinished);
    m_pReply->Start(url, fields, m_limits.nReadBufferBytes);
}

void CNetworkStream::FollowRedirect()
{
    const QByteArray location = m_pReply->Head().Value("location");
    const QUrl target = m_answerUrl.resolved(QUrl::fromEncoded(location));
    const QString strScheme = target.scheme().toLower();
    const QString strStatus = QString::number(m_pReply->Head().Status());
    if (location.isEmpty() || !target.isValid() || target.host().isEmpty() ||
        (strScheme != QLatin1String("http") && strScheme != QLatin1String("https"))) {
        Fail(OpenFailedText(QString::fromUtf8("сервер ответил %1 без адреса потока").arg(strStatus),
                            QStringLiteral("The server redirected to no http or https address"),
                            172));
        return;
    }
    if (m_answerUrl.scheme().toLower() == QLatin1String("https") &&
        strScheme == QLatin1String("http")) {
        Fail(OpenFailedText(QString::fromUtf8("перенаправление с https на http не принято"),
                            QStringLiteral("A redirect from https to http was refused"), 172));
        return;
    }
    if (++m_nRedirects > m_limits.nMaxRedirects) {
        Fail(OpenFailedText(QString::fromUtf8("слишком много перенаправлений (больше %1)")
                                .arg(m_limits.nMaxRedirects),
                            QStringLiteral("Too many redirects"), 172));
        return;
    }
    Request(target);
}

void CNetworkStream::OnHeadArrived()
{
    CHttpGet* pReply = m_pReply;
    if (!pReply)
        return;
    const CHttpAnswerHead& head = pReply->Head();
    const int nStatus = head.Status();
    if (nStatus == 301 || nStatus == 302 || nStatus == 303 || nStatus == 307 || nStatus == 308) {
        FollowRedirect();
        return;
    }
    if (nStatus < 200 || nStatus >= 300) {
        Fail(ReplyErrorText(pReply));
        return;
    }
    const QString strType = QString::fromLatin1(head.Value("content-type"));
    m_strContentType =
        strType.section(QLatin1Char(';'), 0, 0).trimmed().toLower().left(MAX_HEADER_CHARS);
    m_bPlaylist = IsPlaylistAnswer(m_strContentType, m_url) ||
                  IsPlaylistAnswer(m_strContentType, m_answerUrl);
    if (!head.Value("icy-name").isNull())
        m_strStationName = ServerText(head.Value("icy-name"), m_limits.nMaxTitleChars);
    bool bNumber = false;
    const int nBitrate = head.Value("icy-br").split(',').value(0).trimmed().toInt(&bNumber);
    m_nAnnouncedBitrate = bNumber && nBitrate > 0 && nBitrate <= 640 ? nBitrate : 0;
    const qint64 nMetaInt = head.Value("icy-metaint").toLongLong(&bNumber);
    m_nMetaInt = bNumber && nMetaInt > 0 && nMetaInt <= MAX_METAINT && !m_bPlaylist ? nMetaInt : 0;
    m_nAudioLeft = m_nMetaInt;

    // A file's length, for resuming after a drop; a stream with titles is live and has none.
    const qint64 nLength = pReply->ContentLength();
    if (nStatus == 206 && m_nBodyOffset > 0) {
        m_nSkipBytes = 0;
    } else if (nLength > 0) {
        m_nContentLength = nLength;
        // A whole file again where its rest was asked for: what was taken is passed over, and
        // this body counts from the file's start.
        m_nSkipBytes = m_nBodyOffset;
        m_nBodyOffset = 0;
    } else {
        m_nContentLength = -1;
        m_nBodyOffset = 0;
        m_nSkipBytes = 0;
    }
    emit Connected();
}

void CNetworkStream::OnReadyRead()
{
    Pump();
}

void CNetworkStream::Pump()
{
    CHttpGet* pReply = m_pReply;
    if (!pReply)
        return;
    bool bTook = false;
    if (m_bPlaylist) {
        const qsizetype nHad = m_playlistText.size();
        if (!TakePlaylist())
            return;
        bTook = m_playlistText.size() > nHad;
    }
    while (!m_bPlaylist && m_pStore->Room() > 0) {
        // Raw bytes never yield more audio than they are, so this many always fit.
        const qint64 nWant =
            std::min<qint64>(static_cast<qint64>(m_pStore->Room()), sizeof(m_readBuffer));
        const qint64 nGot = pReply->Read(m_readBuffer, nWant);
        if (nGot <= 0)
            break;
        bTook = true;
        TakeBody(m_readBuffer, nGot);
        if (m_pReply != pReply)
            return; // stopped or failed while taking them
    }
    if (!bTook)
        return;
    if (!m_bBodyStarted) {
        m_bBodyStarted = true;
        // A playlist must come whole within the time allowed to the first byte of audio: a
        // server that sends it a byte at a time never ends it otherwise.
        if (!m_bPlaylist)
            m_pFirstByteTimer->Stop();
        m_eState = EState::STREAMING;
    }
    m_pStallTimer->Start(std::chrono::milliseconds(m_limits.nStallMs));
    // The answer's own end may have come while the store was full.
    if (pReply->IsFinished() && pReply->BytesAvailable() == 0)
        OnReplyFinished();
    else if (!m_bPlaylist)
        emit BytesArrived();
}

bool CNetworkStream::TakePlaylist()
{
    for (;;) {
        const qint64 nGot = m_pReply->Read(m_readBuffer, sizeof(m_readBuffer));
        if (nGot <= 0)
            return true;
        if (m_playlistText.size() + nGot > m_limits.nMaxPlaylistBytes) {
            Fail(OpenFailedText(QString::fromUtf8("сервер прислал список больше %1 КБ")
                                    .arg(m_limits.nMaxPlaylistBytes / 1024),
                                QStringLiteral("The playlist is larger than %1 KB")
                                    .arg(m_limits.nMaxPlaylistBytes / 1024),
                                177));
            return false;
        }
        m_playlistText.append(m_readBuffer, nGot);
    }
}

void CNetworkStream::TakeBody(const char* pData, qint64 nBytes)
{
    m_nBodyTaken += nBytes;
    while (nBytes > 0) {
        if (m_nMetaLeft < 0 && m_nSkipBytes > 0) {
            const qint64 nSkip = std::min(nBytes, m_nSkipBytes);
            m_nSkipBytes -= nSkip;
            pData += nSkip;
            nBytes -= nSkip;
            continue;
        }
        if (m_nMetaLeft < 0) {
            // Audio, up to the next metadata block.
            qint64 nAudio = m_nMetaInt > 0 ? std::min(nBytes, m_nAudioLeft) : nBytes;
            if (nAudio > 0) {
                m_pStore->Write(reinterpret_cast<const unsigned char*>(pData),
                                static_cast<size_t>(nAudio));
                pData += nAudio;
                nBytes -= nAudio;
                if (m_nMetaInt > 0)
                    m_nAudioLeft -= nAudio;
            }
            if (m_nMetaInt > 0 && m_nAudioLeft == 0 && nBytes > 0) {
                // The length byte: 0 is the usual "no change".
                m_nMetaLeft = static_cast<unsigned char>(*pData) * METADATA_UNIT;
                ++pData;
                --nBytes;
                m_metadata.clear();
                if (m_nMetaLeft == 0) {
                    m_nMetaLeft = -1;
                    m_nAudioLeft = m_nMetaInt;
                }
            }
            continue;
        }
        const qint64 nMeta = std::min<qint64>(nBytes, m_nMetaLeft);
        m_metadata.append(pData, nMeta);
        pData += nMeta;
        nBytes -= nMeta;
        m_nMetaLeft -= static_cast<int>(nMeta);
        if (m_nMetaLeft == 0) {
            m_nMetaLeft = -1;
            m_nAudioLeft = m_nMetaInt;
            TakeMetadata(m_metadata);
        }
    }
}

void CNetworkStream::TakeMetadata(const QByteArray& block)
{
    // The block is padded with NUL bytes to its 16-byte units.
    QByteArray text = block;
    const qsizetype nNul = text.indexOf('\0');
    if (nNul >= 0)
        text.truncate(nNul);
    const QByteArray title = StreamTitleOf(text);
    if (title.isNull())
        return;
    const QString strTitle = ServerText(title, m_limits.nMaxTitleChars);
    if (strTitle == m_strStreamTitle)
        return;
    m_strStreamTitle = strTitle;
    emit StreamTitleChanged(strTitle);
}

void CNetworkStream::OnReplyFinished()
{
    CHttpGet* pReply = m_pReply;
    if (!pReply)
        return;
    // Bytes still held wait for room in the store; the end is taken once they are all in.
    if (pReply->BytesAvailable() > 0) {
        Pump();
        return;
    }
    const CHttpGet::EError eError = pReply->Error();
    if (eError == CHttpGet::EError::NONE && m_bPlaylist) {
        End(EState::PLAYLIST);
        return;
    }
    if (eError == CHttpGet::EError::NONE) {
        m_nBodyOffset += m_nBodyTaken;
        m_nBodyTaken = 0;
        // A file served with its length ends with its last byte; anything else that closes
        // (a live stream has no end) has dropped.
        if (m_nContentLength > 0 && m_nBodyOffset >= m_nContentLength) {
            End(EState::ENDED);
            return;
        }
        ConnectionLost(QString::fromUtf8("сервер закрыл соединение"));
        return;
    }
    // Refusals and failures before any audio are not drops: trying again would not help. Nor
    // is a playlist cut short tried again.
    const bool bDrop =
        m_bBodyStarted && !m_bPlaylist &&
        (eError == CHttpGet::EError::CONNECTION || eError == CHttpGet::EError::CLOSED_EARLY);
    if (bDrop) {
        ConnectionLost(pReply->ErrorString());
        return;
    }
    Fail(ReplyErrorText(pReply));
}

QString CNetworkStream::ReplyErrorText(CHttpGet* pReply) const
{
    const CHttpAnswerHead& head = pReply->Head();
    switch (pReply->Error()) {
    case CHttpGet::EError::TLS:
        return OpenFailedText(QString::fromUtf8("сертификат сервера не прошёл проверку"),
                              pReply->ErrorString(), 173);
    case CHttpGet::EError::HEAD_TOO_LARGE:
        return OpenFailedText(QString::fromUtf8("заголовок ответа сервера больше %1 КБ или %2 "
                                                "строк")
                                  .arg(CHttpAnswerHead::MAX_HEAD_BYTES / 1024)
                                  .arg(CHttpAnswerHead::MAX_HEADER_LINES),
                              pReply->ErrorString(), 176);
    case CHttpGet::EError::NOT_HTTP:
        return OpenFailedText(QString::fromUtf8("сервер ответил не по HTTP"), pReply->ErrorString(),
                              182);
    case CHttpGet::EError::NONE:
        if (head.Status() >= 300)
            return OpenFailedText(QString::fromUtf8("сервер ответил %1").arg(head.Status()),
                                  QStringLiteral("The server replied %1 %2")
                                      .arg(head.Status())
                                      .arg(ServerText(head.Reason(), MAX_HEADER_CHARS)),
                                  182);
        break;
    case CHttpGet::EError::CONNECTION:
    case CHttpGet::EError::ENCODING:
    case CHttpGet::EError::CLOSED_EARLY:
        break;
    }
    return OpenFailedText(QString::fromUtf8("соединение не удалось"), pReply->ErrorString(), 182);
}

QString CNetworkStream::OpenFailedText(const QString& strWhy, const QString& strEnglish,
                                       int nNumber) const
{
    QString strLine = strEnglish.left(MAX_HEADER_CHARS);
    strLine.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return QString::fromUtf8("Поток %1 не открыт: %2.\n\nV - %3 - %4.")
        .arg(m_url.toString(QUrl::RemoveUserInfo), strWhy, strLine.trimmed())
        .arg(nNumber);
}

void CNetworkStream::OnFirstByteTimeout()
{
    if (!m_pReply)
        return;
    const int nSeconds = (m_limits.nFirstByteMs + 999) / 1000;
    const QString strText =
        m_bPlaylist
            ? OpenFailedText(
                  QString::fromUtf8("сервер не прислал список целиком за %1 с").arg(nSeconds),
                  QStringLiteral("The server did not send the whole playlist in %1 s")
                      .arg(nSeconds),
                  174)
            : QString::fromUtf8("Поток %1 не открыт: сервер не прислал звука за %2 с.\n\n"
                                "V - The server sent no audio in %2 s - 174.")
                  .arg(m_url.toString(QUrl::RemoveUserInfo))
                  .arg(nSeconds);
    // Before any audio of a reconnection, the stream counts as dropped once more.
    if (m_nReconnects > 0) {
        ConnectionLost(QString::fromUtf8("сервер не отвечает"));
        return;
    }
    Fail(strText);
}

void CNetworkStream::OnStallTimeout()
{
    if (!m_pReply || m_eState != EState::STREAMING)
        return;
    // A full store stops the reading on purpose; that is no stall of the server's.
    if (m_pStore->Room() == 0) {
        m_pStallTimer->Start(std::chrono::milliseconds(m_limits.nStallMs));
        return;
    }
    ConnectionLost(QString::fromUtf8("сервер замолчал"));
}

void CNetworkStream::ConnectionLost(const QString& strWhy)
{
    // What this connection brought is in the store, however it ended (a close, a stall): a
    // file goes on after it, never from its start again.
    m_nBodyOffset += m_nBodyTaken;
    m_nBodyTaken = 0;
    DropReply();
    m_pFirstByteTimer->Stop();
    m_pStallTimer->Stop();
    if (m_nReconnects >= m_limits.nMaxReconnects) {
        Fail(QString::fromUtf8("Поток %1 прерван: %2, попыток переподключения: %3.\n\n"
                               "V - The stream was lost - 175.")
                 .arg(m_url.toString(QUrl::RemoveUserInfo), strWhy)
                 .arg(m_nReconnects));
        return;
    }
    ++m_nReconnects;
    // 1, 2, 4, ... times the first wait.
    const int nWait = m_limits.nReconnectWaitMs << std::min(m_nReconnects - 1, 10);
    m_eState = EState::RECONNECTING;
    emit Reconnecting(m_nReconnects, nWait);
    m_pReconnectTimer->Start(std::chrono::milliseconds(nWait));
}

void CNetworkStream::Fail(const QString& strText)
{
    DropReply();
    m_pFirstByteTimer->Stop();
    m_pStallTimer->Stop();
    m_pReconnectTimer->Stop();
    m_strError = strText;
    m_eState = EState::FAILED;
    m_pStore->MarkEnded();
    emit BytesArrived();
    emit Finished();
}

void CNetworkStream::End(EState eEnd)
{
    DropReply();
    m_pFirstByteTimer->Stop();
    m_pStallTimer->Stop();
    m_eState = eEnd;
    m_pStore->MarkEnded();
    emit BytesArrived();
    emit Finished();
}
