// Desktop integration: the .desktop and AppStream files pass their validators, "Open With"
// plays the file and the menu entry starts the player, the icon files are what the program
// draws, and `cmake --install` puts everything in its standard place.
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppIcon.h"
#include "app/ToolBarImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The identifier is the stem of the data and icon file names, and the Icon key of the desktop
// entry must equal it.
const QString APP_ID = QStringLiteral(VIRELMO_APP_ID);

// The suffix is added as it is, dot included, so ".desktop" gives the desktop entry and
// ".metainfo.xml" the AppStream file.
QString DataFile(const QString& strSuffix)
{
    return QStringLiteral(VIRELMO_APP_DATA_DIR "/") + APP_ID + strSuffix;
}

// The keys of the [Desktop Entry] group (untranslated ones only).
std::map<QString, QString> ReadDesktopEntry(const QString& strPath)
{
    std::map<QString, QString> entry;
    QFile file(strPath);
    // A file that cannot be opened gives an empty map. The tests then read keys with at(), which
    // throws for a missing one, so they fail instead of comparing empty texts.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool bInGroup = false;
    while (!file.atEnd()) {
        const QString strLine = QString::fromUtf8(file.readLine()).trimmed();
        if (strLine.startsWith(QLatin1Char('['))) {
            // Any other group header turns collecting off, so a key of the same name in a later
            // group does not replace the one from [Desktop Entry].
            bInGroup = strLine == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The line is split at its first equals sign, so a value may hold more of them. Lines
        // without one give -1 and are passed over, as are translated keys such as "Name[ru]",
        // whose key part holds a bracket.
        const qsizetype nEquals = strLine.indexOf(QLatin1Char('='));
        if (bInGroup && nEquals > 0 && !strLine.left(nEquals).contains(QLatin1Char('[')))
            entry[strLine.left(nEquals)] = strLine.mid(nEquals + 1);
    }
    return entry;
}

TEST(DesktopFilesTest, TheDesktopEntryPassesItsValidatorAndNamesTheApplication)
{
    const QString strDesktop = DataFile(QStringLiteral(".desktop"));
    ASSERT_TRUE(QFileInfo::exists(strDesktop));
    const std::map<QString, QString> entry = ReadDesktopEntry(strDesktop);
    EXPECT_EQ(entry.at(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.at(QStringLiteral("Name")), QStringLiteral("Virelmo"));
    // "Open With" plays the file.
    EXPECT_EQ(entry.at(QStringLiteral("Exec")).toStdString(), "virelmo --play %F");
    EXPECT_EQ(entry.at(QStringLiteral("Icon")), APP_ID);
    EXPECT_EQ(entry.at(QStringLiteral("Categories")),
              QStringLiteral("AudioVideo;Audio;Player;Qt;"));
    EXPECT_EQ(entry.at(QStringLiteral("MimeType")).toStdString(),
              "audio/mpeg;audio/x-mp3;audio/mp2;");

    const QString strValidator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The checks of the keys above have already run, so a system without the validator skips only
    // this last part.
    if (strValidator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian: desktop-file-utils)";
    const ToolResult result = RunTool(strValidator.toStdString(), {strDesktop.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << result.stdErr;
}

TEST(DesktopFilesTest, TheMimeTypesAreKnownAndCoverTheFilesThePlayerPlays)
{
    const std::map<QString, QString> entry = ReadDesktopEntry(DataFile(QStringLiteral(".desktop")));
    const QStringList types =
        entry.at(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QMimeDatabase database;
    if (!database.mimeTypeForName(QStringLiteral("audio/mpeg")).isValid())
        GTEST_SKIP() << "no shared MIME database (Debian: shared-mime-info)";
    // The database answers with the main name of a type, so the names from the desktop entry are
    // resolved in the same way before the two are compared.
    QStringList canonical;
    for (const QString& strType : types) {
        const QMimeType type = database.mimeTypeForName(strType);
        EXPECT_TRUE(type.isValid()) << strType.toStdString();
        canonical << type.name(); // aliases such as audio/x-mp3 resolve to their type
    }
    for (const char* pszFile : {"song.mp3", "song.mp2", "SONG.MP3"}) {
        // Matching goes by the name alone, so these files need not exist. "SONG.MP3" checks that
        // capital letters lead to a type from the list too.
        const QMimeType type =
            database.mimeTypeForFile(QString::fromLatin1(pszFile), QMimeDatabase::MatchExtension);
        EXPECT_TRUE(canonical.contains(type.name()))
            << pszFile << " is " << type.name().toStdString();
    }
}

// The command lines a desktop launcher makes from Exec: %F replaced by the chosen files, or
// dropped when the program is started from the menu with no file.
TEST(DesktopFilesTest, TheLaunchersCommandLinesPlayTheFileOrOpenTheWindow)
{
    const std::string strPlayer = VIRELMO_PLAYER;
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(strPlayer)))
        << "build the virelmo target first";
    const std::map<QString, QString> entry = ReadDesktopEntry(DataFile(QStringLiteral(".desktop")));
    const QStringList exec =
        entry.at(QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(exec.size(), 2);
    ASSERT_EQ(exec.first(), QStringLiteral("virelmo"));
    // The launcher's part is played here: the program name is dropped from Exec, and its other
    // words follow the test's own arguments. With a file the line ends in "--play FILE", without
    // one in a bare "--play". args is taken by value, so adding to it does not touch the caller's
    // list.
    const auto fnLaunch = [&](const std::string& strFile, std::vector<std::string> args) {
        for (const QString& strArg : exec.mid(1)) {
            if (strArg != QLatin1String("%F"))
                args.push_back(strArg.toStdString());
            else if (!strFile.empty())
                args.push_back(strFile);
        }
        return RunTool(strPlayer, args);
    };

    const std::string strFile = FixturePath("l3-44k-mono-64.mp3");
    const std::string strWav = TempPath(".wav");
    const ToolResult played =
        fnLaunch(strFile, {"--audio", "wav:" + strWav, "--fast", "--exit-when-done"});
    EXPECT_EQ(played.exitCode, 0) << played.stdErr;
    const std::string strExpected = TempPath(".wav");
    // The decoding tool makes the reference from the same file, and the player's WAV must match it
    // byte for byte.
    ASSERT_EQ(RunTool(VIRELMO_DECODE_TOOL, {strFile, strExpected}).exitCode, 0);
    const std::vector<uint8_t> expected = ReadWholeFile(strExpected);
    // 44 bytes is the size of a plain WAV header, so this makes sure there is sound to compare and
    // not just two equal headers.
    ASSERT_GT(expected.size(), 44u);
    EXPECT_TRUE(ReadWholeFile(strWav) == expected);
    std::remove(strWav.c_str());
    std::remove(strExpected.c_str());

    // No file: the program starts (no complaint about the command line) with nothing to play.
    const ToolResult empty = fnLaunch(std::string(), {"--audio", "null", "--exit-when-done"});
    EXPECT_EQ(empty.exitCode, 1) << empty.stdErr;
    EXPECT_NE(empty.stdErr.find("nothing to play"), std::string::npos) << empty.stdErr;
}

TEST(DesktopFilesTest, TheMetainfoPassesAppStreamValidation)
{
    const QString strMetainfo = DataFile(QStringLiteral(".metainfo.xml"));
    ASSERT_TRUE(QFileInfo::exists(strMetainfo));
    const QString strValidator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (strValidator.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed (Debian: appstream)";
    const std::string strOut = TempPath(".txt");
    // --no-net keeps the validator from checking links over the network, so the result does not
    // depend on a connection. Its standard output is collected too, to show its findings when the
    // check fails.
    const ToolResult result = RunTool(strValidator.toStdString(),
                                      {"validate", "--no-net", strMetainfo.toStdString()}, strOut);
    const std::vector<uint8_t> out = ReadWholeFile(strOut);
    std::remove(strOut.c_str());
    EXPECT_EQ(result.exitCode, 0) << std::string(out.begin(), out.end()) << result.stdErr;
}

TEST(DesktopFilesTest, TheIconFilesAreTheIconTheProgramDraws)
{
    const QString strSvg =
        QStringLiteral(VIRELMO_APP_ICON_DIR "/") + APP_ID + QStringLiteral(".svg");
    const QString strPng =
        QStringLiteral(VIRELMO_APP_ICON_DIR "/") + APP_ID + QStringLiteral(".png");
    ASSERT_TRUE(QFileInfo::exists(strPng)) << "build the virelmo_icons target first";

    const QImage png(strPng);
    ASSERT_EQ(png.size(), QSize(48, 48));
    // Images in different pixel formats do not compare as equal, and the format of a loaded PNG
    // depends on the file, so both sides are brought to ARGB32 first.
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32),
              AppIconImage(48).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);     // the corner is transparent
    EXPECT_EQ(qAlpha(png.pixel(24, 24)), 255); // the middle is painted

    QFile svg(strSvg);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray bytes = svg.readAll();
    // The file must match the generated text exactly, so a change to the drawn icon needs a new
    // SVG file as well.
    EXPECT_EQ(QString::fromUtf8(bytes), AppIconSvg());
    QXmlStreamReader reader(bytes);
    int nPaths = 0;
    QString strViewBox;
    // The reader also reports its end after an error, so broken XML ends the loop, and hasError()
    // below tells the two apart.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("svg"))
            strViewBox = reader.attributes().value(QLatin1String("viewBox")).toString();
        if (reader.name() == QLatin1String("path"))
            ++nPaths;
    }
    EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    EXPECT_EQ(strViewBox, QStringLiteral("0 0 48 48"));
    EXPECT_GT(nPaths, 3);
}

TEST(DesktopFilesTest, TheToolbarBitmapHasNineteenDistinctImages)
{
    const QImage strip = ToolBarBitmap();
    // The images stand side by side in one strip: 19 of 16 pixels make it 304 wide and 15 high.
    EXPECT_EQ(strip.size(), QSize(19 * 16, 15));
    for (int n = 0; n < TOOLBAR_IMAGE_COUNT; ++n) {
        const QImage image = ToolBarImage(n);
        ASSERT_EQ(image.size(), QSize(16, 15)) << n;
        int nPainted = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                nPainted += qAlpha(image.pixel(x, y)) != 0;
        // An image has 240 pixels, and more than 20 of them must not be fully transparent, so a
        // blank or nearly blank one is caught.
        EXPECT_GT(nPainted, 20) << n;
        // Comparing with the earlier images only is enough to cover each pair once.
        for (int m = 0; m < n; ++m)
            EXPECT_NE(image, ToolBarImage(m)) << n << " and " << m;
    }
    // The images are numbered from 0 to 18, so 19 is the first number past the end and must give a
    // null image.
    EXPECT_TRUE(ToolBarImage(19).isNull());
    // Sharp when enlarged: the double-size pixmap repeats each pixel.
    const QImage big = ToolBarIcon(0).pixmap(QSize(16, 15), 2.0).toImage();
    // The size must be right before the loops below read pixels up to (31, 29).
    ASSERT_EQ(big.size(), QSize(32, 30));
    const QImage small = ToolBarImage(0);
    // Halving with whole numbers maps each block of four pixels to one: (6, 4), (7, 4), (6, 5) and
    // (7, 5) must equal (3, 2) of the small image. Smoothing while enlarging would blend
    // neighbours and fail here.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(big.pixel(x, y), small.pixel(x / 2, y / 2)) << x << "," << y;
}

TEST(DesktopFilesTest, InstallPutsEveryFileInItsStandardPlace)
{
    const QString strCmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    ASSERT_FALSE(strCmake.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(VIRELMO_PLAYER)))
        << "build the virelmo target first";
    // The files go into a temporary folder that is deleted with this object, so the system's own
    // folders are left alone.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // The install step copies from the build folder and does not build, so what it installs, the
    // player among it, must have been built before.
    const ToolResult result =
        RunTool(strCmake.toStdString(),
                {"--install", VIRELMO_BUILD_DIR, "--prefix", prefix.path().toStdString()});
    ASSERT_EQ(result.exitCode, 0) << result.stdErr;
    const QDir root(prefix.path());
    const QStringList expected = {
        QStringLiteral("bin/virelmo"),
        QStringLiteral("share/applications/") + APP_ID + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + APP_ID + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/") + APP_ID + QStringLiteral(".svg"),
        QStringLiteral("share/icons/hicolor/48x48/apps/") + APP_ID + QStringLiteral(".png"),
    };
    for (const QString& strFile : expected)
        EXPECT_TRUE(QFileInfo::exists(root.filePath(strFile))) << qPrintable(strFile);
    // Being there is not enough for the program: its permission to run must survive the copying.
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("bin/virelmo"))).isExecutable());
}

} // namespace
