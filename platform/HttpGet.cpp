// One GET request over a socket of its own, with its answer's head read within bounds.
#include "platform/HttpGet.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace {

// The head is read from the socket this many bytes at a time.
constexpr qint64 HEAD_PIECE = 4096;

// The request line's target: the path and query, percent-encoded, "/" when there is none.
QByteArray RequestTarget(const QUrl& url)
{
    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    return target;
}

// The Host field: the host (in brackets when it is an IPv6 address) and the port when the
// address gives one.
QByteArray HostField(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

bool IsTlsError(QAbstractSocket::SocketError eError)
{
    return eError == QAbstractSocket::SslHandshakeFailedError ||
           eError == QAbstractSocket::SslInternalError ||
           eError == QAbstractSocket::SslInvalidUserDataError;
}

} // namespace

CHttpGet::CHttpGet(QObject* pParent) : QObject(pParent) {}

CHttpGet::~CHttpGet()
{
    Abort();
}

void CHttpGet::Start(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& fields,
                     qint64 nReadBufferBytes)
{
    // Drops any request still running, so one object can serve several requests in turn; the
    // resets below clear what the last one left.
    Abort();
    m_head = CHttpAnswerHead();
    m_bHeadDone = false;
    m_nContentLength = -1;
    m_nBodyRead = 0;
    m_bFinished = false;
    m_eError = EError::NONE;
    m_strError.clear();

    m_request = "GET " + RequestTarget(url) + " HTTP/1.0\r\nHost: " + HostField(url) + "\r\n";
    for (const auto& [name, value] : fields)
        m_request += name + ": " + value + "\r\n";
    if (!url.userName().isEmpty())
        m_request +=
            "Authorization: Basic " +
            (url.userName(QUrl::FullyDecoded) + QLatin1Char(':') + url.password(QUrl::FullyDecoded))
                .toUtf8()
                .toBase64() +
            "\r\n";
    m_request += "\r\n";

    const bool bTls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (bTls) {
        // For TLS the request waits for encrypted, not connected, so that nothing of it is written
        // before the handshake is done.
        auto* pTls = new QSslSocket(this);
        // The handshake verifies the server's certificate and name; sslErrors is not answered,
        // so an error ends it.
        connect(pTls, &QSslSocket::encrypted, this, &CHttpGet::OnConnected);
        m_pSocket = pTls;
    } else {
        m_pSocket = new QTcpSocket(this);
        connect(m_pSocket, &QTcpSocket::connected, this, &CHttpGet::OnConnected);
    }
    // Once this much is waiting unread the socket stops taking more from the network, which holds
    // the server back until Read makes room.
    m_pSocket->setReadBufferSize(nReadBufferBytes);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CHttpGet::OnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CHttpGet::OnDisconnected);
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, &CHttpGet::OnSocketError);
    const quint16 nPort = static_cast<quint16>(url.port(bTls ? 443 : 80));
    if (bTls)
        static_cast<QSslSocket*>(m_pSocket)->connectToHostEncrypted(url.host(), nPort);
    else
        m_pSocket->connectToHost(url.host(), nPort);
}

void CHttpGet::Abort()
{
    if (!m_pSocket)
        return;
    // The member is cleared first because the handlers take a null m_pSocket as "aborted", also
    // when they resume after a signal in which the caller called Abort. Disconnecting before
    // abort() keeps the socket's own disconnected signal from coming back into OnDisconnected. The
    // socket may be the one signalling right now, so its deletion is put off to the event loop.
    QTcpSocket* pSocket = m_pSocket;
    m_pSocket = nullptr;
    pSocket->disconnect(this);
    pSocket->abort();
    pSocket->deleteLater();
}

qint64 CHttpGet::BytesAvailable() const
{
    // Until the head is done, the bytes held may still belong to it and are not offered as body.
    if (!m_pSocket || !m_bHeadDone)
        return 0;
    const qint64 nHeld = m_pSocket->bytesAvailable();
    // Bytes past the announced length are never offered: with a length of 1000, 900 read and 300
    // held, the result is 100.
    return m_nContentLength >= 0 ? std::min(nHeld, m_nContentLength - m_nBodyRead) : nHeld;
}

qint64 CHttpGet::Read(char* pData, qint64 nMax)
{
    const qint64 nWant = std::min(nMax, BytesAvailable());
    // This also covers a missing socket, for which BytesAvailable gives 0, so the read below has
    // one to work on.
    if (nWant <= 0)
        return 0;
    const qint64 nGot = m_pSocket->read(pData, nWant);
    if (nGot > 0)
        m_nBodyRead += nGot;
    return std::max<qint64>(nGot, 0);
}

void CHttpGet::OnConnected()
{
    if (m_pSocket)
        m_pSocket->write(m_request);
}

bool CHttpGet::ReadHead()
{
    char piece[HEAD_PIECE];
    for (;;) {
        // Peeking leaves the bytes in the socket, and only those Take counts as head are skipped.
        // If 4096 bytes are peeked and the head ends after 300, the other 3796 stay as the start
        // of the body.
        const qint64 nHeld = m_pSocket->peek(piece, sizeof(piece));
        if (nHeld <= 0)
            return false;
        m_pSocket->skip(m_head.Take(piece, nHeld));
        switch (m_head.State()) {
        case CHttpAnswerHead::EState::READING:
            // Goes round the outer loop, not just out of the switch. While the head is still being
            // read Take has used the whole piece, so each round moves on and the loop ends when
            // the socket is empty.
            continue;
        case CHttpAnswerHead::EState::COMPLETE:
            return true;
        case CHttpAnswerHead::EState::TOO_LARGE:
            Finish(EError::HEAD_TOO_LARGE,
                   QStringLiteral("The server's answer has a header of more than %1 bytes or "
                                  "%2 lines")
                       .arg(CHttpAnswerHead::MAX_HEAD_BYTES)
                       .arg(CHttpAnswerHead::MAX_HEADER_LINES));
            return false;
        case CHttpAnswerHead::EState::NOT_HTTP:
            Finish(EError::NOT_HTTP, QStringLiteral("The server's answer is not HTTP"));
            return false;
        }
    }
}

void CHttpGet::OnReadyRead()
{
    if (!m_pSocket || m_bFinished)
        return;
    if (!m_bHeadDone) {
        if (!ReadHead())
            return;
        m_bHeadDone = true;
        bool bNumber = false;
        const qint64 nLength = m_head.Value("content-length").toLongLong(&bNumber);
        // A missing, malformed or negative length becomes -1, and the body then runs until the
        // server closes.
        m_nContentLength = bNumber && nLength >= 0 ? nLength : -1;
        const QByteArray encoding = m_head.Value("transfer-encoding").toLower();
        // Read hands out the body's bytes unchanged, so the framing of an encoding such as chunked
        // would end up mixed into the data.
        if (!encoding.isEmpty() && encoding != "identity") {
            Finish(EError::ENCODING, QStringLiteral("The server sent its answer in a transfer "
                                                    "encoding that is not read (%1)")
                                         .arg(QString::fromLatin1(encoding.left(64))));
            return;
        }
        emit HeadArrived();
        // The slot may have called Abort, which leaves no socket to go on with; the same test
        // follows ReadyRead below.
        if (!m_pSocket || m_bFinished)
            return; // the head was enough for the caller
    }
    if (BytesAvailable() > 0) {
        emit ReadyRead();
        if (!m_pSocket || m_bFinished)
            return;
    }
    CheckBodyComplete();
}

void CHttpGet::CheckBodyComplete()
{
    // Bytes still held count as arrived, so the request can finish before the caller has read
    // them: with a length of 1000, 600 read and 400 held is complete. They stay readable, since
    // Finish keeps the socket. A length of 0 finishes as soon as the head is in.
    if (m_nContentLength >= 0 && m_nBodyRead + m_pSocket->bytesAvailable() >= m_nContentLength)
        Finish(EError::NONE, QString());
}

void CHttpGet::OnDisconnected()
{
    if (!m_pSocket || m_bFinished)
        return;
    // What came with the close is taken first.
    OnReadyRead();
    // The call above may have finished the request or let the caller abort it; going on would
    // signal Finished a second time.
    if (!m_pSocket || m_bFinished)
        return;
    // What a close means depends on how far the answer got: it is a failure before the head is
    // whole or short of an announced length, but the normal end of a body without one.
    if (!m_bHeadDone)
        Finish(EError::CONNECTION,
               QStringLiteral("The server closed the connection before its answer was whole"));
    else if (m_nContentLength >= 0)
        Finish(EError::CLOSED_EARLY,
               QStringLiteral("The server closed the connection before the whole body had come"));
    else
        Finish(EError::NONE, QString());
}

void CHttpGet::OnSocketError()
{
    if (!m_pSocket || m_bFinished)
        return;
    const QAbstractSocket::SocketError eError = m_pSocket->error();
    // Without a length, the server's close is how a good answer ends, so it must not be reported
    // as a failure here; OnDisconnected decides.
    if (eError == QAbstractSocket::RemoteHostClosedError)
        return; // the close itself is taken when the socket tells it
    Finish(IsTlsError(eError) ? EError::TLS : EError::CONNECTION, m_pSocket->errorString());
}

void CHttpGet::Finish(EError eError, const QString& strWhy)
{
    // The result is stored before the signal so that slots can query it, and nothing is touched
    // after the signal because a slot may abort. There is no guard against a second call here:
    // callers test m_bFinished beforehand and return afterwards.
    m_bFinished = true;
    m_eError = eError;
    m_strError = strWhy;
    emit Finished();
}
