// The queue window "Очередь": the key Q shows it, it lists the queue with the playing entry
// marked, a double click plays an entry, Delete takes one out, a move and files dropped from
// outside change the queue, and the list follows every change.
#include "AppTestSupport.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "app/AppResource.h"
#include "platform/FileSinks.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <vector>

namespace {

QString Fixture(const char* pszName)
{
    return QString::fromStdString(FixturePath(pszName));
}

class QueueWindowTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        ASSERT_TRUE(StartPlayer(MakeNullSink(false))); // real time: files play while we look
    }

    QListWidget* List() const { return Frame()->QueueWindow()->List(); }
    // Drops the local files paths (or the stream addresses) on the list, as the window system
    // does it.
    void DropOnList(const QStringList& paths) const
    {
        QMimeData mimeData;
        QList<QUrl> urls;
        for (const QString& strPath : paths)
            urls << (strPath.startsWith(QLatin1String("http")) ? QUrl(strPath)
                                                               : QUrl::fromLocalFile(strPath));
        mimeData.setUrls(urls);
        const QPoint pt = List()->viewport()->rect().center();
        QDragEnterEvent enter(pt, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(pt), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < List()->count(); ++i)
            texts << List()->item(i)->text();
        return texts;
    }
};

TEST_F(QueueWindowTest, TheWindowListsTheQueueAndPlaysRemovesMovesAndTakesDrops)
{
    ASSERT_NE(Frame()->QueueWindow(), nullptr);
    EXPECT_FALSE(Frame()->QueueWindow()->isVisible());
    QTest::keyClick(Frame(), Qt::Key_Q);
    EXPECT_TRUE(Frame()->QueueWindow()->isVisible());
    EXPECT_EQ(Frame()->QueueWindow()->windowTitle(), QString::fromUtf8("Очередь"));

    const QStringList files = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l3-44k-mono-64.mp3"),
                               Fixture("l2-44k-stereo-128.mp2")};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    QCoreApplication::processEvents(); // the shown window is laid out
    ASSERT_EQ(List()->count(), 3);
    // The playing entry is marked; every entry is named (by its file, as these carry no tags).
    EXPECT_TRUE(Texts()[0].startsWith(QString::fromUtf8("\u25B6 "))) << Texts()[0].toStdString();
    EXPECT_TRUE(List()->item(0)->font().bold());
    EXPECT_TRUE(Texts()[1].contains(QStringLiteral("l3-44k-mono-64.mp3")));
    EXPECT_FALSE(Texts()[1].startsWith(QString::fromUtf8("\u25B6 ")));

    // A double click plays an entry, and the mark moves to it.
    emit List()->itemDoubleClicked(List()->item(2));
    EXPECT_EQ(View()->m_strPathName, files[2]);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_TRUE(Texts()[2].startsWith(QString::fromUtf8("\u25B6 ")));
    EXPECT_FALSE(Texts()[0].startsWith(QString::fromUtf8("\u25B6 ")));

    // Delete takes the selected entry out; the one playing stays current.
    List()->setCurrentRow(0);
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(Frame()->Player()->Queue().Files(), (QStringList{files[1], files[2]}));
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 1);
    EXPECT_EQ(List()->count(), 2);

    // A move, as a drag in the list gives it.
    Frame()->Player()->MoveQueueFile(1, 0);
    EXPECT_EQ(Frame()->Player()->Queue().Files(), (QStringList{files[2], files[1]}));
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 0);
    EXPECT_TRUE(Texts()[0].startsWith(QString::fromUtf8("\u25B6 ")));

    // Files dropped from outside are appended; the playing file plays on.
    DropOnList({files[0]});
    EXPECT_EQ(Frame()->Player()->Queue().Files(), (QStringList{files[2], files[1], files[0]}));
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(View()->m_strPathName, files[2]);

    // Q again hides it.
    QTest::keyClick(Frame(), Qt::Key_Q);
    EXPECT_FALSE(Frame()->QueueWindow()->isVisible());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(QueueWindowTest, DropsGivePlaylistEntriesAndFolderFilesAndWhatCannotPlayIsSkipped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("album")));
    const auto fnWrite = [&dir](const char* pszName, const QByteArray& text) {
        QFile file(dir.filePath(QString::fromUtf8(pszName)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString strSecond = dir.filePath(QStringLiteral("album/2 second.mp3"));
    const QString strFirst = dir.filePath(QStringLiteral("album/1 first.mp2"));
    ASSERT_TRUE(QFile::copy(Fixture("l3-44k-mono-64.mp3"), strSecond));
    ASSERT_TRUE(QFile::copy(Fixture("l2-44k-stereo-128.mp2"), strFirst));
    fnWrite("album/notes.txt", "not sound\n");
    const QString strList =
        fnWrite("list.m3u", "#EXTM3U\n#EXTINF:2,Первая песня\nalbum/1 first.mp2\n"
                            "#EXTINF:-1,Вторая\n" +
                                Fixture("l3-44k-stereo-128.mp3").toUtf8() + "\n");
    const QString strText = fnWrite("readme.txt", "a text file, not sound\n");

    const QString strPlaying = Fixture("bench-30s.mp3");
    ASSERT_TRUE(Frame()->Player()->PlayFiles({strPlaying}));
    struct SCase
    {
        const char* pszWhat;
        QStringList dropped;
        QStringList appended;
        QStringList titles; // how the list names them, where the playlist names them
    };
    const std::vector<SCase> cases = {
        {"a playlist: its entries, titled as it titles them",
         {strList},
         {strFirst, Fixture("l3-44k-stereo-128.mp3")},
         {QString::fromUtf8("Первая песня"), QString::fromUtf8("Вторая")}},
        {"a folder: its MPEG audio files by name",
         {dir.filePath("album")},
         {strFirst, strSecond},
         {}},
        {"a text file: appended, and skipped in its turn", {strText}, {strText}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const int nBefore = Frame()->Player()->Queue().Count();
        DropOnList(c.dropped);
        EXPECT_EQ(Frame()->Player()->Queue().Files().mid(nBefore), c.appended);
        ASSERT_EQ(List()->count(), nBefore + c.appended.size());
        for (qsizetype i = 0; i < c.titles.size(); ++i) {
            const QString strText = Texts()[nBefore + static_cast<int>(i)];
            EXPECT_TRUE(strText.startsWith(c.titles[i])) << strText.toStdString();
        }
    }
    // Nothing of it stopped the file playing.
    EXPECT_EQ(View()->m_strPathName, strPlaying);
    EXPECT_TRUE(View()->m_bPlaying);

    // The text file's turn: it is skipped with the queue's line, and the file after it plays.
    std::vector<QString> lines;
    QObject::connect(
        Frame()->Player(), &CPlaybackController::FileSkipped, Frame(),
        [&lines](const QString&, const QString& strLine) { lines.push_back(strLine); });
    const QString strAfter = Fixture("l3-44k-stereo-128.mp3");
    DropOnList({strAfter});
    const int nText = static_cast<int>(Frame()->Player()->Queue().Files().indexOf(strText));
    emit List()->itemDoubleClicked(List()->item(nText));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().startsWith(QString::fromUtf8("Файл пропущен: ") + strText))
        << lines.front().toStdString();
    EXPECT_TRUE(lines.front().contains(QString::fromUtf8("не найден звук MPEG")))
        << lines.front().toStdString();
    ASSERT_TRUE(PumpEventsUntil([&] { return View()->m_strPathName == strAfter; }));
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty())
        << m_pScript->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(QueueWindowTest, AStationsPlaylistAtAnAddressDroppedOnTheQueuePlaysInItsTurn)
{
    WaveOutSetSink(MakeNullSink(true)); // the file before it as fast as it goes
    CTestHttpServer server;
    ASSERT_TRUE(server.Listen());
    STestRoute station;
    station.body = FixtureBody("bench-30s.mp3");
    server.SetRoute("/lists/live", station);
    STestRoute list;
    list.contentType = "text/plain";
    list.body = "#EXTM3U\n#EXTINF:-1,Radio\nlive\n";
    server.SetRoute("/lists/radio.m3u", list);

    const QString strFile = Fixture("l3-44k-stereo-128.mp3");
    ASSERT_TRUE(Frame()->Player()->PlayFiles({strFile}));
    DropOnList({server.Url(QStringLiteral("/lists/radio.m3u"))});
    ASSERT_EQ(Frame()->Player()->Queue().Count(), 2);
    // After the file, the address: its playlist's entry takes its place and plays as a stream.
    const QString strStation = server.Url(QStringLiteral("/lists/live"));
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return View()->IsStreaming() && Frame()->Player()->FilesPlayed() == 2; }, 20000));
    EXPECT_EQ(Frame()->Player()->Queue().Files(), (QStringList{strFile, strStation}));
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 1);
    EXPECT_TRUE(Texts()[1].contains(QStringLiteral("Radio"))) << Texts()[1].toStdString();
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty())
        << m_pScript->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
    StopAndWaitForClose(); // before the server goes
}

} // namespace
