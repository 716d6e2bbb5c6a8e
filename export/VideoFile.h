// CVideoFile: one video file being written through FFmpeg's libraries: a picture stream and a
// sound stream, encoded and interleaved into the container of its SVideoFormat.
//
// Used from one thread at a time. Every call after the first failure does nothing and returns
// false; Failure() says what went wrong in one line.
#pragma once

#include "export/VideoFormat.h"

#include <QString>

#include <cstdint>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVAudioFifo;

struct SVideoSettings
{
    const SVideoFormat* pFormat = nullptr;
    QString strPath; // the file written (made or emptied)
    int nWidth = 0;  // the pictures' size in pixels; both even
    int nHeight = 0;
    int nFps = 30;
    int nSampleRate = 44100; // of the 16-bit stereo sound handed in
};

class CVideoFile
{
public:
    CVideoFile();
    ~CVideoFile(); // closes an unfinished file as it is (the caller removes it)
    CVideoFile(const CVideoFile&) = delete;
    CVideoFile& operator=(const CVideoFile&) = delete;

    // Keeps the libraries' own messages (the encoders' statistics, their warnings) off the
    // terminal: each failure reaches the user as one line of the program's.
    static void SilenceLibraryMessages();
    // Whether the installed libraries can write pFormat: false with a one-line reason naming the
    // missing muxer or encoder.
    static bool CanWrite(const SVideoFormat& format, QString* pError);

    // Makes the file, sets up both encoders and writes the container's header.
    bool Open(const SVideoSettings& settings, QString* pError);
    // Writes nCount frames of one picture, nWidth x nHeight 32-bit pixels (0xffRRGGBB, as
    // QImage::Format_RGB32), nStride bytes from one row to the next.
    bool WritePicture(const uint8_t* pPixels, int nStride, int64_t nCount);
    // Writes nCount more frames of the last picture (black before the first).
    bool RepeatPicture(int64_t nCount);
    // Writes nPairs of interleaved 16-bit stereo sound.
    bool WriteSound(const int16_t* pPairs, int nPairs);
    // Drains both encoders and finishes the container. False with the reason in *pError.
    bool Finish(QString* pError);

    const QString& Failure() const { return m_strFailure; }
    int64_t VideoFrames() const { return m_nVideoPts; }

private:
    bool OpenVideo();
    bool OpenAudio();
    bool SendVideoFrames(int64_t nCount);
    bool EncodeAudioFrames(bool bFlush);
    // Sends pFrame (null: the end) to encoder pCodec and writes what comes out.
    bool Encode(AVCodecContext* pCodec, AVStream* pStream, AVFrame* pFrame);
    // Records the first failure, with libav's words for nError when it is not 0.
    bool Fail(const QString& strWhat, int nError = 0);
    void Close();

    SVideoSettings m_settings;
    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pVideoCodec = nullptr;
    AVCodecContext* m_pAudioCodec = nullptr;
    AVStream* m_pVideoStream = nullptr;
    AVStream* m_pAudioStream = nullptr;
    AVFrame* m_pPicture = nullptr; // the last picture, in the encoder's pixel format
    AVFrame* m_pSound = nullptr;   // one frame of sound for the audio encoder
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pScaler = nullptr;
    SwrContext* m_pResampler = nullptr;
    AVAudioFifo* m_pSoundFifo = nullptr;
    uint8_t** m_ppConverted = nullptr; // the resampler's output for one piece of input
    int m_nConvertedCapacity = 0;      // its room, in samples per channel
    int m_nAudioFrameSize = 0;
    int64_t m_nVideoPts = 0;
    int64_t m_nAudioPts = 0;
    bool m_bHeaderWritten = false;
    bool m_bFinished = false;
    QString m_strFailure;
};
