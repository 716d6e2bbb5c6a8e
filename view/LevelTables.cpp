// Colour weights and brightness levels per spectral line, the reset that rebuilds them for the
// current sampling rate, and the four commands that move the levels by 10 dB.
#include "view/VirelmoView.h"

#include <cmath>

namespace {

constexpr double DEFAULT_SAMPLE_RATE = 44100;          // before any file has been chosen
constexpr double PEAK_RESET_DB = -300.0;               // far below anything a line can reach
constexpr double LINE_SPACING = 0.0008680555555555555; // 1/1152: a line is fs / 1152 Hz wide
constexpr double INV_110_HZ = 0.00909090909090909;     // pitch is counted from A2 = 110 Hz
constexpr double INV_440_HZ = 0.0022727272727272726;   // full brightness falls above A4 = 440 Hz
constexpr double PI_OVER_31 = 0.10134169850289655;     // red/green crossfade, 26..57 semitones
constexpr double PI_OVER_17 = 0.18479956785822313;     // green/blue crossfade, 57..74 semitones
constexpr double LEVEL_RANGE_DB = 80.0;                // upper minus lower level after a reset
constexpr double LEVEL_STEP_DB = 10.0;                 // one press of a level command
constexpr double MIN_LEVEL_GAP_DB = 1.0;               // the level commands keep this much apart

} // namespace

void CVirelmoView::OnResetLevels()
{
    m_nWavePos = 0;

    // The rate of the header the decoder last read. The reserved index has no rate; the tables
    // then stay those of the rate they were last built for (44100 Hz before any file), so the
    // picture keeps working instead of dividing by zero.
    double dRate = DEFAULT_SAMPLE_RATE;
    if (m_bFileChosen) {
        // The decoder's own rate table, so that every version it decodes (MPEG-1, MPEG-2 and
        // MPEG 2.5) gets the lines' true frequencies.
        dRate = m_decoder.GetSamplingRate();
        if (dRate <= 0.0)
            dRate = m_dSampleRate > 0.0 ? m_dSampleRate : DEFAULT_SAMPLE_RATE;
    }
    m_dSampleRate = dRate;

    for (int band = 0; band < 3; ++band)
        for (int ch = 0; ch < 2; ++ch)
            m_dBandPeak[band][ch] = PEAK_RESET_DB;
    // 3456 = 3 x 1152: with one paint per 1152-sample frame a peak falls 3 dB per second of
    // sound, at every sampling rate.
    m_dPeakDecay = 3456 / m_dSampleRate;

    // Line 0 (the lowest, nearly DC) is never analysed; its weights only need to be defined.
    m_dRedWeight[0] = 1.0;
    m_dGreenWeight[0] = 0.0;
    m_dBlueWeight[0] = 0.0;
    const double dLn2 = std::log(2.0);
    for (int i = 1; i < SPECTRUM_LINES; ++i) {
        const double f = i * m_dSampleRate * LINE_SPACING;
        const double s = 12 * std::log(f * INV_110_HZ) / dLn2; // semitones above 110 Hz
        double dRed = 0.0;
        double dGreen = 0.0;
        double dBlue = 0.0;
        if (s < 26) {
            dRed = 0.4;
        } else if (s < 57) {
            dRed = 0.2 * (1 + std::cos((s - 26) * PI_OVER_31));
            dGreen = 0.5 * (1 + std::cos((s - 57) * PI_OVER_31));
        } else if (s < 74) {
            dGreen = 0.5 * (1 + std::cos((s - 57) * PI_OVER_17));
            dBlue = 0.5 * (1 + std::cos((s - 74) * PI_OVER_17));
        } else {
            dBlue = 1.0;
        }
        m_dRedWeight[i] = dRed;
        m_dGreenWeight[i] = dGreen;
        m_dBlueWeight[i] = dBlue;
    }

    // Full brightness at 0 dB up to 440 Hz, then 1 dB lower per semitone, so that the weaker
    // upper partials of real sounds still show.
    m_dUpperLevel[0] = 0.0;
    m_dLowerLevel[0] = -LEVEL_RANGE_DB;
    for (int i = 1; i < SPECTRUM_LINES; ++i) {
        const double f = i * m_dSampleRate * LINE_SPACING;
        const double dUpper = f < 440 ? 0.0 : -12 * std::log(f * INV_440_HZ) / dLn2;
        m_dUpperLevel[i] = dUpper;
        m_dLowerLevel[i] = dUpper - LEVEL_RANGE_DB;
    }

    m_nRow = 0;
    m_nWaveLength = 20;
}

// The moved level goes exactly 10 dB; the other one follows only as far as needed to stay
// 1 dB away, so that brightness never divides by a zero or negative range.

void CVirelmoView::OnUpperLevelUp()
{
    for (int i = 0; i < SPECTRUM_LINES; ++i) {
        m_dUpperLevel[i] += LEVEL_STEP_DB;
        if (m_dUpperLevel[i] - MIN_LEVEL_GAP_DB < m_dLowerLevel[i])
            m_dLowerLevel[i] = m_dUpperLevel[i] - MIN_LEVEL_GAP_DB;
    }
}

void CVirelmoView::OnUpperLevelDown()
{
    for (int i = 0; i < SPECTRUM_LINES; ++i) {
        m_dUpperLevel[i] -= LEVEL_STEP_DB;
        if (m_dUpperLevel[i] - MIN_LEVEL_GAP_DB < m_dLowerLevel[i])
            m_dLowerLevel[i] = m_dUpperLevel[i] - MIN_LEVEL_GAP_DB;
    }
}

void CVirelmoView::OnLowerLevelUp()
{
    for (int i = 0; i < SPECTRUM_LINES; ++i) {
        m_dLowerLevel[i] += LEVEL_STEP_DB;
        if (m_dUpperLevel[i] - MIN_LEVEL_GAP_DB < m_dLowerLevel[i])
            m_dUpperLevel[i] = m_dLowerLevel[i] + MIN_LEVEL_GAP_DB;
    }
}

void CVirelmoView::OnLowerLevelDown()
{
    for (int i = 0; i < SPECTRUM_LINES; ++i) {
        m_dLowerLevel[i] -= LEVEL_STEP_DB;
        if (m_dUpperLevel[i] - MIN_LEVEL_GAP_DB < m_dLowerLevel[i])
            m_dUpperLevel[i] = m_dLowerLevel[i] + MIN_LEVEL_GAP_DB;
    }
}
