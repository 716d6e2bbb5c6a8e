// Streams from the command line: `virelmo --play URL --audio wav:OUT --fast --exit-when-done`
// records a stream served by a small HTTP server on 127.0.0.1, and a stream that ends gives
// exactly what virelmo-decode writes for the served file (Icy metadata blocks removed); a
// playlist pointing at the stream does the same; what is not MPEG audio, and addresses of other
// schemes, are refused with their messages.
#include "EventPump.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "ToolRunner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    // Runs the player on strTarget while this test's event loop serves the stream.
    SStreamRun Play(const QString& strTarget)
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
        EXPECT_TRUE(
            PumpEventsUntil([&player] { return player.state() == QProcess::NotRunning; }, 120000));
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

TEST_F(StreamCommandLineTest, AStreamThatPausesIsRecordedWhole)
{
    const char* pszFixture = "l3-44k-stereo-128.mp3";
    STestRoute route;
    route.body = FixtureBody(pszFixture);
    route.bContentLength = true;
    route.nStallAt = route.body.size() / 2;
    route.nStallMs = 3000;
    m_server.SetRoute("/stall", route);
    const SStreamRun run = Play(m_server.Url(QStringLiteral("/stall")));
    EXPECT_EQ(run.nExitCode, 0) << run.strErr.toStdString();
    EXPECT_TRUE(run.wav == DecodedWav(pszFixture));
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
