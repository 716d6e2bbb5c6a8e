// CHttpGet: one GET request over a socket of its own, for the network stream: plain TCP for
// http, TLS for https (the system's certificates, the server's certificate and name verified;
// a failure ends the request). The answer's head is read here, within CHttpAnswerHead's bounds,
// and SHOUTcast's "ICY 200 OK" counts as "200 OK". The request is HTTP/1.0, so the body comes
// as it is, up to its Content-Length or to the server's close. Redirects are the caller's.
//
// Abort (and the destructor) drops the connection at once; nothing is signalled after it. The
// object may be aborted and deleted (by deleteLater) from within one of its own signals.
#pragma once

#include "platform/HttpAnswerHead.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QTcpSocket;

class CHttpGet : public QObject
{
    Q_OBJECT

public:
    enum class EError
    {
        NONE,
        CONNECTION,     // no connection, or it broke before the head was whole
        TLS,            // the TLS handshake failed (a certificate that is not trusted, ...)
        HEAD_TOO_LARGE, // the head went past its bounds
        NOT_HTTP,       // the answer is no HTTP (nor ICY) answer
        ENCODING,       // the body comes in a transfer encoding the reader does not take
        CLOSED_EARLY    // the server closed before the body's announced length had come
    };

    explicit CHttpGet(QObject* pParent = nullptr);
    ~CHttpGet() override;
    CHttpGet(const CHttpGet&) = delete;
    CHttpGet& operator=(const CHttpGet&) = delete;

    // Connects to url's host (http or https) and asks for url with the fields given beside
    // Host. At most nReadBufferBytes of the body wait in memory before they are read.
    void Start(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& fields,
               qint64 nReadBufferBytes);
    void Abort();

    // The answer's head; complete once HeadArrived has been signalled.
    const CHttpAnswerHead& Head() const { return m_head; }
    // The body's length as the head gave it; -1 when it gave none.
    qint64 ContentLength() const { return m_nContentLength; }
    // Takes up to nMax bytes of the body; 0 when none is there now.
    qint64 Read(char* pData, qint64 nMax);
    qint64 BytesAvailable() const;
    // The answer is over: its body has come whole (to its length, or to the server's close
    // where it had none) or the request failed (Error). Bytes may still wait to be read.
    bool IsFinished() const { return m_bFinished; }
    EError Error() const { return m_eError; }
    // Why it failed, in English (the socket's words where it gave them).
    QString ErrorString() const { return m_strError; }

signals:
    // The head is complete (also for an answer that is no success).
    void HeadArrived();
    // More of the body can be read.
    void ReadyRead();
    // The answer is over (IsFinished); sent once.
    void Finished();

private:
    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnSocketError();
    // Reads what the socket holds of the head; true once the head is complete.
    bool ReadHead();
    // The body has come to its length: the answer is over.
    void CheckBodyComplete();
    void Finish(EError eError, const QString& strWhy);

    QTcpSocket* m_pSocket = nullptr;
    QByteArray m_request;
    CHttpAnswerHead m_head;
    bool m_bHeadDone = false;
    qint64 m_nContentLength = -1;
    qint64 m_nBodyRead = 0;
    bool m_bFinished = false;
    EError m_eError = EError::NONE;
    QString m_strError;
};
