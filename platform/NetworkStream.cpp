// Reading an MP3 stream over HTTP(S) with Qt Network, with the station's Icy titles taken out of
// the audio, bounded waits and reconnection after a drop.
#include "platform/NetworkStream.h"

#include "decoder/ByteStream.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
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
    : QObject(pParent), m_pStore(pStore), m_pManager(new QNetworkAccessManager(this))
{
    m_metadata.reserve(MAX_METADATA_BYTES);
    m_firstByteTimer.setSingleShot(true);
    m_stallTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_firstByteTimer, &QTimer::timeout, this, &CNetworkStream::OnFirstByteTimeout);
    connect(&m_stallTimer, &QTimer::timeout, this, &CNetworkStream::OnStallTimeout);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &CNetworkStream::OpenConnection);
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
    m_firstByteTimer.stop();
    m_stallTimer.stop();
    m_reconnectTimer.stop();
    DropReply();
    if (m_eState != EState::IDLE && m_eState != EState::ENDED && m_eState != EState::FAILED)
        m_eState = EState::IDLE;
    m_pStore->MarkEnded();
}

void CNetworkStream::DropReply()
{
    if (!m_pReply)
        return;
    QNetworkReply* pReply = m_pReply;
    m_pReply = nullptr;
    // Nothing of this reply reaches the reader any more, whatever the network still does.
    pReply->disconnect(this);
    pReply->abort();
    pReply->deleteLater();
}

void CNetworkStream::OpenConnection()
{
    DropReply();
    QNetworkRequest request(m_url);
    request.setRawHeader("Icy-MetaData", "1");
    request.setRawHeader("User-Agent", "Virelmo/1.0");
    // Redirects are followed by Qt, at most the limit, and never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.nMaxRedirects);
    // A stream is audio as it was sent: no compression, no cache.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // A file served with its length goes on where it broke off; a live stream (and one with
    // titles, whose blocks are counted from the start of a body) starts afresh.
    m_nSkipBytes = 0;
    if (m_nMetaInt > 0 || m_nContentLength <= 0)
        m_nBodyOffset = 0;
    if (m_nBodyOffset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_nBodyOffset) + "-");

    m_eState = EState::CONNECTING;
    m_bBodyStarted = false;
    m_nBodyTaken = 0;
    m_nMetaInt = 0;
    m_nAudioLeft = 0;
    m_nMetaLeft = -1;
    m_metadata.clear();
    m_pReply = m_pManager->get(request);
    m_pReply->setReadBufferSize(m_limits.nReadBufferBytes);
    connect(m_pReply, &QNetworkReply::metaDataChanged, this, &CNetworkStream::OnMetaDataChanged);
    connect(m_pReply, &QNetworkReply::readyRead, this, &CNetworkStream::OnReadyRead);
    connect(m_pReply, &QNetworkReply::finished, this, &CNetworkStream::OnReplyFinished);
    // Certificate errors are not ignored: the reply fails with them, and the user is told.
    m_firstByteTimer.start(m_limits.nFirstByteMs);
}

void CNetworkStream::OnMetaDataChanged()
{
    QNetworkReply* pReply = m_pReply;
    if (!pReply)
        return;
    // Redirects pass through here too; only a final answer's headers count.
    const int nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (nStatus >= 300 && nStatus < 400)
        return;
    const QString strType = pReply->header(QNetworkRequest::ContentTypeHeader).toString();
    m_strContentType =
        strType.section(QLatin1Char(';'), 0, 0).trimmed().toLower().left(MAX_HEADER_CHARS);
    if (pReply->hasRawHeader("icy-name"))
        m_strStationName = ServerText(pReply->rawHeader("icy-name"), m_limits.nMaxTitleChars);
    bool bNumber = false;
    const int nBitrate = pReply->rawHeader("icy-br").split(',').value(0).trimmed().toInt(&bNumber);
    m_nAnnouncedBitrate = bNumber && nBitrate > 0 && nBitrate <= 640 ? nBitrate : 0;
    const qint64 nMetaInt = pReply->rawHeader("icy-metaint").trimmed().toLongLong(&bNumber);
    m_nMetaInt = bNumber && nMetaInt > 0 && nMetaInt <= MAX_METAINT ? nMetaInt : 0;
    m_nAudioLeft = m_nMetaInt;

    // A file's length, for resuming after a drop; a stream with titles is live and has none.
    const qint64 nLength = pReply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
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
    QNetworkReply* pReply = m_pReply;
    if (!pReply)
        return;
    bool bTook = false;
    while (m_pStore->Room() > 0) {
        // Raw bytes never yield more audio than they are, so this many always fit.
        const qint64 nWant =
            std::min<qint64>(static_cast<qint64>(m_pStore->Room()), sizeof(m_readBuffer));
        const qint64 nGot = pReply->read(m_readBuffer, nWant);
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
        m_firstByteTimer.stop();
        m_eState = EState::STREAMING;
    }
    m_stallTimer.start(m_limits.nStallMs);
    // The reply's own end may have come while the store was full.
    if (pReply->isFinished() && pReply->bytesAvailable() == 0)
        OnReplyFinished();
    else
        emit BytesArrived();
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
    QNetworkReply* pReply = m_pReply;
    if (!pReply)
        return;
    // Bytes still held wait for room in the store; the end is taken once they are all in.
    if (pReply->bytesAvailable() > 0) {
        Pump();
        return;
    }
    const QNetworkReply::NetworkError eError = pReply->error();
    const int nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (eError == QNetworkReply::NoError && nStatus >= 200 && nStatus < 300) {
        m_nBodyOffset += m_nBodyTaken;
        m_nBodyTaken = 0;
        // A file served with its length ends with its last byte; anything else that closes
        // (a live stream has no end) has dropped.
        if (m_nContentLength > 0 && m_nBodyOffset >= m_nContentLength) {
            End();
            return;
        }
        ConnectionLost(QString::fromUtf8("сервер закрыл соединение"));
        return;
    }
    // Refusals and failures before any audio are not drops: trying again would not help.
    const bool bDrop = m_bBodyStarted && (eError == QNetworkReply::RemoteHostClosedError ||
                                          eError == QNetworkReply::TemporaryNetworkFailureError ||
                                          eError == QNetworkReply::NetworkSessionFailedError ||
                                          eError == QNetworkReply::UnknownNetworkError ||
                                          eError == QNetworkReply::TimeoutError);
    if (bDrop) {
        m_nBodyOffset += m_nBodyTaken;
        m_nBodyTaken = 0;
        ConnectionLost(pReply->errorString());
        return;
    }
    Fail(ReplyErrorText(pReply));
}

QString CNetworkStream::ReplyErrorText(QNetworkReply* pReply) const
{
    const QNetworkReply::NetworkError eError = pReply->error();
    const int nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString strUrl = m_url.toString(QUrl::RemoveUserInfo);
    QString strWhy;
    int nNumber = 171;
    if (eError == QNetworkReply::TooManyRedirectsError) {
        strWhy = QString::fromUtf8("слишком много перенаправлений (больше %1)")
                     .arg(m_limits.nMaxRedirects);
        nNumber = 172;
    } else if (eError == QNetworkReply::InsecureRedirectError) {
        strWhy = QString::fromUtf8("перенаправление с https на http не принято");
        nNumber = 172;
    } else if (eError == QNetworkReply::SslHandshakeFailedError) {
        strWhy = QString::fromUtf8("сертификат сервера не прошёл проверку");
        nNumber = 173;
    } else if (nStatus >= 400) {
        strWhy = QString::fromUtf8("сервер ответил %1").arg(nStatus);
    } else {
        strWhy = QString::fromUtf8("соединение не удалось");
    }
    QString strEnglish = pReply->errorString().left(MAX_HEADER_CHARS);
    strEnglish.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return QString::fromUtf8("Поток %1 не открыт: %2.\n\nV - %3 - %4.")
        .arg(strUrl, strWhy, strEnglish)
        .arg(nNumber);
}

void CNetworkStream::OnFirstByteTimeout()
{
    if (!m_pReply)
        return;
    const int nSeconds = (m_limits.nFirstByteMs + 999) / 1000;
    const QString strText =
        QString::fromUtf8("Поток %1 не открыт: сервер не прислал звука за %2 с.\n\n"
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
        m_stallTimer.start(m_limits.nStallMs);
        return;
    }
    ConnectionLost(QString::fromUtf8("сервер замолчал"));
}

void CNetworkStream::ConnectionLost(const QString& strWhy)
{
    DropReply();
    m_firstByteTimer.stop();
    m_stallTimer.stop();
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
    m_reconnectTimer.start(nWait);
}

void CNetworkStream::Fail(const QString& strText)
{
    DropReply();
    m_firstByteTimer.stop();
    m_stallTimer.stop();
    m_reconnectTimer.stop();
    m_strError = strText;
    m_eState = EState::FAILED;
    m_pStore->MarkEnded();
    emit BytesArrived();
    emit Finished();
}

void CNetworkStream::End()
{
    DropReply();
    m_firstByteTimer.stop();
    m_stallTimer.stop();
    m_eState = EState::ENDED;
    m_pStore->MarkEnded();
    emit BytesArrived();
    emit Finished();
}
