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
#include "decoder/MpegAudioDecoder.h"
#include "decoder/VectorLanes.h"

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
// The window is kept per lane of eight neighbouring sub-bands, even and odd in turn, so that a
// vector of sub-bands loads its window values in one step.
// The 18-point DCT-IV is computed as the Layer III IMDCT computes its sums: pairwise sums of the
// inputs, two 9-point cosine sums, and output factors 0.5 / cos((2i + 19) pi/72); those factors
// here also carry the scale 2/18 that makes the Layer III IMDCT the exact inverse.
void CMpegAudioDecoder::BuildLayer12SpectrumTables()
{
    for (int i = 0; i < BLOCK; ++i) {
        const double w = std::sin((2 * i + 1) * PI / 72);
        for (int nLane = 0; nLane < 8; ++nLane)
            m_dL12MdctWin[i][nLane] = (nLane % 2 == 0 || i % 2 == 0) ? w : -w;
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
    if (!m_bLayer12Lines)
        return;
    // A single channel is kept in both rows, so that the second channel's history is the
    // sound that was heard should the stream turn to two channels.
    const int nSource1 = m_nChannels == 2 ? 1 : 0;
    const int i = m_nL12SpecFill;
    std::memcpy(m_dL12SpecBlock[m_nL12SpecHalf][0][i], m_dL12Sample[0][nPart],
                sizeof(m_dL12SpecBlock[0][0][0]));
    std::memcpy(m_dL12SpecBlock[m_nL12SpecHalf][1][i], m_dL12Sample[nSource1][nPart],
                sizeof(m_dL12SpecBlock[0][0][0]));
    if (++m_nL12SpecFill < GRANULE)
        return;

    // Slot 0 takes a frame's first complete granule, a second granule goes to slot 1, in time
    // order as Layer III has them; EndLayer12Spectrum fills slot 1 of a frame that completed
    // only one. (A third cannot occur: a frame brings at most 36 samples per sub-band and fewer
    // than 18 wait from the frames before; should it, the older two move down.)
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

    // The granule just completed becomes the previous one; the next is collected over the
    // older half.
    m_nL12SpecHalf ^= 1;
    m_nL12SpecFill = 0;
}

// The picture reads both slots: after a frame that completed one granule, slot 1 holds the
// same lines, as stale lines of an earlier granule there would show a sound already shown.
void CMpegAudioDecoder::EndLayer12Spectrum()
{
    if (m_nSpectrumGranules == 1)
        std::memcpy(m_dSpectrum[1], m_dSpectrum[0], sizeof(m_dSpectrum[0]));
}

namespace {

// The transform of W neighbouring sub-bands at once, one sub-band per lane; every lane does the
// operations of the one-band transform in the same order, so the lines do not depend on the
// width.
template <int W> struct GranuleTransform
{
    using V = Lanes<W>;
    using Mask = typename LaneTypes<W>::I;

    // r[m] = sum over j = 0..8 of v[2j] cos((2m + 1) j pi/18), m = 0..8, with c[m][j] that
    // cosine. The cosines of m and 8 - m differ only in the sign of the odd-j terms, so each
    // such pair of sums shares its products; m = 4 needs no products (c[m][0] is 1 throughout).
    [[gnu::always_inline]] static void CosineSums9(const V* v, const double c[5][9], V r[9])
    {
        for (int m = 0; m < 4; ++m) {
            const double* cm = c[m];
            const V dEven = v[0] + v[4] * cm[2] + v[8] * cm[4] + v[12] * cm[6] + v[16] * cm[8];
            const V dOdd = v[2] * cm[1] + v[6] * cm[3] + v[10] * cm[5] + v[14] * cm[7];
            r[m] = dEven + dOdd;
            r[8 - m] = dEven - dOdd;
        }
        r[4] = v[0] - v[4] + v[8] - v[12] + v[16];
    }

    // Lines of channel ch's sub-bands sb0..sb0 + W - 1 into pLines (18 per sub-band).
    [[gnu::always_inline]] static void Run(CMpegAudioDecoder& d, int ch, int sb0, double* pLines)
    {
        const int nNew = d.m_nL12SpecHalf;
        const double(*a)[SUBBANDS] = d.m_dL12SpecBlock[1 - nNew][ch]; // block samples 0..17
        const double(*b)[SUBBANDS] = d.m_dL12SpecBlock[nNew][ch];     // block samples 18..35

        // Sub-bands without signal in either granule (above the coded limit, no allocation)
        // stay silent without the arithmetic. Whether the new granule has any is kept for the
        // next transform, where it is the previous one.
        Mask live{};
        for (int i = 0; i < GRANULE; ++i)
            live |= LoadLanes<W>(b[i] + sb0) != V{};
        Mask silent{};
        bool bAnyLive = false;
        int* pLive = d.m_nL12SpecLive[ch] + sb0;
        for (int l = 0; l < W; ++l) {
            const int nLive = live[l] != 0;
            silent[l] = nLive == 0 && pLive[l] == 0 ? -1 : 0;
            bAnyLive = bAnyLive || silent[l] == 0;
            pLive[l] = nLive;
        }
        if (!bAnyLive) {
            std::memset(pLines + GRANULE * sb0, 0, W * GRANULE * sizeof(double));
            return;
        }

        // Window and fold the 36 samples into 18, so that the 36-point MDCT becomes an 18-point
        // DCT-IV: its kernel repeats with a sign change every 36 points and is odd about point
        // 17.5 (relative to the block's first sample shifted by 9).
        const double(*w)[8] = d.m_dL12MdctWin;
        V v[GRANULE];
        for (int m = 0; m < 9; ++m) {
            v[m] = -LoadLanes<W>(w[26 - m]) * LoadLanes<W>(b[8 - m] + sb0) -
                   LoadLanes<W>(w[27 + m]) * LoadLanes<W>(b[9 + m] + sb0);
            v[9 + m] = LoadLanes<W>(w[m]) * LoadLanes<W>(a[m] + sb0) -
                       LoadLanes<W>(w[17 - m]) * LoadLanes<W>(a[17 - m] + sb0);
        }

        // The DCT-IV: pairwise sums turn it into two 9-point cosine sums; output k = 17 - m
        // comes from their difference, k = m from their sum.
        for (int k = GRANULE - 1; k >= 1; --k)
            v[k] += v[k - 1];
        for (int k = GRANULE - 1; k >= 3; k -= 2)
            v[k] += v[k - 2];
        V dEven[9];
        V dOdd[9];
        CosineSums9(v, d.m_dL12Cos9, dEven);
        CosineSums9(v + 1, d.m_dL12Cos9, dOdd);
        V X[GRANULE];
        for (int m = 0; m < 9; ++m) {
            const V o = dOdd[m] * d.m_dL12OddFactor[m];
            X[GRANULE - 1 - m] = (dEven[m] - o) * d.m_dL12OutLow[m];
            X[m] = (dEven[m] + o) * d.m_dL12OutHigh[m];
        }

        // Silent sub-bands among live ones get plain zeros, as if they had been skipped; the
        // lanes are then spread out to their sub-bands' lines.
        alignas(64) double dLines[GRANULE][W];
        for (int k = 0; k < GRANULE; ++k) {
            const Mask bits = reinterpret_cast<Mask>(X[k]) & ~silent;
            StoreLanes<W>(dLines[k], reinterpret_cast<V>(bits));
        }
        for (int l = 0; l < W; ++l) {
            double* pBand = pLines + GRANULE * (sb0 + l);
            for (int k = 0; k < GRANULE; ++k)
                pBand[k] = dLines[k][l];
        }
    }

    [[gnu::always_inline]] static void Granule(CMpegAudioDecoder& d, int nSlot)
    {
        for (int ch = 0; ch < d.m_nChannels; ++ch) {
            double* pLines = d.m_dSpectrum[nSlot][ch];
            for (int sb0 = 0; sb0 < SUBBANDS; sb0 += W)
                Run(d, ch, sb0, pLines);
        }
    }
};

void TransformSse2(CMpegAudioDecoder& d, int nSlot)
{
    GranuleTransform<2>::Granule(d, nSlot);
}

#if defined(VIRELMO_WIDE_VECTORS)
VIRELMO_TARGET_AVX2 void TransformAvx2(CMpegAudioDecoder& d, int nSlot)
{
    GranuleTransform<4>::Granule(d, nSlot);
}

VIRELMO_TARGET_AVX512 void TransformAvx512(CMpegAudioDecoder& d, int nSlot)
{
    GranuleTransform<8>::Granule(d, nSlot);
}
#endif

} // namespace

// MDCT of every sub-band's 36-sample block (previous granule, then the one just completed) into
// m_dSpectrum[nSlot]; a single channel's lines are written to both channel rows, as Layer III
// does.
void CMpegAudioDecoder::TransformLayer12Granule(int nSlot)
{
#if defined(VIRELMO_WIDE_VECTORS)
    if (m_nVectorPath == VECTOR_PATH_AVX512)
        TransformAvx512(*this, nSlot);
    else if (m_nVectorPath == VECTOR_PATH_AVX2)
        TransformAvx2(*this, nSlot);
    else
        TransformSse2(*this, nSlot);
#else
    TransformSse2(*this, nSlot);
#endif
    if (m_nChannels == 1) {
        std::memcpy(m_dSpectrum[nSlot][1], m_dSpectrum[nSlot][0], sizeof(m_dSpectrum[0][0]));
        // The second row holds the same samples (see AddLayer12SpectrumBlock).
        std::memcpy(m_nL12SpecLive[1], m_nL12SpecLive[0], sizeof(m_nL12SpecLive[0]));
    }
}
