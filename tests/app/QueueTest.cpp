// The queue of files in the window: files play one after the other with the closing signal
// once at the end, a file that cannot be played is skipped with one line in the status bar,
// the next and previous commands (keys N and P) move through the list, and the queue comes
// from the open dialog with several files and from files and folders dropped on the window.
#include "AppTestSupport.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"
#include "framework/CmdUI.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Drives the window's play list by direct calls, commands, keys, scripted dialogs and drop events,
// and compares what was played with the output of a separate decoding tool. The fixture records
// the sound in a WAV file and the beeps in a list, and both are shared by its helpers. A test
// starts a queue, pumps the event loop until the device has closed, and only then reads the bytes
// back. The recorded beeps tell the end of a queue from a change of file.
QString Fixture(const char* pszName)
{
    return QString::fromStdString(FixturePath(pszName));
}

// The parts must be bare samples: a WAV header left in the middle would break the byte comparison
// with one continuous recording. An empty list gives an empty result.
std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class QueueTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        m_strWav = TempPath(".wav");
        ASSERT_TRUE(StartPlayer(MakeWavSink(QString::fromStdString(m_strWav), true)));
    }

    void TearDown() override
    {
        CAppTestBase::TearDown();
        std::remove(m_strWav.c_str());
    }

    // Plays until the whole queue has ended (the closing signal has sounded).
    bool PumpUntilEnded()
    {
        // A closed device alone could also be the moment between two files, hence the second
        // condition. Old beeps count too: a test that waits for a second queue must clear m_beeps
        // first, or this returns as soon as the device is closed.
        return PumpUntil([this] { return !View()->IsDeviceOpen() && ClosingSignals() > 0; });
    }

    // How often the closing signal has sounded: it opens with a pause (0 Hz).
    int ClosingSignals() const
    {
        // Beeps of other frequencies are ignored: a record of 0, 500, 0 counts as two signals.
        return static_cast<int>(std::count(m_beeps.begin(), m_beeps.end(), 0));
    }

    std::vector<uint8_t> PlayedPcm() const
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(m_strWav);
        // Without this check a missing or cut-off file would put the start iterator past the end.
        // A file of exactly the header's size also gives no samples.
        if (bytes.size() < WAV_HEADER_BYTES)
            return {};
        return std::vector<uint8_t>(bytes.begin() + WAV_HEADER_BYTES, bytes.end());
    }

    QString StatusLine() const { return Frame()->m_statusBar->currentMessage(); }

    void Press(Qt::Key eKey)
    {
        // The key goes to the main window; the events it posted are then handled, so the caller
        // can check the outcome at once.
        QTest::keyClick(Frame(), eKey);
        QCoreApplication::processEvents();
    }

    std::string m_strWav;
};

TEST_F(QueueTest, FilesPlayOneAfterTheOtherAndTheClosingSignalSoundsOnceAtTheEnd)
{
    const QStringList files = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l3-44k-mono-64.mp3"),
                               Fixture("l2-44k-stereo-128.mp2")};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    EXPECT_EQ(View()->m_strPathName, files[0]);
    ASSERT_TRUE(PumpUntilEnded());

    EXPECT_EQ(ClosingSignals(), 1);
    EXPECT_EQ(View()->m_strPathName, files[2]);
    EXPECT_EQ(Frame()->Player()->Queue().Current(), 2);
    EXPECT_FALSE(View()->m_bPlaying);
    const std::vector<uint8_t> played = PlayedPcm();
    const std::vector<uint8_t> expected = Joined({DecodedPcmWithTool(files[0].toStdString()),
                                                  DecodedPcmWithTool(files[1].toStdString()),
                                                  DecodedPcmWithTool(files[2].toStdString())});
    ASSERT_GT(expected.size(), 0u);
    EXPECT_TRUE(played == expected)
        << "played " << played.size() << " bytes, expected " << expected.size();
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
    EXPECT_TRUE(m_pScript->Dialogs().empty());
}

TEST_F(QueueTest, AFileThatCannotBePlayedIsSkippedWithOneLineAndTheQueueGoesOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString strMissing = folder.filePath(QStringLiteral("no-such-file.mp3"));
    const QString strFirst = Fixture("l3-44k-mono-64.mp3");
    const QString strLast = Fixture("l3-44k-stereo-128.mp3");
    std::vector<QString> lines;
    QObject::connect(
        Frame()->Player(), &CPlaybackController::FileSkipped, Frame(),
        [&lines](const QString&, const QString& strLine) { lines.push_back(strLine); });

    struct SCase
    {
        const char* pszWhat;
        QString strBad;
        const char* pszReason;
    };
    const SCase cases[] = {
        {"a file that does not exist", strMissing, "Не удалось открыть входной битстрим"},
        // Its device may open (and close at once) or refuse the format the file never gave;
        // either way it is told as when the file is opened alone.
        {"a file with no frame", Fixture("empty.mp3"), "не найден звук MPEG"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        lines.clear();
        m_beeps.clear();
        std::remove(m_strWav.c_str());
        WaveOutSetSink(MakeWavSink(QString::fromStdString(m_strWav), true));

        ASSERT_TRUE(Frame()->Player()->PlayFiles({strFirst, c.strBad, strLast}));
        ASSERT_TRUE(PumpUntilEnded());
        EXPECT_EQ(ClosingSignals(), 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines.front().contains(c.strBad)) << lines.front().toStdString();
        if (c.pszReason) {
            EXPECT_TRUE(lines.front().contains(QString::fromUtf8(c.pszReason)))
                << lines.front().toStdString();
        }
        EXPECT_EQ(StatusLine(), lines.front());
        EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty())
            << m_pScript->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(PlayedPcm() == Joined({DecodedPcmWithTool(strFirst.toStdString()),
                                           DecodedPcmWithTool(strLast.toStdString())}));
    }

    // Nothing of the queue can be played: nothing plays, and every file has its line.
    lines.clear();
    EXPECT_FALSE(Frame()->Player()->PlayFiles({strMissing, strMissing + QStringLiteral("2")}));
    EXPECT_FALSE(View()->IsDeviceOpen());
    EXPECT_EQ(lines.size(), 2u);

    // A single file reports as the open command does: in its message box.
    EXPECT_FALSE(Frame()->Player()->PlayFiles({strMissing}));
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(m_pScript->MessageBoxTexts(),
              QStringList{strMissing + QStringLiteral("\n\nV - No such file or directory - 171.")});
}

TEST_F(QueueTest, NextAndPreviousMoveThroughTheQueueWithoutTheClosingSignal)
{
    WaveOutSetSink(MakeNullSink(false)); // real time: each file is still playing when we move
    const QStringList files = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l3-44k-mono-64.mp3"),
                               Fixture("l3-48k-stereo-128.mp3")};
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_NEXT_FILE));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_PREVIOUS_FILE));
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_NEXT_FILE));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_PREVIOUS_FILE));

    Press(Qt::Key_N);
    EXPECT_EQ(View()->m_strPathName, files[1]);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PREVIOUS_FILE));
    Press(Qt::Key_N);
    EXPECT_EQ(View()->m_strPathName, files[2]);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_NEXT_FILE));
    Press(Qt::Key_N); // nothing after the last file
    EXPECT_EQ(View()->m_strPathName, files[2]);
    Press(Qt::Key_P);
    EXPECT_EQ(View()->m_strPathName, files[1]);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(ClosingSignals(), 0);

    // Stop ends the queue with the closing signal; the next file can still be chosen.
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
    EXPECT_EQ(ClosingSignals(), 1);
    EXPECT_EQ(View()->m_strPathName, files[1]);
    ASSERT_TRUE(Frame()->SendCommand(ID_NEXT_FILE));
    EXPECT_EQ(View()->m_strPathName, files[2]);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(ClosingSignals(), 1);

    // The menu items show the keys.
    EXPECT_TRUE(Frame()->CommandAction(ID_NEXT_FILE)->text().endsWith(QStringLiteral("\tN")));
    EXPECT_TRUE(Frame()->CommandAction(ID_PREVIOUS_FILE)->text().endsWith(QStringLiteral("\tP")));
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

// "Воспроизвести" plays the queue's current file again after Stop or the end; Space runs it
// while nothing plays, and pauses while something does.
TEST_F(QueueTest, PlayPlaysTheCurrentFileAgainAndSpacePlaysWhenStopped)
{
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_PLAY)); // nothing to play yet
    WaveOutSetSink(MakeNullSink(false));
    const QStringList files = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l3-44k-mono-64.mp3")};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    Press(Qt::Key_N);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_PLAY)); // it plays
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PLAY));

    ASSERT_TRUE(Frame()->SendCommand(ID_PLAY));
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(View()->m_strPathName, files[1]);
    EXPECT_LT(View()->ElapsedSeconds(), 0.5);
    Press(Qt::Key_Space);
    EXPECT_TRUE(View()->IsPaused());
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PLAY)); // a held playback goes on with it
    Press(Qt::Key_Space);
    EXPECT_FALSE(View()->IsPaused());

    // Stopped once more, Space plays it again, to its end: each stop and the end sounded the
    // closing signal.
    WaveOutSetSink(MakeNullSink(true));
    ASSERT_TRUE(Frame()->SendCommand(ID_STOP_PLAYBACK));
    ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
    Press(Qt::Key_Space);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(View()->m_strPathName, files[1]);
    ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
    EXPECT_EQ(ClosingSignals(), 3);
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

// One file chosen in the open command while a queue plays replaces the queue: nothing of the
// queue follows it, and its end sounds the closing signal.
TEST_F(QueueTest, OneFileOpenedWhileAQueuePlaysReplacesTheQueue)
{
    WaveOutSetSink(MakeNullSink(false));
    const QStringList files = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l3-44k-mono-64.mp3")};
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    const QString strChosen = Fixture("l2-44k-stereo-128.mp2");
    m_pScript->AnswerFile(strChosen);
    WaveOutSetSink(MakeNullSink(true));
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_MP3));
    EXPECT_EQ(Frame()->Player()->Queue().Files(), QStringList{strChosen});
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_NEXT_FILE));
    m_beeps.clear();
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(View()->m_strPathName, strChosen);
    EXPECT_EQ(ClosingSignals(), 1);
}

// Shuffled, the queue plays each file once in an order drawn at random; repeated, it starts
// again after its last file, or the file plays again. The commands are checked while on.
TEST_F(QueueTest, ShuffleAndRepeatChooseTheOrderOfPlay)
{
    const QStringList files = {Fixture("l3-44k-stereo-128.mp3"), Fixture("l3-44k-mono-64.mp3"),
                               Fixture("l2-44k-stereo-128.mp2"), Fixture("l3-48k-stereo-128.mp3")};
    QStringList started;
    QObject::connect(Frame()->Player(), &CPlaybackController::Started, Frame(),
                     [&started](const QString& strPath) { started << strPath; });
    WaveOutSetSink(MakeNullSink(true));
    const auto fnChecked = [this](UINT nID) {
        CRecordingCmdUI ui(nID);
        if (nID == ID_SHUFFLE)
            Frame()->OnUpdateShuffle(&ui);
        else if (nID == ID_REPEAT_QUEUE)
            Frame()->OnUpdateRepeatQueue(&ui);
        else
            Frame()->OnUpdateRepeatFile(&ui);
        return ui.m_nCheck != 0;
    };

    Frame()->Player()->SeedShuffle(7);
    ASSERT_TRUE(Frame()->SendCommand(ID_SHUFFLE));
    EXPECT_TRUE(fnChecked(ID_SHUFFLE));
    ASSERT_TRUE(Frame()->Player()->PlayFiles(files));
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(ClosingSignals(), 1);
    ASSERT_EQ(started.size(), files.size());
    QStringList sorted = started;
    sorted.sort();
    QStringList expected = files;
    expected.sort();
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(started, files) << "seed 7 draws another order than the list's";
    ASSERT_TRUE(Frame()->SendCommand(ID_SHUFFLE));
    EXPECT_FALSE(Frame()->Player()->IsShuffled());

    // The queue again after its last file: stopped by hand on its third start.
    struct SCase
    {
        UINT nCommand;
        QStringList expected;
    };
    const SCase cases[] = {
        {ID_REPEAT_QUEUE, {files[0], files[1], files[0]}},
        {ID_REPEAT_FILE, {files[0], files[0], files[0]}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nCommand);
        ASSERT_TRUE(Frame()->SendCommand(c.nCommand));
        EXPECT_TRUE(fnChecked(c.nCommand));
        started.clear();
        ASSERT_TRUE(Frame()->Player()->PlayFiles({files[0], files[1]}));
        ASSERT_TRUE(PumpUntil([&] { return started.size() >= 3; }));
        EXPECT_EQ(started.mid(0, 3), c.expected);
        ASSERT_TRUE(Frame()->SendCommand(c.nCommand)); // off again
        EXPECT_FALSE(fnChecked(c.nCommand));
        Frame()->Player()->Stop();
        ASSERT_TRUE(PumpUntil([this] { return !View()->IsDeviceOpen(); }));
    }
}

TEST_F(QueueTest, TheOpenDialogWithSeveralFilesPlaysThemAndTheOneFileDialogStays)
{
    const QStringList files = {Fixture("l3-44k-mono-64.mp3"), Fixture("l3-44k-stereo-128.mp3")};
    m_pScript->AnswerFiles(files);
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_MP3_FILES));
    ASSERT_EQ(m_pScript->Dialogs().size(), 1u);
    EXPECT_TRUE(m_pScript->Dialogs().back().bMultiple);
    EXPECT_EQ(Frame()->Player()->Queue().Files(), files);
    EXPECT_EQ(View()->m_strPathName, files[0]);
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_TRUE(PlayedPcm() == Joined({DecodedPcmWithTool(files[0].toStdString()),
                                       DecodedPcmWithTool(files[1].toStdString())}));

    // Cancelled: nothing changes.
    m_pScript->AnswerCancel();
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_MP3_FILES));
    EXPECT_EQ(Frame()->Player()->Queue().Files(), files);
    EXPECT_FALSE(View()->IsDeviceOpen());

    // The open command of the "Действия" menu still asks for one file.
    m_pScript->AnswerFile(files[1]);
    ASSERT_TRUE(Frame()->SendCommand(ID_OPEN_MP3));
    EXPECT_FALSE(m_pScript->Dialogs().back().bMultiple);
    EXPECT_EQ(View()->m_strPathName, files[1]);
}

TEST_F(QueueTest, DroppedFilesAndFoldersPlayInOrder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("CD 2")));
    struct SCopy
    {
        const char* pszFixture;
        const char* pszName;
    };
    const SCopy copies[] = {
        {"l3-44k-mono-64.mp3", "10 last.mp3"},
        {"l3-44k-stereo-128.mp3", "2 second.MP3"},
        {"l2-44k-stereo-128.mp2", "1 first.mp2"},
        {"l3-44k-mono-64.mp3", "CD 2/1 after the folder.mp3"},
    };
    for (const SCopy& copy : copies)
        ASSERT_TRUE(
            QFile::copy(Fixture(copy.pszFixture), dir.filePath(QString::fromUtf8(copy.pszName))));
    QFile cover(dir.filePath(QStringLiteral("cover.jpg")));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.close();

    const QString strSingle = Fixture("l3-44k-bands-128.mp3");
    QMimeData mimeData;
    mimeData.setUrls({QUrl::fromLocalFile(strSingle), QUrl::fromLocalFile(folder.path())});
    const QStringList expected = {strSingle, dir.filePath(QStringLiteral("1 first.mp2")),
                                  dir.filePath(QStringLiteral("2 second.MP3")),
                                  dir.filePath(QStringLiteral("10 last.mp3")),
                                  dir.filePath(QStringLiteral("CD 2/1 after the folder.mp3"))};
    EXPECT_EQ(CMainFrame::DroppedFiles(&mimeData).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());

    // Dropped on the window, as the window system does it.
    const QPoint pt(20, 20);
    QDragEnterEvent enter(pt, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(pt), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->Player()->Queue().Files().join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(View()->m_strPathName, strSingle);
    EXPECT_TRUE(View()->IsDeviceOpen());
}

} // namespace
