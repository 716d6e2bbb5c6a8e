// Writing video files through the encoder's thread, read back with FFmpeg's libraries: the
// pictures in the frames they were given for, the sound as it was handed in, and the reasons
// when the libraries or the file system refuse.
#include "TestFiles.h"
#include "VideoReader.h"
#include "export/VideoEncoder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

SVideoSettings Settings(const std::string& strPath, const char* pszExtension)
{
    QString strError;
    SVideoSettings settings;
    settings.pFormat =
        VideoFormatForPath(QStringLiteral("x.") + QLatin1String(pszExtension), &strError);
    settings.strPath = QString::fromStdString(strPath);
    settings.nWidth = 64;
    settings.nHeight = 48;
    settings.nFps = 30;
    settings.nSampleRate = 44100;
    return settings;
}

QImage Filled(QRgb rgb)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(rgb);
    return picture;
}

// The colour a decoded picture is nearest to: 0 red, 1 green, 2 blue, 3 black.
int Colour(const QImage& picture)
{
    const QRgb p = picture.pixel(picture.width() / 2, picture.height() / 2);
    const int values[4] = {qRed(p) - qGreen(p) - qBlue(p), qGreen(p) - qRed(p) - qBlue(p),
                           qBlue(p) - qRed(p) - qGreen(p), 0};
    if (qRed(p) + qGreen(p) + qBlue(p) < 60)
        return 3;
    int nBest = 0;
    for (int i = 1; i < 3; ++i) {
        if (values[i] > values[nBest])
            nBest = i;
    }
    return nBest;
}

TEST(VideoFileTest, PicturesAndSoundComeBackAsTheyWereGiven)
{
    const std::string strPath = TempPath(".mkv");
    CVideoEncoder encoder;
    QString strError;
    ASSERT_TRUE(encoder.Open(Settings(strPath, "mkv"), &strError)) << strError.toStdString();
    // Two black frames before the first picture, then red for 3, green for 2, blue for 6.
    encoder.ShowPicture(2);
    encoder.NextPicture(Filled(qRgb(255, 0, 0)));
    encoder.ShowPicture(3);
    // Never shown: replaced by the green one.
    encoder.NextPicture(Filled(qRgb(255, 255, 255)));
    encoder.ShowPicture(0);
    encoder.NextPicture(Filled(qRgb(0, 255, 0)));
    encoder.ShowPicture(1);
    encoder.ShowPicture(1);
    encoder.NextPicture(Filled(qRgb(0, 0, 255)));
    encoder.ShowPicture(4);
    encoder.ShowPicture(2);
    // A second of a 440 Hz tone, handed in in pieces of one frame, as the sink does.
    std::vector<int16_t> sound(2 * 44100);
    for (size_t i = 0; i < sound.size(); i += 2) {
        sound[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * double(i / 2) / 44100));
        sound[i + 1] = static_cast<int16_t>(-sound[i]);
    }
    for (size_t i = 0; i < sound.size(); i += 2 * 1152)
        encoder.AddSound(&sound[i],
                         static_cast<int>(std::min<size_t>(1152, (sound.size() - i) / 2)));
    ASSERT_TRUE(encoder.Finish(&strError)) << strError.toStdString();

    std::vector<int> colours;
    const SReadVideo video = ReadVideo(
        strPath, [&](int, double, const QImage& frame) { colours.push_back(Colour(frame)); });
    std::remove(strPath.c_str());
    ASSERT_EQ(video.strError, "");
    EXPECT_EQ(colours, (std::vector<int>{3, 3, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2}));
    for (size_t i = 0; i < video.frameTimes.size(); ++i)
        EXPECT_NEAR(video.frameTimes[i], i / 30.0, 1e-3);
    // FLAC keeps the sound exactly.
    EXPECT_TRUE(video.sound == sound) << video.sound.size() << " values";
}

TEST(VideoFileTest, WhatTheLibrariesOrTheFileSystemRefuseIsNamed)
{
    const SVideoFormat noVideo = {"mkv", "matroska", "no-such-video-encoder", "flac", "test"};
    const SVideoFormat noAudio = {"mkv", "matroska", "libx264", "no-such-audio-encoder", "test"};
    const SVideoFormat noMuxer = {"mkv", "no-such-container", "libx264", "flac", "test"};
    struct SCase
    {
        const SVideoFormat* pFormat;
        const char* pszReason;
    };
    for (const SCase& c : {SCase{&noVideo, "no no-such-video-encoder encoder"},
                           SCase{&noAudio, "no no-such-audio-encoder encoder"},
                           SCase{&noMuxer, "cannot write no-such-container files"}}) {
        QString strError;
        EXPECT_FALSE(CVideoFile::CanWrite(*c.pFormat, &strError));
        EXPECT_NE(strError.toStdString().find(c.pszReason), std::string::npos)
            << strError.toStdString();
    }
    QString strError;
    for (const char* pszExtension : {"mkv", "mp4", "webm"})
        EXPECT_TRUE(CVideoFile::CanWrite(*Settings("", pszExtension).pFormat, &strError))
            << strError.toStdString();
    EXPECT_EQ(VideoFormatForPath(QStringLiteral("a.avi"), &strError), nullptr);
    EXPECT_NE(VideoFormatForPath(QStringLiteral("A.MKV"), &strError), nullptr);

    CVideoFile file;
    EXPECT_FALSE(file.Open(Settings("/no/such/folder/a.mkv", "mkv"), &strError));
    EXPECT_NE(strError.toStdString().find("cannot write /no/such/folder/a.mkv"), std::string::npos)
        << strError.toStdString();
    EXPECT_FALSE(file.WritePicture(nullptr, 0, 1));
}

} // namespace
