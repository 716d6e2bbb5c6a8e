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
// The cosine table is the 18-point DCT-IV kernel, cos(pi/18 (m + 1/2)(k + 1/2)), stored [k][m]
// and scaled so that the IMDCT of the lines returns the samples.
void CMpegAudioDecoder::BuildLayer12SpectrumTables()
{
    for (int i = 0; i < BLOCK; ++i) {
        const double w = std::sin((2 * i + 1) * PI / 72);
        m_dL12MdctWin[0][i] = w;
        m_dL12MdctWin[1][i] = (i % 2 == 0) ? w : -w;
    }
    for (int k = 0; k < GRANULE; ++k) {
        for (int m = 0; m < GRANULE; ++m) {
            m_dL12MdctCos[k][m] = MDCT_SCALE * std::cos(PI / 18 * (m + 0.5) * (k + 0.5));
        }
    }
}

void CMpegAudioDecoder::ResetLayer12Spectrum()
{
    std::memset(m_dL12SpecBlock, 0, sizeof(m_dL12SpecBlock));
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
    const int nPos = GRANULE + m_nL12SpecFill;
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        m_dL12SpecBlock[0][sb][nPos] = m_dL12Sample[0][nPart][sb];
        m_dL12SpecBlock[1][sb][nPos] = m_dL12Sample[nSource1][nPart][sb];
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

    // The current granule becomes the previous one.
    for (auto& channel : m_dL12SpecBlock) {
        for (auto& samples : channel) {
            std::memcpy(samples, samples + GRANULE, GRANULE * sizeof(double));
        }
    }
    m_nL12SpecFill = 0;
}

// MDCT of every sub-band's 36-sample block into m_dSpectrum[nSlot]; a single channel's lines
// are written to both channel rows, as Layer III does.
void CMpegAudioDecoder::TransformLayer12Granule(int nSlot)
{
    for (int ch = 0; ch < m_nChannels; ++ch) {
        double* pLines = m_dSpectrum[nSlot][ch];
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            const double* x = m_dL12SpecBlock[ch][sb];
            double* X = pLines + GRANULE * sb;

            // Sub-bands without signal (above the coded limit, no allocation) stay silent
            // without the arithmetic.
            bool bSilent = true;
            for (int i = 0; i < BLOCK && bSilent; ++i)
                bSilent = x[i] == 0.0;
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
                v[m] = -w[26 - m] * x[26 - m] - w[27 + m] * x[27 + m];
                v[9 + m] = w[m] * x[m] - w[17 - m] * x[17 - m];
            }
            for (int k = 0; k < GRANULE; ++k) {
                const double* c = m_dL12MdctCos[k];
                double dSum = 0.0;
                for (int m = 0; m < GRANULE; ++m)
                    dSum += v[m] * c[m];
                X[k] = dSum;
            }
        }
    }
    if (m_nChannels == 1)
        std::memcpy(m_dSpectrum[nSlot][1], m_dSpectrum[nSlot][0], sizeof(m_dSpectrum[0][0]));
}
