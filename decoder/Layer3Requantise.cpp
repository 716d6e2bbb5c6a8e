// Layer III requantisation: the quantised values of one granule and channel become spectral lines,
// sign(q) * |q|^(4/3) scaled by the global gain, the sub-block gain and the scale factors.
#include "DecoderTables.h"
#include "MpegAudioDecoder.h"

namespace {

// Coefficients of the cubic that carries a sampled x^(4/3) across one segment: with u the step
// from the sample point relative to it, x^(4/3) is taken as b * (1 + c1 u + c2 u^2 + c3 u^3).
constexpr double POW43_C1 = 1.3333333333333333;  // 4/3
constexpr double POW43_C2 = 0.2222222222222222;  // 2/9
constexpr double POW43_C3 = 0.04938271604938271; // 4/81

// One segment of the sampled table: magnitudes from nFirst up to the next segment's first point,
// sample points nStep apart, their values at nBases and their reciprocals at nReciprocals.
struct Pow43Segment
{
    int nFirst;
    int nStep;
    int nBases;
    int nReciprocals;
};

constexpr Pow43Segment POW43_SEGMENTS[] = {
    {128, 4, 128, 187},
    {364, 8, 246, 329},
    {1028, 16, 412, 529},
    {2900, 32, 646, 812},
};

// Magnitudes below this are looked up directly; from here on the table is sampled.
constexpr int POW43_DIRECT = 128;
// The sampled table ends here; a magnitude from here on gives 0. The largest legal one is 8206.
constexpr int POW43_END = 8212;

} // namespace

// a^(4/3) for a >= 0: exact table values below 128, a cubic from the nearest sample point below
// up to 8211, and 0 beyond the table (and for a negative argument).
double CMpegAudioDecoder::Pow43(int a) const
{
    if (a < 0 || a >= POW43_END)
        return 0.0;
    if (a < POW43_DIRECT)
        return m_dPow43Interp[a];

    int nSegment = 0;
    while (nSegment < 3 && a >= POW43_SEGMENTS[nSegment + 1].nFirst)
        ++nSegment;
    const Pow43Segment& seg = POW43_SEGMENTS[nSegment];
    int j = (a - seg.nFirst) / seg.nStep;
    int nPoint = seg.nFirst + j * seg.nStep;
    double b = m_dPow43Interp[seg.nBases + j];
    double u = (a - nPoint) * m_dPow43Interp[seg.nReciprocals + j];
    return b * (((u * POW43_C3 + POW43_C2) * u + POW43_C1) * u + 1.0);
}

// Second stage of DecodeSpectrum: m_nQuant of (gr, ch) into xr. The lines are visited in order
// while the current scale-factor band is tracked; short bands hold their three windows one after
// another, and a mixed block has long bands up to line 36 and short bands from there on.
void CMpegAudioDecoder::RequantiseSpectrum(double xr[576], int gr, int ch)
{
    const GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    const Layer3Scalefactors& sf = m_scalefac[ch];
    const int* pLong = s_sfbBounds[3 * m_nId + m_nSamplingIndex];
    const int* pShort = pLong + 23;

    const bool bShort = g.window_switching_flag == 1 && g.block_type == 2;
    const bool bMixed = bShort && g.mixed_block_flag == 1;
    const double dGain = m_dGainPow[g.global_gain & 255];
    const int nScale = 1 + g.scalefac_scale;

    int cb = 0;
    int nNext;
    int nWidth = 0;
    int nBegin = 0;
    if (bShort && !bMixed) {
        nNext = 3 * pShort[1];
        nWidth = pShort[1];
    } else {
        nNext = pLong[1];
    }

    for (int i = 0; i < 576; ++i) {
        if (i == nNext) {
            if ((bShort && !bMixed) || (bMixed && i > 36)) {
                ++cb;
                nNext = 3 * pShort[cb + 1];
                nWidth = pShort[cb + 1] - pShort[cb];
                nBegin = 3 * pShort[cb];
            } else if (bMixed && i == 36) {
                cb = 3;
                nNext = 3 * pShort[4];
                nWidth = pShort[4] - pShort[3];
                nBegin = 3 * pShort[3];
            } else {
                ++cb;
                nNext = pLong[cb + 1];
            }
        }

        double dFactor;
        if (bShort && (!bMixed || i >= 36)) {
            int nWindow = (i - nBegin) / nWidth;
            dFactor = dGain * m_dSubblockGainPow[g.subblock_gain[nWindow]] *
                      m_dScalefacPowShort[nScale * sf.s[nWindow][cb]];
        } else {
            dFactor = dGain * m_dScalefacPowLong[nScale * (sf.l[cb] + g.preflag * s_pretab[cb])];
        }

        int q = m_nQuant[i];
        xr[i] = q >= 0 ? dFactor * Pow43(q) : -(Pow43(-q) * dFactor);
    }
}
