// The view as a window: its state after construction, the initial update, erasing, resizing
// with the size text in the frame's status bar, the small-window switch, the background colour
// through the colour dialog, the wave-out notifications reaching the view, and teardown.
#include "EventPump.h"
#include "FinishListener.h"
#include "GoldenPicture.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "ViewTestSupport.h"
#include "WavReader.h"
#include "framework/Document.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"
#include "platform/XcbWindowOutput.h"
#include "view/Resource.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class ViewWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenSizeOverride(1024, 768);
        m_pScript = std::make_shared<CScriptedDialogs>();
        SetDialogProvider(m_pScript);
        m_fnOldBeep = SetBeepOutput(BeepOutput()); // the close notification beeps
    }
    void TearDown() override
    {
        SetBeepOutput(m_fnOldBeep);
        SetDialogProvider(nullptr);
        SetScreenSizeOverride(0, 0);
    }

    // Renders the view as its paint event would (erasing first when an erase is pending) and
    // returns its surface. A view without a document draws nothing over the erase.
    static QImage Painted(CVirelmoView& view)
    {
        view.grab();
        return view.Surface();
    }

    // True when every pixel of image has colour cr.
    static bool AllPixels(const QImage& image, COLORREF cr)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (ColorRefFromPixel(image.pixel(x, y)) != cr)
                    return false;
            }
        }
        return !image.isNull();
    }

    std::shared_ptr<CScriptedDialogs> m_pScript;
    BeepOutput m_fnOldBeep;
};

// A main window with a status bar and the view as its client, shown on the offscreen screen.
struct SFrameWithView
{
    QMainWindow frame;
    CVirelmoView* pView;

    SFrameWithView() : pView(new CVirelmoView)
    {
        frame.setStatusBar(new QStatusBar);
        frame.setCentralWidget(pView);
    }
};

// What the screen shows of the frame's view.
QImage ViewOnScreen(SFrameWithView& shown)
{
    const CVirelmoView& view = *shown.pView;
    const QPoint ptView = view.mapTo(&shown.frame, QPoint(0, 0));
    return shown.frame.windowHandle()
        ->screen()
        ->grabWindow(shown.frame.winId(), ptView.x(), ptView.y(), view.QWidget::width(),
                     view.QWidget::height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(ViewWindowTest, ConstructionSetsTheDocumentedStartingState)
{
    CVirelmoView view;
    EXPECT_TRUE(view.m_strPathName.isEmpty());
    EXPECT_EQ(view.m_bFileChosen, 0);
    EXPECT_EQ(view.m_strStatus, QString::fromUtf8("Нет сообщения"));
    EXPECT_FALSE(view.m_bPlaying);
    EXPECT_EQ(view.m_hWaveOut, nullptr);
    EXPECT_EQ(view.m_pPcmBlock, nullptr);
    for (short* pBuffer : view.m_pPcmBuf)
        EXPECT_EQ(pBuffer, nullptr);
    EXPECT_EQ(view.m_dSampleRate, 44100.0); // the tables are built for 44100 Hz
    EXPECT_EQ(view.m_bSmallWindow, 0);
    EXPECT_EQ(view.m_crBackground, 0u);
    EXPECT_EQ(view.pColorRef[0], nullptr);
    EXPECT_EQ(view.pColorRef[1], nullptr);
    EXPECT_EQ(view.m_nRow, 0);
    EXPECT_EQ(view.m_bRandomView, 0);
    EXPECT_EQ(view.m_nViewMode, VIEW_BONFIRE_SONOGRAM);
    EXPECT_EQ(view.m_nSmallWidth, 98);
    EXPECT_EQ(view.m_nSmallHeight, 65);
}

TEST_F(ViewWindowTest, InitialUpdateMeasuresTheScreenAndClearsTheColourHistory)
{
    struct SCase
    {
        int nScreenWidth;
        int nScreenHeight;
        int nColorRefLen;
    };
    const SCase cases[] = {{1024, 768, 512}, {1023, 600, 511}, {1920, 1080, 960}, {1, 1, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nScreenWidth);
        SetScreenSizeOverride(c.nScreenWidth, c.nScreenHeight);
        CVirelmoView view;
        view.resize(300, 200);
        view.OnInitialUpdate();
        EXPECT_EQ(view.m_nScreenWidth, c.nScreenWidth);
        EXPECT_EQ(view.m_nScreenHeight, c.nScreenHeight);
        ASSERT_EQ(view.m_nColorRefLen, c.nColorRefLen);
        ASSERT_NE(view.pColorRef[0], nullptr);
        ASSERT_NE(view.pColorRef[1], nullptr);
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < c.nColorRefLen; ++i)
                ASSERT_EQ(view.pColorRef[ch][i], 0u) << ch << " " << i;
        }
        EXPECT_EQ(view.m_dTotalLevel[0], -1000.0);
        EXPECT_EQ(view.m_dTotalLevel[1], -1000.0);
        EXPECT_EQ(view.m_nRow, 199); // client height - 1
        EXPECT_EQ(view.m_nPaintCount, 100);
    }
}

TEST_F(ViewWindowTest, ANewInitialUpdateRestartsTheHistoryAndCounterButKeepsTheUsersChoices)
{
    CVirelmoView view;
    view.resize(120, 80);
    view.OnInitialUpdate();
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < view.m_nColorRefLen; ++i)
            view.pColorRef[ch][i] = RGB(1, 2, 3);
    }
    view.m_dTotalLevel[0] = view.m_dTotalLevel[1] = -3.0;
    view.m_nPaintCount = 5000;
    view.m_nViewMode = VIEW_ROLLING_WAVES;
    view.m_crBackground = RGB(10, 20, 30);
    view.m_bSmallWindow = 1;
    view.m_bRandomView = 1;

    view.OnInitialUpdate();

    EXPECT_EQ(view.m_nColorRefLen, 512);
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < view.m_nColorRefLen; ++i)
            ASSERT_EQ(view.pColorRef[ch][i], 0u);
    }
    EXPECT_EQ(view.m_dTotalLevel[0], -1000.0);
    EXPECT_EQ(view.m_nPaintCount, 100);
    EXPECT_EQ(view.m_nRow, 79);
    EXPECT_EQ(view.m_nViewMode, VIEW_ROLLING_WAVES);
    EXPECT_EQ(view.m_crBackground, RGB(10, 20, 30));
    EXPECT_EQ(view.m_bSmallWindow, 1);
    EXPECT_EQ(view.m_bRandomView, 1);
}

TEST_F(ViewWindowTest, EraseFillsTheWholeClientAreaNotOnlyTheDrawingArea)
{
    struct SCase
    {
        int nWidth;
        int nHeight;
        BOOL bSmall;
    };
    // Wider than the two channels' 1152 columns, and with the drawing confined to the corner.
    const SCase cases[] = {{64, 48, FALSE}, {1300, 20, FALSE}, {300, 200, TRUE}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nWidth);
        CVirelmoView view;
        view.resize(c.nWidth, c.nHeight);
        view.m_bSmallWindow = c.bSmall;
        view.m_crBackground = RGB(12, 34, 56);
        QImage surface(c.nWidth, c.nHeight, QImage::Format_RGB32);
        surface.fill(Qt::white);
        CDC dc(&surface);
        EXPECT_EQ(view.OnEraseBkgnd(&dc), TRUE);
        EXPECT_TRUE(AllPixels(surface, RGB(12, 34, 56)));
    }
}

TEST_F(ViewWindowTest, InitialUpdateSmallWindowAndColourChangeEachEraseBeforeTheNextPaint)
{
    CVirelmoView view;
    view.resize(40, 30);
    view.m_crBackground = RGB(200, 0, 0);
    ASSERT_TRUE(AllPixels(Painted(view), RGB(200, 0, 0))); // the first paint erases

    // A colour set behind the view's back shows only after something erases.
    view.m_crBackground = RGB(0, 200, 0);
    EXPECT_TRUE(AllPixels(Painted(view), RGB(200, 0, 0)));
    view.OnInitialUpdate();
    EXPECT_TRUE(AllPixels(Painted(view), RGB(0, 200, 0)));

    view.m_crBackground = RGB(0, 0, 200);
    view.OnSmallWindow();
    EXPECT_TRUE(AllPixels(Painted(view), RGB(0, 0, 200)));
    view.m_crBackground = RGB(1, 1, 1);
    view.OnSmallWindow();
    EXPECT_TRUE(AllPixels(Painted(view), RGB(1, 1, 1)));
}

TEST_F(ViewWindowTest, SmallWindowTogglesAndItsUpdateHandlerShowsTheCheckMark)
{
    CVirelmoView view;
    view.resize(200, 100);
    for (int nExpected : {1, 0, 1}) {
        EXPECT_TRUE(view.OnCmdMsg(ID_SMALL_WINDOW));
        EXPECT_EQ(view.m_bSmallWindow != 0, nExpected == 1);
        CRecordingCmdUI ui(ID_SMALL_WINDOW);
        ui.SetCheck(nExpected == 1 ? 0 : 1); // the opposite, so the handler must set it
        EXPECT_TRUE(view.OnUpdateCmdMsg(ID_SMALL_WINDOW, &ui));
        EXPECT_EQ(ui.m_nCheck, nExpected);
        EXPECT_TRUE(ui.m_bEnabled);
    }
    EXPECT_EQ(view.size(), QSize(200, 100)); // the window keeps its size
}

TEST_F(ViewWindowTest, ColourDialogOkChangesTheBackgroundAndErasesCancelChangesNothing)
{
    CVirelmoView view;
    view.resize(50, 40);
    view.m_crBackground = RGB(5, 6, 7);
    ASSERT_TRUE(AllPixels(Painted(view), RGB(5, 6, 7)));

    m_pScript->AnswerColor(RGB(250, 128, 1));
    EXPECT_TRUE(view.OnCmdMsg(ID_BACKGROUND_COLOUR));
    EXPECT_EQ(view.m_crBackground, RGB(250, 128, 1));
    EXPECT_TRUE(AllPixels(Painted(view), RGB(250, 128, 1)));

    m_pScript->AnswerCancel();
    view.OnBackgroundColour();
    EXPECT_EQ(view.m_crBackground, RGB(250, 128, 1));

    // Black is a colour like any other.
    m_pScript->AnswerColor(RGB(0, 0, 0));
    view.OnBackgroundColour();
    EXPECT_EQ(view.m_crBackground, 0u);
    EXPECT_TRUE(AllPixels(Painted(view), 0));

    const auto& dialogs = m_pScript->Dialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].eKind, CScriptedDialogs::EKind::Color);
    EXPECT_EQ(dialogs[0].crInitial, RGB(5, 6, 7)); // opened on the current colour
    EXPECT_EQ(dialogs[1].crInitial, RGB(250, 128, 1));
    EXPECT_TRUE(m_pScript->MessageBoxes().empty());
}

TEST_F(ViewWindowTest, ASizeShowsItsTextInTheStatusBarOnlyWhileTheFrameIsVisible)
{
    SFrameWithView hidden;
    hidden.pView->m_strMessage = QStringLiteral("before");
    hidden.pView->m_nRow = 55;
    hidden.pView->OnSize(0, 800, 600);
    EXPECT_EQ(hidden.pView->m_strMessage, QStringLiteral("before"));
    EXPECT_TRUE(hidden.frame.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(hidden.pView->m_nRow, 0); // the levels are reset all the same

    SFrameWithView shown;
    shown.frame.show();
    shown.pView->m_nRow = 55;
    shown.pView->m_nWavePos = 9;
    shown.pView->m_dBandPeak[1][0] = 12.0;
    shown.pView->OnSize(0, 800, 600);
    EXPECT_EQ(shown.pView->m_strMessage, QStringLiteral("800 x 600"));
    EXPECT_EQ(shown.frame.statusBar()->currentMessage(), QStringLiteral("800 x 600"));
    EXPECT_EQ(shown.pView->m_nRow, 0);
    EXPECT_EQ(shown.pView->m_nWavePos, 0);
    EXPECT_EQ(shown.pView->m_dBandPeak[1][0], -300.0);
}

TEST_F(ViewWindowTest, ResizingTheShownViewResizesTheSurfaceAndReportsTheNewSize)
{
    SFrameWithView shown;
    shown.frame.resize(400, 300);
    shown.frame.show();
    QApplication::processEvents();
    shown.pView->m_crBackground = RGB(9, 9, 9);

    shown.frame.resize(520, 330);
    QApplication::processEvents();
    const QSize szView = shown.pView->size();
    EXPECT_EQ(shown.pView->Surface().size(), szView);
    EXPECT_EQ(shown.frame.statusBar()->currentMessage(),
              QStringLiteral("%1 x %2").arg(szView.width()).arg(szView.height()));
}

// Paints asked for while the picture is on screen are drawn ahead of Qt's paint and shown by
// moving what the window shows where the picture scrolled (the sonogram) or by showing it whole:
// either way the window must show exactly the surface after every paint, in every mode, also
// after a resize and an erase in between.
TEST_F(ViewWindowTest, TheWindowShowsExactlyTheSurfaceAfterEveryPaintInEveryMode)
{
    SFrameWithView shown;
    CDocument document;
    shown.pView->SetDocument(&document);
    shown.frame.resize(300, 160);
    shown.frame.show();
    QApplication::processEvents();
    CVirelmoView& view = *shown.pView;
    view.OnInitialUpdate();
    view.OnResetLevels();

    auto expectShownIsSurface = [&](int nStep) {
        const QImage screen = ViewOnScreen(shown);
        const QImage& surface = view.Surface();
        ASSERT_EQ(screen.size(), surface.size()) << "step " << nStep;
        EXPECT_EQ(CountDifferingPixels(screen, surface), 0)
            << "mode " << view.m_nViewMode << ", step " << nStep;
    };

    CMpegAudioDecoder& dec = view.m_decoder;
    dec.m_nSpectrumGranules = 2;
    dec.m_nSpectrumChannels = 2;
    int nStep = 0;
    for (int nMode = VIEW_SONOGRAM; nMode <= VIEW_BETWEEN_SONOGRAMS; ++nMode) {
        view.m_nViewMode = nMode;
        for (int n = 0; n < 12; ++n, ++nStep) {
            // Lines that change from paint to paint, loud enough to draw.
            for (int gr = 0; gr < 2; ++gr)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < SPECTRUM_LINES; ++i)
                        dec.m_dSpectrum[gr][ch][i] =
                            0.5 * (1.0 + std::sin(0.05 * i * (1 + ch) + 0.7 * nStep + gr));
            if (nStep == 30)
                shown.frame.resize(320, 170);
            view.InvalidateView(nStep == 50);
            for (int k = 0; k < 3; ++k)
                QApplication::processEvents();
            expectShownIsSurface(nStep);
        }
    }
    // On X the steps went to the window straight from the surface, which a server that offers
    // shared memory shares (also after the resize, which made a new picture).
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(view.IsShowingStepsDirectly());
        EXPECT_EQ(view.IsSharingPictureWithWindow(), CXcbWindowOutput::ServerOffersSharedMemory());
    }
}

// ---- The full-screen picture ----

// What the window of a top-level view shows.
QImage ShownOnScreen(CVirelmoView& view)
{
    return view.windowHandle()
        ->screen()
        ->grabWindow(view.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels of shown that are not the picture's pixel scaled up by nFactor (each picture pixel a
// square of nFactor x nFactor), or -1 when the sizes do not match.
long long CountNotScaledPixels(const QImage& shown, const QImage& picture, int nFactor)
{
    if (shown.width() != picture.width() * nFactor || shown.height() != picture.height() * nFactor)
        return -1;
    long long nDiffering = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* pShown = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* pPicture = reinterpret_cast<const QRgb*>(picture.constScanLine(y / nFactor));
        for (int x = 0; x < shown.width(); ++x)
            nDiffering += (pShown[x] & 0xFFFFFF) != (pPicture[x / nFactor] & 0xFFFFFF);
    }
    return nDiffering;
}

// Loud lines that change from step to step, so that every mode draws.
void SetChangingSpectrum(CVirelmoView& view, int nStep)
{
    CMpegAudioDecoder& dec = view.m_decoder;
    dec.m_nSpectrumGranules = 2;
    dec.m_nSpectrumChannels = 2;
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < SPECTRUM_LINES; ++i)
                dec.m_dSpectrum[gr][ch][i] =
                    0.5 * (1.0 + std::sin(0.05 * i * (1 + ch) + 0.7 * nStep + gr));
}

// Asks for a paint and lets the event loop draw and show it (a step, then Qt's paint).
void PaintStep(CVirelmoView& view, int nStep, bool bErase = false)
{
    SetChangingSpectrum(view, nStep);
    view.InvalidateView(bErase);
    for (int k = 0; k < 3; ++k)
        QApplication::processEvents();
}

// Another window over part of the picture: the steps shown meanwhile must not move what the
// window no longer has on screen, and once the other window goes, the part it covered shows the
// picture again (also when no step came in between).
// Lets a window system that works apart from the program (X) answer what it was asked to do.
void LetTheWindowSystemCatchUp()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

TEST_F(ViewWindowTest, AWindowOverThePictureNeitherSpoilsTheStepsNorLeavesAnOldPictureBehind)
{
    SFrameWithView shown;
    CDocument document;
    shown.pView->SetDocument(&document);
    shown.frame.setGeometry(40, 40, 300, 200);
    shown.frame.show();
    QApplication::processEvents();
    CVirelmoView& view = *shown.pView;
    view.OnInitialUpdate();
    view.OnResetLevels();
    view.m_nViewMode = VIEW_SONOGRAM;

    // The pixels of what the screen shows of the view, outside rcCovered (view coordinates),
    // that differ from the surface.
    auto countDifferingOutside = [&](const QRect& rcCovered) {
        const QImage screen = ViewOnScreen(shown);
        const QImage& surface = view.Surface();
        if (screen.size() != surface.size())
            return -1LL;
        long long nDiffering = 0;
        for (int y = 0; y < surface.height(); ++y) {
            const auto* pShown = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            const auto* pSurface = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
            for (int x = 0; x < surface.width(); ++x) {
                if (!rcCovered.contains(x, y))
                    nDiffering += (pShown[x] & 0xFFFFFF) != (pSurface[x] & 0xFFFFFF);
            }
        }
        return nDiffering;
    };

    // Rows that differ from step to step all over the picture.
    const int nFull = view.QWidget::height();
    int nStep = 0;
    for (; nStep < nFull; ++nStep)
        PaintStep(view, nStep);
    ASSERT_EQ(countDifferingOutside(QRect()), 0);

    // A window over the middle of the picture: the sonogram moves rows up from under it.
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::magenta));
    const QRect rcCovered(80, 60, 120, 60);
    cover.setGeometry(QRect(view.mapToGlobal(rcCovered.topLeft()), rcCovered.size()));
    cover.show();
    LetTheWindowSystemCatchUp();
    for (; nStep < nFull + 6; ++nStep) {
        PaintStep(view, nStep);
        EXPECT_EQ(countDifferingOutside(rcCovered), 0) << "step " << nStep;
    }

    // Gone again after steps shown straight to the window, with no step since.
    cover.hide();
    LetTheWindowSystemCatchUp();
    for (; nStep < nFull + 10; ++nStep)
        PaintStep(view, nStep);
    const QRect rcSecond(40, 50, 100, 50);
    cover.setGeometry(QRect(view.mapToGlobal(rcSecond.topLeft()), rcSecond.size()));
    cover.show();
    LetTheWindowSystemCatchUp();
    cover.hide();
    LetTheWindowSystemCatchUp();
    EXPECT_EQ(countDifferingOutside(QRect()), 0);
}

// The frame's caption is the view's (the status text, "Нет сообщения" at the start) from the
// window's first exposure on, as the framework starts it: shown, the view's initial update,
// then the framework's title. On X the first paint comes before the window is exposed and
// draws no step; the step waits for the exposure.
TEST_F(ViewWindowTest, TheCaptionIsTheViewsFromTheWindowsFirstExposure)
{
    SFrameWithView shown;
    CDocument document;
    shown.pView->SetDocument(&document);
    shown.frame.resize(300, 200);
    shown.frame.show();
    shown.pView->OnInitialUpdate();
    shown.frame.setWindowTitle(QStringLiteral("Untitled - Virelmo"));
    ASSERT_TRUE(
        PumpEventsUntil([&shown] { return shown.frame.windowHandle()->isExposed(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(shown.frame.windowTitle().toStdString(), "Нет сообщения");
}

// A top-level view of a window's size with a document, shown and started as the frame does.
struct SShownView
{
    CDocument document;
    CVirelmoView view;

    explicit SShownView(const QSize& szWindow)
    {
        view.SetDocument(&document);
        view.resize(szWindow);
        view.show();
        QApplication::processEvents();
        view.OnInitialUpdate();
        view.OnResetLevels();
    }
};

// In full screen the picture is drawn at most 1152 pixels wide with the window's aspect ratio
// and shown scaled up to fill the window; where a whole-number factor fits, every window pixel
// is exactly its picture pixel, after every paint in every mode (the paints that move what the
// window shows move it by whole picture pixels).
TEST_F(ViewWindowTest, InFullScreenThePictureIsDrawnSmallerAndShownScaledPixelForPixel)
{
    struct Case
    {
        QSize szWindow;
        QSize szPicture;
        int nFactor;
    };
    const Case cases[] = {{QSize(1920, 1080), QSize(960, 540), 2},
                          {QSize(1366, 768), QSize(683, 384), 2},
                          {QSize(2400, 1350), QSize(800, 450), 3},
                          {QSize(1024, 768), QSize(1024, 768), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWindow.width());
        SShownView shown(c.szWindow);
        CVirelmoView& view = shown.view;
        view.SetFullScreenPicture(true);
        QApplication::processEvents();
        EXPECT_EQ(view.PictureSize(), c.szPicture);
        EXPECT_EQ(view.PictureScale().nFactor, c.nFactor);
        EXPECT_EQ(view.width(), c.szPicture.width());
        EXPECT_EQ(view.Surface().size(), c.szPicture);

        int nStep = 0;
        for (int nMode = VIEW_SONOGRAM; nMode <= VIEW_BETWEEN_SONOGRAMS; ++nMode) {
            view.m_nViewMode = nMode;
            for (int n = 0; n < 3; ++n, ++nStep) {
                PaintStep(view, nStep, nStep == 10);
                EXPECT_EQ(CountNotScaledPixels(ShownOnScreen(view), view.Surface(), c.nFactor), 0)
                    << "mode " << nMode << ", step " << nStep;
            }
        }
    }
}

// Where no whole-number factor fits, the picture is drawn 1152 pixels wide and scaled smoothly
// to the whole window: what the window shows is the picture stretched over it, with no part of
// the window left out.
TEST_F(ViewWindowTest, InFullScreenAPictureWithoutAWholeNumberFactorIsScaledSmoothlyOverAll)
{
    SShownView shown(QSize(1201, 700));
    CVirelmoView& view = shown.view;
    view.SetFullScreenPicture(true);
    QApplication::processEvents();
    ASSERT_EQ(view.PictureSize(), QSize(1152, 671));
    EXPECT_EQ(view.PictureScale().nFactor, 0);

    view.m_nViewMode = VIEW_SONOGRAM;
    for (int nStep = 0; nStep < 40; ++nStep)
        PaintStep(view, nStep);
    const QImage shownImage = ShownOnScreen(view);
    const QImage expected =
        view.Surface().scaled(QSize(1201, 700), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(shownImage.size(), expected.size());
    int nWorst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = shownImage.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            nWorst = std::max({nWorst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                               std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(nWorst, 8);
}

// Leaving full screen draws the picture at the client area's size again and shows it as it is.
TEST_F(ViewWindowTest, LeavingFullScreenDrawsAtTheClientAreasSizeAgain)
{
    SShownView shown(QSize(1920, 1080));
    CVirelmoView& view = shown.view;
    view.SetFullScreenPicture(true);
    QApplication::processEvents();
    ASSERT_EQ(view.Surface().size(), QSize(960, 540));

    view.SetFullScreenPicture(false);
    QApplication::processEvents();
    EXPECT_FALSE(view.IsFullScreenPicture());
    EXPECT_EQ(view.PictureSize(), QSize(1920, 1080));
    EXPECT_EQ(view.Surface().size(), QSize(1920, 1080));
    view.m_nViewMode = VIEW_BONFIRE_SONOGRAM;
    for (int nStep = 0; nStep < 5; ++nStep)
        PaintStep(view, nStep);
    EXPECT_EQ(CountNotScaledPixels(ShownOnScreen(view), view.Surface(), 1), 0);
}

// A new size of the picture (the window resized, a dock beside the view, full screen on or off)
// leaves nothing of the picture drawn at the old size: the step after it erases the picture
// first, so that the window shows exactly what a view started at the new size draws from the
// same lines.
TEST_F(ViewWindowTest, AfterANewSizeOnlyThePictureDrawnAtTheNewSizeIsShown)
{
    enum class EChange
    {
        Resize,
        FullScreenOn,
        FullScreenOff
    };
    struct Case
    {
        const char* pszName;
        QSize szWindow;
        EChange eChange;
        QSize szResized; // for EChange::Resize
        int nMode;
    };
    const Case cases[] = {
        {"narrower, as beside the queue window", QSize(400, 240), EChange::Resize, QSize(300, 240),
         VIEW_BONFIRE_SONOGRAM},
        {"wider and lower", QSize(300, 200), EChange::Resize, QSize(420, 150), VIEW_SONOGRAM},
        {"full screen on", QSize(1920, 1080), EChange::FullScreenOn, QSize(),
         VIEW_BONFIRE_SONOGRAM},
        {"full screen off", QSize(1920, 1080), EChange::FullScreenOff, QSize(), VIEW_FENCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SShownView shown(c.szWindow);
        CVirelmoView& view = shown.view;
        view.m_crBackground = RGB(0, 0, 40);
        view.m_nViewMode = c.nMode;
        if (c.eChange == EChange::FullScreenOff) {
            view.SetFullScreenPicture(true);
            QApplication::processEvents();
        }
        int nLines = 0; // the lines the view holds: those of step nLines
        for (; nLines < 60; ++nLines)
            PaintStep(view, nLines);
        --nLines;

        // Every step from the change on, by the lines it drew (the paint that shows the new
        // size draws one too).
        std::vector<int> drawn;
        view.SetAfterPaintHook([&drawn, &nLines](const QImage&) { drawn.push_back(nLines); });
        if (c.eChange == EChange::Resize)
            view.resize(c.szResized);
        else
            view.SetFullScreenPicture(c.eChange == EChange::FullScreenOn);
        QApplication::processEvents();
        for (int n = 0; n < 8; ++n)
            PaintStep(view, ++nLines);
        view.SetAfterPaintHook(nullptr);

        const SPictureScale scale = view.PictureScale();
        CTestView fresh(scale.szPicture.width(), scale.szPicture.height());
        fresh->m_crBackground = view.m_crBackground;
        fresh.Fill(view.m_crBackground);
        fresh->m_nViewMode = c.nMode;
        for (int nStepLines : drawn) {
            SetChangingSpectrum(fresh.View(), nStepLines);
            fresh.Paint();
        }
        QPoint ptFirst;
        EXPECT_EQ(CountDifferingPixels(view.Surface(), fresh.Surface(), &ptFirst), 0)
            << "first at " << ptFirst.x() << "," << ptFirst.y();
        EXPECT_EQ(CountNotScaledPixels(ShownOnScreen(view), view.Surface(), scale.nFactor), 0);
    }
}

TEST_F(ViewWindowTest, StatusTextNeedsAFrameWithAStatusBarAndMakesNone)
{
    // A view that is its own window has no frame to show it in, and makes no status bar.
    CVirelmoView alone;
    alone.SetStatusBarText(QStringLiteral("nowhere"));
    EXPECT_EQ(alone.window(), static_cast<QWidget*>(&alone));
    EXPECT_TRUE(alone.findChildren<QStatusBar*>().isEmpty());

    // A frame with a status bar shows the text in it.
    QMainWindow frameWithBar;
    auto* pShown = new CVirelmoView;
    frameWithBar.setCentralWidget(pShown);
    QStatusBar* pBar = frameWithBar.statusBar();
    pShown->SetStatusBarText(QStringLiteral("shown"));
    EXPECT_EQ(pBar->currentMessage(), QStringLiteral("shown"));
    EXPECT_EQ(frameWithBar.findChildren<QStatusBar*>().size(), 1);

    // A frame without one gets none, neither from the text nor from a resize.
    QMainWindow frame;
    auto* pView = new CVirelmoView;
    frame.setCentralWidget(pView);
    frame.show();
    pView->SetStatusBarText(QStringLiteral("nowhere"));
    pView->OnSize(0, 10, 10);
    EXPECT_EQ(frame.findChild<QStatusBar*>(), nullptr);
}

TEST_F(ViewWindowTest, WaveOutNotificationsReachTheViewAndTheCloseRunsTheHook)
{
    CVirelmoView view;
    int nClosed = 0;
    CFinishListener listener(&view, [&nClosed]() { ++nClosed; });
    view.m_bPlaying = true;
    view.m_pPcmBlock = new short[PCM_BLOCK_BYTES / 2];
    CWaveOutMessage close(MM_WOM_CLOSE, nullptr, nullptr, 0);
    QCoreApplication::sendEvent(&view, &close);
    EXPECT_EQ(nClosed, 1);
    EXPECT_FALSE(view.m_bPlaying);
    EXPECT_EQ(view.m_pPcmBlock, nullptr);
}

TEST_F(ViewWindowTest, WithPaintAfterEachNotificationAPaintAskedForHappensAtOnce)
{
    for (bool bAtOnce : {false, true}) {
        SCOPED_TRACE(bAtOnce);
        SFrameWithView shown;
        shown.frame.show();
        QApplication::processEvents();
        int nPaints = 0;
        shown.pView->SetAfterPaintHook([&nPaints](const QImage&) { ++nPaints; });
        shown.pView->SetPaintAfterEachNotification(bAtOnce);

        shown.pView->InvalidateView(false);
        CWaveOutMessage other(0, nullptr, nullptr, 0); // a message the view passes on
        QCoreApplication::sendEvent(shown.pView, &other);
        EXPECT_EQ(nPaints, bAtOnce ? 1 : 0);

        // Nothing asked for: no paint.
        QCoreApplication::sendEvent(shown.pView, &other);
        EXPECT_EQ(nPaints, bAtOnce ? 1 : 0);
        QApplication::processEvents();
    }
}

TEST_F(ViewWindowTest, DestroyingTheViewReleasesItsBlocksAndClosesAnOpenDevice)
{
    auto pView = std::make_unique<CVirelmoView>();
    pView->resize(100, 50);
    pView->OnInitialUpdate();
    pView->m_pPcmBlock = new short[PCM_BLOCK_BYTES / 2]();

    // The WAV sink takes one device at a time and completes its file only when the device is
    // closed: both show whether the view closed its device.
    const std::string strWav = TempPath("-destroyed-view.wav");
    const auto pSink = MakeWavSink(QString::fromStdString(strWav), true);
    WaveOutSetSink(pSink);
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 4 * 44100, 4, 16, 0};
    ASSERT_EQ(
        waveOutOpen(&pView->m_hWaveOut, WAVE_MAPPER, &format, pView.get(), 0, CALLBACK_WINDOW),
        MMSYSERR_NOERROR);
    const HWAVEOUT hDevice = pView->m_hWaveOut;
    // A buffer of the view's block still queued: the device must give it back before the
    // block goes.
    WAVEHDR header = {};
    header.lpData = reinterpret_cast<LPSTR>(pView->m_pPcmBlock);
    header.dwBufferLength = PCM_BUFFER_BYTES;
    ASSERT_EQ(waveOutPrepareHeader(hDevice, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(hDevice, &header, sizeof(header)), MMSYSERR_NOERROR);

    pView.reset(); // the sanitizer build reports a PCM block or colour history left behind
    // The notifications of the closed device find no view and do no harm.
    WaveOutDeliverNotifications();

    EXPECT_EQ(waveOutClose(hDevice), MMSYSERR_INVALHANDLE); // already closed
    EXPECT_FALSE(header.dwFlags & WHDR_INQUEUE);            // given back
    // The sink is free again, and the file of the closed device is complete: a header whose
    // sizes match what was played (at most the one buffer).
    HWAVEOUT hAgain = nullptr;
    QObject target;
    EXPECT_EQ(waveOutOpen(&hAgain, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    if (hAgain)
        waveOutClose(hAgain);
    WaveOutDeliverNotifications();
    WaveOutSetSink(nullptr);
    WavAudio audio;
    std::string strError;
    ASSERT_TRUE(ReadWav(strWav, audio, strError)) << strError;
    EXPECT_LE(audio.samples.size() * 2, static_cast<size_t>(PCM_BUFFER_BYTES));
    std::remove(strWav.c_str());
}

} // namespace
