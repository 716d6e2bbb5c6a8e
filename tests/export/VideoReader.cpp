// Demuxing and decoding a video file for the tests.
#include "VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace {

// Owns the codec context of one stream. The destructor frees it on whichever path ReadVideo
// leaves, and a decoder that was never opened still holds null, which avcodec_free_context
// accepts. Pass it by pointer or reference: a copy would free the same context twice.
struct SDecoder
{
    AVCodecContext* pCodec = nullptr;
    int nStream = -1;
    ~SDecoder() { avcodec_free_context(&pCodec); }
};

// Expects a fresh SDecoder, since pCodec is overwritten without being freed. If opening fails
// after the context is allocated, the context stays in pDecoder for its destructor to free.
bool OpenDecoder(AVFormatContext* pFormat, AVMediaType eType, SDecoder* pDecoder)
{
    const int nStream = av_find_best_stream(pFormat, eType, -1, -1, nullptr, 0);
    if (nStream < 0)
        return false;
    const AVStream* pStream = pFormat->streams[nStream];
    const AVCodec* pCodec = avcodec_find_decoder(pStream->codecpar->codec_id);
    if (!pCodec)
        return false;
    pDecoder->pCodec = avcodec_alloc_context3(pCodec);
    avcodec_parameters_to_context(pDecoder->pCodec, pStream->codecpar);
    // The decoder needs the unit of the packet timestamps when it has to shift them, for instance
    // after dropping priming samples.
    pDecoder->pCodec->pkt_timebase = pStream->time_base;
    pDecoder->nStream = nStream;
    return avcodec_open2(pDecoder->pCodec, pCodec, nullptr) >= 0;
}

} // namespace

// Packets are read in file order and handed to the decoder of their stream, and fnDrain collects
// what comes out: times and pictures for video, interleaved 16-bit stereo for sound. When opening
// fails, strError is set and the fields filled so far are returned.
SReadVideo ReadVideo(const std::string& strPath,
                     const std::function<void(int, double, const QImage&)>& fnPicture)
{
    // This level applies to the whole process, not just to this call.
    av_log_set_level(AV_LOG_QUIET);
    SReadVideo video;
    AVFormatContext* pFormat = nullptr;
    if (avformat_open_input(&pFormat, strPath.c_str(), nullptr, nullptr) < 0) {
        video.strError = "cannot open " + strPath;
        return video;
    }
    // Closes the file on every return from here on. It is declared before the decoders, so they
    // are destroyed first.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(
        &pFormat, avformat_close_input);
    if (avformat_find_stream_info(pFormat, nullptr) < 0) {
        video.strError = "no stream information";
        return video;
    }
    // An unknown duration is a negative value and becomes 0. The unit is microseconds, so 2037551
    // gives about 2.04 s.
    video.dSeconds = pFormat->duration > 0 ? pFormat->duration / double(AV_TIME_BASE) : 0.0;
    for (unsigned i = 0; i < pFormat->nb_streams; ++i) {
        const AVCodecParameters* p = pFormat->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO)
            ++video.nVideoStreams;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO)
            ++video.nAudioStreams;
    }
    SDecoder picture;
    SDecoder sound;
    if (!OpenDecoder(pFormat, AVMEDIA_TYPE_VIDEO, &picture) ||
        !OpenDecoder(pFormat, AVMEDIA_TYPE_AUDIO, &sound)) {
        video.strError = "no decodable picture and sound streams";
        return video;
    }
    const AVStream* pVideoStream = pFormat->streams[picture.nStream];
    // This names the codec, not the encoder that made the stream: "h264", not "libx264".
    video.strVideoCodec = avcodec_get_name(picture.pCodec->codec_id);
    video.strAudioCodec = avcodec_get_name(sound.pCodec->codec_id);
    video.nWidth = picture.pCodec->width;
    video.nHeight = picture.pCodec->height;
    video.dFps = av_q2d(pVideoStream->avg_frame_rate);
    video.nSampleRate = sound.pCodec->sample_rate;

    SwsContext* pScaler = nullptr;
    SwrContext* pResampler = nullptr;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    AVFrame* pFrame = av_frame_alloc();
    AVPacket* pPacket = av_packet_alloc();
    QImage rgb(video.nWidth, video.nHeight, QImage::Format_RGB32);
    int nPictures = 0;

    // A negative result ends the loop, whether the decoder wants more input, is at its end or
    // failed.
    const auto fnDrain = [&](SDecoder& decoder) {
        while (avcodec_receive_frame(decoder.pCodec, pFrame) >= 0) {
            if (&decoder == &picture) {
                const double dTime =
                    pFrame->best_effort_timestamp * av_q2d(pVideoStream->time_base);
                video.frameTimes.push_back(dTime);
                if (fnPicture) {
                    pScaler = sws_getCachedContext(pScaler, pFrame->width, pFrame->height,
                                                   static_cast<AVPixelFormat>(pFrame->format),
                                                   video.nWidth, video.nHeight, AV_PIX_FMT_RGB32,
                                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
                    // bits() detaches rgb if the callback kept a shared copy, so an earlier
                    // picture is not painted over.
                    uint8_t* planes[1] = {rgb.bits()};
                    const int strides[1] = {static_cast<int>(rgb.bytesPerLine())};
                    sws_scale(pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, planes,
                              strides);
                    fnPicture(nPictures, dTime, rgb);
                }
                ++nPictures;
            } else {
                // Created at the first frame, when the sample format and layout are known. Input
                // and output rates are equal, so only these two change and no tail needs flushing
                // at the end.
                if (!pResampler) {
                    swr_alloc_set_opts2(&pResampler, &stereo, AV_SAMPLE_FMT_S16,
                                        pFrame->sample_rate, &pFrame->ch_layout,
                                        static_cast<AVSampleFormat>(pFrame->format),
                                        pFrame->sample_rate, 0, nullptr);
                    swr_init(pResampler);
                }
                // Makes room for the whole frame, then trims to what was converted: 1152 pairs
                // take 2304 values, and an error adds none.
                const size_t nAt = video.sound.size();
                video.sound.resize(nAt + 2 * size_t(pFrame->nb_samples));
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(video.sound.data() + nAt)};
                const int nGot = swr_convert(pResampler, out, pFrame->nb_samples,
                                             const_cast<const uint8_t**>(pFrame->extended_data),
                                             pFrame->nb_samples);
                video.sound.resize(nAt + 2 * size_t(std::max(nGot, 0)));
            }
            av_frame_unref(pFrame);
        }
    };
    while (av_read_frame(pFormat, pPacket) >= 0) {
        SDecoder* pDecoder = pPacket->stream_index == picture.nStream ? &picture
                             : pPacket->stream_index == sound.nStream ? &sound
                                                                      : nullptr;
        if (pDecoder && avcodec_send_packet(pDecoder->pCodec, pPacket) >= 0)
            fnDrain(*pDecoder);
        av_packet_unref(pPacket);
    }
    // A null packet makes the decoder release the frames it still holds, such as reordered
    // pictures. Without it the last ones would be missing.
    for (SDecoder* pDecoder : {&picture, &sound}) {
        avcodec_send_packet(pDecoder->pCodec, nullptr);
        fnDrain(*pDecoder);
    }
    // These four have no owner, so a return added above, after their allocation, must free them
    // too.
    av_packet_free(&pPacket);
    av_frame_free(&pFrame);
    sws_freeContext(pScaler);
    swr_free(&pResampler);
    return video;
}
