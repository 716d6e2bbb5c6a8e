// A session bus for one test program: a dbus-daemon started by the test and stopped at its end,
// so that tests of the media-player interface never touch the user's own bus.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <sys/prctl.h>

#include <csignal>

// Starts and stops the bus.
class CPrivateBus
{
public:
    // False with the reason in *pReason when no bus could be started.
    bool Start(QString* pReason)
    {
        const QString strDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (strDaemon.isEmpty()) {
            *pReason = QStringLiteral("dbus-daemon is not installed (Debian: dbus)");
            return false;
        }
        m_daemon.setProgram(strDaemon);
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // The bus ends with the test program, even when the program does not end normally.
        m_daemon.setChildProcessModifier([]() { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start();
        const QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired() &&
               m_daemon.state() != QProcess::NotRunning)
            m_daemon.waitForReadyRead(100);
        m_strAddress = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_strAddress.isEmpty()) {
            *pReason = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        return true;
    }
    ~CPrivateBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(3000);
            }
        }
    }
    const QString& Address() const { return m_strAddress; }

private:
    QProcess m_daemon;
    QString m_strAddress;
};
