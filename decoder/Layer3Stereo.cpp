// Layer III stereo processing of one granule: mid/side decoding and intensity stereo (the MPEG-1
// form with a left/right ratio, and the form of the lower sampling frequencies with two factors).
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <cstdint>
#include <cstring>

namespace {

// Marks a line that is not intensity coded.
constexpr int NO_INTENSITY = -1;

// MPEG-1 intensity positions run from 0 to 6; 7, and the larger values that a 4-bit scale factor
// can hold, mark a band that is not intensity coded.
constexpr int MPEG1_ILLEGAL_POSITION = 7;

// Mid/side scale: 1/1.41421356, slightly off the exact 1/sqrt(2); the decoded output keeps it.
constexpr double MS_SCALE = 0.707106782373095;

// Per-line intensity state of one granule: the position and the factors that go with it.
struct IntensityLines
{
    int16_t nPos[CMpegAudioDecoder::GRANULE_LINES];
    double dRatio[CMpegAudioDecoder::GRANULE_LINES]; // MPEG-1: tan of the position angle
    double dK0[CMpegAudioDecoder::GRANULE_LINES];    // lower sampling frequencies: left factor
    double dK1[CMpegAudioDecoder::GRANULE_LINES];    // lower sampling frequencies: right factor
};

// The first long band that lies wholly above the highest right-channel line below nLines that is
// not zero; with no such line, above line nNone (-1 for every band).
int FirstBandAboveCodedLines(const double* pRight, int nLines, int nNone, const int* pLong)
{
    int nTop = nNone;
    for (int i = nLines - 1; i >= 0; --i) {
        if (pRight[i] != 0.0) {
            nTop = i;
            break;
        }
    }
    int b = 0;
    while (pLong[b] <= nTop)
        ++b;
    return b;
}

} // namespace

// Intensity factors of the lower sampling frequencies for position p at line i: an odd position
// attenuates the left channel, an even one the right, by the step io = 2^(-1/4) (ioSel 1) or
// 2^(-1/2) (ioSel 0) per two positions.
void CMpegAudioDecoder::LsfIntensityFactors(int p, int ioSel, int i, double k0[GRANULE_LINES],
                                            double k1[GRANULE_LINES])
{
    const double* pRow = m_dLsfIntensity[ioSel & 1];
    if (p == 0) {
        k0[i] = 1.0;
        k1[i] = 1.0;
    } else if (p & 1) {
        k0[i] = pRow[p + 1];
        k1[i] = 1.0;
    } else {
        k0[i] = 1.0;
        k1[i] = pRow[p];
    }
}

namespace {

// Gives lines their intensity positions and factors for one granule.
class CIntensityMarker
{
public:
    CIntensityMarker(CMpegAudioDecoder& d, IntensityLines& is, bool bLsf, int nIoSel)
        : m_d(d), m_is(is), m_bLsf(bLsf), m_nIoSel(nIoSel)
    {}

    // Gives line i intensity position p with its factors, or marks it as not intensity coded
    // when p is the band's illegal position: at the lower sampling frequencies the largest value
    // the band's scale factor can hold (nIllegal), in MPEG-1 anything from 7 up.
    void Set(int i, int p, int nIllegal)
    {
        const bool bIllegal = m_bLsf ? p == nIllegal : p >= MPEG1_ILLEGAL_POSITION;
        if (bIllegal) {
            m_is.nPos[i] = NO_INTENSITY;
            return;
        }
        m_is.nPos[i] = static_cast<int16_t>(p);
        if (m_bLsf)
            m_d.LsfIntensityFactors(p, m_nIoSel, i, m_is.dK0, m_is.dK1);
        else
            m_is.dRatio[i] = m_d.m_dIntensityTan[p];
    }

    // Gives line i the position and factors of line nFrom.
    void Copy(int i, int nFrom)
    {
        m_is.nPos[i] = m_is.nPos[nFrom];
        if (m_is.nPos[i] == NO_INTENSITY)
            return;
        if (m_bLsf) {
            m_is.dK0[i] = m_is.dK0[nFrom];
            m_is.dK1[i] = m_is.dK1[nFrom];
        } else {
            m_is.dRatio[i] = m_is.dRatio[nFrom];
        }
    }

    bool Lsf() const { return m_bLsf; }

private:
    CMpegAudioDecoder& m_d;
    IntensityLines& m_is;
    bool m_bLsf;
    int m_nIoSel;
};

// Short windows: each window starts its intensity bands above its own highest coded
// right-channel band. A mixed block searches only its short bands (3 up).
void MarkShortBlockIntensity(CIntensityMarker& mark, const GranuleInfo& g,
                             const Layer3Scalefactors& sf, const Layer3Scalefactors& illegal,
                             const int* pLong, const double* pRight)
{
    const int* pShort = pLong + 23;
    const bool bMixed = g.mixed_block_flag == 1;
    const int nLowest = bMixed ? 3 : 0;
    int nMaxStart = 0;
    for (int j = 0; j < 3; ++j) {
        int nStart = nLowest;
        for (int b = 12; b >= nLowest && nStart == nLowest; --b) {
            int nWidth = pShort[b + 1] - pShort[b];
            int nBase = 3 * pShort[b] + j * nWidth;
            for (int m = nWidth - 1; m >= 0; --m) {
                if (pRight[nBase + m] != 0.0) {
                    nStart = b + 1;
                    break;
                }
            }
        }
        if (nStart > nMaxStart)
            nMaxStart = nStart;

        for (int b = nStart; b <= 11; ++b) {
            int nWidth = pShort[b + 1] - pShort[b];
            int nBase = 3 * pShort[b] + j * nWidth;
            for (int m = 0; m < nWidth; ++m)
                mark.Set(nBase + m, sf.s[j][b], illegal.s[j][b]);
        }
        // The top band has no scale factor of its own: it continues band 11. At the lower
        // sampling frequencies, when the window's region starts at the top band itself, that
        // band is intensity coded with position 0.
        int nWidth12 = pShort[13] - pShort[12];
        int nBase12 = 3 * pShort[12] + j * nWidth12;
        if (mark.Lsf() && nStart == 12) {
            for (int m = 0; m < nWidth12; ++m)
                mark.Set(nBase12 + m, 0, -1);
        } else {
            int nWidth11 = pShort[12] - pShort[11];
            int nFrom = 3 * pShort[11] + j * nWidth11;
            for (int m = 0; m < nWidth12; ++m)
                mark.Copy(nBase12 + m, nFrom);
        }
    }

    // When no short band is coded in the right channel, the long part of a mixed block may
    // carry intensity too, above its highest coded right-channel line.
    if (bMixed && nMaxStart <= 3) {
        for (int b = FirstBandAboveCodedLines(pRight, 54, -1, pLong); pLong[b + 1] <= 36; ++b) {
            for (int i = pLong[b]; i < pLong[b + 1]; ++i)
                mark.Set(i, sf.l[b], illegal.l[b]);
        }
    }
}

// Long blocks: intensity bands lie above the highest coded right-channel line. With no such
// line at all, MPEG-1 still starts at band 1, while the lower sampling frequencies make every
// band an intensity band, band 0 included.
void MarkLongBlockIntensity(CIntensityMarker& mark, const Layer3Scalefactors& sf,
                            const Layer3Scalefactors& illegal, const int* pLong,
                            const double* pRight)
{
    constexpr int LINES = CMpegAudioDecoder::GRANULE_LINES;
    const int b = FirstBandAboveCodedLines(pRight, LINES, mark.Lsf() ? -1 : 0, pLong);
    for (int band = b; band <= 20; ++band) {
        for (int i = pLong[band]; i < pLong[band + 1]; ++i)
            mark.Set(i, sf.l[band], illegal.l[band]);
    }
    // The top band has no scale factor of its own and continues band 20. At the lower sampling
    // frequencies, when the region starts at the top band itself, that band is intensity coded
    // with position 0.
    if (mark.Lsf() && b == 21) {
        for (int i = pLong[21]; i < LINES; ++i)
            mark.Set(i, 0, -1);
    } else if (b <= 21) {
        for (int i = pLong[21]; i < LINES; ++i)
            mark.Copy(i, pLong[20]);
    }
}

// Left and right from the coded lines: mid/side or plain where a line carries no intensity
// position, else from the left (sum) channel by the line's factors.
void FormIntensityLines(const IntensityLines& is, bool bMs, bool bLsf,
                        const double xr[2][CMpegAudioDecoder::GRANULE_LINES],
                        double lr[2][CMpegAudioDecoder::GRANULE_LINES])
{
    for (int i = 0; i < CMpegAudioDecoder::GRANULE_LINES; ++i) {
        if (is.nPos[i] == NO_INTENSITY) {
            if (bMs) {
                lr[0][i] = (xr[0][i] + xr[1][i]) * MS_SCALE;
                lr[1][i] = (xr[0][i] - xr[1][i]) * MS_SCALE;
            } else {
                lr[0][i] = xr[0][i];
                lr[1][i] = xr[1][i];
            }
        } else if (bLsf) {
            lr[0][i] = xr[0][i] * is.dK0[i];
            lr[1][i] = xr[0][i] * is.dK1[i];
        } else {
            double f = 1.0 / (1.0 + is.dRatio[i]);
            lr[0][i] = f * is.dRatio[i] * xr[0][i];
            lr[1][i] = f * xr[0][i];
        }
    }
}

} // namespace

// Turns the two coded channels of granule gr (xr) into left and right (lr). Joint-stereo frames
// may carry mid/side lines and, above the highest line the right channel still codes, intensity
// lines whose right-channel scale factors hold the intensity positions; the left channel then
// carries the sum signal. A single-channel stream passes through with lr[1] zero.
void CMpegAudioDecoder::ProcessStereo(const double xr[2][GRANULE_LINES],
                                      double lr[2][GRANULE_LINES], int gr)
{
    const bool bMs = m_nMode == 1 && (m_nModeExt & 2) != 0;
    const bool bIntensity = m_nMode == 1 && (m_nModeExt & 1) != 0;
    const bool bLsf = m_nId == 0;
    // The intensity scale is the lowest bit of the intensity-coded right channel's
    // scalefac_compress (its scale factors use only the upper bits).
    const int nIoSel = (m_sideInfo.ch[1].gr[gr].scalefac_compress & 1) == 0 ? 1 : 0;

    if (m_nChannels != 2) {
        for (int i = 0; i < GRANULE_LINES; ++i) {
            lr[0][i] = xr[0][i];
            lr[1][i] = 0.0;
        }
        return;
    }
    if (!bIntensity) {
        if (bMs) {
            for (int i = 0; i < GRANULE_LINES; ++i) {
                lr[0][i] = (xr[0][i] + xr[1][i]) * MS_SCALE;
                lr[1][i] = (xr[0][i] - xr[1][i]) * MS_SCALE;
            }
        } else {
            std::memcpy(lr, xr, 2 * sizeof(lr[0]));
        }
        return;
    }

    // Intensity stereo: every line gets its position, or none, before the lines are formed.
    IntensityLines is;
    for (int i = 0; i < GRANULE_LINES; ++i)
        is.nPos[i] = NO_INTENSITY;
    CIntensityMarker mark(*this, is, bLsf, nIoSel);
    const GranuleInfo& g = m_sideInfo.ch[0].gr[gr];
    if (g.window_switching_flag == 1 && g.block_type == 2)
        MarkShortBlockIntensity(mark, g, m_scalefac[1], m_intensityIllegal, SfbBounds(), xr[1]);
    else
        MarkLongBlockIntensity(mark, m_scalefac[1], m_intensityIllegal, SfbBounds(), xr[1]);
    FormIntensityLines(is, bMs, bLsf, xr, lr);
}
