// Colour weights and brightness levels per spectral line (to be completed).
#include "VirelmoView.h"

void CVirelmoView::OnResetLevels()
{
    m_nWavePos = 0;
    m_dSampleRate = 44100;
    for (int band = 0; band < 3; ++band)
        for (int ch = 0; ch < 2; ++ch)
            m_dBandPeak[band][ch] = -300.0;
    m_dPeakDecay = 3456 / m_dSampleRate;
    for (int i = 0; i < 576; ++i) {
        m_dRedWeight[i] = m_dGreenWeight[i] = m_dBlueWeight[i] = 0;
        m_dUpperLevel[i] = 0;
        m_dLowerLevel[i] = -80;
    }
    m_nRow = 0;
    m_nWaveLength = 20;
}
void CVirelmoView::OnUpperLevelUp() {}
void CVirelmoView::OnUpperLevelDown() {}
void CVirelmoView::OnLowerLevelUp() {}
void CVirelmoView::OnLowerLevelDown() {}
