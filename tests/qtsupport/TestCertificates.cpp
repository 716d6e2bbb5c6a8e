// Throwaway certificates for the HTTPS tests, made with the openssl tool.
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>

namespace {

// Runs openssl with arguments in strFolder; false with its words in *pstrError.
bool RunOpenSsl(const QString& strFolder, const QStringList& arguments, QString* pstrError)
{
    // The output channels are merged so that readAll() below also returns what openssl writes to
    // its error stream. The arguments go to the program as a list, without a shell, so they need
    // no quoting.
    QProcess tool;
    tool.setWorkingDirectory(strFolder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("openssl"), arguments);
    // waitForFinished also returns false when the program could not be started or is still running
    // after 30 seconds, so a missing tool ends up here as well.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        *pstrError = QStringLiteral("openssl %1: %2 %3")
                         .arg(arguments.join(QLatin1Char(' ')), tool.errorString(),
                              QString::fromLocal8Bit(tool.readAll()));
        return false;
    }
    return true;
}

} // namespace

// Runs openssl three times in strFolder, which must already exist, then loads the results into
// Qt's types. The keys and certificates stay in the folder afterwards.
bool MakeTestCertificates(const QString& strFolder, STestCertificates* pCertificates,
                          QString* pstrError)
{
    // Shared by both req runs, each of which makes a new P-256 key of its own. With -nodes the key
    // is written unencrypted, so neither openssl nor Qt needs a passphrase.
    const QStringList key = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(QDir(strFolder).filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *pstrError = extensions.errorString();
        return false;
    }
    // Read by the signing run through -extfile. The IP entry ties the certificate to the address,
    // and CA:FALSE keeps it from acting as an authority.
    extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    // Closing flushes the buffered text to disk before openssl opens the file.
    extensions.close();
    // The order matters: the last run signs server.csr with ca.pem and ca.key, which the first two
    // produce. The first failure stops the chain, and its message stays in *pstrError.
    if (!RunOpenSsl(
            strFolder,
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                QStringList{
                    QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=Virelmo Test CA"),
                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                    QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign")},
            pstrError) ||
        !RunOpenSsl(strFolder,
                    QStringList{QStringLiteral("req")} + key +
                        QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                    QStringLiteral("-out"), QStringLiteral("server.csr"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                    pstrError) ||
        !RunOpenSsl(strFolder,
                    {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                     QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                     QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                    pstrError))
        return false;

    // A file that cannot be opened gives empty bytes, hence a null certificate or key, which the
    // check below reports.
    const auto Read = [&strFolder](const char* pszName) {
        QFile file(QDir(strFolder).filePath(QString::fromLatin1(pszName)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    pCertificates->authority = QSslCertificate(Read("ca.pem"));
    const QSslCertificate server(Read("server.pem"));
    // The algorithm must match the -newkey type above; otherwise the key loads as null.
    const QSslKey serverKey(Read("server.key"), QSsl::Ec);
    if (pCertificates->authority.isNull() || server.isNull() || serverKey.isNull()) {
        *pstrError = QStringLiteral("the certificates made cannot be read");
        return false;
    }
    // Starts from a copy of the defaults, so the process-wide configuration is left unchanged.
    pCertificates->serverConfig = QSslConfiguration::defaultConfiguration();
    pCertificates->serverConfig.setLocalCertificate(server);
    pCertificates->serverConfig.setPrivateKey(serverKey);
    return true;
}
