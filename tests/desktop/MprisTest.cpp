// The media-player interface on a private session bus of the test's own: what a desktop's sound
// menu reads (identity, playback status, the current file), Stop as a media key sends it, the
// change announcements, and the player itself registering on the session bus it is given.
#include "MprisFixture.h"
#include "TaggedCopy.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "app/AppResource.h"
#include "desktop/MprisService.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// SERVICE and PATH go into every message sent through Call. ROOT and PLAYER are two interfaces of
// that one object, so the interface argument alone decides which of them a call or a property read
// reaches.
const QString SERVICE = QString::fromLatin1(MPRIS_SERVICE_NAME);
const QString PATH = QString::fromLatin1(MPRIS_OBJECT_PATH);
const QString ROOT = QString::fromLatin1(MPRIS_ROOT_INTERFACE);
const QString PLAYER = QString::fromLatin1(MPRIS_PLAYER_INTERFACE);

// Records the PropertiesChanged announcements the client receives.
class CAnnouncements : public QObject
{
    Q_OBJECT
public:
    // One PropertiesChanged signal. The signal itself belongs to org.freedesktop.DBus.Properties
    // whichever interface changed; its first argument names that interface, so it is kept beside
    // the changes.
    struct SAnnouncement
    {
        QString strInterface;
        QVariantMap changed;
    };
    // In order of arrival, which lets a test check the sequence of statuses. It fills while this
    // thread's event loop runs, so a test pumps events before it expects an entry here.
    std::vector<SAnnouncement> m_received;

public slots:
    // The parameter types have to match the SLOT(OnPropertiesChanged(QString, QVariantMap,
    // QStringList)) strings in the tests, where Qt treats a const reference and a plain value
    // alike. The names of invalidated properties are dropped: a property announced without its new
    // value leaves no trace in m_received.
    void OnPropertiesChanged(const QString& strInterface, const QVariantMap& changed,
                             const QStringList& /*invalidated*/)
    {
        // Simple values in the map arrive ready to read, but a nested map such as Metadata is
        // still a QDBusArgument here and takes a qdbus_cast when it is looked at.
        m_received.push_back({strInterface, changed});
    }
};

// The helpers build on one another: Metadata reads through Get, and Get sends through Call. Call
// hands back the raw reply, errors included, so a test can check how a call was refused. The
// fixture gives each test a new service and client connection, while the bus process is shared by
// the suite.
class MprisTest : public CMprisFixture
{
protected:
    // A call as another program on the bus makes it; the service answers from this thread's
    // event loop, which runs while the call waits.
    QDBusMessage Call(const QString& strInterface, const QString& strMethod,
                      const QVariantList& args = {})
    {
        // An empty strInterface makes a message that names no interface, which D-Bus allows;
        // CallingAMethodWronglyGetsTheStandardError relies on it.
        QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, strInterface, strMethod);
        call.setArguments(args);
        // With QDBus::Block in place of BlockWithGui the service in this thread could not answer,
        // and the call would end in a timeout error after 5000 ms. Because events are handled
        // during the wait, the player's state can move on before the reply is returned.
        return m_pClient->call(call, QDBus::BlockWithGui, 5000);
    }

    // Reads one property as the bus delivers it. A failed read is recorded against the test and
    // gives an invalid QVariant, so the caller's own comparison then runs on an empty value
    // instead of stopping the test.
    QVariant Get(const QString& strInterface, const QString& strProperty)
    {
        const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {strInterface, strProperty});
        // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not
        // compile in a method that returns one.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << strProperty.toStdString() << ": " << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty())
            return QVariant();
        // The reply to Get has the D-Bus type "variant", so the value sits inside a QDBusVariant
        // and has to be taken out before it can be compared.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap Metadata()
    {
        // A map inside a variant is not unpacked by Qt on its own; it comes as a QDBusArgument.
        // Converting it with toMap would give an empty map, hence the qdbus_cast.
        const QVariant value = Get(PLAYER, QStringLiteral("Metadata"));
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
};

// The state before any file is opened: CanControl is true while the five abilities are false, the
// status is Stopped and the metadata map is empty.
TEST_F(MprisTest, ThePlayerIsVirelmoOnTheBusAndOffersWhatItCanDo)
{
    EXPECT_EQ(m_pService->ServiceName(), SERVICE);
    // Asks the bus itself, over the client's connection, so the name is seen to be registered from
    // outside the service and not merely stored in ServiceName.
    EXPECT_TRUE(m_pClient->interface()->isServiceRegistered(SERVICE).value());

    EXPECT_EQ(Get(ROOT, QStringLiteral("Identity")).toString(), QStringLiteral("Virelmo"));
    EXPECT_EQ(Get(ROOT, QStringLiteral("DesktopEntry")).toString(), QStringLiteral(VIRELMO_APP_ID));
    EXPECT_EQ(Get(ROOT, QStringLiteral("CanQuit")), QVariant(true));
    EXPECT_EQ(Get(ROOT, QStringLiteral("CanRaise")), QVariant(true));
    EXPECT_EQ(Get(ROOT, QStringLiteral("HasTrackList")), QVariant(false));

    EXPECT_EQ(Get(PLAYER, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    EXPECT_TRUE(Metadata().isEmpty());
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanControl")), QVariant(true));
    for (const char* pszCan : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"})
        EXPECT_EQ(Get(PLAYER, QString::fromLatin1(pszCan)), QVariant(false)) << pszCan;

    // What the player cannot do is accepted and changes nothing.
    for (const char* pszMethod : {"Play", "Pause", "PlayPause", "Next", "Previous"})
        EXPECT_EQ(Call(PLAYER, QString::fromLatin1(pszMethod)).type(), QDBusMessage::ReplyMessage)
            << pszMethod;
    // Checks that the five calls just accepted, Play among them, left the window without a chosen
    // file and still showing.
    EXPECT_FALSE(View()->m_bFileChosen);
    EXPECT_TRUE(Frame()->isVisible());
}

// OpenUri plays a local file, and answers with an error what it cannot play; nothing waits for
// a box meanwhile. Quit closes the window.
TEST_F(MprisTest, OpenUriPlaysTheFileOrSaysWhyNotAndQuitCloses)
{
    EXPECT_EQ(
        Get(ROOT, QStringLiteral("SupportedUriSchemes")).toStringList(),
        (QStringList{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}));
    // A path with no file behind it, used for the case in the table and again after it for the
    // text of the error.
    const QString strMissing = QString::fromStdString(TempPath("-missing.mp3"));
    struct SCase
    {
        QString strUri;
        const char* pszError; // null: the file plays
    };
    // Two kinds of refusal: a scheme that is not in SupportedUriSchemes is InvalidArgs, while a
    // well-formed file address whose file is missing or empty is Failed. The playable file stands
    // last, so the refusals are checked with nothing playing yet.
    const SCase cases[] = {
        {QStringLiteral("ftp://example.invalid/song.mp3"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {QUrl::fromLocalFile(strMissing).toString(), "org.freedesktop.DBus.Error.Failed"},
        {QUrl::fromLocalFile(QString::fromStdString(FixturePath("empty.mp3"))).toString(),
         "org.freedesktop.DBus.Error.Failed"},
        {QUrl::fromLocalFile(QString::fromStdString(FixturePath("l3-44k-mono-64.mp3"))).toString(),
         nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.strUri.toStdString());
        const QDBusMessage reply = Call(PLAYER, QStringLiteral("OpenUri"), {c.strUri});
        if (c.pszError) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.pszError));
            EXPECT_FALSE(reply.errorMessage().isEmpty());
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
            // No events are pumped between the reply and this check: when OpenUri answers, the
            // playback has already been started.
            EXPECT_TRUE(View()->m_bPlaying);
            EXPECT_EQ(Get(PLAYER, QStringLiteral("PlaybackStatus")).toString(),
                      QStringLiteral("Playing"));
        }
    }
    // A box would show up in the script's list even though the script answers it; the reason for a
    // refusal has to travel in the error reply instead.
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty())
        << m_pScript->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
    // indexOf gives -1 when the text is absent, so "not -1" means the error carries the player's
    // own message somewhere in its text. By now the last file of the table is playing, so this
    // also shows a refusal in that state.
    EXPECT_NE(Call(PLAYER, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(strMissing).toString()})
                  .errorMessage()
                  .indexOf(QString::fromUtf8("Не удалось открыть входной битстрим")),
              -1);

    // The reply and the closing are checked apart: the call has to be answered properly, and the
    // window may take up to 5 s more to go.
    EXPECT_EQ(Call(ROOT, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(PumpEventsUntil([this] { return !Frame()->isVisible(); }, 5000));
}

TEST_F(MprisTest, ItShowsTheFilePlayingAndStopStopsIt)
{
    // Lives on the test's stack; Qt ends the subscription when the receiver is destroyed, so it
    // needs no disconnect of its own.
    CAnnouncements announcements;
    // Subscribed before the file is opened. A signal sent before the subscription is not delivered
    // later, so the first "Playing" would be lost otherwise.
    ASSERT_TRUE(m_pClient->connect(SERVICE, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"), &announcements,
                                   SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList))));

    // Reduces the announcements received so far to their statuses, in order. One that carries no
    // PlaybackStatus, for example new metadata alone, adds nothing. The list is built anew on each
    // call, so it can be used as the condition of a wait.
    const auto fnStatuses = [&announcements]() {
        QStringList statuses;
        for (const auto& a : announcements.m_received) {
            if (a.changed.contains(QStringLiteral("PlaybackStatus")))
                statuses << a.changed.value(QStringLiteral("PlaybackStatus")).toString();
        }
        return statuses;
    };

    const QString strFile = QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3"));
    // Opened in the player directly and not through the bus, so the announcement has to come from
    // the change itself and not from the handling of a bus call.
    ASSERT_TRUE(Frame()->Player()->OpenFile(strFile).IsPlaying());
    ASSERT_TRUE(View()->m_bPlaying);
    // The sound menu hears of the start (status and file) within a moment.
    ASSERT_TRUE(PumpEventsUntil([&] { return !fnStatuses().isEmpty(); }, 5000));
    // Compares the whole list: the same status announced twice by then would give two entries and
    // fail.
    EXPECT_EQ(fnStatuses(), QStringList{QStringLiteral("Playing")});
    EXPECT_EQ(Get(PLAYER, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
              QUrl::fromLocalFile(strFile).toString());
    // The title here is the file's name with its extension. TheMetadataCarriesTheTagsAndTheCover
    // shows a title from the tags in its place.
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(),
              QStringLiteral("l3-44k-stereo-128.mp3"));
    // The track id has the D-Bus type "object path", not string, so it is taken out as a
    // QDBusObjectPath. Just the prefix is checked; the rest of the path is left open.
    EXPECT_TRUE(metadata.value(QStringLiteral("mpris:trackid"))
                    .value<QDBusObjectPath>()
                    .path()
                    .startsWith(QLatin1String("/org/virelmo/")));

    // The media key.
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    // Stop takes effect in two steps. The playing flag and the status on the bus have changed when
    // the reply arrives, but the sound device closes later, hence the wait of up to 20 s below.
    EXPECT_FALSE(View()->m_bPlaying);
    EXPECT_EQ(Get(PLAYER, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    ASSERT_TRUE(PumpEventsUntil([this] { return !View()->IsDeviceOpen(); }, 20000));
    // The file stays the current one; a second Stop does nothing.
    EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString(),
              QUrl::fromLocalFile(strFile).toString());
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());

    // ... and of the stop, and of nothing else.
    ASSERT_TRUE(PumpEventsUntil([&] { return fnStatuses().size() >= 2; }, 5000));
    // Two calls of Stop were made, yet the list has to hold a single "Stopped": the second call
    // changed nothing and so has nothing to announce.
    EXPECT_EQ(fnStatuses(), (QStringList{QStringLiteral("Playing"), QStringLiteral("Stopped")}));
    // The loop checks the address in each Metadata announcement but would also pass if there were
    // none; this flag makes at least one of them required.
    bool bMetadata = false;
    for (const auto& a : announcements.m_received) {
        EXPECT_EQ(a.strInterface, PLAYER);
        if (a.changed.contains(QStringLiteral("Metadata"))) {
            bMetadata = true;
            EXPECT_EQ(qdbus_cast<QVariantMap>(
                          a.changed.value(QStringLiteral("Metadata")).value<QDBusArgument>())
                          .value(QStringLiteral("xesam:url"))
                          .toString(),
                      QUrl::fromLocalFile(strFile).toString());
        }
    }
    EXPECT_TRUE(bMetadata);
}

TEST_F(MprisTest, TheMetadataCarriesTheTagsAndTheCover)
{
    // The tag and the cover are written at copy.Path() before the file is opened, so they are in
    // place when the player starts reading.
    const CTaggedCopy copy;
    // The bytes need not form a picture: the test compares what is written with what is read back.
    const QByteArray cover("cover bytes");
    WriteId3v2WithCover(copy.Path(), "Title", "Artist", "Album", cover);
    ASSERT_TRUE(Frame()->Player()->OpenFile(copy.QPath()).IsPlaying());
    ASSERT_TRUE(View()->m_bPlaying);

    // The tags are read beside the playback; the sound menu hears when they have been.
    ASSERT_TRUE(PumpEventsUntil(
        [this] {
            // Each check is a full call over the bus. Until the tags have been read the title is
            // something else, so the wait goes on for up to 10 s.
            return Metadata().value(QStringLiteral("xesam:title")).toString() ==
                   QStringLiteral("Title");
        },
        10000));
    const QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Title"));
    // The artist is a list of strings, since a track may have several, while the title and the
    // album are single strings. Reading the artist with toString would hide a value sent with the
    // wrong shape.
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{QStringLiteral("Artist")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album"));
    // Microseconds: the length has to lie between 1.978 s and 2.098 s, that is 2.038 s give or
    // take 0.06 s.
    EXPECT_NEAR(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 2038000, 60000);
    // The cover is offered as the address of a local file, since the metadata carries a URL and
    // not the picture. If the entry were missing the path would be empty and the open below would
    // fail the test.
    QFile art(QUrl(metadata.value(QStringLiteral("mpris:artUrl")).toString()).toLocalFile());
    ASSERT_TRUE(art.open(QIODevice::ReadOnly));
    EXPECT_EQ(art.readAll(), cover);
}

// A stream opened by its address: the sound menu shows the title the station sends and its
// name as the album, the address as the URL, and offers no seeking.
TEST_F(MprisTest, AStreamShowsItsTitleAndStationAndCannotSeek)
{
    CTestHttpServer server;
    ASSERT_TRUE(server.Listen());
    STestRoute route;
    route.body = FixtureBody("bench-30s.mp3");
    route.nMetaInt = 16000;
    route.titles = {QStringLiteral("Artist - Song")};
    route.stationName = "Test Radio";
    server.SetRoute("/live", route);
    const QString strUrl = server.Url(QStringLiteral("/live"));

    const QDBusMessage reply = Call(PLAYER, QStringLiteral("OpenUri"), {strUrl});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // OpenUri answers without the title having to be known. The title is awaited here, with the
    // event loop running while the stream is received.
    ASSERT_TRUE(PumpEventsUntil(
        [this] {
            return Metadata().value(QStringLiteral("xesam:title")).toString() ==
                   QStringLiteral("Artist - Song");
        },
        20000));
    // Read once more after the wait, so the checks that follow look at one consistent map.
    const QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), strUrl);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(),
              QStringLiteral("Test Radio"));
    // A stream has no known length, and the entry is left out altogether. A zero would read as a
    // length of nothing.
    EXPECT_FALSE(metadata.contains(QStringLiteral("mpris:length")));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_FALSE(Get(PLAYER, QStringLiteral("CanSeek")).toBool());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(MprisTest, FullscreenAndRaiseReachTheWindow)
{
    EXPECT_EQ(Get(ROOT, QStringLiteral("CanSetFullscreen")), QVariant(true));
    EXPECT_EQ(Get(ROOT, QStringLiteral("Fullscreen")), QVariant(false));
    // Set takes the interface, the property and a variant. The QDBusVariant wrapper is what makes
    // the third argument a variant on the bus; a bare bool would go out as a plain boolean and
    // give the call another signature.
    const QDBusMessage set =
        Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {ROOT, QStringLiteral("Fullscreen"), QVariant::fromValue(QDBusVariant(true))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    EXPECT_TRUE(Frame()->IsFullScreenView());
    EXPECT_EQ(Get(ROOT, QStringLiteral("Fullscreen")), QVariant(true));
    // Back to the ordinary view first, so that Raise below is tried on a window that is minimized
    // and not also in full screen.
    Frame()->SetFullScreenView(false);

    Frame()->showMinimized();
    EXPECT_EQ(Call(ROOT, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(Frame()->isMinimized());
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(MprisTest, ASecondPlayerTakesANameOfItsOwnAndWithoutABusNothingIsRegistered)
{
    // Serves the same window as m_pService but on a connection of its own. The usual name is
    // already held by the fixture's service, so Register has to fall back to another one and still
    // succeed.
    CMprisService second(Frame());
    ASSERT_TRUE(second.Register(
        QDBusConnection::connectToBus(s_pBus->Address(), m_strServiceConnection + "-2")));
    // The fallback adds the process id: with a process id of 4242 the name ends in
    // ".instance4242". That sets processes apart, not several services inside one process.
    EXPECT_EQ(second.ServiceName(),
              QStringLiteral("%1.instance%2").arg(SERVICE).arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(m_pClient->interface()->isServiceRegistered(second.ServiceName()).value());

    CMprisService unconnected(Frame());
    // Nothing listens at this path. connectToBus still returns an object, but an unconnected one,
    // and Register has to answer false for it and leave the service without a name.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/virelmo-bus"), QStringLiteral("no-bus"));
    EXPECT_FALSE(none.isConnected());
    EXPECT_FALSE(unconnected.Register(none));
    EXPECT_TRUE(unconnected.ServiceName().isEmpty());
    // Qt keeps a connection under its name until it is dropped by that name. The fixture's
    // TearDown drops its own two, so the two made here are dropped here.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    QDBusConnection::disconnectFromBus(m_strServiceConnection + "-2");
}

// The player program on the session bus of its environment: a media key stops its playback.
TEST_F(MprisTest, ThePlayerProgramRegistersOnTheSessionBusAndAMediaKeyStopsIt)
{
    const QString strPlayer = QString::fromLatin1(VIRELMO_PLAYER);
    ASSERT_TRUE(QFileInfo::exists(strPlayer)) << "build the virelmo target first";
    // The usual name is the program's to take.
    m_pService.reset();

    QProcess player;
    // The program inherits this process's environment with two changes. The bus address puts it on
    // the same private bus as the client, and the offscreen platform lets it run without a
    // display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s_pBus->Address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    player.setProcessEnvironment(environment);
    // The null output needs no sound device, and --exit-when-done is what makes the program end
    // after the Stop below; the wait for its exit depends on it.
    player.start(strPlayer, {QStringLiteral("--play"),
                             QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3")),
                             QStringLiteral("--audio"), QStringLiteral("null"),
                             QStringLiteral("--exit-when-done")});
    ASSERT_TRUE(player.waitForStarted(5000));

    // Playing in real time; wait until the bus knows it and it says so.
    const QDeadlineTimer deadline(10000);
    // Keeps the last status read, so if the loop ends by the deadline or by the program's exit,
    // the assertion after it shows what the program said last.
    QString strStatus;
    while (!deadline.hasExpired() && player.state() == QProcess::Running) {
        // Get records a failure when nobody answers, so the name is looked up first and the status
        // is read once somebody holds it.
        if (m_pClient->interface()->isServiceRegistered(SERVICE).value()) {
            strStatus = Get(PLAYER, QStringLiteral("PlaybackStatus")).toString();
            if (strStatus == QLatin1String("Playing"))
                break;
        }
        // Serves as the pause between two tries: it waits up to 20 ms but returns sooner if the
        // program ends, which the loop condition then notices.
        player.waitForFinished(20);
    }
    ASSERT_EQ(strStatus, QStringLiteral("Playing"));
    EXPECT_EQ(Get(ROOT, QStringLiteral("Identity")).toString(), QStringLiteral("Virelmo"));

    // Here the service is in another process, so this is the path a real media key takes: over the
    // bus and into the program's own event loop.
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(player.waitForFinished(10000));
    // A crash is told apart from an ordinary exit first, because the exit code means something
    // only after a normal exit.
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
}

// The queue over the bus: CanGoNext and CanGoPrevious say when Next and Previous can act, and
// those move through the files as the keys do.
TEST_F(MprisTest, NextAndPreviousMoveThroughTheQueueWhenTheyCan)
{
    const QStringList files = {QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3")),
                               QString::fromStdString(FixturePath("l3-44k-mono-64.mp3"))};
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoNext")), QVariant(false));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoPrevious")), QVariant(false));
    // Starts with the first of the two files: there is one after it and none before it, which the
    // next two checks read from the bus.
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoNext")), QVariant(true));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoPrevious")), QVariant(false));

    EXPECT_EQ(Call(PLAYER, QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    // The reply comes after the change of file, so the path, the metadata and the abilities are
    // compared with no wait in between.
    EXPECT_EQ(View()->m_strPathName, files[1]);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString(),
              QUrl::fromLocalFile(files[1]).toString());
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoNext")), QVariant(false));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoPrevious")), QVariant(true));
    // Nothing after the last file: Next is accepted and changes nothing.
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    // Still the second file: with no repeat set, the end of the queue does not lead back to its
    // start.
    EXPECT_EQ(View()->m_strPathName, files[1]);

    // This file has just begun, so Previous goes to the one before it. More than 3 s in, it would
    // go back to the start of this file, as PreviousPastThreeSecondsRestartsTheFile checks.
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Previous")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(View()->m_strPathName, files[0]);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(Get(PLAYER, QStringLiteral("CanGoNext")), QVariant(true));
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

// Shuffle and LoopStatus are the player's order of play, read and set over the bus.
TEST_F(MprisTest, ShuffleAndLoopStatusAreThePlayersOrderOfPlay)
{
    EXPECT_EQ(Get(PLAYER, QStringLiteral("Shuffle")), QVariant(false));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    // Returns the type of the reply and leaves the check to the caller, so a refused value fails
    // at the line that set it.
    const auto fnSet = [this](const char* pszProperty, const QVariant& value) {
        return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {PLAYER, QString::fromLatin1(pszProperty),
                     QVariant::fromValue(QDBusVariant(value))})
            .type();
    };
    EXPECT_EQ(fnSet("Shuffle", true), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(Frame()->Player()->IsShuffled());
    EXPECT_EQ(Get(PLAYER, QStringLiteral("Shuffle")), QVariant(true));
    // The bus's words beside the player's modes: "Track" repeats the file and "Playlist" the
    // queue. "None" comes last because it is also the starting value; placed first, it would pass
    // even if setting it did nothing.
    const struct
    {
        const char* pszStatus;
        CPlaybackController::ERepeat eRepeat;
    } cases[] = {{"Track", CPlaybackController::ERepeat::File},
                 {"Playlist", CPlaybackController::ERepeat::Queue},
                 {"None", CPlaybackController::ERepeat::None}};
    for (const auto& c : cases) {
        EXPECT_EQ(fnSet("LoopStatus", QString::fromLatin1(c.pszStatus)),
                  QDBusMessage::ReplyMessage);
        // Checked in the player and then again on the bus, so a value merely stored by the service
        // without reaching the player fails.
        EXPECT_EQ(Frame()->Player()->Repeat(), c.eRepeat) << c.pszStatus;
        EXPECT_EQ(Get(PLAYER, QStringLiteral("LoopStatus")).toString(),
                  QString::fromLatin1(c.pszStatus));
    }
    // Set in the window, it shows on the bus.
    ASSERT_TRUE(Frame()->SendCommand(ID_REPEAT_FILE));
    EXPECT_EQ(Get(PLAYER, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
}

// Previous more than 3 s into a file goes back to its start, as players do; within the first
// 3 s it goes to the file before.
TEST_F(MprisTest, PreviousPastThreeSecondsRestartsTheFile)
{
    const QStringList files = {QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3")),
                               QString::fromStdString(FixturePath("bench-30s.mp3"))};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    Frame()->Player()->Next();
    ASSERT_EQ(View()->m_strPathName, files[1]);
    // Well past the 3 s limit, so the first Previous below restarts this file. The second follows
    // at once, with the place under 3 s again, and moves to the first file.
    View()->SeekToSeconds(10.0);
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Previous")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(View()->m_strPathName, files[1]);
    // Not compared with zero: the file goes on playing in real time after the restart, so a little
    // time may already have passed.
    EXPECT_LT(View()->ElapsedSeconds(), 1.0);
    EXPECT_EQ(Call(PLAYER, QStringLiteral("Previous")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(View()->m_strPathName, files[0]);
}

// A caller that sets a property wrongly hears the standard error for what it did wrong, and
// nothing changes; a rate the player cannot play at is refused rather than ignored.
TEST_F(MprisTest, SettingAPropertyWronglyGetsTheStandardError)
{
    struct SCase
    {
        const char* pszWhat;
        QString strInterface;
        const char* pszProperty;
        QVariant value;
        const char* pszError; // null: accepted
    };
    // The refusals are told apart: a wrong type or an impossible rate is InvalidArgs, while a
    // read-only property, an unknown property and an unknown interface have errors of their own. A
    // whole number is accepted where a double is expected. The two accepted cases set 1, the value
    // already in place, so the checks after the loop can still expect the starting state.
    const SCase cases[] = {
        {"a string for the volume", PLAYER, "Volume", QStringLiteral("loud"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a string for full screen", ROOT, "Fullscreen", QStringLiteral("yes"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"twice the rate", PLAYER, "Rate", 2.0, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"no rate", PLAYER, "Rate", 0.0, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"the rate it plays at", PLAYER, "Rate", 1.0, nullptr},
        {"a whole number for the volume", PLAYER, "Volume", 1, nullptr},
        {"a read-only property", PLAYER, "PlaybackStatus", QStringLiteral("Playing"),
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {"a property that does not exist", PLAYER, "Loudness", 1.0,
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {"an interface that does not exist", QStringLiteral("org.example.None"), "Volume", 1.0,
         "org.freedesktop.DBus.Error.UnknownInterface"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const QDBusMessage reply =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {c.strInterface, QString::fromLatin1(c.pszProperty),
                  QVariant::fromValue(QDBusVariant(c.value))});
        if (c.pszError) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.pszError))
                << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
        }
    }
    // None of the refused values may have been stored: the rate and the volume are still 1 and the
    // window is not in full screen.
    EXPECT_EQ(Get(PLAYER, QStringLiteral("Rate")).toDouble(), 1.0);
    EXPECT_EQ(Get(PLAYER, QStringLiteral("Volume")).toDouble(), 1.0);
    EXPECT_EQ(Get(ROOT, QStringLiteral("Fullscreen")), QVariant(false));
    // Every property of an interface at once.
    const QDBusMessage all =
        Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {PLAYER});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    // GetAll answers with one map of names to values, which arrives packed as a QDBusArgument like
    // Metadata does.
    const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().first());
    EXPECT_EQ(properties.value(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    EXPECT_TRUE(properties.contains(QStringLiteral("Metadata")));
}

// A method called with arguments of the wrong types or number hears InvalidArgs, with the types
// it takes, and nothing happens; a method or an interface that does not exist gets its own
// standard error.
TEST_F(MprisTest, CallingAMethodWronglyGetsTheStandardError)
{
    const QString strFile = QString::fromStdString(FixturePath("bench-30s.mp3"));
    ASSERT_TRUE(Frame()->Player()->PlayFiles({strFile}));
    Frame()->Player()->Pause(); // the place moves only by the seeks
    // Taken while the file is current, for the rightly made SetPosition at the end: the call has
    // to name the current track, or it moves nothing.
    const QDBusObjectPath trackId =
        Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    struct SCase
    {
        const char* pszWhat;
        QString strInterface;
        const char* pszMethod;
        QVariantList args;
        const char* pszError;
    };
    const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
    const char* const INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";
    // Each row is close to a valid call. 5e6 is the same amount as the whole number 5000000 but
    // travels as a double, and trackId.path() holds the right text but travels as a string and not
    // as an object path. The row with no interface named still finds Seek and checks its
    // arguments.
    const SCase cases[] = {
        {"Seek with a string", PLAYER, "Seek", {QStringLiteral("5000000")}, INVALID_ARGS},
        {"Seek with a double", PLAYER, "Seek", {5e6}, INVALID_ARGS},
        {"Seek with nothing", PLAYER, "Seek", {}, INVALID_ARGS},
        {"SetPosition with a string for the track",
         PLAYER,
         "SetPosition",
         {trackId.path(), qlonglong(5000000)},
         INVALID_ARGS},
        {"SetPosition without the track",
         PLAYER,
         "SetPosition",
         {qlonglong(5000000)},
         INVALID_ARGS},
        {"OpenUri with a number", PLAYER, "OpenUri", {42}, INVALID_ARGS},
        {"Stop with an argument", PLAYER, "Stop", {true}, INVALID_ARGS},
        {"Raise with an argument", ROOT, "Raise", {1}, INVALID_ARGS},
        {"Get with one name", PROPERTIES, "Get", {PLAYER}, INVALID_ARGS},
        {"Seek in no interface named", QString(), "Seek", {QStringLiteral("x")}, INVALID_ARGS},
        {"a method that does not exist",
         PLAYER,
         "Rewind",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"an interface that does not exist",
         QStringLiteral("org.example.None"),
         "Seek",
         {qlonglong(1)},
         "org.freedesktop.DBus.Error.UnknownInterface"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const QDBusMessage reply = Call(c.strInterface, QString::fromLatin1(c.pszMethod), c.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.pszError))
            << reply.errorMessage().toStdString();
    }
    // Paused, the playback still counts as playing in this flag, so it would be cleared if the
    // wrongly called Stop had acted. The position would no longer be 0 if a refused seek had moved
    // it.
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(View()->m_strPathName, strFile);
    EXPECT_EQ(Frame()->Player()->Position(), 0.0);
    // The same calls rightly made still act, with or without the interface named.
    EXPECT_EQ(Call(PLAYER, QStringLiteral("SetPosition"),
                   {QVariant::fromValue(trackId), qlonglong(5000000)})
                  .type(),
              QDBusMessage::ReplyMessage);
    // 5000000 microseconds are 5 s; the tolerance of 0.1 s allows for a seek that lands on a frame
    // near the place asked for.
    EXPECT_NEAR(Frame()->Player()->Position(), 5.0, 0.1);
    // With no interface in the message the method is found by its name alone, and it acts as the
    // full call does.
    EXPECT_EQ(Call(QString(), QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(Frame()->Player()->IsPlaying());
}

// Introspection describes the interfaces as they are served: the methods with their
// arguments' types, the signals and the properties.
TEST_F(MprisTest, IntrospectionDescribesTheInterfaces)
{
    const QDBusMessage reply =
        Call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // value(0) gives an invalid QVariant if the reply has no argument. The text is then empty and
    // the checks below fail instead of reading past the list.
    const QString strXml = reply.arguments().value(0).toString();
    // Exact pieces of the XML, line break and indentation included for Seek, so a change of layout
    // fails here too. In the types, x is a 64-bit integer, o an object path, d a double and a{sv}
    // a map from strings to variants.
    for (const char* pszPart :
         {"<interface name=\"org.mpris.MediaPlayer2\">",
          "<interface name=\"org.mpris.MediaPlayer2.Player\">",
          "<interface name=\"org.freedesktop.DBus.Properties\">",
          "<method name=\"Seek\">\n      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>",
          "<arg name=\"TrackId\" type=\"o\" direction=\"in\"/>", "<signal name=\"Seeked\">",
          "<method name=\"Raise\">", "<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>",
          "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>"})
        EXPECT_TRUE(strXml.contains(QString::fromLatin1(pszPart))) << pszPart << "\n"
                                                                   << strXml.toStdString();
    // The properties interface is described once, by the bus library.
    EXPECT_EQ(strXml.count(QStringLiteral("org.freedesktop.DBus.Properties\"")), 1);
}

// Volume is the gain on the PCM: set over the bus it is the player's volume (clamped to what
// the player can do), and the keys' steps show on the bus.
TEST_F(MprisTest, VolumeIsThePlayersGain)
{
    // Subscribed before the first change, like in ItShowsTheFilePlayingAndStopStopsIt, so the
    // announcement looked for at the end cannot come too early.
    CAnnouncements announcements;
    ASSERT_TRUE(m_pClient->connect(SERVICE, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"), &announcements,
                                   SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList))));
    // Expects a proper reply for the values out of range as well: 2.0 and -1.0 are accepted and
    // clamped to 1.0 and 0.0, not refused as a wrong type is.
    const auto fnSet = [this](double dVolume) {
        const QDBusMessage reply =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {PLAYER, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(dVolume))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };
    EXPECT_EQ(Get(PLAYER, QStringLiteral("Volume")).toDouble(), 1.0);
    fnSet(0.5);
    EXPECT_DOUBLE_EQ(View()->Volume(), 0.5);
    EXPECT_DOUBLE_EQ(Get(PLAYER, QStringLiteral("Volume")).toDouble(), 0.5);
    fnSet(2.0);
    EXPECT_EQ(View()->Volume(), 1.0);
    fnSet(-1.0);
    EXPECT_EQ(View()->Volume(), 0.0);

    // Back to full volume first, so the step down starts from 1.0. One step is 3 dB, which makes
    // the gain 10^(-3/20), about 0.708.
    fnSet(1.0);
    Frame()->SendCommand(ID_VOLUME_DOWN);
    EXPECT_NEAR(Get(PLAYER, QStringLiteral("Volume")).toDouble(), std::pow(10.0, -3.0 / 20.0),
                1e-12);
    // The change is announced.
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            // Looks for the announcement that matches the present volume, since those for the
            // values set earlier may be in the list too.
            for (const auto& a : announcements.m_received) {
                const QVariant volume = a.changed.value(QStringLiteral("Volume"));
                if (volume.isValid() && std::abs(volume.toDouble() - View()->Volume()) < 1e-12)
                    return true;
            }
            return false;
        },
        5000));
}

} // namespace

#include "MprisTest.moc"
