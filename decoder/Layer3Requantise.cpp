// Layer III requantisation: the quantised values of one granule and channel become spectral lines,
// sign(q) * |q|^(4/3) scaled by the global gain, the sub-block gain and the scale factors.
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <bit>
#include <cstdint>
#include <cstring>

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
constexpr unsigned POW43_DIRECT = 128;
// The sampled table ends here; a magnitude from here on gives 0. The largest legal one is 8206.
constexpr unsigned POW43_END = 8212;

constexpr int MIXED_LONG_LINES = 36; // sub-bands 0 and 1 of a mixed block are coded long
constexpr uint64_t SIGN_BIT = uint64_t{1} << 63;

} // namespace

// a^(4/3) for a >= 0: exact table values below 128, a cubic from the nearest sample point below
// up to 8211, and 0 beyond the table (and for a negative argument).
double CMpegAudioDecoder::Pow43(int a) const
{
    if (a < 0 || static_cast<unsigned>(a) >= POW43_END)
        return 0.0;
    if (static_cast<unsigned>(a) < POW43_DIRECT)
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

// Second stage of DecodeSpectrum: m_nQuant of (gr, ch) into xr. The lines are taken a
// scale-factor band at a time, so that the factor of a band (and, in short bands, of each of its
// three windows, which follow one another) is formed once; a mixed block has long bands up to
// line 36 and short bands from there on.
void CMpegAudioDecoder::RequantiseSpectrum(double xr[GRANULE_LINES], int gr, int ch)
{
    const GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    const Layer3Scalefactors& sf = m_scalefac[ch];
    const int* pLong = SfbBounds();
    const int* pShort = pLong + 23;

    const bool bShort = g.window_switching_flag == 1 && g.block_type == 2;
    const bool bMixed = bShort && g.mixed_block_flag == 1;
    const double dGain = m_dGainPow[g.global_gain & 255];
    const int nScale = 1 + g.scalefac_scale;

    // Lines after the last non-zero value are zero whatever their band's factor (every factor
    // is positive and finite and 0^(4/3) is 0), so they are filled directly.
    int nLines = GRANULE_LINES;
    while (nLines >= 8) {
        // Eight values at a time: the coded lines usually end far below the top.
        uint64_t nWord[4];
        std::memcpy(nWord, m_nQuant + nLines - 8, sizeof(nWord));
        if ((nWord[0] | nWord[1] | nWord[2] | nWord[3]) != 0)
            break;
        nLines -= 8;
    }
    while (nLines > 0 && m_nQuant[nLines - 1] == 0) {
        --nLines;
    }

    // sign(q) * (factor * |q|^(4/3)); the product is non-negative, so the sign is simply copied:
    // q's sign bit put in the product's, as copysign does.
    auto requantise = [&](int nFrom, int nTo, double dFactor) {
        if (nTo > nLines) {
            nTo = nLines;
        }
        for (int i = nFrom; i < nTo; ++i) {
            const int q = m_nQuant[i];
            const unsigned a = q < 0 ? 0u - static_cast<unsigned>(q) : static_cast<unsigned>(q);
            const double dPow = a < POW43_DIRECT ? m_dPow43Interp[a]
                                : a < POW43_END  ? Pow43(static_cast<int>(a))
                                                 : 0.0;
            const uint64_t nSign = static_cast<uint64_t>(static_cast<uint32_t>(q) >> 31) << 63;
            xr[i] = std::bit_cast<double>((std::bit_cast<uint64_t>(dFactor * dPow) & ~SIGN_BIT) |
                                          nSign);
        }
    };
    auto longFactor = [&](int cb) {
        return dGain * m_dScalefacPowLong[nScale * (sf.l[cb] + g.preflag * s_pretab[cb])];
    };

    if (!bShort) {
        for (int cb = 0; cb < 22 && pLong[cb] < nLines; ++cb) {
            requantise(pLong[cb], pLong[cb + 1], longFactor(cb));
        }
    } else {
        int nFirstShort = 0;
        if (bMixed) {
            for (int cb = 0; pLong[cb] < MIXED_LONG_LINES; ++cb) {
                requantise(pLong[cb], pLong[cb + 1], longFactor(cb));
            }
            nFirstShort = 3; // short band 3 starts at line 3 * 12 = 36 in every row
        }
        for (int cb = nFirstShort; cb < 13 && 3 * pShort[cb] < nLines; ++cb) {
            const int nWidth = pShort[cb + 1] - pShort[cb];
            const int nBegin = 3 * pShort[cb];
            for (int nWindow = 0; nWindow < 3; ++nWindow) {
                const double dFactor = dGain * m_dSubblockGainPow[g.subblock_gain[nWindow]] *
                                       m_dScalefacPowShort[nScale * sf.s[nWindow][cb]];
                requantise(nBegin + nWindow * nWidth, nBegin + (nWindow + 1) * nWidth, dFactor);
            }
        }
    }
    for (int i = nLines; i < GRANULE_LINES; ++i) {
        xr[i] = 0.0;
    }
}
