// The choice of vector width for the synthesis and the hybrid filterbank, by what the processor
// and its operating system support.
#include "decoder/MpegAudioDecoder.h"
#include "decoder/VectorLanes.h"

int CMpegAudioDecoder::WidestVectorPath()
{
#if defined(VIRELMO_EMULATE_WIDE_VECTORS)
    return VECTOR_PATH_AVX512;
#elif defined(VIRELMO_WIDE_INSTRUCTIONS)
    // The checks include the operating system's saving of the wider registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return VECTOR_PATH_AVX512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return VECTOR_PATH_AVX2;
    }
#endif
    return VECTOR_PATH_SSE2;
}

int CMpegAudioDecoder::SelectVectorPath(int nPath)
{
    const int nWidest = WidestVectorPath();
    m_nVectorPath = nPath < VECTOR_PATH_SSE2 ? VECTOR_PATH_SSE2 : nPath > nWidest ? nWidest : nPath;
    return m_nVectorPath;
}
