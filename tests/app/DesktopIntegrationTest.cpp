// What a desktop player is expected to do beside its commands: a file dropped on the window
// plays through the open command, F11, a double click and Escape switch the full-screen
// picture, and a minimised window stops painting while the sound goes on.
#include "AppTestSupport.h"
#include "FixtureSignals.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"

#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class DesktopIntegrationTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        ASSERT_TRUE(StartPlayer(MakeNullSink(true)));
    }

    // Drags pMimeData over the picture and drops it there as the window system would: the
    // enter event goes to the view and on to the window that takes drops. Returns whether the
    // drop was accepted, and with which action.
    std::pair<bool, Qt::DropAction> Drop(QMimeData* pMimeData,
                                         Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        const QPoint pt(20, 20);
        QDragEnterEvent enter(pt, actions, pMimeData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &enter);
        if (!enter.isAccepted())
            return {false, Qt::IgnoreAction};
        QDropEvent drop(QPointF(pt), actions, pMimeData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &drop);
        // The open command runs once the drop has been answered.
        QCoreApplication::processEvents();
        return {drop.isAccepted(), drop.dropAction()};
    }

    static QMimeData* Files(const std::vector<std::string>& paths)
    {
        auto* pMimeData = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& strPath : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(strPath));
        pMimeData->setUrls(urls);
        return pMimeData;
    }

    bool BarsShown() const
    {
        return !Frame()->menuBar()->isHidden() && !Frame()->m_toolBar->isHidden() &&
               !Frame()->m_statusBar->isHidden();
    }
    bool BarsHidden() const
    {
        return Frame()->menuBar()->isHidden() && Frame()->m_toolBar->isHidden() &&
               Frame()->m_statusBar->isHidden();
    }
};

// ---- Drag and drop ----

TEST_F(DesktopIntegrationTest, ADroppedFilePlaysExactlyWhatTheDecodeToolWrites)
{
    const std::string strFile = FixturePath("l3-44k-stereo-128.mp3");
    const std::string strWav = TempPath(".wav");
    WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
    View()->SetPaintAfterEachNotification(true);

    std::unique_ptr<QMimeData> pMimeData(Files({strFile}));
    const auto [bAccepted, eAction] = Drop(pMimeData.get());
    EXPECT_TRUE(bAccepted);
    EXPECT_EQ(eAction, Qt::CopyAction); // never a move: the source keeps its file
    ASSERT_TRUE(View()->IsDeviceOpen());
    EXPECT_EQ(View()->m_strPathName.toStdString(), strFile);
    EXPECT_EQ(View()->m_bFileChosen, 1);
    ASSERT_TRUE(PumpUntilClosed());

    // No dialog was shown and nothing went wrong; the picture moved with the sound.
    EXPECT_TRUE(m_pScript->Dialogs().empty());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty())
        << m_pScript->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Frame()->windowTitle().endsWith(QString::fromStdString(strFile)));
    const std::vector<uint8_t> expected = DecodeWithTool(strFile);
    ASSERT_GT(expected.size(), 44u);
    const std::vector<uint8_t> played = ReadWholeFile(strWav);
    std::remove(strWav.c_str());
    EXPECT_TRUE(played == expected)
        << "played " << played.size() << " bytes, expected " << expected.size();
}

TEST_F(DesktopIntegrationTest, OnlyALocalFileIsTakenAndOfSeveralTheFirst)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string strFirst = FixturePath("l3-44k-mono-64.mp3");
    const std::string strSecond = FixturePath("l2-44k-mono-96.mp2");

    struct SCase
    {
        const char* pszName;
        std::function<QMimeData*()> fnMimeData;
        Qt::DropActions actions;
        const std::string* pExpected; // the file that plays; null: the drop is refused
    };
    const SCase cases[] = {
        {"two files",
         [&] {
             return Files({strFirst, strSecond});
         },
         Qt::CopyAction, &strFirst},
        // (A dropped http or https link plays as a stream; the stream tests drop one.)
        {"an address of another scheme",
         [] {
             auto* p = new QMimeData;
             p->setUrls({QUrl(QStringLiteral("ftp://example.org/song.mp3"))});
             return p;
         },
         Qt::CopyAction, nullptr},
        {"an address of another scheme before a file",
         [&] {
             auto* p = Files({strFirst});
             p->setUrls({QUrl(QStringLiteral("ftp://example.org/song.mp3")), p->urls().first()});
             return p;
         },
         Qt::CopyAction, nullptr},
        {"text naming a file",
         [&] {
             auto* p = new QMimeData;
             p->setText(QString::fromStdString(strFirst));
             return p;
         },
         Qt::CopyAction, nullptr},
        {"a folder", [&] { return Files({folder.path().toStdString()}); }, Qt::CopyAction, nullptr},
        {"a file offered only to be moved", [&] { return Files({strFirst}); }, Qt::MoveAction,
         nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QString strPathBefore = View()->m_strPathName;
        std::unique_ptr<QMimeData> pMimeData(c.fnMimeData());
        const auto [bAccepted, eAction] = Drop(pMimeData.get(), c.actions);
        EXPECT_EQ(bAccepted, c.pExpected != nullptr);
        if (c.pExpected) {
            EXPECT_EQ(View()->m_strPathName.toStdString(), *c.pExpected);
            EXPECT_TRUE(View()->IsDeviceOpen());
            EXPECT_TRUE(PumpUntilClosed());
        } else {
            EXPECT_EQ(View()->m_strPathName, strPathBefore);
            EXPECT_FALSE(View()->IsDeviceOpen());
        }
    }
    EXPECT_TRUE(m_pScript->Dialogs().empty());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

TEST_F(DesktopIntegrationTest, ADropWhilePlayingStopsTheEarlierPlaybackFirst)
{
    WaveOutSetSink(MakeNullSink(false)); // real time: the first file is still playing
    const std::string strFirst = FixturePath("l3-44k-stereo-128.mp3");
    const std::string strSecond = FixturePath("l3-44k-mono-64.mp3");
    std::unique_ptr<QMimeData> pFirst(Files({strFirst}));
    ASSERT_TRUE(Drop(pFirst.get()).first);
    ASSERT_TRUE(View()->m_bPlaying);
    EXPECT_TRUE(m_beeps.empty());

    std::unique_ptr<QMimeData> pSecond(Files({strSecond}));
    ASSERT_TRUE(Drop(pSecond.get()).first);
    // The first device was stopped and closed (its close beeps: a pause, then the tones)
    // before the second opened.
    ASSERT_FALSE(m_beeps.empty());
    EXPECT_EQ(m_beeps.front(), 0);
    EXPECT_EQ(View()->m_strPathName.toStdString(), strSecond);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_TRUE(View()->IsDeviceOpen());
    EXPECT_TRUE(m_pScript->MessageBoxTexts().isEmpty());
}

// ---- Full-screen picture ----

TEST_F(DesktopIntegrationTest, F11AndEscapeSwitchTheFullScreenPictureAndItsBars)
{
    ASSERT_TRUE(BarsShown());
    const QSize szView = View()->QWidget::size();

    QTest::keyClick(Frame(), Qt::Key_F11);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Frame()->IsFullScreenView());
    EXPECT_TRUE(Frame()->isFullScreen());
    EXPECT_TRUE(BarsHidden());
    // The picture alone fills the window, drawn to be scaled up where the screen is wider than
    // the modes draw.
    EXPECT_EQ(View()->geometry(), Frame()->rect());
    EXPECT_NE(View()->QWidget::size(), szView);
    EXPECT_TRUE(View()->IsFullScreenPicture());

    QTest::keyClick(Frame(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Frame()->IsFullScreenView());
    EXPECT_FALSE(Frame()->isFullScreen());
    EXPECT_TRUE(BarsShown());
    EXPECT_FALSE(View()->IsFullScreenPicture());
    EXPECT_EQ(View()->PictureSize(), View()->DeviceClientSize());

    // F11 toggles both ways; Escape outside full screen does nothing.
    QTest::keyClick(Frame(), Qt::Key_F11);
    EXPECT_TRUE(Frame()->IsFullScreenView());
    QTest::keyClick(Frame(), Qt::Key_F11);
    EXPECT_FALSE(Frame()->IsFullScreenView());
    QTest::keyClick(Frame(), Qt::Key_Escape);
    EXPECT_FALSE(Frame()->IsFullScreenView());
    EXPECT_TRUE(BarsShown());
}

TEST_F(DesktopIntegrationTest, ADoubleClickOnThePictureTogglesFullScreenAndHiddenBarsStayHidden)
{
    // The user has hidden the toolbar: it stays hidden after the full screen.
    ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_TOOLBAR));
    ASSERT_TRUE(Frame()->m_toolBar->isHidden());

    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(Frame()->IsFullScreenView());
    EXPECT_TRUE(BarsHidden());
    // Only the left button's double click.
    QTest::mouseDClick(View(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(Frame()->IsFullScreenView());

    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(Frame()->IsFullScreenView());
    EXPECT_FALSE(Frame()->isFullScreen());
    EXPECT_FALSE(Frame()->menuBar()->isHidden());
    EXPECT_FALSE(Frame()->m_statusBar->isHidden());
    EXPECT_TRUE(Frame()->m_toolBar->isHidden());

    // Leaving full screen by other means (the window manager) brings the bars back too.
    Frame()->SetFullScreenView(true);
    Frame()->showNormal();
    EXPECT_FALSE(Frame()->IsFullScreenView());
    EXPECT_FALSE(Frame()->menuBar()->isHidden());
    EXPECT_FALSE(View()->IsFullScreenPicture());
}

// Each key that changes the picture's size (F11, Escape, Q for the queue window beside the view)
// leaves nothing of the picture drawn at the old size: a sonogram that has filled the view and
// goes on for a few rows after the key has only those rows drawn, the rest in the background.
TEST_F(DesktopIntegrationTest, AKeyThatChangesThePicturesSizeLeavesNoOldPictureBehind)
{
    CVirelmoView* pView = View();
    pView->m_crBackground = RGB(0, 0, 40);
    pView->m_nViewMode = VIEW_SONOGRAM;
    CMpegAudioDecoder& dec = pView->m_decoder;
    dec.m_nSpectrumGranules = 2;
    dec.m_nSpectrumChannels = 2;
    int nStep = 0;
    // One step of loud lines that change from step to step.
    const auto paintStep = [&] {
        for (int gr = 0; gr < 2; ++gr)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < SPECTRUM_LINES; ++i)
                    dec.m_dSpectrum[gr][ch][i] = 1.0 + std::sin(0.05 * i + 0.7 * nStep + gr);
        ++nStep;
        pView->InvalidateView(false);
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
    };
    // Rows of the picture above its bottom nRows with a pixel not in the background.
    const auto drawnRowsAbove = [pView](int nRows) {
        const QImage& picture = pView->Surface();
        const QRgb pxBackground = PixelFromColorRef(pView->m_crBackground) & 0xFFFFFF;
        int nDrawn = 0;
        for (int y = 0; y < picture.height() - nRows; ++y) {
            const auto* pRow = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            nDrawn += std::any_of(pRow, pRow + picture.width(), [pxBackground](QRgb px) {
                return (px & 0xFFFFFF) != pxBackground;
            });
        }
        return nDrawn;
    };

    const struct
    {
        const char* pszName;
        Qt::Key eKey;
    } keys[] = {{"full screen", Qt::Key_F11},
                {"out of full screen", Qt::Key_Escape},
                {"the queue window shown", Qt::Key_Q},
                {"the queue window hidden", Qt::Key_Q}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.pszName);
        const QSize szBefore = pView->PictureSize();
        for (int n = 0; n < szBefore.height(); ++n)
            paintStep();
        ASSERT_EQ(drawnRowsAbove(0), szBefore.height()) << "the sonogram fills the view";
        QTest::keyClick(Frame(), key.eKey);
        QCoreApplication::processEvents();
        ASSERT_NE(pView->PictureSize(), szBefore);
        // The steps since the key: at most the paint that showed the new size and these.
        for (int n = 0; n < 5; ++n)
            paintStep();
        EXPECT_EQ(drawnRowsAbove(6), 0);
    }
    EXPECT_FALSE(Frame()->IsFullScreenView());
    EXPECT_FALSE(Frame()->QueueWindow()->isVisible());
}

// ---- Idle cost ----

TEST_F(DesktopIntegrationTest, AMinimisedWindowStopsPaintingWhileTheSoundGoesOn)
{
    const std::string strFile = FixturePath("l3-44k-stereo-128.mp3");
    View()->SetPaintAfterEachNotification(true); // as --fast has it
    int nPaints = 0;
    View()->SetAfterPaintHook([&nPaints](const QImage&) { ++nPaints; });

    // Shown: one paint per decoded frame.
    ASSERT_TRUE(Frame()->Player()->OpenFile(QString::fromStdString(strFile)).IsPlaying());
    ASSERT_TRUE(PumpUntilClosed());
    const int nShownPaints = nPaints;
    EXPECT_GT(nShownPaints, 50);

    // Minimised: the whole file is decoded and played, and nothing is painted.
    Frame()->showMinimized();
    QCoreApplication::processEvents();
    nPaints = 0;
    const std::string strWav = TempPath(".wav");
    WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
    ASSERT_TRUE(Frame()->Player()->OpenFile(QString::fromStdString(strFile)).IsPlaying());
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(nPaints, 0);
    const std::vector<uint8_t> played = ReadWholeFile(strWav);
    std::remove(strWav.c_str());
    EXPECT_EQ(played.size(), DecodeWithTool(strFile).size());

    // Shown again: the picture goes on from the next paint.
    Frame()->showNormal();
    QCoreApplication::processEvents();
    EXPECT_GE(nPaints, 1);

    // Hidden altogether: no paints either.
    Frame()->hide();
    nPaints = 0;
    WaveOutSetSink(MakeNullSink(true));
    ASSERT_TRUE(Frame()->Player()->OpenFile(QString::fromStdString(strFile)).IsPlaying());
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(nPaints, 0);
    View()->SetAfterPaintHook(nullptr);
}

} // namespace
