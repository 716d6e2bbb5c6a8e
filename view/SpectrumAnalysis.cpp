// The per-paint analysis of the decoder's spectral lines (total and band levels, falling band
// peaks, the rise of each band and the hue it gives each channel), the brightness-to-colour
// function every drawing mode paints through, and the detection of sound events.
#include "view/SoundEvents.h"
#include "view/VirelmoView.h"

#include <cmath>

double CVirelmoView::s_dEventThreshold = 1.0;

namespace {

constexpr double ENERGY_FLOOR = 1e-10; // -100 dB: what silence reads as

// Thresholds in multiples of the adaptive threshold T (dB).
constexpr double TOTAL_JUMP_T = 20; // total level jump of one channel
constexpr double JOINT_RISE_T = 6;  // both channels' total levels rising at least this
constexpr double JOINT_PEAK_T = 12; // ... with one of them rising more than this
constexpr double BAND_RISE_T = 6;   // a band over its falling peak

// Paints after the initial update's count of 100 before quiet passages lower the threshold.
constexpr int EVENT_DECAY_START = 660;
constexpr double EVENT_DECAY = 0.99; // per paint, once past EVENT_DECAY_START

// One colour component: brightness times a unit-vector component, 0..255, not-a-number as 0.
int Component(double dValue)
{
    if (std::isnan(dValue) || dValue <= 0.0)
        return 0;
    if (dValue >= 255.0)
        return 255;
    return static_cast<int>(dValue);
}

} // namespace

void CVirelmoView::AnalyseSpectrum()
{
    const double(*spectrum)[2][SPECTRUM_LINES] = m_pPictureLines;
    for (int ch = 0; ch < 2; ++ch) {
        m_dPrevTotalLevel[ch] = m_dTotalLevel[ch];

        // Both granule slots and both channel slots are always read: what the last Layer III
        // frame did not write still holds older lines (or zeros before the first one).
        double dTotal = 0.0;
        double dBand[3] = {0.0, 0.0, 0.0};
        for (int gr = 0; gr < 2; ++gr) {
            for (int i = 1; i < SPECTRUM_LINES; ++i) { // line 0 is nearly DC and left out
                const double x = spectrum[gr][ch][i];
                const double e = x * x;
                dTotal += e;
                dBand[0] += e * m_dRedWeight[i];
                dBand[1] += e * m_dGreenWeight[i];
                dBand[2] += e * m_dBlueWeight[i];
            }
        }

        double dLargestRise = 0.0;
        double dRise[3];
        for (int band = 0; band < 3; ++band) {
            if (dBand[band] <= ENERGY_FLOOR)
                dBand[band] = ENERGY_FLOOR;
            m_dBandLevel[band][ch] = 10 * std::log10(dBand[band]);
            m_dBandPeak[band][ch] -= m_dPeakDecay;
            dRise[band] = m_dBandLevel[band][ch] - m_dBandPeak[band][ch];
            m_dBandRise[band][ch] = dRise[band];
            m_dColourVector[band][ch] = dRise[band];
            if (m_dBandLevel[band][ch] > m_dBandPeak[band][ch])
                m_dBandPeak[band][ch] = m_dBandLevel[band][ch];
            if (std::fabs(dRise[band]) > dLargestRise)
                dLargestRise = std::fabs(dRise[band]);
        }

        // Scale the rises so the greatest one (by magnitude) is +-128, then shift into 0..256:
        // the band rising most gives 256, one falling most gives 0, no change gives 128.
        double c[3];
        for (int band = 0; band < 3; ++band) {
            c[band] = dLargestRise > 0 ? m_dColourVector[band][ch] * (1 / dLargestRise) * 128 : 128;
            c[band] += 128;
        }
        double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (n <= 0)
            n = 1;
        for (int band = 0; band < 3; ++band)
            m_dColourVector[band][ch] = c[band] * (1 / n);

        if (dTotal <= ENERGY_FLOOR)
            dTotal = ENERGY_FLOOR;
        m_dTotalLevel[ch] = 10 * std::log10(dTotal);
    }
}

COLORREF CVirelmoView::ColourFromLevel(double dBrightness, int ch) const
{
    if (dBrightness < 0)
        dBrightness = 0; // minus infinity (a silent line) included
    else if (dBrightness > 255)
        dBrightness = 255;
    const int r = Component(dBrightness * m_dColourVector[0][ch]);
    const int g = Component(dBrightness * m_dColourVector[1][ch]);
    const int b = Component(dBrightness * m_dColourVector[2][ch]);
    const COLORREF cr = static_cast<COLORREF>(r + 256 * g + 65536 * b);
    // Black never comes out unless the background is black: quiet becomes background.
    return cr == 0 ? m_crBackground : cr;
}

uint32_t CVirelmoView::DetectSoundEvents()
{
    // Past the first stretch of paints, every paint without an event makes smaller changes
    // count; the paint handler sets the threshold back to 1 dB after an event.
    if (m_nPaintCount > EVENT_DECAY_START)
        s_dEventThreshold *= EVENT_DECAY;

    const double t = s_dEventThreshold;
    const double dE[2] = {m_dTotalLevel[0] - m_dPrevTotalLevel[0],
                          m_dTotalLevel[1] - m_dPrevTotalLevel[1]};
    uint32_t nPattern = 0;
    if (dE[0] > TOTAL_JUMP_T * t)
        nPattern |= EVENT_TOTAL_JUMP;
    if (dE[1] > TOTAL_JUMP_T * t)
        nPattern |= EVENT_TOTAL_JUMP;
    if (dE[0] > JOINT_RISE_T * t && dE[1] > JOINT_RISE_T * t &&
        (dE[0] > dE[1] ? dE[0] : dE[1]) > JOINT_PEAK_T * t)
        nPattern |= EVENT_JOINT_RISE;
    for (int band = 0; band < 3; ++band)
        for (int ch = 0; ch < 2; ++ch)
            if (m_dBandRise[band][ch] > BAND_RISE_T * t)
                nPattern |= EVENT_BAND_RISE[band][ch];
    return nPattern;
}
