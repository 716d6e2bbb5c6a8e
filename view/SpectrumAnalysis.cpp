// Per-paint analysis of the spectral lines, colours and sound events (to be completed).
#include "VirelmoView.h"

double CVirelmoView::s_dEventThreshold = 1.0;

void CVirelmoView::AnalyseSpectrum() {}
COLORREF CVirelmoView::ColourFromLevel(double, int) const
{
    return m_crBackground;
}
uint32_t CVirelmoView::DetectSoundEvents()
{
    return 0;
}
