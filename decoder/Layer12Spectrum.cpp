// Spectral lines for the picture from Layer I and Layer II frames. These layers carry no
// spectrum of their own, only sub-band samples; the picture reads Layer III's lines. So the
// sub-band samples that go to the synthesis are also run through the forward transform whose
// inverse is the Layer III hybrid filterbank: per sub-band, granules of 18 samples, the odd
// sub-bands' frequency inversion undone, and a 36-point MDCT with the normal (sine) window over
// the previous and the current granule (50 % overlap). Passing the resulting lines through the
// Layer III IMDCT with the normal window, overlap-adding and inverting the odd sub-bands gives
// back the sub-band samples, one granule later. The lines thus have Layer III's layout
// (line 18 sb + k) and scale, and their levels behave like those of an MP3 of the same sound.
//
// Granules are made by collecting samples across blocks and frames: a Layer II frame holds 36
// samples per sub-band (two granules), a Layer I frame 12, so a Layer I stream completes a
// granule in two of every three frames. Whenever 18 samples are ready, a granule is transformed
// and published at once; the picture thus always shows the latest complete granules, never
// waits for a frame boundary, and gets the same number of granules per second of sound as from
// Layer III. A frame that completes no granule leaves the lines as they are and reports zero
// granules, so the modes that draw one step per granule draw none for it.
#include "MpegAudioDecoder.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SUBBANDS = 32;
constexpr int GRANULE = 18;            // samples per sub-band in a granule; lines per sub-band
constexpr int BLOCK = 2 * GRANULE;     // the transform's input: previous and current granule
constexpr double MDCT_SCALE = 1.0 / 9; // 2/18: makes the Layer III IMDCT its exact inverse

} // namespace

// The transform's constants. The window is sin((2i + 1) pi/72), the Layer III normal window; the
// odd sub-bands' row alternates its sign, which undoes their frequency inversion (every granule
// starts at an even sample, so the sign of sample i of a block is that of the whole stream).
// The 18-point DCT-IV is computed as the Layer III IMDCT computes its sums: pairwise sums of the
// inputs, two 9-point cosine sums, and output factors 0.5 / cos((2i + 19) pi/72); those factors
// here also carry the scale 2/18 that makes the Layer III IMDCT the exact inverse.
void CMpegAudioDecoder::BuildLayer12SpectrumTables()
{
    for (int i = 0; i < BLOCK; ++i) {
        const double w = std::sin((2 * i + 1) * PI / 72);
        m_dL12MdctWin[0][i] = w;
        m_dL12MdctWin[1][i] = (i % 2 == 0) ? w : -w;
    }
    for (int m = 0; m < 5; ++m) {
        for (int j = 0; j < 9; ++j)
            m_dL12Cos9[m][j] = std::cos((2 * m + 1) * j * PI / 18);
    }
    auto outFactor = [](int i) { return MDCT_SCALE * 0.5 / std::cos((2 * i + 19) * PI / 72); };
    for (int m = 0; m < 9; ++m) {
        m_dL12OddFactor[m] = 0.5 / std::cos((2 * m + 1) * PI / 36);
        m_dL12OutLow[m] = outFactor(8 - m);
        m_dL12OutHigh[m] = -outFactor(26 - m);
    }
}

void CMpegAudioDecoder::ResetLayer12Spectrum()
{
    std::memset(m_dL12SpecBlock, 0, sizeof(m_dL12SpecBlock));
    std::memset(m_nL12SpecLive, 0, sizeof(m_nL12SpecLive));
    m_nL12SpecHalf = 0;
    m_nL12SpecFill = 0;
}

void CMpegAudioDecoder::BeginLayer12Spectrum()
{
    m_nSpectrumGranules = 0;
    m_nSpectrumChannels = m_nChannels;
}

void CMpegAudioDecoder::AddLayer12SpectrumBlock(int nPart)
{
    // A single channel is kept in both rows, so that the second channel's history is the
    // sound that was heard should the stream turn to two channels.
    const int nSource1 = m_nChannels == 2 ? 1 : 0;
    const int i = m_nL12SpecFill;
    for (int ch = 0; ch < 2; ++ch) {
        const double* pSample = m_dL12Sample[ch == 0 ? 0 : nSource1][nPart];
        double(*pGranule)[GRANULE] = m_dL12SpecBlock[m_nL12SpecHalf][ch];
        for (int sb = 0; sb < SUBBANDS; ++sb)
            pGranule[sb][i] = pSample[sb];
    }
    if (++m_nL12SpecFill < GRANULE)
        return;

    // Slot 0 takes a frame's first complete granule and, until a second one arrives, slot 1
    // holds the same lines: the picture reads both slots, and stale lines of an earlier granule
    // there would show a sound already shown. A second granule goes to slot 1, in time order as
    // Layer III has them. (A third cannot occur: a frame brings at most 36 samples per sub-band
    // and fewer than 18 wait from the frames before; should it, the older two move down.)
    int nSlot;
    if (m_nSpectrumGranules == 0) {
        nSlot = 0;
        m_nSpectrumGranules = 1;
    } else {
        if (m_nSpectrumGranules == 2)
            std::memcpy(m_dSpectrum[0], m_dSpectrum[1], sizeof(m_dSpectrum[0]));
        nSlot = 1;
        m_nSpectrumGranules = 2;
    }
    TransformLayer12Granule(nSlot);
    if (nSlot == 0)
        std::memcpy(m_dSpectrum[1], m_dSpectrum[0], sizeof(m_dSpectrum[0]));

    // The granule just completed becomes the previous one; the next is collected over the
    // older half.
    m_nL12SpecHalf ^= 1;
    m_nL12SpecFill = 0;
}

namespace {

// r[m] = sum over j = 0..8 of v[2j] cos((2m + 1) j pi/18), m = 0..8, with c[m][j] that cosine.
// The cosines of m and 8 - m differ only in the sign of the odd-j terms, so each such pair of
// sums shares its products; m = 4 needs no products at all (c[m][0] is 1 throughout).
void CosineSums9(const double* v, const double c[5][9], double r[9])
{
    for (int m = 0; m < 4; ++m) {
        const double* cm = c[m];
        const double dEven = v[0] + v[4] * cm[2] + v[8] * cm[4] + v[12] * cm[6] + v[16] * cm[8];
        const double dOdd = v[2] * cm[1] + v[6] * cm[3] + v[10] * cm[5] + v[14] * cm[7];
        r[m] = dEven + dOdd;
        r[8 - m] = dEven - dOdd;
    }
    r[4] = v[0] - v[4] + v[8] - v[12] + v[16];
}

} // namespace

// MDCT of every sub-band's 36-sample block (previous granule, then the one just completed) into
// m_dSpectrum[nSlot]; a single channel's lines are written to both channel rows, as Layer III
// does.
void CMpegAudioDecoder::TransformLayer12Granule(int nSlot)
{
    const int nNew = m_nL12SpecHalf;
    for (int ch = 0; ch < m_nChannels; ++ch) {
        double* pLines = m_dSpectrum[nSlot][ch];
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            double* X = pLines + GRANULE * sb;
            const double* a = m_dL12SpecBlock[1 - nNew][ch][sb]; // block samples 0..17
            const double* b = m_dL12SpecBlock[nNew][ch][sb];     // block samples 18..35
            // Sub-bands without signal in either granule (above the coded limit, no
            // allocation) stay silent without the arithmetic. Whether the new granule has any
            // is kept for the next transform, where it is the previous one.
            int nLive = 0;
            for (int i = 0; i < GRANULE && nLive == 0; ++i)
                nLive = b[i] != 0.0;
            const bool bSilent = nLive == 0 && m_nL12SpecLive[ch][sb] == 0;
            m_nL12SpecLive[ch][sb] = nLive;
            if (bSilent) {
                std::memset(X, 0, GRANULE * sizeof(double));
                continue;
            }

            // Window and fold the 36 samples into 18, so that the 36-point MDCT becomes an
            // 18-point DCT-IV: its kernel repeats with a sign change every 36 points and is
            // odd about point 17.5 (relative to the block's first sample shifted by 9).
            const double* w = m_dL12MdctWin[sb & 1];
            double v[GRANULE];
            for (int m = 0; m < 9; ++m) {
                v[m] = -w[26 - m] * b[8 - m] - w[27 + m] * b[9 + m];
                v[9 + m] = w[m] * a[m] - w[17 - m] * a[17 - m];
            }

            // The DCT-IV: pairwise sums turn it into two 9-point cosine sums; output k = 17 - m
            // comes from their difference, k = m from their sum.
            for (int k = GRANULE - 1; k >= 1; --k)
                v[k] += v[k - 1];
            for (int k = GRANULE - 1; k >= 3; k -= 2)
                v[k] += v[k - 2];
            double dEven[9];
            double dOdd[9];
            CosineSums9(v, m_dL12Cos9, dEven);
            CosineSums9(v + 1, m_dL12Cos9, dOdd);
            for (int m = 0; m < 9; ++m) {
                const double o = dOdd[m] * m_dL12OddFactor[m];
                X[GRANULE - 1 - m] = (dEven[m] - o) * m_dL12OutLow[m];
                X[m] = (dEven[m] + o) * m_dL12OutHigh[m];
            }
        }
    }
    if (m_nChannels == 1) {
        std::memcpy(m_dSpectrum[nSlot][1], m_dSpectrum[nSlot][0], sizeof(m_dSpectrum[0][0]));
        // The second row holds the same samples (see AddLayer12SpectrumBlock).
        std::memcpy(m_nL12SpecLive[1], m_nL12SpecLive[0], sizeof(m_nL12SpecLive[0]));
    }
}
