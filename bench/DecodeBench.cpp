// Decoding speed: whole fixture files decoded frame by frame as the player does, reported as a
// multiple of real time (audio seconds per second of decoding).
#include "decoder/MpegAudioDecoder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Decodes the whole file once; returns the seconds of audio it yielded.
double DecodeFile(CMpegAudioDecoder& decoder, const std::string& path)
{
    if (!decoder.Open(path))
        return -1.0;
    long nSamples = 0;
    int nRate = 0;
    for (;;) {
        int nResult = decoder.DecodeFrame();
        if (decoder.m_nStreamEnd)
            break;
        if (nResult == CMpegAudioDecoder::FRAME_DECODED) {
            nSamples += decoder.m_nSamples;
            nRate = decoder.GetSamplingRate();
        }
    }
    return nRate > 0 ? static_cast<double>(nSamples) / nRate : 0.0;
}

// nPath: the vector path of the synthesis and the filterbank (the widest the processor has,
// unless a narrower one is named).
void DecodeFixture(benchmark::State& state, const char* name,
                   int nPath = CMpegAudioDecoder::VECTOR_PATH_AVX512)
{
    const std::string path = std::string(VIRELMO_FIXTURES_DIR) + "/" + name;
    auto decoder = std::make_unique<CMpegAudioDecoder>();
    if (decoder->SelectVectorPath(nPath) != nPath) {
        state.SkipWithError("the processor lacks this vector path");
        return;
    }
    double dAudioSeconds = 0.0;
    for (auto _ : state) {
        dAudioSeconds = DecodeFile(*decoder, path);
        if (dAudioSeconds < 0) {
            state.SkipWithError(("cannot open " + path).c_str());
            return;
        }
    }
    // Real-time multiple: audio seconds decoded per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter(
        dAudioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(DecodeFixture, Layer3_44k_joint_128_30s, "bench-30s.mp3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFixture, Layer2_44k_stereo_128, "l2-44k-stereo-128.mp2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFixture, Layer3_22k_joint_64, "l3-22k-joint-64.mp3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFixture, Layer3_44k_joint_128_30s_sse2, "bench-30s.mp3",
                  CMpegAudioDecoder::VECTOR_PATH_SSE2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFixture, Layer3_44k_joint_128_30s_avx2, "bench-30s.mp3",
                  CMpegAudioDecoder::VECTOR_PATH_AVX2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFixture, Layer2_44k_stereo_128_sse2, "l2-44k-stereo-128.mp2",
                  CMpegAudioDecoder::VECTOR_PATH_SSE2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFixture, Layer2_44k_stereo_128_avx2, "l2-44k-stereo-128.mp2",
                  CMpegAudioDecoder::VECTOR_PATH_AVX2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
