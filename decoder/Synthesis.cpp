// Polyphase synthesis: 32 sub-band samples of one channel become 32 output samples in 16-bit
// scale. Instead of a 1024-value shift register each channel keeps two tables of 16 columns;
// every call writes one column of each (the 33 distinct values of the matrixing, from a fast
// 32-point DCT) and moves a ring position, and each output sample is one run of products along
// a window row. StorePcm clips the two channels' samples and appends them as 16-bit pairs.
#include "MpegAudioDecoder.h"
#include "VectorLanes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VIRELMO_WIDE_VECTORS)
#include <immintrin.h>
#endif

namespace {

constexpr int SYNTH_COLUMNS = 16; // columns per table; rows of a column are this far apart
constexpr int PCM_PAIRS = 1152;   // capacity of m_pcmBuffer in stereo pairs

// Unnormalised DCT-II of size N by Lee's decomposition: X[j] = sum a[k] cos((2k + 1) j pi/(2N)).
// pCoef holds 1/(2 cos((2k + 1) pi/(2N))) for k < N/2, followed by the factors of the smaller
// sizes, as m_dDctCoef lays them out. The butterflies of a level are formed up to W at a time in
// the lanes of a vector, each lane with the scalar operations of its own butterfly.
template <int N, int W>
[[gnu::always_inline]] inline void LeeDct(const double* a, double* X, const double* pCoef)
{
    if constexpr (N == 2) {
        X[0] = a[0] + a[1];
        X[1] = (a[0] - a[1]) * pCoef[0];
    } else {
        constexpr int H = N / 2;
        constexpr int L = W < H ? W : H; // lanes used at this size
        alignas(64) double g[H];
        alignas(64) double h[H];
#pragma GCC unroll 8
        for (int k = 0; k < H; k += L) {
            const Lanes<L> lo = LoadLanes<L>(a + k);
            const Lanes<L> hi = ReverseLanes<L>(LoadLanes<L>(a + N - L - k)); // a[N - 1 - k - l]
            StoreLanes<L>(g + k, lo + hi);
            StoreLanes<L>(h + k, (lo - hi) * LoadLanes<L>(pCoef + k));
        }
        double G[H];
        double Hx[H];
        LeeDct<H, W>(g, G, pCoef + H);
        LeeDct<H, W>(h, Hx, pCoef + H);
#pragma GCC unroll 16
        for (int j = 0; j < H - 1; ++j) {
            X[2 * j] = G[j];
            X[2 * j + 1] = Hx[j] + Hx[j + 1];
        }
        X[N - 2] = G[H - 1];
        X[N - 1] = Hx[H - 1];
    }
}

// The DCT of S into a table-A and a table-B column (Dct32); rows are nRowStride values apart.
template <int W>
[[gnu::always_inline]] inline void DctToColumns(const double* S, const double* pCoef, double* pColA,
                                                double* pColB, int nRowStride)
{
    double X[32];
    LeeDct<32, W>(S, X, pCoef);
#pragma GCC unroll 17
    for (int r = 0; r <= 16; ++r) {
        pColA[nRowStride * r] = X[16 - r];
    }
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r) {
        pColB[nRowStride * r] = X[16 + r];
    }
}

// Synthesize with vectors of W lanes. Each output sample is a sum along one row of table B
// against a run of a window row; the sums of neighbouring rows are independent, so W rows are
// summed together, every lane performing exactly the scalar sequence of multiplications and
// additions in the same order.
template <int W>
[[gnu::always_inline]] inline void SynthesizeWith(CMpegAudioDecoder& d, const double* S, int ch)
{
    using V = Lanes<W>;
    constexpr int GROUPS = 16 / W; // vectors per 16 rows

    if (ch == 0) {
        d.m_nSynthPos = (d.m_nSynthPos + SYNTH_COLUMNS - 1) % SYNTH_COLUMNS;
    }
    const int p = d.m_nSynthPos;

    // The two tables swap roles at every call; table B's column is always odd (1..15).
    int nTableA;
    int nColA;
    int nTableB;
    int col;
    if ((p & 1) != 0) {
        nTableA = 1;
        nColA = (p + 1) % SYNTH_COLUMNS;
        nTableB = 0;
        col = p;
    } else {
        nTableA = 0;
        nColA = p;
        nTableB = 1;
        col = p + 1;
    }
    DctToColumns<W>(S, d.m_dDctCoef, d.m_dSynthBuf[ch][nTableA][nColA],
                    d.m_dSynthBuf[ch][nTableB][col], 1);

    // T[k][r]: column k, row r of table B. Window rows repeat after 16 entries, so each run
    // starts inside the first half and never wraps.
    const double(*T)[CMpegAudioDecoder::SYNTH_ROWS] = d.m_dSynthBuf[ch][nTableB];
    double* out = d.m_dSynthOut[ch];

    // Samples 0..15: row j against window entries 16 - col + k, odd k added, even k subtracted.
    {
        const double(*Wt)[16] = d.m_dSynthWinT + (SYNTH_COLUMNS - col);
        V acc[GROUPS];
        for (int b = 0; b < GROUPS; ++b) {
            acc[b] = V{};
        }
        for (int k = 0; k < SYNTH_COLUMNS; k += 2) {
#pragma GCC unroll 8
            for (int b = 0; b < GROUPS; ++b) {
                acc[b] += LoadLanes<W>(&Wt[k + 1][W * b]) * LoadLanes<W>(&T[k + 1][W * b]) -
                          LoadLanes<W>(&Wt[k][W * b]) * LoadLanes<W>(&T[k][W * b]);
            }
        }
        for (int b = 0; b < GROUPS; ++b) {
            StoreLanes<W>(out + W * b, acc[b]);
        }
    }
    // Sample 16: row 16, even columns only.
    {
        const double* w = &d.m_dSynthWin[16][SYNTH_COLUMNS - col];
        double dSum = 0.0;
        for (int k = 0; k < SYNTH_COLUMNS; k += 2) {
            dSum += w[k] * T[k][16];
        }
        out[16] = -dSum;
    }
    // Samples 17..31: row r = 32 - j against window entries col + 15 - k. Rows 0..15 are summed
    // together; row 0's sum is not needed.
    {
        const double(*Wt)[16] = d.m_dSynthWinT + (col + 15);
        V acc[GROUPS];
        for (int b = 0; b < GROUPS; ++b) {
            acc[b] = V{};
        }
        for (int k = 0; k < SYNTH_COLUMNS; ++k) {
#pragma GCC unroll 8
            for (int b = 0; b < GROUPS; ++b) {
                acc[b] += LoadLanes<W>(&Wt[-k][W * b]) * LoadLanes<W>(&T[k][W * b]);
            }
        }
        alignas(64) double dRow[16];
        for (int b = 0; b < GROUPS; ++b) {
            StoreLanes<W>(dRow + W * b, acc[b]);
        }
        for (int r = 1; r < 16; ++r) {
            out[32 - r] = dRow[r];
        }
    }
}

#if defined(VIRELMO_WIDE_VECTORS)
// StorePcm's work eight samples of each channel at a time: the same clip (which keeps a NaN) and
// truncation, then left and right interleaved and narrowed to their low 16 bits.
// Eight samples clipped (a NaN stays) and truncated to 32 bits. The forms with a mask and a
// source operand are used throughout: the compiler warns about the unspecified source that the
// plain forms pass.
VIRELMO_TARGET_AVX512 inline __m256i ClipAndTruncate8(const double* p)
{
    const __m512d dZero = _mm512_setzero_pd();
    constexpr __mmask8 ALL8 = 0xFF;
    const __m512d a = _mm512_mask_max_pd(dZero, ALL8, _mm512_set1_pd(-32768.0), _mm512_loadu_pd(p));
    const __m512d b = _mm512_mask_min_pd(dZero, ALL8, _mm512_set1_pd(32767.0), a);
    return _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), ALL8, b);
}

VIRELMO_TARGET_AVX512 void StorePcmAvx512(const double (*pSynthOut)[32], int16_t* pPcm)
{
    const __m256i nZero = _mm256_setzero_si256();
    // Lane 2k takes left sample k, lane 2k + 1 right sample k.
    const __m512i nInterleave =
        _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    for (int j = 0; j < 32; j += 8) {
        const __m512i nPairs = _mm512_permutex2var_epi32(
            _mm512_castsi256_si512(ClipAndTruncate8(pSynthOut[0] + j)), nInterleave,
            _mm512_castsi256_si512(ClipAndTruncate8(pSynthOut[1] + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pPcm + 2 * j),
                            _mm512_mask_cvtepi32_epi16(nZero, 0xFFFF, nPairs));
    }
}
#endif

void SynthesizeSse2(CMpegAudioDecoder& d, const double* S, int ch)
{
    SynthesizeWith<2>(d, S, ch);
}

#if defined(VIRELMO_WIDE_VECTORS)
VIRELMO_TARGET_AVX2 void SynthesizeAvx2(CMpegAudioDecoder& d, const double* S, int ch)
{
    SynthesizeWith<4>(d, S, ch);
}

VIRELMO_TARGET_AVX512 void SynthesizeAvx512(CMpegAudioDecoder& d, const double* S, int ch)
{
    SynthesizeWith<8>(d, S, ch);
}
#endif

} // namespace

// X = DCT of S; X[16 - r] goes to row r of the table-A column (r = 0..16) and X[16 + r] to row r
// of the table-B column (r = 0..15). These are the only distinct values of the matrixing.
void CMpegAudioDecoder::Dct32(double* pColA, double* pColB, const double* S, int nRowStride)
{
    DctToColumns<2>(S, m_dDctCoef, pColA, pColB, nRowStride);
}

// Turns the 32 sub-band samples S of channel ch into m_dSynthOut[ch]. Channel 0's call moves the
// ring position shared by both channels, so it must come first for every block.
void CMpegAudioDecoder::Synthesize(const double* S, int ch)
{
#if defined(VIRELMO_WIDE_VECTORS)
    if (m_nVectorPath == VECTOR_PATH_AVX512) {
        SynthesizeAvx512(*this, S, ch);
        return;
    }
    if (m_nVectorPath == VECTOR_PATH_AVX2) {
        SynthesizeAvx2(*this, S, ch);
        return;
    }
#endif
    SynthesizeSse2(*this, S, ch);
}

// Appends the 32 samples of both channels to m_pcmBuffer as clipped 16-bit pairs, truncating
// toward zero.
void CMpegAudioDecoder::StorePcm()
{
    // Callers reset m_nSamples every frame and never exceed a frame's 1152 pairs; should one
    // ever do so, drop the block rather than write past the buffer.
    if (m_nSamples < 0 || m_nSamples > PCM_PAIRS - 32) {
        return;
    }
#if defined(VIRELMO_WIDE_VECTORS)
    if (m_nVectorPath == VECTOR_PATH_AVX512) {
        StorePcmAvx512(m_dSynthOut, m_pcmBuffer + 2 * m_nSamples);
        m_nSamples += 32;
        return;
    }
#endif
#if defined(__SSE2__)
    // Four samples of each channel at a time: clip, truncate to 32 bits, interleave left and
    // right and narrow to 16 bits. The clip keeps a NaN (it would be the second operand), and
    // narrowing keeps the low 16 bits as the scalar conversion does, so every value, a NaN
    // included, gives the same sample as the plain loop below.
    const __m128d dLow = _mm_set1_pd(-32768.0);
    const __m128d dHigh = _mm_set1_pd(32767.0);
    auto toInt = [&](const double* p) {
        const __m128d a = _mm_min_pd(dHigh, _mm_max_pd(dLow, _mm_loadu_pd(p)));
        const __m128d b = _mm_min_pd(dHigh, _mm_max_pd(dLow, _mm_loadu_pd(p + 2)));
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b));
    };
    auto low16 = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
    int16_t* pOut = m_pcmBuffer + 2 * m_nSamples;
    for (int j = 0; j < 32; j += 4) {
        const __m128i nLeft = toInt(m_dSynthOut[0] + j);
        const __m128i nRight = toInt(m_dSynthOut[1] + j);
        const __m128i nPairs = _mm_packs_epi32(low16(_mm_unpacklo_epi32(nLeft, nRight)),
                                               low16(_mm_unpackhi_epi32(nLeft, nRight)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 2 * j), nPairs);
    }
#else
    for (int ch = 0; ch < 2; ++ch) {
        for (int j = 0; j < 32; ++j) {
            double v = m_dSynthOut[ch][j];
            if (v > 32767.0) {
                v = 32767.0;
            } else if (v < -32768.0) {
                v = -32768.0;
            }
            m_pcmBuffer[2 * (m_nSamples + j) + ch] = static_cast<int16_t>(static_cast<int>(v));
        }
    }
#endif
    m_nSamples += 32;
}
