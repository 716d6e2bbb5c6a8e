// Throwaway TLS certificates for the stream tests' HTTPS server on 127.0.0.1: a certificate
// authority of the test's own and a server certificate it signs for the address 127.0.0.1
// alone, made with the openssl tool into a folder the test owns, valid for two days.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

struct STestCertificates
{
    QSslCertificate authority;      // to be trusted by the client under test
    QSslConfiguration serverConfig; // the server's certificate and key, for CTestHttpServer
};

// Makes them in strFolder; false (with the tool's words in *pstrError) when it cannot.
bool MakeTestCertificates(const QString& strFolder, STestCertificates* pCertificates,
                          QString* pstrError);
