// The fixture of the media-player interface tests: a started application playing in real time
// on the null sink, its service registered on a private bus, and a client connection to it. A
// machine without dbus-daemon skips the tests; any other failure to start the bus fails them.
#pragma once

#include "AppTestSupport.h"
#include "PrivateBus.h"
#include "desktop/MprisService.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <memory>

class CMprisFixture : public CAppTestBase
{
protected:
    static void SetUpTestSuite()
    {
        s_pBus = std::make_unique<CPrivateBus>();
        if (!s_pBus->Start(&s_strBusProblem))
            s_pBus.reset();
    }
    static void TearDownTestSuite() { s_pBus.reset(); }

    void SetUp() override
    {
        CAppTestBase::SetUp();
        if (!s_pBus) {
            if (s_strBusProblem.contains(QLatin1String("not installed")))
                GTEST_SKIP() << s_strBusProblem.toStdString();
            FAIL() << s_strBusProblem.toStdString();
        }
        m_fnOldBeep = SetBeepOutput(BeepOutput());
        WaveOutSetSink(MakeNullSink(false)); // real time: a file keeps playing while we look
        ASSERT_TRUE(Start(CCommandLineInfo(), 320, 200));
        ++s_nConnection;
        m_strServiceConnection = QStringLiteral("service-%1").arg(s_nConnection);
        m_strClientConnection = QStringLiteral("client-%1").arg(s_nConnection);
        m_pService = std::make_unique<CMprisService>(Frame());
        ASSERT_TRUE(m_pService->Register(
            QDBusConnection::connectToBus(s_pBus->Address(), m_strServiceConnection)));
        m_pClient = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(s_pBus->Address(), m_strClientConnection));
        ASSERT_TRUE(m_pClient->isConnected());
    }

    void TearDown() override
    {
        StopAndWaitForClose(20000);
        m_pService.reset();
        m_pClient.reset();
        QDBusConnection::disconnectFromBus(m_strClientConnection);
        QDBusConnection::disconnectFromBus(m_strServiceConnection);
        CAppTestBase::TearDown();
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
        SetBeepOutput(m_fnOldBeep);
    }

    inline static std::unique_ptr<CPrivateBus> s_pBus;
    inline static QString s_strBusProblem;
    inline static int s_nConnection = 0;
    BeepOutput m_fnOldBeep;
    QString m_strServiceConnection;
    QString m_strClientConnection;
    std::unique_ptr<CMprisService> m_pService;
    std::unique_ptr<QDBusConnection> m_pClient;
};
