// Reads a video file back with FFmpeg's libraries, for the tests of the video export: what the
// container says about its streams, every picture decoded to 32-bit RGB, and the sound decoded
// to 16-bit stereo.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SReadVideo
{
    std::string strError;  // empty when the file could be read
    double dSeconds = 0.0; // the container's duration
    int nVideoStreams = 0;
    int nAudioStreams = 0;
    std::string strVideoCodec; // libavcodec's names: "h264", "vp9", "flac", "aac", "opus"
    std::string strAudioCodec;
    int nWidth = 0;
    int nHeight = 0;
    double dFps = 0.0; // the picture stream's average frame rate
    int nSampleRate = 0;
    std::vector<double> frameTimes; // each decoded picture's time, seconds
    std::vector<int16_t> sound;     // interleaved stereo pairs
};

// Reads the file at strPath; fnPicture (may be empty) is called for every decoded picture, in
// order, with its number and time.
SReadVideo
ReadVideo(const std::string& strPath,
          const std::function<void(int nFrame, double dTime, const QImage&)>& fnPicture = {});
