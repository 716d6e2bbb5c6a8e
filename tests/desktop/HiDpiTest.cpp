// On a scaled screen (here Qt's scale factor 2) the picture is drawn in device pixels, one
// spectral line per device pixel as on an unscaled screen, and the toolbar's pixel-art buttons
// are enlarged by whole pixels, never smoothed. The player and its screenshot tool run with the
// scale factor in their environment.
#include "FixtureSignals.h"
#include "TestFiles.h"
#include "app/ToolBarImages.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs program with args on the offscreen screen at the given scale; its exit code, or -1.
int RunScaled(const QString& strProgram, const QStringList& args, const char* pszScale,
              QString* pStdErr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(pszScale));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(environment);
    process.start(strProgram, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return -1;
    *pStdErr = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(HiDpiTest, AtScaleTwoThePictureHasTwiceThePixelsAndIsTheSamePicture)
{
    const QString strPlayer = QString::fromLatin1(VIRELMO_PLAYER);
    ASSERT_TRUE(QFileInfo::exists(strPlayer)) << "build the virelmo target first";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strFile = QString::fromStdString(FixturePath("l3-44k-joint-attacks-128.mp3"));
    const auto fnSnapshot = [&](const char* pszScale, const char* pszSize, const QString& strPng) {
        QString strErr;
        const int nExit = RunScaled(
            strPlayer,
            {QStringLiteral("--play"), strFile, QStringLiteral("--audio"), QStringLiteral("null"),
             QStringLiteral("--fast"), QStringLiteral("--exit-when-done"), QStringLiteral("--mode"),
             QStringLiteral("0"), QStringLiteral("--size"), QString::fromLatin1(pszSize),
             QStringLiteral("--snapshot"), strPng},
            pszScale, &strErr);
        EXPECT_EQ(nExit, 0) << strErr.toStdString();
        return QImage(strPng);
    };
    // 240 x 100 at scale 2 is 480 x 200 device pixels: the same picture as an unscaled
    // 480 x 200 window, pixel for pixel (the screen, too, is measured in device pixels).
    const QImage scaled = fnSnapshot("2", "240x100", dir.filePath(QStringLiteral("scaled.png")));
    const QImage plain = fnSnapshot("1", "480x200", dir.filePath(QStringLiteral("plain.png")));
    ASSERT_EQ(scaled.size(), QSize(480, 200));
    ASSERT_EQ(plain.size(), QSize(480, 200));
    EXPECT_TRUE(scaled.convertToFormat(QImage::Format_RGB32) ==
                plain.convertToFormat(QImage::Format_RGB32));
    // The right channel's lines reach the last device columns, past what the logical width
    // would hold.
    int nDrawn = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 400; x < 480; ++x)
            nDrawn += (scaled.pixel(x, y) & 0xFFFFFF) != 0;
    }
    EXPECT_GT(nDrawn, 100);
}

TEST(HiDpiTest, AtScaleTwoTheToolbarButtonsAreEnlargedByWholePixels)
{
    const QString strTool = QString::fromLatin1(VIRELMO_SCREENSHOT_TOOL);
    ASSERT_TRUE(QFileInfo::exists(strTool)) << "build the virelmo-screenshot target first";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strPng = dir.filePath(QStringLiteral("window.png"));
    QString strErr;
    ASSERT_EQ(RunScaled(strTool, {strPng, QStringLiteral("--size"), QStringLiteral("400x100")}, "2",
                        &strErr),
              0)
        << strErr.toStdString();
    const QImage window = QImage(strPng).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(window.isNull());

    // Each button image appears in the window doubled, every pixel a sharp 2 x 2 block (buttons
    // that are enabled and fit on the bar).
    for (int nImage : {0, 4, 8, 10}) {
        SCOPED_TRACE(nImage);
        const QImage image = ToolBarImage(nImage);
        const auto fnMatchesAt = [&](int x0, int y0) {
            for (int y = 0; y < 2 * TOOLBAR_IMAGE_HEIGHT; ++y) {
                for (int x = 0; x < 2 * TOOLBAR_IMAGE_WIDTH; ++x) {
                    const QRgb px = image.pixel(x / 2, y / 2);
                    if (qAlpha(px) == 255 && window.pixel(x0 + x, y0 + y) != px)
                        return false;
                }
            }
            return true;
        };
        bool bFound = false;
        for (int y0 = 0; y0 + 2 * TOOLBAR_IMAGE_HEIGHT <= window.height() && !bFound; ++y0) {
            for (int x0 = 0; x0 + 2 * TOOLBAR_IMAGE_WIDTH <= window.width() && !bFound; ++x0)
                bFound = fnMatchesAt(x0, y0);
        }
        EXPECT_TRUE(bFound);
    }
}

} // namespace
