// Polyphase synthesis: 32 sub-band samples of one channel become 32 output samples in 16-bit
// scale. Instead of a 1024-value shift register each channel keeps two tables of 16 columns;
// every call writes one column of each (the 33 distinct values of the matrixing, from a fast
// 32-point DCT) and moves a ring position, and each output sample is one run of products along
// a window row. StorePcm clips the two channels' samples and appends them as 16-bit pairs.
#include "decoder/MpegAudioDecoder.h"
#include "decoder/VectorLanes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VIRELMO_WIDE_INSTRUCTIONS)
#include <immintrin.h>
#endif

namespace {

constexpr int SYNTH_COLUMNS = 16; // columns per table; rows of a column are this far apart
constexpr int PCM_PAIRS = 1152;   // capacity of m_pcmBuffer in stereo pairs
constexpr int MAX_SYNTH_BLOCKS = CMpegAudioDecoder::MAX_SYNTH_BLOCKS;

// The smallest DCT of Lee's decomposition, and the step that joins the DCTs of a larger one's
// halves (G of the sums, Hx of the scaled differences) into its N outputs. T is a double or a
// vector of doubles.
template <typename T>
[[gnu::always_inline]] inline void LeeDct2(const T* a, T* X, const double* pCoef)
{
    X[0] = a[0] + a[1];
    X[1] = (a[0] - a[1]) * pCoef[0];
}

template <int N, typename T>
[[gnu::always_inline]] inline void LeeJoin(const T* G, const T* Hx, T* X)
{
    constexpr int H = N / 2;
#pragma GCC unroll 16
    for (int j = 0; j < H - 1; ++j) {
        X[2 * j] = G[j];
        X[2 * j + 1] = Hx[j] + Hx[j + 1];
    }
    X[N - 2] = G[H - 1];
    X[N - 1] = Hx[H - 1];
}

// Unnormalised DCT-II of size N by Lee's decomposition: X[j] = sum a[k] cos((2k + 1) j pi/(2N)).
// pCoef holds 1/(2 cos((2k + 1) pi/(2N))) for k < N/2, followed by the factors of the smaller
// sizes, as m_dDctCoef lays them out. The butterflies of a level are formed up to W at a time in
// the lanes of a vector, each lane with the scalar operations of its own butterfly.
template <int N, int W>
[[gnu::always_inline]] inline void LeeDct(const double* a, double* X, const double* pCoef)
{
    if constexpr (N == 2) {
        LeeDct2(a, X, pCoef);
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
        LeeJoin<N>(G, Hx, X);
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

// The same DCT for W inputs at once, one per lane: a[k] holds sample k of every input, X[j]
// receives output j of every input. Each lane performs exactly the scalar butterflies above.
template <int N, int W>
[[gnu::always_inline]] inline void LeeDctLanes(const Lanes<W>* a, Lanes<W>* X, const double* pCoef)
{
    using V = Lanes<W>;
    if constexpr (N == 2) {
        LeeDct2(a, X, pCoef);
    } else {
        constexpr int H = N / 2;
        V g[H];
        V h[H];
#pragma GCC unroll 16
        for (int k = 0; k < H; ++k) {
            g[k] = a[k] + a[N - 1 - k];
            h[k] = (a[k] - a[N - 1 - k]) * pCoef[k];
        }
        V G[H];
        V Hx[H];
        LeeDctLanes<H, W>(g, G, pCoef + H);
        LeeDctLanes<H, W>(h, Hx, pCoef + H);
        LeeJoin<N>(G, Hx, X);
    }
}

// DCTs of up to W blocks of 32 samples (pIn[l] for lane l; lanes past nInputs repeat the last
// input) into pOut[l][0..31].
template <int W>
[[gnu::always_inline]] inline void DctLanes(const double* const* pIn, int nInputs,
                                            const double* pCoef, double (*pOut)[32])
{
    using V = Lanes<W>;
    V a[32];
#pragma GCC unroll 16
    for (int k0 = 0; k0 < 32; k0 += W) {
        V square[W];
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l)
            square[l] = LoadLanes<W>(pIn[l < nInputs ? l : nInputs - 1] + k0);
        TransposeLanes<W>(square);
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k)
            a[k0 + k] = square[k];
    }
    V X[32];
    LeeDctLanes<32, W>(a, X, pCoef);
#pragma GCC unroll 16
    for (int j0 = 0; j0 < 32; j0 += W) {
        V square[W];
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k)
            square[k] = X[j0 + k];
        TransposeLanes<W>(square);
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) {
            if (l < nInputs)
                StoreLanes<W>(pOut[l] + j0, square[l]);
        }
    }
}

// Makes the compiler treat v as changed here, in a register, so that it keeps the loaded value
// in that register instead of loading it again for each use; the value itself is untouched.
// The windowing's sums each take two values loaded once, and without this the compiler folds a
// fresh load into every multiplication, which doubles the loads that bound the loop.
// Clang checks the register's width against the helper's own instruction set, not that of the
// function it is inlined into, and the tests' emulated wide paths have no such registers; there
// the helper does nothing.
template <typename V> [[gnu::always_inline]] inline void KeepInRegister([[maybe_unused]] V& v)
{
#if defined(__GNUC__) && !defined(__clang__) && defined(VIRELMO_WIDE_INSTRUCTIONS)
    __asm__("" : "+v"(v));
#endif
}

// Where one call's columns go. The two tables swap roles at every call; table B's column is
// always odd (1..15).
struct SynthColumns
{
    int nTableA;
    int nColA;
    int nTableB;
    int col;
};

// Where the columns of the block at ring position p go.
inline SynthColumns ColumnsAt(int p)
{
    if ((p & 1) != 0)
        return {1, (p + 1) % SYNTH_COLUMNS, 0, p};
    return {0, p, 1, p + 1};
}

// Moves the ring position shared by both channels one column back (channel 0's call does this
// for every block) and says where the new block's columns go.
inline SynthColumns AdvanceRing(CMpegAudioDecoder& d)
{
    d.m_nSynthPos = (d.m_nSynthPos + SYNTH_COLUMNS - 1) % SYNTH_COLUMNS;
    return ColumnsAt(d.m_nSynthPos);
}

// Table A's column takes X[16 - r] (r = 0..16), table B's X[16 + r] (r = 0..15), from a DCT
// already computed (DctLanes), as DctToColumns places them.
template <int W>
[[gnu::always_inline]] inline void PlaceColumns(CMpegAudioDecoder& d, int ch, SynthColumns c,
                                                const double* pX)
{
    double* pColA = d.m_dSynthBuf[ch][c.nTableA][c.nColA];
    double* pColB = d.m_dSynthBuf[ch][c.nTableB][c.col];
    pColA[0] = pX[16];
#pragma GCC unroll 8
    for (int r = 0; r < 16; r += W)
        StoreLanes<W>(pColA + 1 + r, ReverseLanes<W>(LoadLanes<W>(pX + 16 - W - r)));
#pragma GCC unroll 8
    for (int r = 0; r < 16; r += W)
        StoreLanes<W>(pColB + r, LoadLanes<W>(pX + 16 + r));
}

// The windowing of channels ch0 .. ch0 + NCH - 1 into m_dSynthOut, with vectors of W lanes.
// Each output sample is a sum along one row of table B against a run of a window row; the sums
// of neighbouring rows are independent, so W rows are summed together, every lane performing
// exactly the scalar sequence of multiplications and additions in the same order. Both halves
// of the output read the same rows of table B, and both channels the same window entries, so
// they are summed in one pass over the columns.
template <int W, int NCH>
[[gnu::always_inline]] inline void WindowColumns(CMpegAudioDecoder& d, int ch0, SynthColumns c)
{
    using V = Lanes<W>;
    constexpr int GROUPS = 16 / W; // vectors per 16 rows

    // T[n][k][r]: column k, row r of channel ch0 + n's table B. Window rows repeat after 16
    // entries, so each run starts inside the first half and never wraps: samples 0..15 take
    // row j against window entries 16 - col + k, odd k added, even k subtracted; samples
    // 17..31 take row r = 32 - j against window entries col + 15 - k (row 0's sum is not
    // needed).
    const double(*T[NCH])[CMpegAudioDecoder::SYNTH_ROWS];
#pragma GCC unroll 2
    for (int n = 0; n < NCH; ++n)
        T[n] = d.m_dSynthBuf[ch0 + n][c.nTableB];
    const double(*WtLow)[16] = d.m_dSynthWinT + (SYNTH_COLUMNS - c.col);
    const double(*WtHigh)[16] = d.m_dSynthWinT + (c.col + 15);
    // Four sums are kept going at once, each a chain of additions that must stay in order:
    // PASS groups of W rows of every channel, both halves; more would not fit the registers.
    constexpr int PASS = GROUPS < 2 / NCH ? GROUPS : 2 / NCH;
    alignas(64) double dRow[NCH][16];
    for (int b0 = 0; b0 < GROUPS; b0 += PASS) {
        V accLow[PASS][NCH];
        V accHigh[PASS][NCH];
#pragma GCC unroll 4
        for (int g = 0; g < PASS; ++g) {
#pragma GCC unroll 2
            for (int n = 0; n < NCH; ++n) {
                accLow[g][n] = V{};
                accHigh[g][n] = V{};
            }
        }
        for (int k = 0; k < SYNTH_COLUMNS; k += 2) {
#pragma GCC unroll 4
            for (int g = 0; g < PASS; ++g) {
                const int r = W * (b0 + g);
                V wLow0 = LoadLanes<W>(&WtLow[k][r]);
                V wLow1 = LoadLanes<W>(&WtLow[k + 1][r]);
                V wHigh0 = LoadLanes<W>(&WtHigh[-k][r]);
                V wHigh1 = LoadLanes<W>(&WtHigh[-k - 1][r]);
                KeepInRegister(wLow0);
                KeepInRegister(wLow1);
                KeepInRegister(wHigh0);
                KeepInRegister(wHigh1);
#pragma GCC unroll 2
                for (int n = 0; n < NCH; ++n) {
                    V t0 = LoadLanes<W>(&T[n][k][r]);
                    V t1 = LoadLanes<W>(&T[n][k + 1][r]);
                    KeepInRegister(t0);
                    KeepInRegister(t1);
                    accLow[g][n] += wLow1 * t1 - wLow0 * t0;
                    accHigh[g][n] += wHigh0 * t0;
                    accHigh[g][n] += wHigh1 * t1;
                }
            }
        }
#pragma GCC unroll 4
        for (int g = 0; g < PASS; ++g) {
#pragma GCC unroll 2
            for (int n = 0; n < NCH; ++n) {
                StoreLanes<W>(d.m_dSynthOut[ch0 + n] + W * (b0 + g), accLow[g][n]);
                StoreLanes<W>(dRow[n] + W * (b0 + g), accHigh[g][n]);
            }
        }
    }
#pragma GCC unroll 2
    for (int n = 0; n < NCH; ++n) {
        double* out = d.m_dSynthOut[ch0 + n];
        // Sample 16: row 16, even columns only.
        const double* w = &d.m_dSynthWin[16][SYNTH_COLUMNS - c.col];
        double dSum = 0.0;
        for (int k = 0; k < SYNTH_COLUMNS; k += 2)
            dSum += w[k] * T[n][k][16];
        out[16] = -dSum;
        for (int r = 1; r < 16; ++r)
            out[32 - r] = dRow[n][r];
    }
}

// One block of channel ch, with vectors of W lanes.
template <int W>
[[gnu::always_inline]] inline void SynthesizeWith(CMpegAudioDecoder& d, const double* S, int ch)
{
    const SynthColumns c = ch == 0 ? AdvanceRing(d) : ColumnsAt(d.m_nSynthPos);
    DctToColumns<W>(S, d.m_dDctCoef, d.m_dSynthBuf[ch][c.nTableA][c.nColA],
                    d.m_dSynthBuf[ch][c.nTableB][c.col], 1);
    WindowColumns<W, 1>(d, ch, c);
}

// nBlocks blocks of both channels in time order (pBlocks[1] null: one channel, copied to the
// right), each appended to the PCM buffer. The DCTs do not depend on the ring, so they are
// computed first, W at a time; the columns are placed block by block, as each block's windowing
// reads columns that the next block overwrites.
template <int W>
[[gnu::always_inline]] inline void
SynthesizeBlocksWith(CMpegAudioDecoder& d, const double (*const pBlocks[2])[32], int nBlocks)
{
    const int nChannels = pBlocks[1] != nullptr ? 2 : 1;
    const double* pIn[2 * MAX_SYNTH_BLOCKS];
    int nInputs = 0;
    for (int b = 0; b < nBlocks; ++b) {
        for (int ch = 0; ch < nChannels; ++ch)
            pIn[nInputs++] = pBlocks[ch][b];
    }
    alignas(64) double X[2 * MAX_SYNTH_BLOCKS][32];
    for (int i = 0; i < nInputs; i += W)
        DctLanes<W>(pIn + i, nInputs - i < W ? nInputs - i : W, d.m_dDctCoef, X + i);
    for (int b = 0; b < nBlocks; ++b) {
        const SynthColumns c = AdvanceRing(d);
        for (int ch = 0; ch < nChannels; ++ch)
            PlaceColumns<W>(d, ch, c, X[nChannels * b + ch]);
        if (nChannels == 2) {
            WindowColumns<W, 2>(d, 0, c);
        } else {
            WindowColumns<W, 1>(d, 0, c);
            std::memcpy(d.m_dSynthOut[1], d.m_dSynthOut[0], sizeof(d.m_dSynthOut[0]));
        }
        d.StorePcm();
    }
}

#if defined(VIRELMO_WIDE_INSTRUCTIONS)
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

#if defined(VIRELMO_WIDE_INSTRUCTIONS)
// StorePcm's work eight samples of each channel at a time with four-lane vectors: the same clip
// (which keeps a NaN) and truncation, the low 16 bits of each value, left and right interleaved.
// The halves of a 256-bit integer vector interleave and pack on their own, so samples 0..3 and
// 4..7 go to separate halves and come out in order.
VIRELMO_TARGET_AVX2 inline __m256i ClipAndTruncate8Avx2(const double* p)
{
    const __m256d dLow = _mm256_set1_pd(-32768.0);
    const __m256d dHigh = _mm256_set1_pd(32767.0);
    const __m128i a =
        _mm256_cvttpd_epi32(_mm256_min_pd(dHigh, _mm256_max_pd(dLow, _mm256_loadu_pd(p))));
    const __m128i b =
        _mm256_cvttpd_epi32(_mm256_min_pd(dHigh, _mm256_max_pd(dLow, _mm256_loadu_pd(p + 4))));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

VIRELMO_TARGET_AVX2 void StorePcmAvx2(const double (*pSynthOut)[32], int16_t* pPcm)
{
    for (int j = 0; j < 32; j += 8) {
        const __m256i nLeft = ClipAndTruncate8Avx2(pSynthOut[0] + j);
        const __m256i nRight = ClipAndTruncate8Avx2(pSynthOut[1] + j);
        const __m256i nPairs = _mm256_packs_epi32(_mm256_unpacklo_epi32(nLeft, nRight),
                                                  _mm256_unpackhi_epi32(nLeft, nRight));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pPcm + 2 * j), nPairs);
    }
}
#endif

void SynthesizeSse2(CMpegAudioDecoder& d, const double* S, int ch)
{
    SynthesizeWith<2>(d, S, ch);
}

void SynthesizeBlocksSse2(CMpegAudioDecoder& d, const double (*const pBlocks[2])[32], int nBlocks)
{
    SynthesizeBlocksWith<2>(d, pBlocks, nBlocks);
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

VIRELMO_TARGET_AVX2 void SynthesizeBlocksAvx2(CMpegAudioDecoder& d,
                                              const double (*const pBlocks[2])[32], int nBlocks)
{
    SynthesizeBlocksWith<4>(d, pBlocks, nBlocks);
}

VIRELMO_TARGET_AVX512 void SynthesizeBlocksAvx512(CMpegAudioDecoder& d,
                                                  const double (*const pBlocks[2])[32], int nBlocks)
{
    SynthesizeBlocksWith<8>(d, pBlocks, nBlocks);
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

// Synthesizes nBlocks consecutive blocks of the left channel (pLeft) and the right (pRight, or
// null to copy the left) and appends each block's 32 pairs to m_pcmBuffer.
void CMpegAudioDecoder::SynthesizeBlocks(const double (*pLeft)[32], const double (*pRight)[32],
                                         int nBlocks)
{
    if (nBlocks < 0 || nBlocks > MAX_SYNTH_BLOCKS)
        return;
    const double(*const pBlocks[2])[32] = {pLeft, pRight};
#if defined(VIRELMO_WIDE_VECTORS)
    if (m_nVectorPath == VECTOR_PATH_AVX512) {
        SynthesizeBlocksAvx512(*this, pBlocks, nBlocks);
        return;
    }
    if (m_nVectorPath == VECTOR_PATH_AVX2) {
        SynthesizeBlocksAvx2(*this, pBlocks, nBlocks);
        return;
    }
#endif
    SynthesizeBlocksSse2(*this, pBlocks, nBlocks);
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
#if defined(VIRELMO_WIDE_INSTRUCTIONS)
    if (m_nVectorPath == VECTOR_PATH_AVX512) {
        StorePcmAvx512(m_dSynthOut, m_pcmBuffer + 2 * m_nSamples);
        m_nSamples += 32;
        return;
    }
    if (m_nVectorPath == VECTOR_PATH_AVX2) {
        StorePcmAvx2(m_dSynthOut, m_pcmBuffer + 2 * m_nSamples);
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
