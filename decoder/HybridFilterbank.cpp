// Layer III reordering of short blocks, alias reduction and the hybrid filterbank: per sub-band
// an IMDCT with the window of the block type, overlap-add with the previous granule of the same
// channel, and frequency inversion of the odd sub-bands (carried by the odd window rows).
//
// The alias reduction and the long transforms run in vectors of two, four or eight doubles (the
// decoder's vector path): the long transform takes that many neighbouring sub-bands at once, one
// per lane, and every lane performs the scalar operations of its own sub-band in the same order,
// so the results do not depend on the width.
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/VectorLanes.h"

#include <cstring>

// Program-wide: zero at program start, never reset (the overlap carries over between files).
double CMpegAudioDecoder::s_dHybridOut[2][18][32];
int CMpegAudioDecoder::s_nOverlapHalf[2];

namespace {

constexpr int SHORT_BOUNDS_OFFSET = 23; // the short boundaries follow the 23 long ones in a row
constexpr int LAST_SHORT_BAND = 12;
constexpr int MIXED_LONG_LINES = 36; // sub-bands 0 and 1 of a mixed block are coded long
constexpr int SUBBANDS = 32;
constexpr int MAX_LANES = 8;

bool IsShortBlock(const GranuleInfo& gi)
{
    return gi.window_switching_flag != 0 && gi.block_type == 2;
}

bool IsMixedBlock(const GranuleInfo& gi)
{
    return gi.window_switching_flag != 0 && gi.mixed_block_flag != 0;
}

// Nine-point cosine sum shared by both halves of the long transform:
// r[m] = sum over j = 0..8 of v[2j] * cos((2m + 1) * j * pi/18), m = 0..8.
// c[k] = cos(k * pi/18); every product cos((2m + 1) * j * pi/18) reduces to +-c[k], and the
// results for m and 8 - m differ only in the sign of the odd-j terms, so each pair shares them.
// T is a double or a vector of doubles (one sub-band per lane).
template <typename T>
[[gnu::always_inline]] inline void CosineSum9(const T* v, const double c[9], T r[9])
{
    const T v0 = v[0], v1 = v[2], v2 = v[4], v3 = v[6], v4 = v[8];
    const T v5 = v[10], v6 = v[12], v7 = v[14], v8 = v[16];

    // Even j (2, 4, 6, 8) with v0, and odd j (1, 3, 5, 7), for m = 0..3.
    const T e0 = v0 + v2 * c[2] + v4 * c[4] + v6 * c[6] + v8 * c[8];
    const T o0 = v1 * c[1] + v3 * c[3] + v5 * c[5] + v7 * c[7];
    const T e1 = v0 + (v2 - v4 - v8) * c[6] - v6;
    const T o1 = (v1 - v5 - v7) * c[3];
    const T e2 = v0 - v2 * c[8] - v4 * c[2] + v6 * c[6] + v8 * c[4];
    const T o2 = v1 * c[5] - v3 * c[3] - v5 * c[7] + v7 * c[1];
    const T e3 = v0 - v2 * c[4] + v4 * c[8] + v6 * c[6] - v8 * c[2];
    const T o3 = v1 * c[7] - v3 * c[3] + v5 * c[1] - v7 * c[5];

    r[0] = e0 + o0;
    r[8] = e0 - o0;
    r[1] = e1 + o1;
    r[7] = e1 - o1;
    r[2] = e2 + o2;
    r[6] = e2 - o2;
    r[3] = e3 + o3;
    r[5] = e3 - o3;
    r[4] = v0 - v2 + v4 - v6 + v8; // m = 4: the odd-j cosines vanish
}

// The long transform of one sub-band (T a double) or of one sub-band per lane (T a vector):
// in[0..17] are the lines (summed in place), prev[0..17] the stored overlap, win[0..35] the
// window row; writes the 18 output samples to out[0..17] and the new overlap to next[0..17].
template <typename T>
[[gnu::always_inline]] inline void ImdctLongOf(T in[18], const T prev[18], T next[18],
                                               const T win[36], const CMpegAudioDecoder& d,
                                               T out[18])
{
    // Pairwise sums turn the 18-point transform into two 9-point cosine sums.
#pragma GCC unroll 17
    for (int k = 17; k >= 1; --k) {
        in[k] += in[k - 1];
    }
#pragma GCC unroll 8
    for (int k = 17; k >= 3; k -= 2) {
        in[k] += in[k - 2];
    }

    T dEven[9];
    T dOdd[9];
    CosineSum9(in, d.m_dCos18, dEven);
    CosineSum9(in + 1, d.m_dCos18, dOdd);

#pragma GCC unroll 9
    for (int m = 0; m < 9; ++m) {
        const T e = dEven[m];
        const T o = dOdd[m] * d.m_dImdctTwiddle36[m];
        const T dLow = e - o;
        const T dHigh = e + o;
        out[8 - m] = dLow * win[8 - m] + prev[8 - m];
        out[9 + m] = dLow * win[9 + m] + prev[9 + m];
        next[8 - m] = dHigh * win[26 - m];
        next[9 + m] = dHigh * win[27 + m];
    }
}

// What the long transforms of one granule and channel read and write.
struct LongBlockJob
{
    const double* hy;                    // lines, 18 per sub-band
    const double* pPrev;                 // previous overlap, 18 per sub-band
    double* pNext;                       // new overlap, 18 per sub-band
    double (*out)[SUBBANDS];             // [time slot][sub-band]
    const double (*winLanes)[MAX_LANES]; // [i][lane]: even and odd window rows alternating
    int nLiveBands;                      // sub-bands from here on are all zero
};

// Values i = 0..17 of sub-bands sb .. sb + W - 1 (18 per sub-band in p) as 18 vectors, lane l
// holding sub-band sb + l: W-by-W squares turned over, the last one overlapping the one before
// it where 18 is not a multiple of W.
template <int W>
[[gnu::always_inline]] inline void GatherBands(const double* p, int sb, Lanes<W> (&v)[18])
{
#pragma GCC unroll 9
    for (int i0 = 0; i0 < 18; i0 += W) {
        const int i = i0 + W <= 18 ? i0 : 18 - W;
        Lanes<W> square[W];
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) {
            square[l] = LoadLanes<W>(p + 18 * (sb + l) + i);
        }
        TransposeLanes<W>(square);
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k) {
            v[i + k] = square[k];
        }
    }
}

// The inverse of GatherBands: lane l of v[i] to p[18 (sb + l) + i].
template <int W>
[[gnu::always_inline]] inline void ScatterBands(const Lanes<W> (&v)[18], int sb, double* p)
{
#pragma GCC unroll 9
    for (int i0 = 0; i0 < 18; i0 += W) {
        const int i = i0 + W <= 18 ? i0 : 18 - W;
        Lanes<W> square[W];
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k) {
            square[k] = v[i + k];
        }
        TransposeLanes<W>(square);
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) {
            StoreLanes<W>(p + 18 * (sb + l) + i, square[l]);
        }
    }
}

// Sub-bands nFirst to nEnd - 1 with only zero lines: their output is the stored overlap, turned
// from sub-band order into time order, W sub-bands at a time where there are as many, and their
// new overlap is zero.
template <int W>
[[gnu::always_inline]] inline void SilentBands(const LongBlockJob& job, int nFirst, int nEnd)
{
    std::memset(job.pNext + 18 * nFirst, 0, 18 * (nEnd - nFirst) * sizeof(double));
    int sb = nFirst;
    for (; sb + W <= nEnd; sb += W) {
        Lanes<W> prev[18];
        GatherBands<W>(job.pPrev, sb, prev);
        for (int i = 0; i < 18; ++i) {
            StoreLanes<W>(&job.out[i][sb], prev[i]);
        }
    }
    for (; sb < nEnd; ++sb) {
        for (int i = 0; i < 18; ++i) {
            job.out[i][sb] = job.pPrev[18 * sb + i];
        }
    }
}

// The long transforms of sub-bands sb .. sb + W - 1 (sb even), one per lane. A sub-band at or
// above nLiveBands has only zero lines: its output is the stored overlap and its new overlap
// zero, exactly, as when the transform is skipped for it.
template <int W>
[[gnu::always_inline]] inline void LongBlocksWith(const CMpegAudioDecoder& d,
                                                  const LongBlockJob& job, int sb)
{
    using V = Lanes<W>;
    V in[18];
    V prev[18];
    V win[36];
    V next[18];
    V out[18];
    GatherBands<W>(job.hy, sb, in);
    GatherBands<W>(job.pPrev, sb, prev);
    for (int i = 0; i < 36; ++i) {
        win[i] = LoadLanes<W>(job.winLanes[i]);
    }
    ImdctLongOf(in, prev, next, win, d, out);
    for (int i = 0; i < 18; ++i) {
        StoreLanes<W>(&job.out[i][sb], out[i]);
    }
    ScatterBands<W>(next, sb, job.pNext);
    const int nLiveLanes = job.nLiveBands - sb < W ? job.nLiveBands - sb : W;
    if (nLiveLanes < W)
        SilentBands<W>(job, sb + nLiveLanes, sb + W);
}

// The long transforms of sub-bands nFirst to nEnd - 1 (both even) in groups of up to W.
template <int W>
[[gnu::always_inline]] inline void LongBlocks(const CMpegAudioDecoder& d, const LongBlockJob& job,
                                              int nFirst, int nEnd)
{
    int sb = nFirst;
    // Groups wholly at or above the last live sub-band need no transform.
    const int nLive = job.nLiveBands < nEnd ? job.nLiveBands : nEnd;
    if constexpr (W >= 8) {
        for (; sb < nLive && sb + 8 <= nEnd; sb += 8) {
            LongBlocksWith<8>(d, job, sb);
        }
    }
    if constexpr (W >= 4) {
        for (; sb < nLive && sb + 4 <= nEnd; sb += 4) {
            LongBlocksWith<4>(d, job, sb);
        }
    }
    for (; sb < nLive; sb += 2) {
        LongBlocksWith<2>(d, job, sb);
    }
    if (sb < nEnd)
        SilentBands<W>(job, sb, nEnd);
}

void LongBlocksSse2(const CMpegAudioDecoder& d, const LongBlockJob& job, int nFirst, int nEnd)
{
    LongBlocks<2>(d, job, nFirst, nEnd);
}

// Alias reduction across the boundaries sb = 1 .. nLastBoundary, reading xr and writing hy
// (which may be the same array), up to W butterflies of a boundary at a time.
template <int W>
[[gnu::always_inline]] inline void AliasReduce(const CMpegAudioDecoder& d, const double* xr,
                                               double* hy, int nLastBoundary)
{
    constexpr int L = W < 8 ? W : 8;
    for (int sb = 1; sb <= nLastBoundary; ++sb) {
        const int nBase = 18 * sb;
#pragma GCC unroll 4
        for (int i = 0; i < 8; i += L) {
            // Lane l: a = the line 1 + i + l below the boundary, b = the line i + l above it.
            const Lanes<L> a = ReverseLanes<L>(LoadLanes<L>(xr + nBase - i - L));
            const Lanes<L> b = LoadLanes<L>(xr + nBase + i);
            const Lanes<L> cs = LoadLanes<L>(d.m_dAliasCs + i);
            const Lanes<L> ca = LoadLanes<L>(d.m_dAliasCa + i);
            StoreLanes<L>(hy + nBase - i - L, ReverseLanes<L>(a * cs - b * ca));
            StoreLanes<L>(hy + nBase + i, b * cs + a * ca);
        }
    }
}

void AliasReduceSse2(const CMpegAudioDecoder& d, const double* xr, double* hy, int nLastBoundary)
{
    AliasReduce<2>(d, xr, hy, nLastBoundary);
}

#if defined(VIRELMO_WIDE_VECTORS)
VIRELMO_TARGET_AVX2 void LongBlocksAvx2(const CMpegAudioDecoder& d, const LongBlockJob& job,
                                        int nFirst, int nEnd)
{
    LongBlocks<4>(d, job, nFirst, nEnd);
}

VIRELMO_TARGET_AVX512 void LongBlocksAvx512(const CMpegAudioDecoder& d, const LongBlockJob& job,
                                            int nFirst, int nEnd)
{
    LongBlocks<8>(d, job, nFirst, nEnd);
}

VIRELMO_TARGET_AVX2 void AliasReduceAvx2(const CMpegAudioDecoder& d, const double* xr, double* hy,
                                         int nLastBoundary)
{
    AliasReduce<4>(d, xr, hy, nLastBoundary);
}

VIRELMO_TARGET_AVX512 void AliasReduceAvx512(const CMpegAudioDecoder& d, const double* xr,
                                             double* hy, int nLastBoundary)
{
    AliasReduce<8>(d, xr, hy, nLastBoundary);
}
#endif

void RunLongBlocks(const CMpegAudioDecoder& d, const LongBlockJob& job, int nFirst, int nEnd)
{
#if defined(VIRELMO_WIDE_VECTORS)
    if (d.m_nVectorPath == CMpegAudioDecoder::VECTOR_PATH_AVX512) {
        LongBlocksAvx512(d, job, nFirst, nEnd);
        return;
    }
    if (d.m_nVectorPath == CMpegAudioDecoder::VECTOR_PATH_AVX2) {
        LongBlocksAvx2(d, job, nFirst, nEnd);
        return;
    }
#endif
    LongBlocksSse2(d, job, nFirst, nEnd);
}

void RunAliasReduce(const CMpegAudioDecoder& d, const double* xr, double* hy, int nLastBoundary)
{
#if defined(VIRELMO_WIDE_VECTORS)
    if (d.m_nVectorPath == CMpegAudioDecoder::VECTOR_PATH_AVX512) {
        AliasReduceAvx512(d, xr, hy, nLastBoundary);
        return;
    }
    if (d.m_nVectorPath == CMpegAudioDecoder::VECTOR_PATH_AVX2) {
        AliasReduceAvx2(d, xr, hy, nLastBoundary);
        return;
    }
#endif
    AliasReduceSse2(d, xr, hy, nLastBoundary);
}

// Window rows of a block type for a run of sub-bands starting at an even one: lane l takes the
// even row for even l and the odd row for odd l.
void FillWindowLanes(const double* pEven, const double* pOdd, double (&winLanes)[36][MAX_LANES])
{
    for (int i = 0; i < 36; ++i) {
        for (int l = 0; l < MAX_LANES; l += 2) {
            winLanes[i][l] = pEven[i];
            winLanes[i][l + 1] = pOdd[i];
        }
    }
}

} // namespace

// Reorders the lines of short blocks into (window-interleaved) sub-band order and reduces the
// aliasing between adjacent long-block sub-bands. xr is left unchanged.
void CMpegAudioDecoder::ReorderAntialias(const double xr[GRANULE_LINES], double hy[GRANULE_LINES],
                                         int gr, int ch)
{
    const GranuleInfo& gi = m_sideInfo.ch[ch].gr[gr];
    const bool bShort = IsShortBlock(gi);
    const bool bMixed = IsMixedBlock(gi);

    if (!bShort) {
        // All 31 boundaries, read from xr and written to hy; the lines no butterfly touches
        // (the lowest ten, the two in the middle of every sub-band, the highest ten) are copied.
        if (hy != xr) {
            std::memcpy(hy, xr, 10 * sizeof(double));
            for (int sb = 1; sb < SUBBANDS - 1; ++sb) {
                hy[18 * sb + 8] = xr[18 * sb + 8];
                hy[18 * sb + 9] = xr[18 * sb + 9];
            }
            std::memcpy(hy + 566, xr + 566, 10 * sizeof(double));
        }
        RunAliasReduce(*this, xr, hy, SUBBANDS - 1);
        return;
    }

    // Within a short band the decoded order is window 0's lines, then window 1's, then window
    // 2's; interleave them so that window win of sub-band sb sits at 18 sb + 3 k + win.
    const int* s = SfbBounds() + SHORT_BOUNDS_OFFSET;
    int nFirstBand = 0;
    if (bMixed) {
        std::memcpy(hy, xr, MIXED_LONG_LINES * sizeof(double));
        nFirstBand = 3; // 3 * s[3] = 36 in every row
    }
    for (int b = nFirstBand; b <= LAST_SHORT_BAND; ++b) {
        const int nStart = 3 * s[b];
        const int nWidth = s[b + 1] - s[b];
        for (int win = 0; win < 3; ++win) {
            for (int j = 0; j < nWidth; ++j) {
                hy[nStart + 3 * j + win] = xr[nStart + win * nWidth + j];
            }
        }
    }
    // Pure short blocks are not alias-reduced; mixed blocks only across their long part.
    if (bMixed) {
        RunAliasReduce(*this, hy, hy, 1);
    }
}

// 36-point IMDCT of one long-block sub-band, windowed, overlap-added with prev; writes
// out[32 i] for i = 0..17 and the new overlap next[0..17]. `in` is used as scratch space.
// The window row carries the IMDCT's output factors and, for odd sub-bands, the sign inversion.
void CMpegAudioDecoder::ImdctLong(double in[18], const double prev[18], double next[18],
                                  const double win[36], double* out)
{
    double dOut[18];
    ImdctLongOf(in, prev, next, win, *this, dOut);
    for (int i = 0; i < 18; ++i) {
        out[32 * i] = dOut[i];
    }
}
// Three 12-point IMDCTs of one short-block sub-band (window win at in[3 k + win]), windowed,
// placed at samples 6, 12 and 18 of the 36-sample block and overlap-added with prev. Writes
// out[32 i] for i = 0..17 and next[0..17]; reads win[0..11] only.
void CMpegAudioDecoder::ImdctShort(const double in[18], const double prev[18], double next[18],
                                   const double win[36], double* out)
{
    const double c30 = m_dShortCos[0]; // cos(pi/6)
    const double c60 = m_dShortCos[1]; // cos(pi/3)

    double z[3][12];
    for (int w = 0; w < 3; ++w) {
        double x[6];
        for (int k = 0; k < 6; ++k) {
            x[k] = in[3 * k + w];
        }
        for (int k = 5; k >= 1; --k) {
            x[k] += x[k - 1];
        }
        x[5] += x[3];
        x[3] += x[1];

        // Three-point cosine sums of the even and of the odd entries.
        double e[3];
        double o[3];
        e[0] = x[0] + x[2] * c30 + x[4] * c60;
        e[1] = x[0] - x[4];
        e[2] = x[0] - x[2] * c30 + x[4] * c60;
        o[0] = (x[1] + x[3] * c30 + x[5] * c60) * m_dImdctTwiddle12[0];
        o[1] = (x[1] - x[5]) * m_dImdctTwiddle12[1];
        o[2] = (x[1] - x[3] * c30 + x[5] * c60) * m_dImdctTwiddle12[2];

        for (int m = 0; m < 3; ++m) {
            const double dLow = e[m] - o[m];
            const double dHigh = e[m] + o[m];
            z[w][2 - m] = dLow * win[2 - m];
            z[w][3 + m] = dLow * win[3 + m];
            z[w][8 - m] = dHigh * win[8 - m];
            z[w][9 + m] = dHigh * win[9 + m];
        }
    }

    // Window 0 covers block samples 6..17, window 1 12..23, window 2 18..29; 30..35 stay zero.
    for (int i = 0; i < 6; ++i) {
        out[32 * i] = prev[i];
    }
    for (int i = 0; i < 6; ++i) {
        out[32 * (6 + i)] = z[0][i] + prev[6 + i];
    }
    for (int i = 0; i < 6; ++i) {
        out[32 * (12 + i)] = z[0][6 + i] + z[1][i] + prev[12 + i];
    }
    for (int i = 0; i < 6; ++i) {
        next[i] = z[1][6 + i] + z[2][i];
        next[6 + i] = z[2][6 + i];
        next[12 + i] = 0.0;
    }
}

// Transforms the 32 sub-bands of one granule and channel into s_dHybridOut[ch], overlapping with
// the half of m_dOverlap that the previous granule of this channel wrote and filling the other.
void CMpegAudioDecoder::HybridFilterbank(const double hy[GRANULE_LINES], int gr, int ch)
{
    const int nHalf = s_nOverlapHalf[ch];
    const double* pPrev = m_dOverlap[nHalf][ch];
    double* pNext = m_dOverlap[1 - nHalf][ch];
    s_nOverlapHalf[ch] = 1 - nHalf;

    const GranuleInfo& gi = m_sideInfo.ch[ch].gr[gr];
    const int nBlockType = gi.window_switching_flag != 0 ? gi.block_type : 0;
    const bool bShort = nBlockType == 2;

    // The long transform of a sub-band whose 18 lines are all zero is zero: its output is the
    // stored overlap and its new overlap is zero. Coded spectra usually end well below the top
    // sub-band, so the sub-bands above the last non-zero line skip the transform.
    int nLines = GRANULE_LINES;
    while (nLines > 0 && hy[nLines - 1] == 0.0) {
        --nLines;
    }
    alignas(64) double winLanes[36][MAX_LANES];
    LongBlockJob job = {hy, pPrev, pNext, s_dHybridOut[ch], winLanes, (nLines + 17) / 18};

    int sb = 0;
    if (IsMixedBlock(gi)) {
        // The two lowest sub-bands of a mixed block are long blocks with the normal window.
        FillWindowLanes(m_dImdctWin[0], m_dImdctWinOdd[0], winLanes);
        RunLongBlocks(*this, job, 0, 2);
        sb = 2;
    }
    if (!bShort) {
        FillWindowLanes(m_dImdctWin[nBlockType], m_dImdctWinOdd[nBlockType], winLanes);
        RunLongBlocks(*this, job, sb, SUBBANDS);
        return;
    }
    for (; sb < SUBBANDS; ++sb) {
        const double* pWin = (sb & 1) != 0 ? m_dImdctWinOdd[2] : m_dImdctWin[2];
        ImdctShort(hy + 18 * sb, pPrev + 18 * sb, pNext + 18 * sb, pWin, &s_dHybridOut[ch][0][sb]);
    }
}
