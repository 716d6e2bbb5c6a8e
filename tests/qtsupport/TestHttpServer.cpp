// The stream tests' HTTP server on 127.0.0.1.
#include "TestHttpServer.h"

#include "TestFiles.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Bytes put on the socket at a time; more follow once it has sent them.
constexpr qint64 SEND_PIECE = 8192;
// Header lines without end stop here, in case the reader under test never gives up.
constexpr qint64 ENDLESS_HEADER_CAP = 64 * 1024 * 1024;
// The request's header must end within this many bytes.
constexpr int MAX_REQUEST_BYTES = 16 * 1024;

} // namespace

// What the server remembers of one accepted socket, from its request to its close. The map holds
// it by raw pointer; the disconnected handler or the server's destructor deletes it.
struct CTestHttpServer::SConnection
{
    QByteArray request;
    bool bAnswered = false;
    QByteArray out; // what is to be served after the header
    // Bytes of out handed to the socket, some of which may still wait in its buffer.
    qint64 nSent = 0;
    // This and nCloseAt are offsets into out, so they count metadata blocks but not the header. It
    // goes back to -1 once the pause has begun.
    qint64 nStallAt = -1;
    int nStallMs = 0;
    qint64 nCloseAt = -1;
    bool bStalled = false;
    std::unique_ptr<CWaitTimer> pPauseTimer; // ends the pause, where it has a length
    bool bEndless = false;
};

QByteArray FixtureBody(const char* pszName)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath(pszName));
    // This constructor copies the bytes, so the result outlives the local vector.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

CTestHttpServer::CTestHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &CTestHttpServer::OnNewConnection);
}

CTestHttpServer::~CTestHttpServer()
{
    for (auto& [pSocket, pConnection] : m_connections) {
        // Disconnected first, because abort() emits disconnected, whose handler would erase the
        // entry from the map while this loop walks it.
        pSocket->disconnect(this);
        pSocket->abort();
        delete pConnection;
    }
}

bool CTestHttpServer::Listen()
{
    m_pListening = &m_server;
    // Port 0 lets the system pick a free port, which Url() reads back; URLs are therefore valid
    // only after listening has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool CTestHttpServer::ListenTls(const QSslConfiguration& config)
{
    m_pTlsServer = std::make_unique<QSslServer>();
    // A TLS connection is handed over once its handshake is done.
    connect(m_pTlsServer.get(), &QSslServer::pendingConnectionAvailable, this,
            &CTestHttpServer::OnNewConnection);
    m_pTlsServer->setSslConfiguration(config);
    m_pListening = m_pTlsServer.get();
    return m_pTlsServer->listen(QHostAddress::LocalHost, 0);
}

QString CTestHttpServer::Url(const QString& strPath) const
{
    // The path is filled in last, so a percent sequence in it is not taken for a placeholder. It
    // should begin with a slash, as it follows the port directly.
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_pListening == &m_server ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(m_pListening->serverPort())
        .arg(strPath);
}

// Each block is one length byte, counting units of 16, followed by that many units of text. A body
// of 10 bytes with nMetaInt 4 becomes 4 bytes, block, 4 bytes, block, 2 bytes; a body of 8 ends
// with a block.
QByteArray CTestHttpServer::IcyBody(const QByteArray& body, int nMetaInt, const QStringList& titles)
{
    if (nMetaInt <= 0)
        return body;
    QByteArray out;
    int nBlock = 0;
    for (qsizetype nAt = 0; nAt < body.size(); nAt += nMetaInt) {
        out += body.mid(nAt, nMetaInt);
        if (nAt + nMetaInt > body.size())
            break; // the body ends inside this interval: no block follows
        QByteArray meta;
        if (!titles.isEmpty())
            meta = "StreamTitle='" + titles[nBlock % titles.size()].toUtf8() + "';";
        ++nBlock;
        // Rounds up to whole units: title "A" makes 16 bytes of text and 1 unit without padding,
        // while "AB" makes 17 bytes, so 2 units with 15 zero bytes. Without titles the block is a
        // single zero byte.
        const int nUnits = static_cast<int>((meta.size() + 15) / 16);
        meta.append(QByteArray(nUnits * 16 - meta.size(), '\0'));
        out += static_cast<char>(nUnits);
        out += meta;
    }
    return out;
}

int CTestHttpServer::PausedConnections() const
{
    return static_cast<int>(
        std::count_if(m_connections.begin(), m_connections.end(),
                      [](const auto& connection) { return connection.second->bStalled; }));
}

void CTestHttpServer::EndPauses()
{
    for (auto& [pSocket, pConnection] : m_connections) {
        if (!pConnection->bStalled)
            continue;
        pConnection->bStalled = false;
        pConnection->pPauseTimer.reset();
        // Queued rather than called here, since SendMore may close the socket and so remove its
        // entry from the map during this loop.
        QMetaObject::invokeMethod(
            this, [this, pSocket] { SendMore(pSocket); }, Qt::QueuedConnection);
    }
}

QByteArray CTestHttpServer::LastRequestHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : m_lastHeaders) {
        // Stored names are already lowercase, so the lookup ignores case; a repeated header gives
        // its first value.
        if (key == name.toLower())
            return value;
    }
    return QByteArray();
}

void CTestHttpServer::OnNewConnection()
{
    // Takes every waiting connection, as several may have arrived by the time the slot runs.
    while (QTcpSocket* pSocket = m_pListening->nextPendingConnection()) {
        m_connections[pSocket] = new SConnection;
        connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { OnRequestData(pSocket); });
        connect(pSocket, &QTcpSocket::bytesWritten, this, [this, pSocket] { SendMore(pSocket); });
        connect(pSocket, &QTcpSocket::disconnected, this, [this, pSocket] {
            const auto it = m_connections.find(pSocket);
            if (it != m_connections.end()) {
                delete it->second;
                m_connections.erase(it);
            }
            // Deleted later because the socket is still emitting the signal that led here.
            pSocket->deleteLater();
        });
    }
}

void CTestHttpServer::OnRequestData(QTcpSocket* pSocket)
{
    SConnection* pConnection = m_connections[pSocket];
    // One request is answered per connection; later input is read and dropped.
    if (pConnection->bAnswered) {
        pSocket->readAll();
        return;
    }
    // A request may arrive in several pieces, so it is gathered until the blank line that ends its
    // header.
    pConnection->request += pSocket->readAll();
    // A TLS handshake gets a plain answer, which ends it at once.
    if (pConnection->request.startsWith('\x16')) {
        pSocket->write("HTTP/1.0 400 Bad Request\r\n\r\n");
        pSocket->disconnectFromHost();
        return;
    }
    const qsizetype nEnd = pConnection->request.indexOf("\r\n\r\n");
    if (nEnd < 0) {
        if (pConnection->request.size() > MAX_REQUEST_BYTES)
            pSocket->abort();
        return;
    }
    // Must be set before Answer, because SendMore does nothing for a connection not yet answered.
    pConnection->bAnswered = true;
    ++m_nRequests;
    const QList<QByteArray> lines = pConnection->request.left(nEnd).split('\n');
    m_lastHeaders.clear();
    // Starts at 1 to skip the request line. Splitting at '\n' leaves a '\r' on the lines, which
    // trimmed() removes from the values.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype nColon = lines[i].indexOf(':');
        if (nColon > 0)
            m_lastHeaders.append(
                {lines[i].left(nColon).trimmed().toLower(), lines[i].mid(nColon + 1).trimmed()});
    }
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    // For "GET /a HTTP/1.0" this passes "/a". The target is compared whole with the route's key,
    // so a query string has to be part of the key.
    Answer(pSocket, requestLine.value(1));
}

void CTestHttpServer::Answer(QTcpSocket* pSocket, const QByteArray& path)
{
    SConnection* pConnection = m_connections[pSocket];
    const auto it = m_routes.find(path);
    if (it == m_routes.end()) {
        pSocket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        pSocket->disconnectFromHost();
        return;
    }
    const STestRoute& route = it->second;
    QByteArray header;
    if (!route.redirectTo.isEmpty()) {
        header =
            "HTTP/1.0 302 Found\r\nLocation: " + route.redirectTo + "\r\nContent-Length: 0\r\n\r\n";
        pSocket->write(header);
        pSocket->disconnectFromHost();
        return;
    }
    header = route.statusLine + "\r\n";
    // Only the status line goes out here; SendMore then adds filler lines, and the blank line that
    // would end the header never comes.
    if (route.bEndlessHeaders) {
        pSocket->write(header);
        pConnection->bEndless = true;
        SendMore(pSocket);
        return;
    }
    header += "Content-Type: " + route.contentType + "\r\n";
    for (const auto& [name, value] : route.headers)
        header += name + ": " + value + "\r\n";
    if (!route.stationName.isEmpty())
        header += "icy-name: " + route.stationName + "\r\n";
    if (route.nMetaInt > 0)
        header += "icy-metaint: " + QByteArray::number(route.nMetaInt) + "\r\n";
    pConnection->out = IcyBody(route.body, route.nMetaInt, route.titles);
    // Counts the body with its metadata blocks and ignores nCloseAt, so an early close leaves the
    // reader short of the announced length.
    if (route.bContentLength)
        header += "Content-Length: " + QByteArray::number(pConnection->out.size()) + "\r\n";
    header += "\r\n";
    pConnection->nStallAt = route.nStallAt;
    pConnection->nStallMs = route.nStallMs;
    pConnection->nCloseAt = route.nCloseAt;
    pSocket->write(header);
    SendMore(pSocket);
}

// Hands over at most one piece per call. Each bytesWritten signal calls it again, so the socket's
// own progress drives the transfer, and a call for a socket already gone from the map does
// nothing.
void CTestHttpServer::SendMore(QTcpSocket* pSocket)
{
    const auto it = m_connections.find(pSocket);
    if (it == m_connections.end())
        return;
    SConnection* pConnection = it->second;
    if (!pConnection->bAnswered || pConnection->bStalled || pSocket->bytesToWrite() > SEND_PIECE)
        return;
    if (pConnection->bEndless) {
        // The count is shared by all connections and never reset, so once the cap is reached,
        // later endless answers are aborted too.
        if (m_nEndlessHeaderBytes >= ENDLESS_HEADER_CAP) {
            pSocket->abort();
            return;
        }
        QByteArray lines;
        // Numbering from the running byte count keeps the names distinct: the first batch uses 0
        // to 63 and adds 7350 bytes, so the next starts at 7350.
        for (int i = 0; i < 64; ++i)
            lines += "X-Filler-" + QByteArray::number(m_nEndlessHeaderBytes + i) + ": " +
                     QByteArray(100, 'x') + "\r\n";
        m_nEndlessHeaderBytes += lines.size();
        pSocket->write(lines);
        return;
    }
    qint64 nEnd = pConnection->out.size();
    if (pConnection->nCloseAt >= 0)
        nEnd = std::min(nEnd, pConnection->nCloseAt);
    if (pConnection->nStallAt >= 0 && pConnection->nSent >= pConnection->nStallAt) {
        // The pause comes once, where it is asked for.
        pConnection->nStallAt = -1;
        pConnection->bStalled = true;
        // A negative length starts no timer, so only EndPauses() resumes the connection.
        if (pConnection->nStallMs < 0)
            return;
        pConnection->pPauseTimer = m_pTimers->MakeTimer([this, pSocket] {
            const auto found = m_connections.find(pSocket);
            if (found == m_connections.end())
                return;
            found->second->bStalled = false;
            // From the event loop: the close that may follow takes the timer with it.
            QMetaObject::invokeMethod(
                this, [this, pSocket] { SendMore(pSocket); }, Qt::QueuedConnection);
        });
        pConnection->pPauseTimer->Start(std::chrono::milliseconds(pConnection->nStallMs));
        return;
    }
    // Pieces are cut at the pause and at the end. With 20000 bytes and nStallAt 10000, they end at
    // 8192 and 10000, then after the pause at 18192 and 20000.
    qint64 nPieceEnd = std::min(nEnd, pConnection->nSent + SEND_PIECE);
    if (pConnection->nStallAt >= 0)
        nPieceEnd = std::min(nPieceEnd, pConnection->nStallAt);
    if (nPieceEnd > pConnection->nSent) {
        pSocket->write(pConnection->out.constData() + pConnection->nSent,
                       nPieceEnd - pConnection->nSent);
        pConnection->nSent = nPieceEnd;
        return;
    }
    // Reached only when no bytes are left to hand over. Waiting for an empty socket buffer lets
    // the last piece leave before the close.
    if (pConnection->nSent >= nEnd && pSocket->bytesToWrite() == 0)
        pSocket->disconnectFromHost();
}
