// Streams from the command line: `virelmo --play URL --audio wav:OUT --fast --exit-when-done`
// records a stream served by a small HTTP server on 127.0.0.1, and a stream that ends gives
// exactly what virelmo-decode writes for the served file (Icy metadata blocks removed); a
// playlist pointing at the stream does the same, also one served at an address; what is not
// MPEG audio, playlists at an address that list no stations, and addresses of other schemes
// are refused with their messages.
#include "EventPump.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "ToolRunner.h"
#include "platform/StreamAddress.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct SStreamRun
{
    int nExitCode = -1;
    QString strErr;
    QByteArray wav;
};

QByteArray DecodedWav(const char* pszName)
{
    const std::vector<uint8_t> wav = DecodeWithTool(FixturePath(pszName));
    return QByteArray(reinterpret_cast<const char*>(wav.data()),
                      static_cast<qsizetype>(wav.size()));
}

class StreamCommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.Listen());
    }

    // Runs the player on strTarget while this test's event loop serves the stream; fnWhile,
    // if given, is called with the recording's path as the loop waits.
    SStreamRun Play(const QString& strTarget,
                    const std::function<void(const QString&)>& fnWhile = nullptr)
    {
        const QString strOut = m_dir.filePath(QStringLiteral("out.wav"));
        QFile::remove(strOut);
        QProcess player;
        player.start(QStringLiteral(VIRELMO_PLAYER),
                     {QStringLiteral("--play"), strTarget, QStringLiteral("--audio"),
                      QStringLiteral("wav:") + strOut, QStringLiteral("--fast"),
                      QStringLiteral("--exit-when-done")});
        SStreamRun run;
        if (!player.waitForStarted(10000))
            return run;
        EXPECT_TRUE(PumpEventsUntil(
            [&] {
                if (fnWhile)
                    fnWhile(strOut);
                return player.state() == QProcess::NotRunning;
            },
            120000));
        run.nExitCode = player.exitCode();
        run.strErr = QString::fromUtf8(player.readAllStandardError());
        QFile out(strOut);
        if (out.open(QIODevice::ReadOnly))
            run.wav = out.readAll();
        return run;
    }

    QString WriteFile(const QString& strName, const QByteArray& text)
    {
        const QString strPath = m_dir.filePath(strName);
        QFile file(strPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return strPath;
    }

    QTemporaryDir m_dir;
    CTestHttpServer m_server;
};

TEST_F(StreamCommandLineTest, AStreamThatEndsIsRecordedAsTheDecodeToolDecodesItsFile)
{
    const char* pszFixture = "bench-30s.mp3";
    const QByteArray expected = DecodedWav(pszFixture);
    ASSERT_GT(expected.size(), 44);

    STestRoute plain;
    plain.body = FixtureBody(pszFixture);
    plain.bContentLength = true;
    m_server.SetRoute("/plain.mp3", plain);
    STestRoute icy = plain;
    icy.nMetaInt = 16000;
    icy.titles = {QStringLiteral("One"), QStringLiteral("Two")};
    icy.stationName = "Test Radio";
    m_server.SetRoute("/icy", icy);

    const QString strIcy = m_server.Url(QStringLiteral("/icy"));
    const QString strPls =
        WriteFile(QStringLiteral("radio.pls"),
                  "[playlist]\nNumberOfEntries=1\nFile1=" + strIcy.toUtf8() + "\nTitle1=Radio\n");
    const QString strM3u = WriteFile(QStringLiteral("radio.m3u"),
                                     "#EXTM3U\n#EXTINF:-1,Radio\n" + strIcy.toUtf8() + "\n");
    for (const QString& strTarget :
         {m_server.Url(QStringLiteral("/plain.mp3")), strIcy, strPls, strM3u}) {
        SCOPED_TRACE(strTarget.toStdString());
        const SStreamRun run = Play(strTarget);
        EXPECT_EQ(run.nExitCode, 0) << run.strErr.toStdString();
        EXPECT_TRUE(run.wav == expected)
            << run.wav.size() << " bytes, " << expected.size() << " expected";
    }
    EXPECT_EQ(m_server.LastRequestHeader("Icy-MetaData"), QByteArray("1"));
}

TEST_F(StreamCommandLineTest, APlaylistAtAnAddressPlaysItsEntries)
{
    const char* pszFixture = "l3-44k-stereo-128.mp3";
    const QByteArray expected = DecodedWav(pszFixture);
    STestRoute icy;
    icy.body = FixtureBody(pszFixture);
    icy.bContentLength = true;
    icy.nMetaInt = 8000;
    icy.titles = {QStringLiteral("Song")};
    m_server.SetRoute("/lists/icy", icy);
    // A .pls known by its content type alone, and an .m3u by its name whose entry is relative
    // to the playlist's address.
    STestRoute pls;
    pls.contentType = "audio/x-scpls";
    pls.body = "[playlist]\nNumberOfEntries=1\nFile1=" +
               m_server.Url(QStringLiteral("/lists/icy")).toUtf8() + "\nTitle1=Radio\n";
    m_server.SetRoute("/listen", pls);
    STestRoute m3u;
    m3u.contentType = "text/plain";
    m3u.body = "#EXTM3U\n#EXTINF:-1,Radio\nicy\n";
    m_server.SetRoute("/lists/radio.m3u", m3u);
    for (const char* pszPath : {"/listen", "/lists/radio.m3u"}) {
        SCOPED_TRACE(pszPath);
        const SStreamRun run = Play(m_server.Url(QString::fromLatin1(pszPath)));
        EXPECT_EQ(run.nExitCode, 0) << run.strErr.toStdString();
        EXPECT_TRUE(run.wav == expected)
            << run.wav.size() << " bytes, " << expected.size() << " expected";
    }
}

TEST_F(StreamCommandLineTest, APlaylistAtAnAddressThatIsNoListOfStationsIsRefused)
{
    STestRoute hls;
    hls.contentType = "application/vnd.apple.mpegurl";
    hls.body = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nseg1.mp3\n#EXTINF:10.0,\n"
               "seg2.mp3\n";
    m_server.SetRoute("/hls/index.m3u8", hls);
    STestRoute big;
    big.contentType = "audio/x-scpls";
    big.body = "[playlist]\n" + QByteArray(MAX_PLAYLIST_BYTES, ';');
    m_server.SetRoute("/big.pls", big);
    STestRoute empty;
    empty.contentType = "audio/x-mpegurl";
    empty.body = "#EXTM3U\nfile:///etc/passwd\n";
    m_server.SetRoute("/empty.m3u", empty);
    struct SCase
    {
        const char* pszPath;
        const char* pszSaid;
    };
    for (const SCase& c : {SCase{"/hls/index.m3u8", "HLS"}, SCase{"/big.pls", " - 177."},
                           SCase{"/empty.m3u", " - 180."}}) {
        SCOPED_TRACE(c.pszPath);
        const int nBefore = m_server.Requests();
        const SStreamRun run = Play(m_server.Url(QString::fromLatin1(c.pszPath)));
        EXPECT_EQ(run.nExitCode, 1) << run.strErr.toStdString();
        EXPECT_TRUE(run.strErr.contains(QString::fromLatin1(c.pszSaid)))
            << run.strErr.toStdString();
        // Nothing the list names is asked for.
        EXPECT_EQ(m_server.Requests() - nBefore, 1);
    }
}

TEST_F(StreamCommandLineTest, AStreamThatPausesIsRecordedWhole)
{
    const char* pszFixture = "bench-30s.mp3";
    const QByteArray expected = DecodedWav(pszFixture);
    STestRoute route;
    route.body = FixtureBody(pszFixture);
    route.bContentLength = true;
    route.nStallAt = route.body.size() / 2;
    route.nStallMs = -1;
    m_server.SetRoute("/stall", route);
    // The server goes on once the recording holds the sound of the first third of the file:
    // the player has then played most of what came before the pause, and runs dry while it
    // lasts. No time is waited for; the player's own limits are far longer than this.
    const qint64 nWavBeforeGoingOn = expected.size() / 3;
    bool bWentOn = false;
    const SStreamRun run = Play(m_server.Url(QStringLiteral("/stall")), [&](const QString& strOut) {
        if (m_server.PausedConnections() > 0 && QFileInfo(strOut).size() >= nWavBeforeGoingOn) {
            m_server.EndPauses();
            bWentOn = true;
        }
    });
    EXPECT_TRUE(bWentOn);
    EXPECT_EQ(run.nExitCode, 0) << run.strErr.toStdString();
    EXPECT_TRUE(run.wav == expected)
        << run.wav.size() << " bytes, " << expected.size() << " expected";
}

TEST_F(StreamCommandLineTest, WhatIsNotMpegAudioAndOtherSchemesAreRefused)
{
    STestRoute page;
    page.contentType = "text/html";
    for (int i = 0; i < 4000; ++i)
        page.body += "<p>No stream here, only a page of text.</p>\n";
    page.bContentLength = true;
    m_server.SetRoute("/page", page);
    STestRoute ogg = page;
    ogg.contentType = "application/ogg";
    ogg.body = "OggS" + QByteArray(100000, '\x55');
    m_server.SetRoute("/ogg", ogg);

    for (const char* pszPath : {"/page", "/ogg"}) {
        const SStreamRun run = Play(m_server.Url(QString::fromLatin1(pszPath)));
        EXPECT_EQ(run.nExitCode, 1) << pszPath << run.strErr.toStdString();
        EXPECT_TRUE(run.strErr.contains(QStringLiteral("No MPEG audio")))
            << run.strErr.toStdString();
    }
    const SStreamRun missing = Play(m_server.Url(QStringLiteral("/missing")));
    EXPECT_EQ(missing.nExitCode, 1);
    EXPECT_TRUE(missing.strErr.contains(QStringLiteral("404"))) << missing.strErr.toStdString();
    const SStreamRun ftp = Play(QStringLiteral("ftp://127.0.0.1/a.mp3"));
    EXPECT_EQ(ftp.nExitCode, 1);
    EXPECT_TRUE(ftp.strErr.contains(QStringLiteral("ftp"))) << ftp.strErr.toStdString();
}

} // namespace
