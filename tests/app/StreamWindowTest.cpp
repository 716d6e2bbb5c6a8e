// Streams in the window, against an HTTP server of the test's own on 127.0.0.1: the command
// "Открыть адрес потока" asks for an address and plays it, with "Буферизация" lines and then
// the station's title in the status bar; the time pane shows the time played only and seeking
// does nothing; a link dropped on the window plays; a dropped connection is tried again and
// said, after the waits it names; a station that sends nothing is refused when its time is up;
// Stop while the stream still buffers returns at once. A SHOUTcast station that answers "ICY
// 200 OK" shows its titles as others do. The reader's waits run on a clock the tests move on.
#include "AppTestSupport.h"
#include "FakeWaitTimers.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "app/AppResource.h"
#include "platform/FileSinks.h"

#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTcpServer>
#include <QUrl>

#include <vector>

namespace {

class StreamWindowTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        // Real time: the stream keeps playing while the test looks.
        ASSERT_TRUE(StartPlayer(MakeNullSink(false)));
        ASSERT_TRUE(m_server.Listen());
        // The reader's waits end only as the test moves this clock on.
        View()->SetStreamTimers(m_timers);
        View()->SetStreamLineHook([this](const QString& strLine) { m_lines << strLine; });
        STestRoute route;
        route.body = FixtureBody("bench-30s.mp3");
        route.nMetaInt = 16000;
        route.titles = {QStringLiteral("Artist - Song")};
        route.stationName = "Test Radio";
        m_server.SetRoute("/live", route);
    }

    bool PumpUntilStreamPlays()
    {
        return PumpEventsUntil([this] { return View()->IsDeviceOpen(); }, 20000);
    }

    CFakeWaitTimers m_timers;
    CTestHttpServer m_server;
    QStringList m_lines;
};

TEST_F(StreamWindowTest, TheAddressCommandPlaysAStreamWithItsTitleAndNoSeeking)
{
    const QString strUrl = m_server.Url(QStringLiteral("/live"));
    m_pScript->AnswerLine(strUrl);
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_STREAM));
    EXPECT_EQ(m_pScript->LinePrompts().size(), 1);
    ASSERT_TRUE(PumpUntilStreamPlays());
    EXPECT_TRUE(View()->IsStreaming());
    ASSERT_FALSE(m_lines.isEmpty());
    EXPECT_TRUE(m_lines.front().startsWith(QString::fromUtf8("Буферизация: ")))
        << m_lines.front().toStdString();
    ASSERT_TRUE(PumpEventsUntil(
        [this] { return View()->StreamTitle() == QStringLiteral("Artist - Song"); }, 20000));
    ASSERT_TRUE(PumpEventsUntil(
        [this] { return m_lines.contains(QStringLiteral("Artist - Song")); }, 5000));
    EXPECT_EQ(View()->StreamStation(), QStringLiteral("Test Radio"));
    EXPECT_EQ(Frame()->NowPlayingTags().strTitle, QStringLiteral("Artist - Song"));
    EXPECT_EQ(Frame()->NowPlayingTags().strAlbum, QStringLiteral("Test Radio"));

    // No length and no seeking: the time pane shows the time played alone.
    EXPECT_FALSE(View()->CanSeek());
    QCoreApplication::processEvents();
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_FALSE(Frame()->TimePane()->text().contains(QLatin1Char('/')))
        << Frame()->TimePane()->text().toStdString();
    const int nSeeks = View()->SeekCount();
    Frame()->SendCommand(ID_SEEK_FORWARD_MINUTE);
    EXPECT_EQ(View()->SeekCount(), nSeeks);
    EXPECT_LT(View()->ElapsedSeconds(), 30.0);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty())
        << m_pScript->MessageBoxTexts().join(QStringLiteral("|")).toStdString();

    // The address is offered again; another scheme is refused with its box.
    m_pScript->AnswerLine(QStringLiteral("ftp://127.0.0.1/a.mp3"));
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_STREAM));
    ASSERT_EQ(m_pScript->MessageBoxTexts().size(), 1);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().front().contains(QStringLiteral("ftp")));
    EXPECT_TRUE(View()->IsStreaming()); // the stream before plays on
}

TEST_F(StreamWindowTest, AShoutcastStationThatAnswersIcyShowsItsTitles)
{
    STestRoute route;
    route.statusLine = "ICY 200 OK";
    route.body = FixtureBody("bench-30s.mp3");
    route.nMetaInt = 8192;
    route.titles = {QStringLiteral("Old Station - Song")};
    route.stationName = "Shoutcast Radio";
    m_server.SetRoute("/;", route);
    ASSERT_TRUE(Frame()->Player()->PlayFiles({m_server.Url(QStringLiteral("/;"))}));
    ASSERT_TRUE(PumpUntilStreamPlays());
    ASSERT_TRUE(PumpEventsUntil(
        [this] { return m_lines.contains(QStringLiteral("Old Station - Song")); }, 20000));
    EXPECT_EQ(Frame()->NowPlayingTags().strTitle, QStringLiteral("Old Station - Song"));
    EXPECT_EQ(Frame()->NowPlayingTags().strAlbum, QStringLiteral("Shoutcast Radio"));
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(StreamWindowTest, ALinkDroppedOnTheWindowPlaysAsAStream)
{
    QMimeData mime;
    mime.setUrls({QUrl(m_server.Url(QStringLiteral("/live")))});
    EXPECT_EQ(CMainFrame::DroppedFiles(&mime), QStringList{m_server.Url(QStringLiteral("/live"))});
    mime.setUrls({QUrl(QStringLiteral("ftp://127.0.0.1/a.mp3"))});
    EXPECT_TRUE(CMainFrame::DroppedFiles(&mime).isEmpty());
    ASSERT_TRUE(Frame()->Player()->PlayFiles({m_server.Url(QStringLiteral("/live"))}));
    ASSERT_TRUE(PumpUntilStreamPlays());
}

TEST_F(StreamWindowTest, ADroppedConnectionIsTriedAgainAndSaidThenGivenUp)
{
    WaveOutSetSink(MakeNullSink(true)); // the sound as fast as it comes
    STestRoute route;
    route.body = FixtureBody("bench-30s.mp3");
    route.nCloseAt = 100001; // more than the start needs, in the middle of a frame
    m_server.SetRoute("/drops", route);
    ASSERT_TRUE(Frame()->Player()->PlayFiles({m_server.Url(QStringLiteral("/drops"))}));
    ASSERT_TRUE(PumpUntilStreamPlays());
    // Each drop is said with its wait (each line names its try), and the clock then passes
    // that wait, the only one under way.
    QStringList said;
    ASSERT_TRUE(PumpEventsUntil(
        [this, &said] {
            for (const QString& strLine : m_lines) {
                if (!strLine.startsWith(QString::fromUtf8("Соединение потеряно")) ||
                    said.contains(strLine))
                    continue;
                said << strLine;
                m_timers.Advance(m_timers.NextWait().value_or(CFakeWaitTimers::Duration(0)));
            }
            return !View()->IsDeviceOpen();
        },
        60000));
    const int nTries = CNetworkStream::SLimits().nMaxReconnects;
    QStringList expected;
    for (int nTry = 1; nTry <= nTries; ++nTry)
        expected << QString::fromUtf8("Соединение потеряно, повтор через %1 с (попытка %2 из %3)")
                        .arg(1 << (nTry - 1))
                        .arg(nTry)
                        .arg(nTries);
    EXPECT_EQ(said, expected) << m_lines.join(QStringLiteral("|")).toStdString();
    ASSERT_EQ(m_pScript->MessageBoxTexts().size(), 1);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().front().contains(QString::fromUtf8("прерван")))
        << m_pScript->MessageBoxTexts().front().toStdString();
    EXPECT_EQ(m_server.Requests(), 1 + nTries);
}

TEST_F(StreamWindowTest, AStationThatSendsNothingIsRefusedWhenItsTimeIsUp)
{
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(Frame()->Player()->PlayFiles(
        {QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())}));
    ASSERT_TRUE(PumpEventsUntil([&silent] { return silent.hasPendingConnections(); }));
    const int nFirstByteMs = CNetworkStream::SLimits().nFirstByteMs;
    m_timers.Advance(std::chrono::milliseconds(nFirstByteMs - 1));
    EXPECT_TRUE(View()->IsStreamBuffering());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
    m_timers.Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(View()->IsPlaying());
    EXPECT_FALSE(View()->IsDeviceOpen());
    ASSERT_EQ(m_pScript->MessageBoxTexts().size(), 1);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().front().endsWith(QStringLiteral(" - 174.")))
        << m_pScript->MessageBoxTexts().front().toStdString();
}

TEST_F(StreamWindowTest, StopWhileTheStreamBuffersReturnsAtOnce)
{
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(Frame()->Player()->PlayFiles(
        {QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())}));
    EXPECT_TRUE(View()->IsStreamBuffering());
    EXPECT_TRUE(View()->IsPlaying());
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    EXPECT_FALSE(View()->IsPlaying());
    EXPECT_FALSE(View()->IsDeviceOpen());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

} // namespace
