// Polyphase synthesis: 32 sub-band samples of one channel become 32 output samples in 16-bit
// scale. Instead of a 1024-value shift register each channel keeps two tables of 16 columns;
// every call writes one column of each (the 33 distinct values of the matrixing, from a fast
// 32-point DCT) and moves a ring position, and each output sample is one run of products along
// a window row. StorePcm clips the two channels' samples and appends them as 16-bit pairs.
#include "MpegAudioDecoder.h"

namespace {

constexpr int SYNTH_COLUMNS = 16; // columns per table; rows of a column are this far apart
constexpr int PCM_PAIRS = 1152;   // capacity of m_pcmBuffer in stereo pairs

// Unnormalised DCT-II of size N by Lee's decomposition: X[j] = sum a[k] cos((2k + 1) j pi/(2N)).
// pCoef holds 1/(2 cos((2k + 1) pi/(2N))) for k < N/2, followed by the factors of the smaller
// sizes, as m_dDctCoef lays them out.
template <int N> void LeeDct(const double* a, double* X, const double* pCoef)
{
    if constexpr (N == 1) {
        X[0] = a[0];
    } else {
        constexpr int H = N / 2;
        double g[H];
        double h[H];
        for (int k = 0; k < H; ++k) {
            g[k] = a[k] + a[N - 1 - k];
            h[k] = (a[k] - a[N - 1 - k]) * pCoef[k];
        }
        double G[H];
        double Hx[H];
        LeeDct<H>(g, G, pCoef + H);
        LeeDct<H>(h, Hx, pCoef + H);
        for (int j = 0; j < H - 1; ++j) {
            X[2 * j] = G[j];
            X[2 * j + 1] = Hx[j] + Hx[j + 1];
        }
        X[N - 2] = G[H - 1];
        X[N - 1] = Hx[H - 1];
    }
}

} // namespace

// X = DCT of S; X[16 - r] goes to row r of the table-A column (r = 0..16) and X[16 + r] to row r
// of the table-B column (r = 0..15). These are the only distinct values of the matrixing.
void CMpegAudioDecoder::Dct32(double* pColA, double* pColB, const double* S)
{
    double X[32];
    LeeDct<32>(S, X, m_dDctCoef);
    for (int r = 0; r <= 16; ++r) {
        pColA[SYNTH_COLUMNS * r] = X[16 - r];
    }
    for (int r = 0; r < 16; ++r) {
        pColB[SYNTH_COLUMNS * r] = X[16 + r];
    }
}

// Turns the 32 sub-band samples S of channel ch into m_dSynthOut[ch]. Channel 0's call moves the
// ring position shared by both channels, so it must come first for every block.
void CMpegAudioDecoder::Synthesize(const double* S, int ch)
{
    if (ch == 0) {
        m_nSynthPos = (m_nSynthPos + SYNTH_COLUMNS - 1) % SYNTH_COLUMNS;
    }
    const int p = m_nSynthPos;

    // The two tables swap roles at every call; table B's column is always odd (1..15).
    double* pColA;
    double* pColB;
    int col;
    int nTableB;
    if ((p & 1) != 0) {
        pColA = &m_dSynthBuf[ch][1][0][(p + 1) % SYNTH_COLUMNS];
        nTableB = 0;
        col = p;
    } else {
        pColA = &m_dSynthBuf[ch][0][0][p];
        nTableB = 1;
        col = p + 1;
    }
    pColB = &m_dSynthBuf[ch][nTableB][0][col];
    Dct32(pColA, pColB, S);

    // Each sum runs over one table row against a contiguous run of a window row (its second
    // half repeats the first, so no index wraps).
    const double(*T)[SYNTH_COLUMNS] = m_dSynthBuf[ch][nTableB];
    double* out = m_dSynthOut[ch];
    for (int j = 0; j < 16; ++j) {
        const double* w = &m_dSynthWin[j][SYNTH_COLUMNS - col];
        double dSum = 0.0;
        for (int k = 0; k < SYNTH_COLUMNS; k += 2) {
            dSum += w[k + 1] * T[j][k + 1] - w[k] * T[j][k];
        }
        out[j] = dSum;
    }
    {
        const double* w = &m_dSynthWin[16][SYNTH_COLUMNS - col];
        double dSum = 0.0;
        for (int k = 0; k < SYNTH_COLUMNS; k += 2) {
            dSum += w[k] * T[16][k];
        }
        out[16] = -dSum;
    }
    for (int j = 17; j < 32; ++j) {
        const int r = 32 - j;
        const double* w = &m_dSynthWin[r][col + 15];
        double dSum = 0.0;
        for (int k = 0; k < SYNTH_COLUMNS; ++k) {
            dSum += w[-k] * T[r][k];
        }
        out[j] = dSum;
    }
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
    m_nSamples += 32;
}
