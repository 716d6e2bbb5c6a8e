// The transport over the media-player interface, on a private session bus: the status with
// Paused, what the player can do as it plays, Play, Pause and PlayPause, the position and the
// length, Seek and SetPosition, and the Seeked announcement, also for seeks by the keys.
#include "MprisFixture.h"
#include "TestFiles.h"
#include "desktop/MprisService.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"
#include "view/Resource.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Drives playback through D-Bus messages from a client connection and checks the effect on two
// sides, in the properties read back over the bus and in the view itself. Service and client share
// the test's thread, so the calls wait with BlockWithGui, which keeps the event loop running for
// the service to answer. Signals and the closing of the device also come through that loop, so the
// tests pump events before checking them.
const QString SERVICE = QString::fromLatin1(MPRIS_SERVICE_NAME);
const QString PATH = QString::fromLatin1(MPRIS_OBJECT_PATH);
const QString PLAYER = QString::fromLatin1(MPRIS_PLAYER_INTERFACE);

// Records the Seeked announcements and the abilities announced as changed.
class CSeekedRecorder : public QObject
{
    Q_OBJECT
public:
    // Microseconds as announced, in order of arrival, so an index tells which seek an entry
    // belongs to.
    std::vector<qlonglong> m_positions;
    QVariantMap m_lastChanged;

public slots:
    void OnSeeked(qlonglong lPosition) { m_positions.push_back(lPosition); }
    void OnPropertiesChanged(const QString&, const QVariantMap& changed, const QStringList&)
    {
        for (auto it = changed.begin(); it != changed.end(); ++it)
            m_lastChanged.insert(it.key(), it.value());
    }
};

class MprisControlsTest : public CMprisFixture
{
protected:
    QDBusMessage Call(const QString& strMethod, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, PLAYER, strMethod);
        call.setArguments(args);
        // An error reply, or none within 5 s, comes back as another message type and fails the
        // expectation below, while the test runs on.
        const QDBusMessage reply = m_pClient->call(call, QDBus::BlockWithGui, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << strMethod.toStdString();
        return reply;
    }

    // A reply without arguments gives an invalid QVariant, which the callers read as an empty
    // string, false or 0.
    QVariant Get(const QString& strProperty)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            SERVICE, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call.setArguments({PLAYER, strProperty});
        const QDBusMessage reply = m_pClient->call(call, QDBus::BlockWithGui, 5000);
        if (reply.arguments().isEmpty())
            return QVariant();
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
    double PositionSeconds() { return Get(QStringLiteral("Position")).toLongLong() / 1e6; }
    QVariantMap Metadata()
    {
        // A map inside a variant arrives undecoded as a QDBusArgument and must be cast to become a
        // QVariantMap.
        return qdbus_cast<QVariantMap>(Get(QStringLiteral("Metadata")).value<QDBusArgument>());
    }
    // In the order CanPlay, CanPause, CanSeek. The tests expect false, true, true while playing,
    // three times true while paused, and true, false, false once stopped.
    std::vector<bool> Abilities()
    {
        return {Get(QStringLiteral("CanPlay")).toBool(), Get(QStringLiteral("CanPause")).toBool(),
                Get(QStringLiteral("CanSeek")).toBool()};
    }
};

// A frame of the 44.1 kHz fixture, the unit a seek lands in.
constexpr double FRAME_SECONDS = 1152.0 / 44100.0;

TEST_F(MprisControlsTest, PlayPauseAndPlayPauseHoldAndRestartThePlayback)
{
    const QString strFile = QString::fromStdString(FixturePath("bench-30s.mp3"));
    ASSERT_TRUE(Frame()->Player()->OpenFile(strFile).IsPlaying());
    EXPECT_EQ(Status(), QStringLiteral("Playing"));
    // Playing, Play can still be asked for: the desktop hides a player that cannot play.
    EXPECT_EQ(Abilities(), (std::vector<bool>{true, true, true}));
    // The length: 1150 frames.
    EXPECT_EQ(Metadata().value(QStringLiteral("mpris:length")).toLongLong(),
              std::llround(1150 * FRAME_SECONDS * 1e6));

    Call(QStringLiteral("Pause"));
    EXPECT_TRUE(View()->IsPaused());
    EXPECT_EQ(Status(), QStringLiteral("Paused"));
    EXPECT_EQ(Abilities(), (std::vector<bool>{true, true, true}));
    // Held, the position stands.
    const double dHeldAt = PositionSeconds();
    PumpEventsUntil([] { return false; }, 300);
    EXPECT_EQ(PositionSeconds(), dHeldAt);
    Call(QStringLiteral("Pause")); // already held: nothing changes
    EXPECT_TRUE(View()->IsPaused());

    Call(QStringLiteral("Play"));
    EXPECT_EQ(Status(), QStringLiteral("Playing"));
    Call(QStringLiteral("PlayPause"));
    EXPECT_EQ(Status(), QStringLiteral("Paused"));
    Call(QStringLiteral("PlayPause"));
    EXPECT_EQ(Status(), QStringLiteral("Playing"));
    ASSERT_TRUE(PumpEventsUntil([&] { return PositionSeconds() > dHeldAt + 0.2; }, 5000));

    // Stopped, Play plays the last file again from its start.
    Call(QStringLiteral("Stop"));
    ASSERT_TRUE(PumpEventsUntil([this] { return !View()->IsDeviceOpen(); }, 20000));
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
    EXPECT_EQ(Abilities(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Get(QStringLiteral("Position")).toLongLong(), 0);
    Call(QStringLiteral("Play"));
    EXPECT_EQ(Status(), QStringLiteral("Playing"));
    EXPECT_EQ(View()->m_strPathName, strFile);
    EXPECT_LT(PositionSeconds(), 1.0);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(MprisControlsTest, SeekAndSetPositionMoveThePlaceAndAreAnnounced)
{
    CSeekedRecorder recorder;
    ASSERT_TRUE(m_pClient->connect(SERVICE, PATH, PLAYER, QStringLiteral("Seeked"), &recorder,
                                   SLOT(OnSeeked(qlonglong))));
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath("bench-30s.mp3")))
                    .IsPlaying());
    Call(QStringLiteral("Pause")); // the place moves only by the seeks
    const QDBusObjectPath trackId =
        Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();

    Call(QStringLiteral("SetPosition"), {QVariant::fromValue(trackId), qlonglong(20000000)});
    EXPECT_NEAR(PositionSeconds(), 20.0, FRAME_SECONDS);
    Call(QStringLiteral("Seek"), {qlonglong(-5000000)});
    EXPECT_NEAR(PositionSeconds(), 15.0, FRAME_SECONDS);
    Call(QStringLiteral("Seek"), {qlonglong(-100000000)}); // before the start: the start
    EXPECT_EQ(PositionSeconds(), 0.0);
    ASSERT_TRUE(PumpEventsUntil([&] { return recorder.m_positions.size() >= 3; }, 5000));
    ASSERT_EQ(recorder.m_positions.size(), 3u);
    EXPECT_NEAR(recorder.m_positions[0] / 1e6, 20.0, FRAME_SECONDS);
    EXPECT_NEAR(recorder.m_positions[1] / 1e6, 15.0, FRAME_SECONDS);
    EXPECT_EQ(recorder.m_positions[2], 0);

    // Another track, or a place outside this one, is no seek at all.
    Call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/virelmo/Virelmo/other"))),
          qlonglong(10000000)});
    Call(QStringLiteral("SetPosition"), {QVariant::fromValue(trackId), qlonglong(-1)});
    Call(QStringLiteral("SetPosition"), {QVariant::fromValue(trackId), qlonglong(31000000)});
    EXPECT_EQ(PositionSeconds(), 0.0);

    // The player's own keys move the place too, and the bus hears of it.
    ASSERT_TRUE(Frame()->SendCommand(ID_SEEK_FORWARD));
    ASSERT_TRUE(PumpEventsUntil([&] { return recorder.m_positions.size() >= 4; }, 5000));
    EXPECT_EQ(recorder.m_positions.size(), 4u);
    EXPECT_NEAR(recorder.m_positions[3] / 1e6, 5.0, FRAME_SECONDS);
}

TEST_F(MprisControlsTest, SeekingPastTheEndEndsThePlayback)
{
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath("bench-30s.mp3")))
                    .IsPlaying());
    Call(QStringLiteral("Seek"), {qlonglong(40000000)});
    ASSERT_TRUE(PumpEventsUntil([this] { return !View()->IsDeviceOpen(); }, 5000));
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
}

} // namespace

#include "MprisControlsTest.moc"
