// Writing a video file with libavformat, libavcodec, libswscale and libswresample.
#include "export/VideoFile.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace {

// The sound handed in at most at once to the resampler, in pairs.
constexpr int SOUND_PIECE_PAIRS = 4608;
// A key frame at least every this many seconds, so that players can seek in the video.
constexpr int KEY_FRAME_SECONDS = 5;
// Bit rates of the lossy sound encoders, bits per second.
constexpr int64_t AAC_BIT_RATE = 192000;
// FLAC gets no rate from here, as it is lossless and the sound itself decides its size.
constexpr int64_t OPUS_BIT_RATE = 160000;
// The rate Opus always codes at.
constexpr int OPUS_SAMPLE_RATE = 48000;

// av_strerror fills the buffer with a text even for a code it does not know, so the result can be
// shown as it is.
QString AvError(int nError)
{
    char szText[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(nError, szText, sizeof szText);
    return QString::fromLocal8Bit(szText);
}

// The rate the encoder codes sound of nRate at: nRate where it takes it, else the lowest rate
// it takes above it, else its highest.
int EncoderSampleRate(const AVCodec* pCodec, int nRate)
{
    // A null list means the encoder names no restriction, so the sound keeps its rate.
    if (!pCodec->supported_samplerates)
        return nRate;
    int nAbove = 0;
    int nHighest = 0;
    // The list ends with 0 and need not be sorted, so it is scanned to the end unless nRate itself
    // turns up. With 24000 and 48000 listed, 44100 gives 48000, and 96000 gives 48000 too, as the
    // highest.
    for (const int* p = pCodec->supported_samplerates; *p != 0; ++p) {
        if (*p == nRate)
            return nRate;
        if (*p > nRate && (nAbove == 0 || *p < nAbove))
            nAbove = *p;
        nHighest = std::max(nHighest, *p);
    }
    return nAbove != 0 ? nAbove : nHighest;
}

// 16-bit interleaved where the encoder takes it (no conversion), else its first format.
AVSampleFormat EncoderSampleFormat(const AVCodec* pCodec)
{
    if (!pCodec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* p = pCodec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) {
        if (*p == AV_SAMPLE_FMT_S16)
            return AV_SAMPLE_FMT_S16;
    }
    // An encoder that lists only planar float, for example, gets planar float; OpenAudio sets the
    // resampler up to convert to whatever is returned here.
    return pCodec->sample_fmts[0];
}

} // namespace

CVideoFile::CVideoFile() = default;

// Without an earlier Finish the encoders are not drained and no trailer is written; only the
// handles and memory are released.
CVideoFile::~CVideoFile()
{
    Close();
}

void CVideoFile::SilenceLibraryMessages()
{
    // The level is global to the process, so it covers every use of the libraries, not just one
    // file.
    av_log_set_level(AV_LOG_QUIET);
}

// Only looks the names up: nothing is opened or created, so Open can still fail afterwards, for
// example when an encoder refuses the settings.
bool CVideoFile::CanWrite(const SVideoFormat& format, QString* pError)
{
    if (!av_guess_format(format.pszMuxer, nullptr, nullptr)) {
        *pError = QStringLiteral("--video: the installed libavformat cannot write %1 files")
                      .arg(QLatin1String(format.pszMuxer));
        return false;
    }
    for (const char* pszCodec : {format.pszVideoCodec, format.pszAudioCodec}) {
        if (!avcodec_find_encoder_by_name(pszCodec)) {
            *pError = QStringLiteral("--video: the installed libavcodec has no %1 encoder, "
                                     "which %2 files need")
                          .arg(QLatin1String(pszCodec), QLatin1String(format.pszDescription));
            return false;
        }
    }
    return true;
}

// Later failures are usually consequences of the first, so only the first text is kept. Returning
// false lets callers write "return Fail(...)". An nError of 0 means there is no library code to
// explain, and strWhat stands alone.
bool CVideoFile::Fail(const QString& strWhat, int nError)
{
    if (m_strFailure.isEmpty())
        m_strFailure = nError != 0 ? strWhat + QStringLiteral(": ") + AvError(nError) : strWhat;
    return false;
}

bool CVideoFile::Open(const SVideoSettings& settings, QString* pError)
{
    // The copy holds only a pointer to the format, which must stay valid while OpenVideo and
    // OpenAudio read it.
    m_settings = settings;
    const QByteArray path = QFile::encodeName(settings.strPath);
    // Picks the muxer by name rather than from the path, so the file's name may have any ending.
    // Nothing is created on disk yet.
    int nError = avformat_alloc_output_context2(&m_pFormat, nullptr, settings.pFormat->pszMuxer,
                                                path.constData());
    if (nError < 0 || !m_pFormat)
        Fail(QStringLiteral("cannot set up a %1 file")
                 .arg(QLatin1String(settings.pFormat->pszMuxer)),
             nError);
    m_pPacket = av_packet_alloc();
    if (m_strFailure.isEmpty() && !m_pPacket)
        Fail(QStringLiteral("out of memory"));
    // The output is opened only after both encoders have accepted their settings, so a refusal
    // leaves an existing file untouched. The order also makes the picture stream 0 and the sound
    // stream 1.
    if (m_strFailure.isEmpty() && OpenVideo() && OpenAudio()) {
        nError = avio_open(&m_pFormat->pb, path.constData(), AVIO_FLAG_WRITE);
        if (nError < 0) {
            Fail(QStringLiteral("cannot write %1").arg(settings.strPath), nError);
        } else {
            // The header needs the codec parameters of both streams, so it comes last.
            // m_bHeaderWritten stays false if it fails, and WritePicture, RepeatPicture and
            // WriteSound then refuse to run.
            nError = avformat_write_header(m_pFormat, nullptr);
            if (nError < 0)
                Fail(QStringLiteral("cannot write %1").arg(settings.strPath), nError);
            else
                m_bHeaderWritten = true;
        }
    }
    *pError = m_strFailure;
    return m_strFailure.isEmpty();
}

// Sets up the stream, the encoder, the reusable frame and the colour converter, in that order
// because each takes its size or format from the one before. What is allocated before a failure
// stays in the members for Close to free.
bool CVideoFile::OpenVideo()
{
    const SVideoFormat& format = *m_settings.pFormat;
    const AVCodec* pCodec = avcodec_find_encoder_by_name(format.pszVideoCodec);
    if (!pCodec)
        return Fail(QStringLiteral("the installed libavcodec has no %1 encoder")
                        .arg(QLatin1String(format.pszVideoCodec)));
    m_pVideoStream = avformat_new_stream(m_pFormat, nullptr);
    m_pVideoCodec = avcodec_alloc_context3(pCodec);
    m_pPicture = av_frame_alloc();
    if (!m_pVideoStream || !m_pVideoCodec || !m_pPicture)
        return Fail(QStringLiteral("out of memory"));

    AVCodecContext* c = m_pVideoCodec;
    c->width = m_settings.nWidth;
    c->height = m_settings.nHeight;
    // One tick is one frame, so a picture's pts is simply its frame number.
    c->time_base = AVRational{1, m_settings.nFps};
    c->framerate = AVRational{m_settings.nFps, 1};
    // At 30 frames per second this is 5 * 30 = 150 frames between key frames at most.
    c->gop_size = KEY_FRAME_SECONDS * m_settings.nFps;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // libswscale turns RGB into YUV by the BT.601 matrix, in the limited range; say so.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    c->thread_count = 0; // as many as the machine has
    // Such containers, MP4 and Matroska among them, keep the codec's setup data in their own
    // header instead of in the packets. The flag must be set before avcodec_open2, which produces
    // that data.
    if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (pCodec->id == AV_CODEC_ID_H264) {
        // Fast and still sharp: the picture is made of flat colours and thin lines.
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "crf", "20", 0);
    } else if (pCodec->id == AV_CODEC_ID_VP9) {
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set(c->priv_data, "cpu-used", "8", 0);
        av_opt_set(c->priv_data, "row-mt", "1", 0);
        av_opt_set(c->priv_data, "crf", "30", 0);
        // With a bit rate of 0, libvpx takes crf as a constant quality; with a rate set, crf would
        // only limit the quality within that rate.
        c->bit_rate = 0;
    }
    int nError = avcodec_open2(c, pCodec, nullptr);
    if (nError < 0)
        return Fail(QStringLiteral("the %1 encoder refused the picture")
                        .arg(QLatin1String(format.pszVideoCodec)),
                    nError);
    // Must follow avcodec_open2, since the setup data copied here exists only once the encoder is
    // open.
    nError = avcodec_parameters_from_context(m_pVideoStream->codecpar, c);
    if (nError < 0)
        return Fail(QStringLiteral("cannot set up the picture stream"), nError);
    // Only a wish: avformat_write_header may replace it with the container's own unit, which is
    // why Encode rescales each packet.
    m_pVideoStream->time_base = c->time_base;
    m_pVideoStream->avg_frame_rate = c->framerate;

    m_pPicture->format = c->pix_fmt;
    m_pPicture->width = c->width;
    m_pPicture->height = c->height;
    // Allocates the planes from the format and size set just above, so those must come first.
    nError = av_frame_get_buffer(m_pPicture, 0);
    if (nError < 0)
        return Fail(QStringLiteral("out of memory"), nError);
    // Black until the first picture comes.
    const ptrdiff_t linesizes[4] = {m_pPicture->linesize[0], m_pPicture->linesize[1],
                                    m_pPicture->linesize[2], 0};
    // RepeatPicture may run before any WritePicture, and would otherwise encode uninitialised
    // memory. The limited range matters here: its black is luma 16, not 0.
    av_image_fill_black(m_pPicture->data, linesizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, c->width,
                        c->height);

    // Source and target have the same size, so this changes only the pixel format. RGB32 is
    // 0xAARRGGBB in the machine's byte order, which matches QImage::Format_RGB32.
    m_pScaler = sws_getContext(c->width, c->height, AV_PIX_FMT_RGB32, c->width, c->height,
                               c->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_pScaler)
        return Fail(
            QStringLiteral("cannot convert the pictures to %1 x %2").arg(c->width).arg(c->height));
    return true;
}

// Sets up the chain that WriteSound feeds: resampler, then FIFO, then frames of the size the
// encoder wants. The resampler is needed even at equal rates, as the encoder's sample format may
// differ from the 16-bit input.
bool CVideoFile::OpenAudio()
{
    const SVideoFormat& format = *m_settings.pFormat;
    const AVCodec* pCodec = avcodec_find_encoder_by_name(format.pszAudioCodec);
    if (!pCodec)
        return Fail(QStringLiteral("the installed libavcodec has no %1 encoder")
                        .arg(QLatin1String(format.pszAudioCodec)));
    m_pAudioStream = avformat_new_stream(m_pFormat, nullptr);
    m_pAudioCodec = avcodec_alloc_context3(pCodec);
    m_pSound = av_frame_alloc();
    if (!m_pAudioStream || !m_pAudioCodec || !m_pSound)
        return Fail(QStringLiteral("out of memory"));

    AVCodecContext* c = m_pAudioCodec;
    c->sample_fmt = EncoderSampleFormat(pCodec);
    c->sample_rate = pCodec->id == AV_CODEC_ID_OPUS
                         ? OPUS_SAMPLE_RATE
                         : EncoderSampleRate(pCodec, m_settings.nSampleRate);
    av_channel_layout_default(&c->ch_layout, 2);
    // One tick is one sample per channel, so the sound's pts is a running count of samples.
    c->time_base = AVRational{1, c->sample_rate};
    if (pCodec->id == AV_CODEC_ID_AAC)
        c->bit_rate = AAC_BIT_RATE;
    else if (pCodec->id == AV_CODEC_ID_OPUS)
        c->bit_rate = OPUS_BIT_RATE;
    if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int nError = avcodec_open2(c, pCodec, nullptr);
    if (nError < 0)
        return Fail(QStringLiteral("the %1 encoder refused the sound")
                        .arg(QLatin1String(format.pszAudioCodec)),
                    nError);
    nError = avcodec_parameters_from_context(m_pAudioStream->codecpar, c);
    if (nError < 0)
        return Fail(QStringLiteral("cannot set up the sound stream"), nError);
    m_pAudioStream->time_base = c->time_base;

    // A frame_size of 0 means the encoder takes frames of any length, so a fixed one is chosen.
    // Other encoders need exactly their own size in every frame but the last.
    m_nAudioFrameSize = c->frame_size > 0 ? c->frame_size : 1152;
    m_pSound->format = c->sample_fmt;
    m_pSound->sample_rate = c->sample_rate;
    m_pSound->nb_samples = m_nAudioFrameSize;
    av_channel_layout_copy(&m_pSound->ch_layout, &c->ch_layout);
    nError = av_frame_get_buffer(m_pSound, 0);
    if (nError < 0)
        return Fail(QStringLiteral("out of memory"), nError);

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    nError = swr_alloc_set_opts2(&m_pResampler, &c->ch_layout, c->sample_fmt, c->sample_rate,
                                 &stereo, AV_SAMPLE_FMT_S16, m_settings.nSampleRate, 0, nullptr);
    // Initialised only if the allocation worked; otherwise the allocation's error is kept for the
    // message below.
    if (nError >= 0)
        nError = swr_init(m_pResampler);
    if (nError < 0)
        return Fail(QStringLiteral("cannot convert the sound for the %1 encoder")
                        .arg(QLatin1String(format.pszAudioCodec)),
                    nError);
    // Room for one converted piece, rounded up, with some to spare. From 44100 to 48000, 4608
    // pairs become 5015.5, so 5016 + 256 = 5272 samples per channel.
    m_nConvertedCapacity = static_cast<int>(
        av_rescale_rnd(SOUND_PIECE_PAIRS, c->sample_rate, m_settings.nSampleRate, AV_ROUND_UP) +
        256);
    // For a planar format the array holds one pointer per channel, all into a single block that
    // starts at the first pointer. Close frees it accordingly.
    nError = av_samples_alloc_array_and_samples(&m_ppConverted, nullptr, 2, m_nConvertedCapacity,
                                                c->sample_fmt, 0);
    // The size is only a start, as av_audio_fifo_write enlarges the FIFO when needed.
    m_pSoundFifo = av_audio_fifo_alloc(c->sample_fmt, 2, 4 * m_nConvertedCapacity);
    if (nError < 0 || !m_pSoundFifo)
        return Fail(QStringLiteral("out of memory"), nError);
    return true;
}

// Shared by both streams. Taking out every ready packet after each frame keeps the encoder able to
// accept the next one, so avcodec_send_frame is not expected to answer EAGAIN.
bool CVideoFile::Encode(AVCodecContext* pCodec, AVStream* pStream, AVFrame* pFrame)
{
    int nError = avcodec_send_frame(pCodec, pFrame);
    if (nError < 0)
        return Fail(QStringLiteral("the %1 encoder failed").arg(QLatin1String(pCodec->codec->name)),
                    nError);
    for (;;) {
        nError = avcodec_receive_packet(pCodec, m_pPacket);
        // EAGAIN means the encoder wants more input before it gives another packet; EOF means it
        // is drained after a null frame. Both are normal ends of this loop.
        if (nError == AVERROR(EAGAIN) || nError == AVERROR_EOF)
            return true;
        if (nError < 0)
            return Fail(
                QStringLiteral("the %1 encoder failed").arg(QLatin1String(pCodec->codec->name)),
                nError);
        // The encoder counts in its own unit, the container perhaps in another. At 30 frames per
        // second, pts 3 becomes 100 in a stream that counts milliseconds.
        av_packet_rescale_ts(m_pPacket, pCodec->time_base, pStream->time_base);
        m_pPacket->stream_index = pStream->index;
        // Holds packets back until both streams can be put in time order. It takes over the
        // packet's data and leaves m_pPacket blank, so it can be reused without an unref.
        nError = av_interleaved_write_frame(m_pFormat, m_pPacket);
        if (nError < 0)
            return Fail(QStringLiteral("cannot write %1").arg(m_settings.strPath), nError);
    }
}

// Sends the same picture again under successive numbers: with m_nVideoPts at 10 and nCount 3,
// frames 10, 11 and 12 go out and the counter ends at 13. That counter is also what VideoFrames()
// reports.
bool CVideoFile::SendVideoFrames(int64_t nCount)
{
    for (int64_t i = 0; i < nCount; ++i) {
        m_pPicture->pts = m_nVideoPts;
        if (!Encode(m_pVideoCodec, m_pVideoStream, m_pPicture))
            return false;
        ++m_nVideoPts;
    }
    return true;
}

bool CVideoFile::WritePicture(const uint8_t* pPixels, int nStride, int64_t nCount)
{
    if (!m_bHeaderWritten || !m_strFailure.isEmpty())
        return false;
    // Returns before the conversion, so a picture shown for no frames does not become the one
    // RepeatPicture repeats.
    if (nCount <= 0)
        return true;
    // The encoder may still hold the last picture's planes; then this one gets new ones.
    int nError = av_frame_make_writable(m_pPicture);
    if (nError < 0)
        return Fail(QStringLiteral("out of memory"), nError);
    const uint8_t* const planes[1] = {pPixels};
    const int strides[1] = {nStride};
    // RGB32 is packed, so there is one source plane, and the whole height is converted in one
    // call.
    sws_scale(m_pScaler, planes, strides, 0, m_settings.nHeight, m_pPicture->data,
              m_pPicture->linesize);
    return SendVideoFrames(nCount);
}

// Needs no pixels, since m_pPicture still holds the last converted picture. A count of 0 or less
// sends nothing and succeeds.
bool CVideoFile::RepeatPicture(int64_t nCount)
{
    if (!m_bHeaderWritten || !m_strFailure.isEmpty())
        return false;
    return SendVideoFrames(nCount);
}

// Cuts the FIFO into encoder frames. With a frame size of 1024 and 4608 samples queued, four
// frames go out and 512 samples wait for more sound; with bFlush they go out as a short last
// frame.
bool CVideoFile::EncodeAudioFrames(bool bFlush)
{
    for (;;) {
        const int nQueued = av_audio_fifo_size(m_pSoundFifo);
        if (nQueued <= 0 || (nQueued < m_nAudioFrameSize && !bFlush))
            return true;
        // The encoder may still refer to the samples of the previous frame; writing over them
        // would change sound already handed in.
        int nError = av_frame_make_writable(m_pSound);
        if (nError < 0)
            return Fail(QStringLiteral("out of memory"), nError);
        const int nTake = std::min(nQueued, m_nAudioFrameSize);
        av_audio_fifo_read(m_pSoundFifo, reinterpret_cast<void**>(m_pSound->data), nTake);
        m_pSound->nb_samples = nTake;
        m_pSound->pts = m_nAudioPts;
        m_nAudioPts += nTake;
        const bool bOk = Encode(m_pAudioCodec, m_pAudioStream, m_pSound);
        // Back to the full size, because av_frame_make_writable allocates by nb_samples and a
        // short count would give a buffer too small for a full frame.
        m_pSound->nb_samples = m_nAudioFrameSize;
        if (!bOk)
            return false;
    }
}

// Works in pieces so that each fits m_ppConverted: 10000 pairs go in as 4608, 4608 and 784. Sound
// may remain in the resampler and the FIFO afterwards; Finish brings it out.
bool CVideoFile::WriteSound(const int16_t* pPairs, int nPairs)
{
    if (!m_bHeaderWritten || !m_strFailure.isEmpty())
        return false;
    while (nPairs > 0) {
        const int nPiece = std::min(nPairs, SOUND_PIECE_PAIRS);
        const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(pPairs)};
        // May give fewer samples than the rates suggest, even none, because the resampler keeps
        // some back until more input comes.
        const int nConverted =
            swr_convert(m_pResampler, m_ppConverted, m_nConvertedCapacity, input, nPiece);
        if (nConverted < 0)
            return Fail(QStringLiteral("cannot convert the sound"), nConverted);
        if (av_audio_fifo_write(m_pSoundFifo, reinterpret_cast<void**>(m_ppConverted), nConverted) <
            nConverted)
            return Fail(QStringLiteral("out of memory"));
        if (!EncodeAudioFrames(false))
            return false;
        // The pointer moves by 16-bit values, two to a pair.
        pPairs += 2 * nPiece;
        nPairs -= nPiece;
    }
    return true;
}

// Closes everything whether or not the file succeeded, so the failure text is the only result left
// to read.
bool CVideoFile::Finish(QString* pError)
{
    if (m_bHeaderWritten && m_strFailure.isEmpty() && !m_bFinished) {
        // Set before the work, so a second call does not drain the encoders again.
        m_bFinished = true;
        // What the resampler still holds, the last short frame, then the encoders' ends.
        const int nConverted =
            swr_convert(m_pResampler, m_ppConverted, m_nConvertedCapacity, nullptr, 0);
        if (nConverted > 0)
            av_audio_fifo_write(m_pSoundFifo, reinterpret_cast<void**>(m_ppConverted), nConverted);
        // The order matters: queued sound must be encoded before the null frames, after which an
        // encoder accepts no more. The trailer is written only if all the packets before it were.
        if (EncodeAudioFrames(true) && Encode(m_pVideoCodec, m_pVideoStream, nullptr) &&
            Encode(m_pAudioCodec, m_pAudioStream, nullptr)) {
            const int nError = av_write_trailer(m_pFormat);
            if (nError < 0)
                Fail(QStringLiteral("cannot write %1").arg(m_settings.strPath), nError);
        }
        // Output is buffered, so a full disk may show only in the stream's stored error or when
        // closing flushes the rest. Both are checked before the file counts as complete.
        if (m_pFormat && m_pFormat->pb) {
            if (m_strFailure.isEmpty() && m_pFormat->pb->error < 0)
                Fail(QStringLiteral("cannot write %1").arg(m_settings.strPath),
                     m_pFormat->pb->error);
            const int nError = avio_closep(&m_pFormat->pb);
            if (nError < 0)
                Fail(QStringLiteral("cannot write %1").arg(m_settings.strPath), nError);
        }
    } else if (m_strFailure.isEmpty() && !m_bHeaderWritten) {
        Fail(QStringLiteral("the video file was never opened"));
    }
    Close();
    *pError = m_strFailure;
    return m_strFailure.isEmpty();
}

// Runs from Finish and again from the destructor, so each pointer freed here is also set to null,
// which makes the second run do nothing.
void CVideoFile::Close()
{
    // avformat_free_context does not close the output, so this must come first. The two streams
    // belong to the context and are freed with it.
    if (m_pFormat && m_pFormat->pb)
        avio_closep(&m_pFormat->pb);
    avformat_free_context(m_pFormat);
    m_pFormat = nullptr;
    avcodec_free_context(&m_pVideoCodec);
    avcodec_free_context(&m_pAudioCodec);
    av_frame_free(&m_pPicture);
    av_frame_free(&m_pSound);
    av_packet_free(&m_pPacket);
    sws_freeContext(m_pScaler);
    m_pScaler = nullptr;
    swr_free(&m_pResampler);
    if (m_pSoundFifo) {
        av_audio_fifo_free(m_pSoundFifo);
        m_pSoundFifo = nullptr;
    }
    if (m_ppConverted) {
        // The samples' block goes before the pointer array, as its address is stored only in that
        // array.
        av_freep(&m_ppConverted[0]);
        av_freep(&m_ppConverted);
    }
}
