// CTestHttpServer: a small HTTP server on 127.0.0.1 for the stream tests, inside the test's own
// event loop. Each path answers as its route says: a body (with Icy metadata blocks put in
// every so many bytes, if asked), a redirect, a pause in the middle, a close in the middle, or
// headers without end. Bodies go out in pieces as the socket takes them, so a test sees the
// server and the reader interleave as on a network. It speaks HTTPS instead when it listens
// with a certificate.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>

#include "platform/WaitTimer.h"

#include <map>
#include <memory>

class QSslServer;
class QTcpSocket;

struct STestRoute
{
    QByteArray statusLine = "HTTP/1.0 200 OK";
    QList<QPair<QByteArray, QByteArray>> headers; // beside Content-Type and the Icy ones
    QByteArray contentType = "audio/mpeg";
    QByteArray body; // the audio (or whatever is served)
    bool bContentLength = false;
    QByteArray redirectTo; // a path or an address: a 302 answer with this Location
    // Icy: a metadata block after every nMetaInt bytes of the body, each with the next title.
    int nMetaInt = 0;
    QStringList titles;
    QByteArray stationName;
    // The served bytes stop for nStallMs after nStallAt of them (a negative nStallMs: until the
    // test lets them go on); the connection is closed after nCloseAt (-1: neither).
    qint64 nStallAt = -1;
    int nStallMs = 0;
    qint64 nCloseAt = -1;
    bool bEndlessHeaders = false;
};

// The bytes of the fixture pszName, as a body to serve.
QByteArray FixtureBody(const char* pszName);

class CTestHttpServer : public QObject
{
    Q_OBJECT

public:
    CTestHttpServer();
    ~CTestHttpServer() override;

    // Listens on 127.0.0.1 at a port of the system's choice; false when it cannot.
    bool Listen();
    // The same, speaking HTTPS with the certificate and key of config.
    bool ListenTls(const QSslConfiguration& config);
    // http://127.0.0.1:<port><strPath> (https:// when listening with TLS)
    QString Url(const QString& strPath) const;
    void SetRoute(const QByteArray& path, const STestRoute& route) { m_routes[path] = route; }
    // The timers the routes' pauses run on (Qt's unless given); they must outlive the server.
    void SetWaitTimers(CWaitTimers& timers) { m_pTimers = &timers; }
    // Connections whose bytes stop now, and letting them all go on.
    int PausedConnections() const;
    void EndPauses();

    // The body as served with Icy metadata every nMetaInt bytes (titles in turn, padded to
    // 16-byte units); the body itself when nMetaInt is 0.
    static QByteArray IcyBody(const QByteArray& body, int nMetaInt, const QStringList& titles);

    // Requests answered so far, and the header lines of the last one (lowercase names).
    int Requests() const { return m_nRequests; }
    QByteArray LastRequestHeader(const QByteArray& name) const;
    // Bytes written for header lines without end, so a test can tell that it stopped.
    qint64 EndlessHeaderBytes() const { return m_nEndlessHeaderBytes; }

private:
    struct SConnection;
    void OnNewConnection();
    void OnRequestData(QTcpSocket* pSocket);
    void Answer(QTcpSocket* pSocket, const QByteArray& path);
    void SendMore(QTcpSocket* pSocket);

    QTcpServer m_server;
    std::unique_ptr<QSslServer> m_pTlsServer; // made when asked for, as it loads the TLS library
    QTcpServer* m_pListening = &m_server;
    std::map<QByteArray, STestRoute> m_routes;
    std::map<QTcpSocket*, SConnection*> m_connections;
    CWaitTimers* m_pTimers = &QtWaitTimers();
    int m_nRequests = 0;
    QList<QPair<QByteArray, QByteArray>> m_lastHeaders;
    qint64 m_nEndlessHeaderBytes = 0;
};
