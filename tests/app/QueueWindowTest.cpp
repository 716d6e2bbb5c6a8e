// The queue window "Очередь": the key Q shows it, it lists the queue with the playing entry
// marked, a double click plays an entry, Delete takes one out, a move and files dropped from
// outside change the queue, and the list follows every change.
#include "AppTestSupport.h"
#include "TestFiles.h"
#include "app/AppResource.h"
#include "platform/FileSinks.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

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
    QMimeData mimeData;
    mimeData.setUrls({QUrl::fromLocalFile(files[0])});
    const QPoint pt = List()->viewport()->rect().center();
    QDragEnterEvent enter(pt, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(pt), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &drop);
    EXPECT_EQ(Frame()->Player()->Queue().Files(), (QStringList{files[2], files[1], files[0]}));
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(View()->m_strPathName, files[2]);

    // Q again hides it.
    QTest::keyClick(Frame(), Qt::Key_Q);
    EXPECT_FALSE(Frame()->QueueWindow()->isVisible());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

} // namespace
