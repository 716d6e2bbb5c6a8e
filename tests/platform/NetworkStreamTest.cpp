// The network stream reader against a small HTTP server on 127.0.0.1: the body arrives whole and
// in order, Icy metadata blocks are taken out of the audio and their titles told, redirects are
// followed up to the limit, a pause of the server shorter than the stall limit is waited out and
// one that reaches it is a drop, a dropped connection is opened again with growing waits, a
// server that sends nothing is given up at the first-byte limit, one that never ends its
// headers at the head's bound, a full store holds the reading back, and Stop returns at once.
// The reader's waits and the server's pauses run on a fake clock that the tests move on, so
// the player's own limits are tested to the millisecond without waiting for them. SHOUTcast's "ICY
// 200 OK" answers play, an answer's head is bounded, and playlists served in place of sound are
// gathered as text. Over HTTPS (a server of the test's own with throwaway certificates) only a
// trusted certificate for the address's own name is taken.
#include "platform/NetworkStream.h"
#include "EventPump.h"
#include "FakeWaitTimers.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "decoder/ByteStream.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

QCoreApplication& Application()
{
    static int s_nArgc = 1;
    static char s_szName[] = "NetworkStreamTest";
    static char* s_argv[] = {s_szName, nullptr};
    static QCoreApplication s_app(s_nArgc, s_argv);
    return s_app;
}

class NetworkStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application();
        ASSERT_TRUE(m_server.Listen());
        m_server.SetWaitTimers(m_timers);
        m_reader.SetWaitTimers(m_timers);
        QObject::connect(&m_reader, &CNetworkStream::BytesArrived, [this] { Drain(); });
        QObject::connect(&m_reader, &CNetworkStream::StreamTitleChanged,
                         [this](const QString& strTitle) { m_titles << strTitle; });
        QObject::connect(&m_reader, &CNetworkStream::Reconnecting,
                         [this](int, int nWaitMs) { m_waits.push_back(nWaitMs); });
        QObject::connect(&m_reader, &CNetworkStream::Finished, [this] { ++m_nFinished; });
    }

    // Takes what the store holds, as the decoder would, and lets the reader go on.
    void Drain()
    {
        if (m_bHoldBack)
            return;
        char buffer[4096];
        size_t n;
        while ((n = m_store.Read(reinterpret_cast<unsigned char*>(buffer), sizeof(buffer))) > 0)
            m_received.append(buffer, static_cast<qsizetype>(n));
        m_reader.Pump();
    }

    bool RunToEnd(const QString& strPath, int nLimitMs = 30000)
    {
        m_reader.Start(QUrl(m_server.Url(strPath)));
        return PumpEventsUntil([this] { return m_nFinished > 0; }, nLimitMs);
    }

    void Advance(int nMs) { m_timers.Advance(std::chrono::milliseconds(nMs)); }

    // The waits and the server's pauses end only as the test moves this clock on.
    CFakeWaitTimers m_timers;
    CTestHttpServer m_server;
    CByteStream m_store{256 * 1024};
    CNetworkStream m_reader{&m_store};
    CNetworkStream::SLimits m_limits;
    QByteArray m_received;
    QStringList m_titles;
    std::vector<int> m_waits;
    int m_nFinished = 0;
    bool m_bHoldBack = false;
};

TEST_F(NetworkStreamTest, PlainBodyArrivesWholeAndEndsTheStore)
{
    STestRoute route;
    route.body = FixtureBody("l3-44k-stereo-128.mp3");
    route.bContentLength = true;
    m_server.SetRoute("/plain.mp3", route);
    ASSERT_TRUE(RunToEnd(QStringLiteral("/plain.mp3")));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::ENDED);
    EXPECT_EQ(m_received, route.body);
    EXPECT_TRUE(m_store.Ended());
    EXPECT_EQ(m_server.LastRequestHeader("Icy-MetaData"), QByteArray("1"));
    EXPECT_TRUE(m_reader.ContentTypeMayBeMpeg());
    EXPECT_TRUE(m_waits.empty());
}

TEST_F(NetworkStreamTest, IcyBlocksAreTakenOutAndTheirTitlesTold)
{
    STestRoute route;
    route.body = FixtureBody("bench-30s.mp3");
    route.nMetaInt = 16000;
    route.titles = {QString::fromUtf8("Исполнитель - Песня"), QStringLiteral("It's 'quoted'"),
                    QStringLiteral("Third")};
    route.stationName = "Test Radio";
    route.bContentLength = true;
    m_server.SetRoute("/icy", route);
    ASSERT_TRUE(RunToEnd(QStringLiteral("/icy")));
    EXPECT_EQ(m_received, route.body);
    ASSERT_GE(m_titles.size(), 3);
    EXPECT_EQ(m_titles.mid(0, 3), route.titles);
    EXPECT_EQ(m_reader.StationName(), QStringLiteral("Test Radio"));
}

TEST_F(NetworkStreamTest, RedirectsAreFollowedUpToTheLimitAndALoopFails)
{
    STestRoute target;
    target.body = FixtureBody("l2-44k-stereo-128.mp2");
    target.bContentLength = true;
    m_server.SetRoute("/final", target);
    STestRoute hop;
    hop.redirectTo = "/final";
    m_server.SetRoute("/hop3", hop);
    hop.redirectTo = m_server.Url(QStringLiteral("/hop3")).toUtf8();
    m_server.SetRoute("/hop2", hop);
    hop.redirectTo = "/hop2";
    m_server.SetRoute("/hop1", hop);
    ASSERT_TRUE(RunToEnd(QStringLiteral("/hop1")));
    EXPECT_EQ(m_received, target.body);

    hop.redirectTo = "/loopB";
    m_server.SetRoute("/loopA", hop);
    hop.redirectTo = "/loopA";
    m_server.SetRoute("/loopB", hop);
    m_nFinished = 0;
    const int nBefore = m_server.Requests();
    ASSERT_TRUE(RunToEnd(QStringLiteral("/loopA")));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QString::fromUtf8("перенаправлений")))
        << m_reader.ErrorText().toStdString();
    EXPECT_LE(m_server.Requests() - nBefore, m_limits.nMaxRedirects + 1);
}

TEST_F(NetworkStreamTest, APauseOfTheServerShorterThanTheStallLimitIsWaitedOut)
{
    const int nStallMs = m_reader.Limits().nStallMs;
    for (const int nPauseMs : {3000, nStallMs - 1}) {
        SCOPED_TRACE(nPauseMs);
        STestRoute route;
        route.body = FixtureBody("l3-44k-stereo-128.mp3");
        route.bContentLength = true;
        route.nStallAt = route.body.size() / 2;
        route.nStallMs = nPauseMs;
        m_server.SetRoute("/stall", route);
        m_received.clear();
        m_nFinished = 0;
        m_reader.Start(QUrl(m_server.Url(QStringLiteral("/stall"))));
        // The reader has all the server sent before its pause, which starts with the reader's
        // wait for the next byte.
        ASSERT_TRUE(PumpEventsUntil([this, &route] {
            return m_server.PausedConnections() == 1 && m_received.size() == route.nStallAt;
        }));
        Advance(nPauseMs);
        ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
        EXPECT_EQ(m_reader.State(), CNetworkStream::EState::ENDED);
        EXPECT_EQ(m_received, route.body);
        EXPECT_EQ(m_reader.Reconnects(), 0);
        EXPECT_TRUE(m_waits.empty());
    }
}

TEST_F(NetworkStreamTest, AServerSilentForTheStallLimitHasDroppedExactlyThen)
{
    // The pause lasts until the test ends it: only the stall limit can end this connection.
    STestRoute route;
    route.body = FixtureBody("l3-44k-stereo-128.mp3");
    route.bContentLength = true;
    route.nStallAt = route.body.size() / 2;
    route.nStallMs = -1;
    m_server.SetRoute("/silent", route);
    m_reader.Start(QUrl(m_server.Url(QStringLiteral("/silent"))));
    ASSERT_TRUE(PumpEventsUntil([this, &route] {
        return m_server.PausedConnections() == 1 && m_received.size() == route.nStallAt;
    }));
    const CNetworkStream::SLimits& limits = m_reader.Limits();
    Advance(limits.nStallMs - 1);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::STREAMING);
    EXPECT_TRUE(m_waits.empty());
    Advance(1);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::RECONNECTING);
    EXPECT_EQ(m_waits, std::vector<int>{limits.nReconnectWaitMs});

    // The next connection goes on where the first broke off, and the store gets every byte once.
    route.nStallAt = -1;
    m_server.SetRoute("/silent", route);
    Advance(limits.nReconnectWaitMs);
    ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::ENDED);
    EXPECT_EQ(m_received, route.body);
    EXPECT_EQ(m_server.Requests(), 2);
    EXPECT_EQ(m_server.LastRequestHeader("Range"),
              "bytes=" + QByteArray::number(route.body.size() / 2) + "-");
}

TEST_F(NetworkStreamTest, AServerThatSendsNothingIsRefusedAtTheFirstByteLimit)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    m_reader.Start(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    ASSERT_TRUE(PumpEventsUntil([&silent] { return silent.hasPendingConnections(); }));
    Advance(m_reader.Limits().nFirstByteMs - 1);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::CONNECTING);
    EXPECT_EQ(m_nFinished, 0);
    Advance(1);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_EQ(m_nFinished, 1);
    EXPECT_TRUE(m_reader.ErrorText().contains(QString::fromUtf8("не прислал звука за 10 с")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_reader.ErrorText().endsWith(QStringLiteral(" - 174.")));
    EXPECT_TRUE(m_waits.empty());
    EXPECT_FALSE(m_timers.NextWait().has_value());
}

TEST_F(NetworkStreamTest, ALiveStreamThatDropsIsOpenedAgainWithGrowingWaits)
{
    STestRoute route;
    route.body = FixtureBody("l3-44k-stereo-128.mp3");
    route.nCloseAt = 5001; // in the middle of a frame
    m_server.SetRoute("/drops", route);
    m_reader.Start(QUrl(m_server.Url(QStringLiteral("/drops"))));
    // Each try opens the connection again exactly when its wait is over, not a moment sooner.
    const std::vector<int> expected{1000, 2000, 4000, 8000, 16000};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(PumpEventsUntil(
            [this] { return m_reader.State() == CNetworkStream::EState::RECONNECTING; }));
        ASSERT_EQ(m_waits.size(), i + 1);
        EXPECT_EQ(m_waits.back(), expected[i]);
        EXPECT_EQ(m_server.Requests(), static_cast<int>(i) + 1);
        Advance(m_waits.back() - 1);
        EXPECT_EQ(m_reader.State(), CNetworkStream::EState::RECONNECTING);
        Advance(1);
        EXPECT_EQ(m_reader.State(), CNetworkStream::EState::CONNECTING);
    }
    ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_EQ(m_waits, expected);
    EXPECT_EQ(m_server.Requests(), 6);
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral("175")));
    EXPECT_EQ(m_received.size(), 6 * 5001);
}

TEST_F(NetworkStreamTest, AFileThatDropsGoesOnWhereItBrokeOff)
{
    // The server answers the request for the rest with the whole file again; what was taken
    // before is passed over, so the store gets every byte once.
    STestRoute route;
    route.body = FixtureBody("l3-44k-stereo-128.mp3");
    route.bContentLength = true;
    route.nCloseAt = 7777;
    m_server.SetRoute("/file", route);
    m_reader.Start(QUrl(m_server.Url(QStringLiteral("/file"))));
    ASSERT_TRUE(PumpEventsUntil(
        [this] { return m_reader.State() == CNetworkStream::EState::RECONNECTING; }));
    EXPECT_EQ(m_received.size(), 7777);
    route.nCloseAt = -1;
    m_server.SetRoute("/file", route);
    Advance(m_waits.back());
    ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::ENDED);
    EXPECT_EQ(m_received, route.body);
    EXPECT_EQ(m_server.LastRequestHeader("Range"), QByteArray("bytes=7777-"));
}

TEST_F(NetworkStreamTest, HeadersWithoutEndAreRefusedAtTheirBound)
{
    // Only the bound on the head can end this: the clock of the wait for the first byte does
    // not move.
    STestRoute route;
    route.bEndlessHeaders = true;
    m_server.SetRoute("/endless", route);
    ASSERT_TRUE(RunToEnd(QStringLiteral("/endless")));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral(" - 176.")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_received.isEmpty());
    EXPECT_TRUE(m_waits.empty());
    // What the server got out before the refusal: a small part of the 64 MB it would send.
    EXPECT_GT(m_server.EndlessHeaderBytes(), 0);
    EXPECT_LT(m_server.EndlessHeaderBytes(), 16 * 1024 * 1024);
}

TEST_F(NetworkStreamTest, AShoutcastStationThatAnswersIcyPlaysWithItsTitles)
{
    // SHOUTcast's own status line, its lowercase fields without blanks, no length: a live
    // stream, followed until the test has all of it.
    STestRoute route;
    route.statusLine = "ICY 200 OK";
    route.headers = {{"icy-notice1", "<BR>This stream requires Winamp<BR>"}, {"icy-br", "128"}};
    route.body = FixtureBody("bench-30s.mp3");
    route.nMetaInt = 8192;
    route.titles = {QStringLiteral("Station - First"), QStringLiteral("Station - Second")};
    route.stationName = "Shoutcast One";
    m_server.SetRoute("/;stream.mp3", route);
    m_reader.Start(QUrl(m_server.Url(QStringLiteral("/;stream.mp3"))));
    ASSERT_TRUE(PumpEventsUntil([this, &route] { return m_received.size() >= route.body.size(); }));
    m_reader.Stop();
    EXPECT_EQ(m_received, route.body);
    ASSERT_GE(m_titles.size(), 2);
    EXPECT_EQ(m_titles.mid(0, 2), route.titles);
    EXPECT_EQ(m_reader.StationName(), QStringLiteral("Shoutcast One"));
    EXPECT_EQ(m_reader.AnnouncedBitrate(), 128);
    EXPECT_TRUE(m_reader.ContentTypeMayBeMpeg());
}

TEST_F(NetworkStreamTest, AnAnswerThatIsAPlaylistIsGatheredAsText)
{
    struct SCase
    {
        const char* pszPath;
        QByteArray contentType;
        bool bPlaylist;
    };
    const SCase cases[] = {
        {"/listen", "audio/x-scpls", true},
        {"/live.m3u", "audio/x-mpegurl", true},
        {"/index", "application/vnd.apple.mpegurl; charset=utf-8", true},
        {"/station.pls", "text/plain", true},
        {"/station.M3U8", "application/octet-stream", true},
        // An address that names a playlist but is served as sound is sound.
        {"/stream.m3u", "audio/mpeg", false},
    };
    const QByteArray text = "[playlist]\nFile1=http://127.0.0.1:1/a\n";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszPath);
        STestRoute route;
        route.contentType = c.contentType;
        route.body = text;
        m_server.SetRoute(c.pszPath, route);
        m_received.clear();
        m_nFinished = 0;
        m_reader.Start(QUrl(m_server.Url(QString::fromLatin1(c.pszPath))));
        ASSERT_TRUE(PumpEventsUntil([this, &text] {
            return m_nFinished > 0 || m_reader.State() == CNetworkStream::EState::RECONNECTING;
        }));
        m_reader.Stop();
        EXPECT_EQ(m_reader.State() == CNetworkStream::EState::PLAYLIST, c.bPlaylist);
        EXPECT_EQ(m_reader.PlaylistText(), c.bPlaylist ? text : QByteArray());
        EXPECT_EQ(m_received, c.bPlaylist ? QByteArray() : text);
    }
}

TEST_F(NetworkStreamTest, APlaylistOverItsBoundIsRefused)
{
    // A bound of a test's own, to serve less (the player's own is taken in the command-line
    // tests).
    m_limits.nMaxPlaylistBytes = 64 * 1024;
    m_reader.SetLimits(m_limits);
    STestRoute route;
    route.contentType = "audio/x-mpegurl";
    route.body = "#EXTM3U\n" + QByteArray(m_limits.nMaxPlaylistBytes, '#');
    m_server.SetRoute("/big.m3u", route);
    ASSERT_TRUE(RunToEnd(QStringLiteral("/big.m3u")));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral(" - 177.")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_reader.PlaylistText().size() <= m_limits.nMaxPlaylistBytes);

    // One that just fits is taken whole.
    route.body.truncate(m_limits.nMaxPlaylistBytes);
    route.bContentLength = true;
    m_server.SetRoute("/fits.m3u", route);
    m_nFinished = 0;
    ASSERT_TRUE(RunToEnd(QStringLiteral("/fits.m3u")));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::PLAYLIST);
    EXPECT_EQ(m_reader.PlaylistText(), route.body);
}

TEST_F(NetworkStreamTest, APlaylistThatDoesNotComeWholeInTimeIsRefused)
{
    // The server stops after a few bytes and does not go on: only the time allowed to the
    // playlist can end it, and it does so when that time is up.
    STestRoute route;
    route.contentType = "audio/x-scpls";
    route.body = "[playlist]\nFile1=http://127.0.0.1:1/a\n";
    route.nStallAt = 12;
    route.nStallMs = -1;
    m_server.SetRoute("/slow.pls", route);
    m_reader.Start(QUrl(m_server.Url(QStringLiteral("/slow.pls"))));
    ASSERT_TRUE(PumpEventsUntil([this] {
        return m_server.PausedConnections() == 1 &&
               m_reader.ContentType() == QStringLiteral("audio/x-scpls");
    }));
    Advance(m_reader.Limits().nFirstByteMs - 1);
    EXPECT_EQ(m_nFinished, 0);
    Advance(1);
    EXPECT_EQ(m_nFinished, 1);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QString::fromUtf8("целиком за 10 с")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral(" - 174.")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_waits.empty());
}

TEST_F(NetworkStreamTest, AnotherContentTypeIsToldAndRefusalsAreNotRetried)
{
    STestRoute route;
    route.body = "<html><body>Not a stream</body></html>";
    route.contentType = "text/html; charset=utf-8";
    route.bContentLength = true;
    m_server.SetRoute("/page", route);
    ASSERT_TRUE(RunToEnd(QStringLiteral("/page")));
    EXPECT_EQ(m_reader.ContentType(), QStringLiteral("text/html"));
    EXPECT_FALSE(m_reader.ContentTypeMayBeMpeg());

    m_nFinished = 0;
    ASSERT_TRUE(RunToEnd(QStringLiteral("/missing")));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral("404")));
    // A number of its own: 171 is the box of a file that cannot be opened.
    EXPECT_TRUE(m_reader.ErrorText().endsWith(QStringLiteral(" - 182.")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_waits.empty());
}

TEST_F(NetworkStreamTest, AFullStoreHoldsTheReadingBack)
{
    STestRoute route;
    route.body = FixtureBody("bench-30s.mp3");
    route.bContentLength = true;
    m_server.SetRoute("/big", route);
    m_bHoldBack = true;
    m_reader.Start(QUrl(m_server.Url(QStringLiteral("/big"))));
    ASSERT_TRUE(PumpEventsUntil([this] { return m_store.Room() == 0; }));
    PumpUntilQuiet();
    EXPECT_EQ(m_store.Available(), m_store.Capacity());
    EXPECT_EQ(m_nFinished, 0);
    m_bHoldBack = false;
    Drain();
    ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
    EXPECT_EQ(m_received, route.body);
}

TEST_F(NetworkStreamTest, StopReturnsAtOnceAndTellsNothingMore)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    m_reader.Start(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    ASSERT_TRUE(PumpEventsUntil([&silent] { return silent.hasPendingConnections(); }));
    m_reader.Stop();
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::IDLE);
    EXPECT_TRUE(m_store.Ended());
    PumpUntilQuiet();
    EXPECT_EQ(m_nFinished, 0);
}

TEST_F(NetworkStreamTest, HttpsThatCannotBeVerifiedFailsClearly)
{
    // The test server speaks plain HTTP: the TLS handshake cannot succeed, and nothing is
    // taken from it.
    STestRoute route;
    route.body = FixtureBody("l3-44k-stereo-128.mp3");
    m_server.SetRoute("/tls", route);
    QString strUrl = m_server.Url(QStringLiteral("/tls"));
    strUrl.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    m_reader.Start(QUrl(strUrl));
    ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_received.isEmpty());
    EXPECT_FALSE(m_reader.ErrorText().isEmpty());
}

TEST_F(NetworkStreamTest, HttpsPlaysFromATrustedServerUnderItsOwnNameAndStaysHttps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    STestCertificates certificates;
    QString strError;
    ASSERT_TRUE(MakeTestCertificates(dir.path(), &certificates, &strError))
        << strError.toStdString();
    CTestHttpServer tls;
    ASSERT_TRUE(tls.ListenTls(certificates.serverConfig));
    STestRoute route;
    route.body = FixtureBody("l3-44k-stereo-128.mp3");
    route.bContentLength = true;
    tls.SetRoute("/tls.mp3", route);
    const QString strUrl = tls.Url(QStringLiteral("/tls.mp3"));

    // Signed by an authority the system does not know: refused.
    m_reader.Start(QUrl(strUrl));
    ASSERT_TRUE(PumpEventsUntil([this] { return m_nFinished > 0; }));
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral(" - 173.")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_received.isEmpty());

    // Trusted, the stream plays; under a name its certificate does not give, it is refused.
    const QSslConfiguration systemConfig = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = systemConfig;
    trusting.addCaCertificate(certificates.authority);
    QSslConfiguration::setDefaultConfiguration(trusting);
    m_nFinished = 0;
    m_reader.Start(QUrl(strUrl));
    const bool bPlayed = PumpEventsUntil([this] { return m_nFinished > 0; });
    const CNetworkStream::EState ePlayed = m_reader.State();
    const QByteArray played = m_received;
    m_received.clear();
    m_nFinished = 0;
    QString strOtherName = strUrl;
    strOtherName.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    m_reader.Start(QUrl(strOtherName));
    const bool bRefused = PumpEventsUntil([this] { return m_nFinished > 0; });
    QSslConfiguration::setDefaultConfiguration(systemConfig);
    ASSERT_TRUE(bPlayed);
    EXPECT_EQ(ePlayed, CNetworkStream::EState::ENDED) << m_reader.ErrorText().toStdString();
    EXPECT_EQ(played, route.body);
    ASSERT_TRUE(bRefused);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_received.isEmpty());
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral(" - 173.")))
        << m_reader.ErrorText().toStdString();

    // Nor does a trusted server's redirect lead from https to http.
    STestRoute plain = route;
    m_server.SetRoute("/plain.mp3", plain);
    STestRoute down;
    down.redirectTo = m_server.Url(QStringLiteral("/plain.mp3")).toUtf8();
    tls.SetRoute("/down", down);
    QSslConfiguration::setDefaultConfiguration(trusting);
    m_nFinished = 0;
    const int nPlainRequests = m_server.Requests();
    m_reader.Start(QUrl(tls.Url(QStringLiteral("/down"))));
    const bool bDown = PumpEventsUntil([this] { return m_nFinished > 0; });
    QSslConfiguration::setDefaultConfiguration(systemConfig);
    ASSERT_TRUE(bDown);
    EXPECT_EQ(m_reader.State(), CNetworkStream::EState::FAILED);
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral("https")))
        << m_reader.ErrorText().toStdString();
    EXPECT_TRUE(m_reader.ErrorText().contains(QStringLiteral(" - 172.")));
    EXPECT_EQ(m_server.Requests(), nPlainRequests);
    EXPECT_TRUE(m_received.isEmpty());
}

} // namespace
