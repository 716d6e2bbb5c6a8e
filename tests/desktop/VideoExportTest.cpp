// virelmo --play FILE --video OUT: the rendered file read back with FFmpeg's libraries. The
// picture of each frame is in the video from the moment its sound starts (a click track's
// flashes against its clicks in the video's own sound), the files are what common players
// expect (streams, length, frame count), the same run gives the same pictures, and a render
// that cannot be written says why, exits with status 3 and leaves nothing under the name.
#include "TestFiles.h"
#include "ToolRunner.h"
#include "VideoReader.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QImage>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const CLICKS = "l3-44k-clicks-128.mp3";
// The clicks of the fixture, seconds.
const double CLICK_TIMES[] = {0.25, 0.75, 1.25, 1.75};
// The size the tests render at: small, so that they stay quick.
const char* const TEST_SIZE = "320x200";

// A folder of its own for each test, removed at the end.
class CTempFolder
{
public:
    CTempFolder() : m_path(TempPath("-video")) { fs::create_directories(m_path); }
    ~CTempFolder()
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }
    // The names in the folder (a render must leave no temporary file behind).
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    fs::path m_path;
};

ToolResult Render(const std::string& strOut, std::vector<std::string> extra = {},
                  const std::string& strFixture = CLICKS)
{
    std::vector<std::string> args = {
        "--play", FixturePath(strFixture), "--video", strOut, "--mode", "0", "--size", TEST_SIZE};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(VIRELMO_PLAYER, args);
}

// The first sample of each click in the sound: loud after at least 0.1 s of quiet.
std::vector<double> ClickOnsets(const std::vector<int16_t>& sound, int nRate)
{
    std::vector<double> onsets;
    long long nQuietSince = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        const long long n = static_cast<long long>(i / 2);
        const bool bLoud = std::abs(sound[i]) > 1000 || std::abs(sound[i + 1]) > 1000;
        if (bLoud && n - nQuietSince >= nRate / 10)
            onsets.push_back(static_cast<double>(n) / nRate);
        if (bLoud)
            nQuietSince = n;
    }
    return onsets;
}

// Whether the newest rows of the sonogram (it draws each frame's lines at the bottom) light
// up: a tenth of their pixels or more is clearly brighter than the black of silence.
bool BottomLit(const QImage& picture)
{
    int nLit = 0;
    const int nRows = 3;
    for (int y = picture.height() - nRows; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            nLit += qGray(picture.pixel(x, y)) > 50 ? 1 : 0;
    }
    return nLit * 10 >= picture.width();
}

TEST(VideoExportTest, EachClickFlashesWithinOneVideoFrameOfItsSound)
{
    for (const int nFps : {30, 60}) {
        SCOPED_TRACE(nFps);
        CTempFolder folder;
        const std::string strOut = folder.File("clicks.mkv");
        const ToolResult result = Render(strOut, {"--video-fps", std::to_string(nFps)});
        ASSERT_EQ(result.exitCode, 0) << result.stdErr;

        std::vector<double> flashes;
        bool bWasBright = false;
        const SReadVideo video = ReadVideo(strOut, [&](int, double dTime, const QImage& frame) {
            const bool bBright = BottomLit(frame);
            if (bBright && !bWasBright)
                flashes.push_back(dTime);
            bWasBright = bBright;
        });
        ASSERT_EQ(video.strError, "");
        const std::vector<double> clicks = ClickOnsets(video.sound, video.nSampleRate);
        ASSERT_EQ(clicks.size(), std::size(CLICK_TIMES));
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR(clicks[i], CLICK_TIMES[i], 0.05) << "click " << i;
        // The picture of a frame shows from the video frame at or after the frame's first
        // sound; the frame's lines hold sound heard up to some 37 ms after that, so a flash
        // may come a little before its click, never later than the video frame after it.
        ASSERT_EQ(flashes.size(), clicks.size());
        for (size_t i = 0; i < clicks.size(); ++i) {
            const long long nFlashFrame = std::llround(flashes[i] * nFps);
            const long long nClickFrame = static_cast<long long>(std::floor(clicks[i] * nFps));
            EXPECT_LE(std::abs(nFlashFrame - nClickFrame), 1)
                << "click " << i << " at " << clicks[i] << " s, flash at " << flashes[i] << " s";
        }
    }
}

TEST(VideoExportTest, TheFilesHoldOnePictureAndOneSoundStreamAsLongAsTheSound)
{
    struct SCase
    {
        const char* pszFile;
        const char* pszVideoCodec;
        const char* pszAudioCodec;
        int nSampleRate;
    };
    const SCase cases[] = {
        {"out.mkv", "h264", "flac", 44100},
        {"out.mp4", "h264", "aac", 44100},
        {"out.webm", "vp9", "opus", 48000},
    };
    // The fixture decodes to 78 frames of 1152 pairs; at 30 frames a second that takes
    // 61.1 video frames, so 62.
    const double dSoundSeconds = 78 * 1152 / 44100.0;
    ::umask(022);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszFile);
        CTempFolder folder;
        const std::string strOut = folder.File(c.pszFile);
        const ToolResult result = Render(strOut);
        ASSERT_EQ(result.exitCode, 0) << result.stdErr;
        EXPECT_NE(result.stdErr.find("wrote"), std::string::npos) << result.stdErr;

        const SReadVideo video = ReadVideo(strOut);
        ASSERT_EQ(video.strError, "");
        EXPECT_EQ(video.nVideoStreams, 1);
        EXPECT_EQ(video.nAudioStreams, 1);
        EXPECT_EQ(video.strVideoCodec, c.pszVideoCodec);
        EXPECT_EQ(video.strAudioCodec, c.pszAudioCodec);
        EXPECT_EQ(video.nWidth, 320);
        EXPECT_EQ(video.nHeight, 200);
        EXPECT_NEAR(video.dFps, 30.0, 0.01);
        EXPECT_EQ(video.nSampleRate, c.nSampleRate);
        EXPECT_EQ(video.frameTimes.size(), 62u);
        EXPECT_NEAR(video.dSeconds, dSoundSeconds, 0.05);
        EXPECT_NEAR(static_cast<double>(video.sound.size() / 2) / video.nSampleRate, dSoundSeconds,
                    0.03);
        EXPECT_EQ(folder.Names().size(), 1u);
        // Readable by others, as any new file under the usual umask.
        EXPECT_EQ(fs::status(strOut).permissions() & fs::perms::others_read,
                  fs::perms::others_read);
    }
}

// The hash of every decoded picture, in order.
std::vector<QByteArray> PictureHashes(const std::string& strPath)
{
    std::vector<QByteArray> hashes;
    ReadVideo(strPath, [&](int, double, const QImage& frame) {
        hashes.push_back(QCryptographicHash::hash(
            QByteArrayView(frame.constBits(), frame.sizeInBytes()), QCryptographicHash::Sha1));
    });
    return hashes;
}

TEST(VideoExportTest, TheSameRunGivesTheSamePictures)
{
    CTempFolder folder;
    const std::vector<std::string> options = {"--random"};
    ASSERT_EQ(Render(folder.File("a.mkv"), options, "bench-30s.mp3").exitCode, 0);
    ASSERT_EQ(Render(folder.File("b.mkv"), options, "bench-30s.mp3").exitCode, 0);
    const std::vector<QByteArray> first = PictureHashes(folder.File("a.mkv"));
    // 30 s of sound at 30 frames a second.
    ASSERT_GE(first.size(), 900u);
    EXPECT_TRUE(first == PictureHashes(folder.File("b.mkv")));
}

// Peak signal to noise of the brightness of two pictures of one size, in dB (the video keeps
// colour at half the resolution, which thin coloured lines feel).
double PictureSnr(const QImage& a, const QImage& b)
{
    double dError = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int d = qGray(a.pixel(x, y)) - qGray(b.pixel(x, y));
            dError += double(d) * d;
        }
    }
    const double dMean = dError / (double(a.width()) * a.height());
    return dMean > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / dMean) : 99.0;
}

// Every picture --frames saves in a run that plays to the sound output is in the video of the
// same options, as close as the encoder keeps it. At 60 frames a second every paint of a
// 44.1 kHz stream (26 ms apart) is in the video.
TEST(VideoExportTest, ThePicturesAreThoseThatFramesSaves)
{
    CTempFolder folder;
    const std::string strFrames = folder.File("frames");
    const std::string strVideo = folder.File("video");
    const std::vector<std::string> picture = {
        "--play", FixturePath("l3-44k-bands-128.mp3"), "--mode", "1", "--size", TEST_SIZE};
    std::vector<std::string> played = picture;
    played.insert(played.end(),
                  {"--audio", "null", "--fast", "--exit-when-done", "--frames", strFrames});
    ASSERT_EQ(RunTool(VIRELMO_PLAYER, played).exitCode, 0);
    std::vector<std::string> rendered = picture;
    rendered.insert(rendered.end(), {"--video", folder.File("bands.mkv"), "--video-fps", "60",
                                     "--frames", strVideo});
    const ToolResult result = RunTool(VIRELMO_PLAYER, rendered);
    ASSERT_EQ(result.exitCode, 0) << result.stdErr;

    std::vector<QImage> decoded;
    ReadVideo(folder.File("bands.mkv"),
              [&](int, double, const QImage& frame) { decoded.push_back(frame.copy()); });
    const QStringList names =
        QDir(QString::fromStdString(strFrames))
            .entryList(QStringList{QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 11);
    for (const QString& strName : names) {
        SCOPED_TRACE(strName.toStdString());
        // The fixture's 3 s are 115 frames of sound; the paints after the last of them draw
        // nothing that is heard.
        if (strName.mid(6, 6).toInt() > 110)
            continue;
        const QImage saved(QString::fromStdString(strFrames) + QLatin1Char('/') + strName);
        // The render paints exactly what the playback paints.
        EXPECT_EQ(saved, QImage(QString::fromStdString(strVideo) + QLatin1Char('/') + strName));
        double dBest = 0.0;
        for (const QImage& frame : decoded)
            dBest = std::max(dBest, PictureSnr(saved.convertToFormat(QImage::Format_RGB32), frame));
        EXPECT_GT(dBest, 30.0);
    }
}

TEST(VideoExportTest, ARenderThatCannotBeWrittenSaysWhyAndLeavesNothing)
{
    struct SCase
    {
        const char* pszName;
        const char* pszFile;   // in the test's folder; "/..." an absolute path
        const char* pszReason; // part of the one line on standard error
        const char* pszShell;  // a limit set before the player runs, or ""
    };
    const SCase cases[] = {
        {"unknown extension", "out.avi", "does not end in .mkv, .mp4 or .webm", ""},
        {"missing folder", "no/such/folder/out.mkv", "does not exist", ""},
        {"folder that cannot be written", "/proc/virelmo-video-test.mkv", "cannot write in", ""},
        // The kernel refuses to let the file grow past 8 KiB, as a full disk would.
        {"full disk", "out.mkv", "File too large", "trap '' XFSZ; ulimit -f 16; exec \"$@\""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempFolder folder;
        const std::string strOut =
            c.pszFile[0] == '/' ? std::string(c.pszFile) : folder.File(c.pszFile);
        std::vector<std::string> args = {"--play", FixturePath(CLICKS), "--video", strOut, "--size",
                                         TEST_SIZE};
        ToolResult result;
        if (c.pszShell[0] != '\0') {
            args.insert(args.begin(), {"-c", c.pszShell, "sh", VIRELMO_PLAYER});
            result = RunTool("/bin/sh", args);
        } else {
            result = RunTool(VIRELMO_PLAYER, args);
        }
        EXPECT_EQ(result.exitCode, 3) << result.stdErr;
        EXPECT_NE(result.stdErr.find(c.pszReason), std::string::npos) << result.stdErr;
        // One line says why.
        size_t nLines = 0;
        for (size_t i = result.stdErr.find("virelmo:"); i != std::string::npos;
             i = result.stdErr.find("virelmo:", i + 1))
            ++nLines;
        EXPECT_EQ(nLines, 1u) << result.stdErr;
        EXPECT_FALSE(fs::exists(strOut));
        EXPECT_TRUE(folder.Names().empty());
    }
}

} // namespace
