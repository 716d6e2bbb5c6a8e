// One player at a time, on a private session bus of the test's own: a later start with files
// hands them to the running player and ends (replacing its queue, or adding to it), a start of
// its own (--new-instance, a headless run) never does, and a running player that is silent or
// gone does not hold a start up; files handed over while a box is open wait for its answer.
#include "EventPump.h"
#include "MprisFixture.h"
#include "PrivateBus.h"
#include "TestFiles.h"
#include "desktop/CommandLine.h"
#include "desktop/InstanceService.h"
#include "desktop/MprisService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <memory>

namespace {

const QString INSTANCE = QString::fromLatin1(INSTANCE_SERVICE_NAME);
const QString PLAYER = QString::fromLatin1(MPRIS_PLAYER_INTERFACE);

class InstanceTest : public testing::Test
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
        if (!s_pBus) {
            if (s_strBusProblem.contains(QLatin1String("not installed")))
                GTEST_SKIP() << s_strBusProblem.toStdString();
            FAIL() << s_strBusProblem.toStdString();
        }
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(VIRELMO_PLAYER)))
            << "build the virelmo target first";
        m_strConnection = QStringLiteral("instance-client-%1").arg(++s_nConnection);
        m_pClient = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(s_pBus->Address(), m_strConnection));
        ASSERT_TRUE(m_pClient->isConnected());
        ASSERT_TRUE(m_folder.isValid());
        // Names with a space and letters beyond ASCII, in a folder of the same kind.
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QString::fromUtf8("музыка и шум")));
        m_strFolder = m_folder.filePath(QString::fromUtf8("музыка и шум"));
        for (const char* pszName : {"Первая песня.mp3", "Вторая песня.mp3", "Третья.mp3"})
            ASSERT_TRUE(QFile::copy(QString::fromStdString(FixturePath("bench-30s.mp3")),
                                    m_strFolder + QLatin1Char('/') + QString::fromUtf8(pszName)));
    }

    void TearDown() override
    {
        // Each player started ends: asked to quit, else killed.
        for (auto& pPlayer : m_players) {
            if (pPlayer->state() == QProcess::NotRunning)
                continue;
            kill(static_cast<pid_t>(pPlayer->processId()), SIGCONT);
            pPlayer->terminate();
            if (!pPlayer->waitForFinished(20000))
                pPlayer->kill();
            pPlayer->waitForFinished(5000);
        }
        m_players.clear();
        m_pClient.reset();
        QDBusConnection::disconnectFromBus(m_strConnection);
    }

    QString SongPath(const char* pszName) const
    {
        return m_strFolder + QLatin1Char('/') + QString::fromUtf8(pszName);
    }

    // Starts the player on the private bus, on the offscreen platform, in strFolder.
    QProcess* Start(const QStringList& args, const QString& strFolder = QString(),
                    const QString& strProgram = QString::fromLatin1(VIRELMO_PLAYER))
    {
        auto pPlayer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s_pBus->Address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        pPlayer->setProcessEnvironment(environment);
        if (!strFolder.isEmpty())
            pPlayer->setWorkingDirectory(strFolder);
        // A player left running would hold the bus's names for the next test program.
        pPlayer->setChildProcessModifier([]() { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        pPlayer->start(strProgram, args);
        EXPECT_TRUE(pPlayer->waitForStarted(10000));
        m_players.push_back(std::move(pPlayer));
        return m_players.back().get();
    }

    // Runs a start to its end; its exit code, or -1 when it did not end within the limit.
    int Run(const QStringList& args, const QString& strFolder, QString* pStdErr = nullptr)
    {
        QProcess* pPlayer = Start(args, strFolder);
        if (!pPlayer->waitForFinished(20000))
            return -1;
        if (pStdErr)
            *pStdErr = QString::fromUtf8(pPlayer->readAllStandardError());
        return pPlayer->exitStatus() == QProcess::NormalExit ? pPlayer->exitCode() : -1;
    }

    bool WaitForName(const QString& strName, QProcess* pOwner)
    {
        return PumpEventsUntil(
                   [&] {
                       return pOwner->state() != QProcess::Running ||
                              m_pClient->interface()->isServiceRegistered(strName).value();
                   },
                   20000) &&
               pOwner->state() == QProcess::Running;
    }

    QDBusMessage Call(const QString& strService, const QString& strInterface,
                      const QString& strMethod, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            strService, QString::fromLatin1(MPRIS_OBJECT_PATH), strInterface, strMethod);
        call.setArguments(args);
        return m_pClient->call(call, QDBus::Block, 5000);
    }

    QVariant Get(const QString& strService, const char* pszProperty)
    {
        const QDBusMessage reply =
            Call(strService, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {PLAYER, QString::fromLatin1(pszProperty)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // The file the player of strService plays, as its path; empty when it plays none.
    QString Playing(const QString& strService)
    {
        if (Get(strService, "PlaybackStatus").toString() != QLatin1String("Playing"))
            return QString();
        const QVariantMap metadata =
            qdbus_cast<QVariantMap>(Get(strService, "Metadata").value<QDBusArgument>());
        return QUrl(metadata.value(QStringLiteral("xesam:url")).toString()).toLocalFile();
    }

    // Waits until the player of strService plays strPath.
    bool WaitUntilPlaying(const QString& strService, const QString& strPath)
    {
        return PumpEventsUntil([&] { return Playing(strService) == strPath; }, 20000);
    }

    // The first player, playing the first song, with the name for later starts.
    QProcess* StartFirstPlayer()
    {
        QProcess* pFirst = Start({QStringLiteral("--play"), SongPath("Первая песня.mp3")});
        EXPECT_TRUE(WaitForName(INSTANCE, pFirst));
        EXPECT_TRUE(WaitUntilPlaying(INSTANCE, SongPath("Первая песня.mp3")));
        return pFirst;
    }

    inline static std::unique_ptr<CPrivateBus> s_pBus;
    inline static QString s_strBusProblem;
    inline static int s_nConnection = 0;
    QString m_strConnection;
    std::unique_ptr<QDBusConnection> m_pClient;
    QTemporaryDir m_folder;
    QString m_strFolder;
    std::vector<std::unique_ptr<QProcess>> m_players;
};

// Files given by relative names in another folder reach the running player whole: --play makes
// them its queue at once, --enqueue adds them behind what plays, and plays them when nothing
// plays; a start without files ends at once too, leaving the player as it is.
TEST_F(InstanceTest, ALaterStartHandsItsFilesToTheRunningPlayerAndEnds)
{
    QProcess* pFirst = StartFirstPlayer();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(
        Run({QStringLiteral("--enqueue"), QString::fromUtf8("Вторая песня.mp3")}, m_strFolder),
        EXIT_OK);
    ASSERT_TRUE(PumpEventsUntil([&] { return Get(INSTANCE, "CanGoNext").toBool(); }, 20000));
    EXPECT_EQ(Playing(INSTANCE), SongPath("Первая песня.mp3"));
    Call(INSTANCE, PLAYER, QStringLiteral("Next"));
    EXPECT_TRUE(WaitUntilPlaying(INSTANCE, SongPath("Вторая песня.mp3")));

    // --play replaces the queue: the file given plays, and nothing follows it.
    EXPECT_EQ(Run({QStringLiteral("--play"), QString::fromUtf8("музыка и шум/Третья.mp3")},
                  m_folder.path()),
              EXIT_OK);
    EXPECT_TRUE(WaitUntilPlaying(INSTANCE, SongPath("Третья.mp3")));
    EXPECT_FALSE(Get(INSTANCE, "CanGoNext").toBool());
    EXPECT_FALSE(Get(INSTANCE, "CanGoPrevious").toBool());

    // Stopped, an enqueued file plays.
    Call(INSTANCE, PLAYER, QStringLiteral("Stop"));
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return Get(INSTANCE, "PlaybackStatus").toString() == QLatin1String("Stopped"); },
        20000));
    EXPECT_EQ(Run({QStringLiteral("--enqueue"), SongPath("Первая песня.mp3")}, QString()), EXIT_OK);
    EXPECT_TRUE(WaitUntilPlaying(INSTANCE, SongPath("Первая песня.mp3")));
    EXPECT_TRUE(Get(INSTANCE, "CanGoPrevious").toBool());

    // The launcher's start from the menu: the window comes up, and nothing else changes.
    EXPECT_EQ(Run({QStringLiteral("--play")}, QString()), EXIT_OK);
    EXPECT_EQ(Playing(INSTANCE), SongPath("Первая песня.mp3"));
    EXPECT_EQ(pFirst->state(), QProcess::Running);
    // Only the first player was ever on the bus.
    EXPECT_EQ(m_pClient->interface()->registeredServiceNames().value().filter(
                  QStringLiteral("org.mpris.MediaPlayer2.virelmo")),
              QStringList{QString::fromLatin1(MPRIS_SERVICE_NAME)});
}

// --new-instance, a headless run and a start with a file name the bus cannot carry play on
// their own while a player runs; the running player's queue is left alone.
TEST_F(InstanceTest, AStartOfItsOwnIsNeverHandedOver)
{
    StartFirstPlayer();
    ASSERT_FALSE(HasFatalFailure());

    QProcess* pOwn = Start(
        {QStringLiteral("--new-instance"), QStringLiteral("--play"), SongPath("Вторая песня.mp3")});
    const QString strOwnName = QStringLiteral("%1.instance%2")
                                   .arg(QString::fromLatin1(MPRIS_SERVICE_NAME))
                                   .arg(pOwn->processId());
    ASSERT_TRUE(WaitForName(strOwnName, pOwn));
    EXPECT_TRUE(WaitUntilPlaying(strOwnName, SongPath("Вторая песня.mp3")));
    Call(strOwnName, QString::fromLatin1(MPRIS_ROOT_INTERFACE), QStringLiteral("Quit"));
    EXPECT_TRUE(pOwn->waitForFinished(20000));

    const QString strWav = m_folder.filePath(QStringLiteral("out.wav"));
    QString strErr;
    EXPECT_EQ(
        Run({QStringLiteral("--play"), QString::fromStdString(FixturePath("l3-44k-mono-64.mp3")),
             QStringLiteral("--audio"), QStringLiteral("wav:") + strWav, QStringLiteral("--fast"),
             QStringLiteral("--exit-when-done")},
            QString(), &strErr),
        EXIT_OK)
        << strErr.toStdString();
    EXPECT_GT(QFileInfo(strWav).size(), 44);

    // A name that is not UTF-8 cannot go over the bus: the start plays it itself.
    const std::filesystem::path bytesName =
        std::filesystem::path(m_strFolder.toStdString()) / "\xff\xfe noise.mp3";
    std::filesystem::copy_file(FixturePath("bench-30s.mp3"), bytesName);
    QProcess* pShell =
        Start({QStringLiteral("-c"),
               QStringLiteral("exec \"$0\" --play \"$(printf '\\377\\376 noise.mp3')\""),
               QString::fromLatin1(VIRELMO_PLAYER)},
              m_strFolder, QStringLiteral("/bin/sh"));
    const QString strBytesName = QStringLiteral("%1.instance%2")
                                     .arg(QString::fromLatin1(MPRIS_SERVICE_NAME))
                                     .arg(pShell->processId());
    ASSERT_TRUE(WaitForName(strBytesName, pShell));
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return Get(strBytesName, "PlaybackStatus").toString() == QLatin1String("Playing"); },
        20000));
    Call(strBytesName, QString::fromLatin1(MPRIS_ROOT_INTERFACE), QStringLiteral("Quit"));
    EXPECT_TRUE(pShell->waitForFinished(20000));
    EXPECT_TRUE(
        QString::fromUtf8(pShell->readAllStandardError()).contains(QLatin1String("not UTF-8")));
    std::filesystem::remove(bytesName); // Qt cannot name it to remove the folder

    EXPECT_EQ(Playing(INSTANCE), SongPath("Первая песня.mp3"));
    EXPECT_FALSE(Get(INSTANCE, "CanGoNext").toBool());
}

// A running player that does not answer (stopped) holds a start up 2 s at most: the start then
// plays on its own and says why. One that has gone leaves its name free for the next.
TEST_F(InstanceTest, ASilentOrGonePlayerDoesNotHoldUpTheStart)
{
    QProcess* pFirst = StartFirstPlayer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(kill(static_cast<pid_t>(pFirst->processId()), SIGSTOP), 0);

    QProcess* pSecond = Start({QStringLiteral("--play"), SongPath("Вторая песня.mp3")});
    const QString strSecondName = QStringLiteral("%1.instance%2")
                                      .arg(QString::fromLatin1(MPRIS_SERVICE_NAME))
                                      .arg(pSecond->processId());
    ASSERT_TRUE(WaitForName(strSecondName, pSecond));
    EXPECT_TRUE(WaitUntilPlaying(strSecondName, SongPath("Вторая песня.mp3")));
    Call(strSecondName, QString::fromLatin1(MPRIS_ROOT_INTERFACE), QStringLiteral("Quit"));
    ASSERT_TRUE(pSecond->waitForFinished(20000));
    EXPECT_EQ(pSecond->exitCode(), EXIT_OK);
    EXPECT_TRUE(QString::fromUtf8(pSecond->readAllStandardError())
                    .contains(QLatin1String("did not answer within 2 s")));

    pFirst->kill();
    ASSERT_TRUE(pFirst->waitForFinished(10000));
    QProcess* pThird = Start({QStringLiteral("--play"), SongPath("Третья.mp3")});
    ASSERT_TRUE(WaitForName(INSTANCE, pThird));
    EXPECT_TRUE(WaitUntilPlaying(INSTANCE, SongPath("Третья.mp3")));
}

// The interface refuses what it cannot play from: no files, a relative path, a wrong type.
TEST_F(InstanceTest, TheInterfaceRefusesFilesItCannotFind)
{
    StartFirstPlayer();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        const char* pszMethod;
        QVariant files;
    } cases[] = {{"Play", QStringList()},
                 {"Enqueue", QStringList{QStringLiteral("relative.mp3")}},
                 {"Play", QStringLiteral("/a/single/string.mp3")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszMethod);
        QDBusMessage call = QDBusMessage::createMethodCall(
            INSTANCE, QString::fromLatin1(INSTANCE_OBJECT_PATH),
            QString::fromLatin1(INSTANCE_INTERFACE), QString::fromLatin1(c.pszMethod));
        call << c.files;
        const QDBusMessage reply = m_pClient->call(call, QDBus::Block, 5000);
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(Playing(INSTANCE), SongPath("Первая песня.mp3"));
}

// Files handed over while a box is open play once it has been answered, not from within its
// loop, under the command that shows it; the caller has its answer at once all the same.
class InstanceServiceTest : public CMprisFixture
{
};

TEST_F(InstanceServiceTest, FilesHandedOverWhileABoxIsOpenPlayOnceItIsAnswered)
{
    CInstanceService service(Frame());
    ASSERT_TRUE(service.Register(QDBusConnection(m_strServiceConnection)));
    QMessageBox box(Frame());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);

    const QString strFile = QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        INSTANCE, QString::fromLatin1(INSTANCE_OBJECT_PATH),
        QString::fromLatin1(INSTANCE_INTERFACE), QStringLiteral("Play"));
    call << QStringList{strFile};
    const QDBusMessage reply = m_pClient->call(call, QDBus::BlockWithGui, 5000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(View()->m_bPlaying);

    box.hide();
    ASSERT_TRUE(PumpEventsUntil([&] { return View()->m_bPlaying; }, 5000));
    EXPECT_EQ(View()->m_strPathName, strFile);
}

} // namespace
