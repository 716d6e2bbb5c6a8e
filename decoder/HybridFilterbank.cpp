// Layer III reordering of short blocks, alias reduction and the hybrid filterbank: per sub-band
// an IMDCT with the window of the block type, overlap-add with the previous granule of the same
// channel, and frequency inversion of the odd sub-bands (carried by the odd window rows).
#include "DecoderTables.h"
#include "MpegAudioDecoder.h"

#include <cstring>

// Program-wide: zero at program start, never reset (the overlap carries over between files).
double CMpegAudioDecoder::s_dHybridOut[2][18][32];
int CMpegAudioDecoder::s_nOverlapHalf[2];

namespace {

constexpr int SHORT_BOUNDS_OFFSET = 23; // the short boundaries follow the 23 long ones in a row
constexpr int LAST_SHORT_BAND = 12;
constexpr int MIXED_LONG_LINES = 36; // sub-bands 0 and 1 of a mixed block are coded long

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
void CosineSum9(const double* v, const double c[9], double r[9])
{
    const double v0 = v[0], v1 = v[2], v2 = v[4], v3 = v[6], v4 = v[8];
    const double v5 = v[10], v6 = v[12], v7 = v[14], v8 = v[16];

    // Even j (2, 4, 6, 8) with v0, and odd j (1, 3, 5, 7), for m = 0..3.
    const double e0 = v0 + v2 * c[2] + v4 * c[4] + v6 * c[6] + v8 * c[8];
    const double o0 = v1 * c[1] + v3 * c[3] + v5 * c[5] + v7 * c[7];
    const double e1 = v0 + (v2 - v4 - v8) * c[6] - v6;
    const double o1 = (v1 - v5 - v7) * c[3];
    const double e2 = v0 - v2 * c[8] - v4 * c[2] + v6 * c[6] + v8 * c[4];
    const double o2 = v1 * c[5] - v3 * c[3] - v5 * c[7] + v7 * c[1];
    const double e3 = v0 - v2 * c[4] + v4 * c[8] + v6 * c[6] - v8 * c[2];
    const double o3 = v1 * c[7] - v3 * c[3] + v5 * c[1] - v7 * c[5];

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

} // namespace

// Reorders the lines of short blocks into (window-interleaved) sub-band order and reduces the
// aliasing between adjacent long-block sub-bands. xr is left unchanged.
void CMpegAudioDecoder::ReorderAntialias(const double xr[576], double hy[576], int gr, int ch)
{
    const GranuleInfo& gi = m_sideInfo.ch[ch].gr[gr];
    const bool bShort = IsShortBlock(gi);
    const bool bMixed = IsMixedBlock(gi);

    if (bShort) {
        // Within a short band the decoded order is window 0's lines, then window 1's, then
        // window 2's; interleave them so that window win of sub-band sb sits at 18 sb + 3 k + win.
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
    } else {
        std::memcpy(hy, xr, 576 * sizeof(double));
    }

    // Pure short blocks are not alias-reduced; mixed blocks only across their long part.
    int nLastBoundary = 31;
    if (bShort) {
        nLastBoundary = bMixed ? 1 : 0;
    }
    for (int sb = 1; sb <= nLastBoundary; ++sb) {
        double* pLow = hy + 18 * sb - 1; // walks down from the top line of sub-band sb - 1
        double* pHigh = hy + 18 * sb;    // walks up from the bottom line of sub-band sb
        for (int i = 0; i < 8; ++i) {
            const double a = pLow[-i];
            const double b = pHigh[i];
            pLow[-i] = a * m_dAliasCs[i] - b * m_dAliasCa[i];
            pHigh[i] = b * m_dAliasCs[i] + a * m_dAliasCa[i];
        }
    }
}

// 36-point IMDCT of one long-block sub-band, windowed, overlap-added with prev; writes
// out[32 i] for i = 0..17 and the new overlap next[0..17]. `in` is used as scratch space.
// The window row carries the IMDCT's output factors and, for odd sub-bands, the sign inversion.
void CMpegAudioDecoder::ImdctLong(double in[18], const double prev[18], double next[18],
                                  const double win[36], double* out)
{
    // Pairwise sums turn the 18-point transform into two 9-point cosine sums.
    for (int k = 17; k >= 1; --k) {
        in[k] += in[k - 1];
    }
    for (int k = 17; k >= 3; k -= 2) {
        in[k] += in[k - 2];
    }

    double dEven[9];
    double dOdd[9];
    CosineSum9(in, m_dCos18, dEven);
    CosineSum9(in + 1, m_dCos18, dOdd);

    for (int m = 0; m < 9; ++m) {
        const double e = dEven[m];
        const double o = dOdd[m] * m_dImdctTwiddle36[m];
        const double dLow = e - o;
        const double dHigh = e + o;
        out[32 * (8 - m)] = dLow * win[8 - m] + prev[8 - m];
        out[32 * (9 + m)] = dLow * win[9 + m] + prev[9 + m];
        next[8 - m] = dHigh * win[26 - m];
        next[9 + m] = dHigh * win[27 + m];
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
void CMpegAudioDecoder::HybridFilterbank(const double hy[576], int gr, int ch)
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
    int nLines = 576;
    while (nLines > 0 && hy[nLines - 1] == 0.0) {
        --nLines;
    }
    const int nLiveBands = (nLines + 17) / 18;
    auto longBlock = [&](int n, const double* pWin) {
        double* out = &s_dHybridOut[ch][0][n];
        if (n >= nLiveBands) {
            for (int i = 0; i < 18; ++i) {
                out[32 * i] = pPrev[18 * n + i];
                pNext[18 * n + i] = 0.0;
            }
            return;
        }
        double in[18]; // ImdctLong sums in place; hy stays as published
        std::memcpy(in, hy + 18 * n, sizeof(in));
        ImdctLong(in, pPrev + 18 * n, pNext + 18 * n, pWin, out);
    };

    int sb = 0;
    if (IsMixedBlock(gi)) {
        // The two lowest sub-bands of a mixed block are long blocks with the normal window.
        for (; sb < 2; ++sb) {
            longBlock(sb, (sb & 1) != 0 ? m_dImdctWinOdd[0] : m_dImdctWin[0]);
        }
    }
    for (; sb < 32; sb += 2) {
        for (int nOdd = 0; nOdd < 2; ++nOdd) {
            const int n = sb + nOdd;
            const double* pWin = nOdd != 0 ? m_dImdctWinOdd[nBlockType] : m_dImdctWin[nBlockType];
            if (bShort) {
                ImdctShort(hy + 18 * n, pPrev + 18 * n, pNext + 18 * n, pWin,
                           &s_dHybridOut[ch][0][n]);
            } else {
                longBlock(n, pWin);
            }
        }
    }
}
