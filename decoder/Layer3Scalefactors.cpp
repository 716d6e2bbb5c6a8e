// Layer III scale factors: MPEG-1 with scale-factor selection information, and the scale
// factors of the lower sampling frequencies with their intensity-coded variant.
#include "decoder/DecoderTables.h"

void CMpegAudioDecoder::ReadScalefactors(int gr, int ch)
{
    const GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    Layer3Scalefactors& sf = m_scalefac[ch];
    int nSlen1 = s_slen[0][g.scalefac_compress & 15];
    int nSlen2 = s_slen[1][g.scalefac_compress & 15];

    if (g.window_switching_flag == 1 && g.block_type == 2) {
        if (g.mixed_block_flag == 1) {
            for (int band = 0; band < 8; ++band)
                sf.l[band] = GetMainBits(nSlen1);
            for (int band = 3; band < 6; ++band)
                for (int win = 0; win < 3; ++win)
                    sf.s[win][band] = GetMainBits(nSlen1);
        } else {
            for (int band = 0; band < 6; ++band)
                for (int win = 0; win < 3; ++win)
                    sf.s[win][band] = GetMainBits(nSlen1);
        }
        for (int band = 6; band < 12; ++band)
            for (int win = 0; win < 3; ++win)
                sf.s[win][band] = GetMainBits(nSlen2);
        for (int win = 0; win < 3; ++win)
            sf.s[win][12] = 0;
        return;
    }

    // Long blocks: a group whose scfsi bit is set in granule 1 keeps granule 0's values.
    for (int i = 0; i < 4; ++i) {
        if (m_sideInfo.ch[ch].scfsi[i] == 0 || gr == 0) {
            int nSlen = i < 2 ? nSlen1 : nSlen2;
            for (int band = m_sfbGroupLong[i]; band < m_sfbGroupLong[i + 1]; ++band)
                sf.l[band] = GetMainBits(nSlen);
        }
    }
    sf.l[21] = 0;
}

void CMpegAudioDecoder::ReadLsfScalefactors(int gr, int ch)
{
    GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    int nBlockType = 0;
    if (g.block_type == 2)
        nBlockType = g.mixed_block_flag == 0 ? 1 : 2;

    int slen[4] = {0, 0, 0, 0};
    int nBlockNumber = 0;
    int sfc = g.scalefac_compress;
    bool bIntensityRight = (m_nModeExt == 1 || m_nModeExt == 3) && ch == 1;
    if (bIntensityRight) {
        int isfc = sfc >> 1;
        if (isfc < 180) {
            slen[0] = isfc / 36;
            slen[1] = (isfc % 36) / 6;
            slen[2] = (isfc % 36) % 6;
            nBlockNumber = 3;
        } else if (isfc < 244) {
            int d = isfc - 180;
            slen[0] = (d >> 4) & 3;
            slen[1] = (d >> 2) & 3;
            slen[2] = d & 3;
            nBlockNumber = 4;
        } else {
            // 244..255; 255 (scalefac_compress 510 and 511) reads 3 and 2 bits like its
            // neighbours.
            int d = isfc - 244;
            slen[0] = d / 3;
            slen[1] = d % 3;
            nBlockNumber = 5;
        }
        g.preflag = 0;
    } else if (sfc < 400) {
        slen[0] = (sfc >> 4) / 5;
        slen[1] = (sfc >> 4) % 5;
        slen[2] = (sfc >> 2) & 3;
        slen[3] = sfc & 3;
        g.preflag = 0;
        nBlockNumber = 0;
    } else if (sfc < 500) {
        int d = sfc - 400;
        slen[0] = (d >> 2) / 5;
        slen[1] = (d >> 2) % 5;
        slen[2] = d & 3;
        g.preflag = 0;
        nBlockNumber = 1;
    } else {
        int d = sfc - 500;
        slen[0] = d / 3;
        slen[1] = d % 3;
        g.preflag = 1;
        nBlockNumber = 2;
    }

    for (int& v : m_lsfScalefac)
        v = 0;
    // Values not read (none in a complete layout) get a limit no scale factor can reach.
    for (int& v : m_lsfScalefacLimit)
        v = -1;
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < s_nrOfSfb[nBlockNumber][nBlockType][i]; ++j) {
            m_lsfScalefacLimit[k] = (1 << slen[i]) - 1;
            m_lsfScalefac[k++] = GetMainBits(slen[i]);
            if (m_nLayer3Error != 0)
                return;
        }
    }
}

namespace {

// Spreads values in the reading order of the lower sampling frequencies' scale factors into bands
// by the block shape of g. The top bands, which carry no scale factor, get nTop.
void SpreadLsfValues(const GranuleInfo& g, const int* lsf, Layer3Scalefactors& sf, int nTop)
{
    if (g.window_switching_flag == 1 && g.block_type == 2) {
        if (g.mixed_block_flag == 1) {
            for (int band = 0; band < 6; ++band)
                sf.l[band] = lsf[band];
            for (int band = 3; band < 12; ++band)
                for (int win = 0; win < 3; ++win)
                    sf.s[win][band] = lsf[6 + 3 * (band - 3) + win];
        } else {
            for (int band = 0; band < 12; ++band)
                for (int win = 0; win < 3; ++win)
                    sf.s[win][band] = lsf[3 * band + win];
        }
        for (int win = 0; win < 3; ++win)
            sf.s[win][12] = nTop;
        return;
    }
    for (int band = 0; band < 21; ++band)
        sf.l[band] = lsf[band];
    sf.l[21] = nTop;
}

} // namespace

// Spreads m_lsfScalefac into m_scalefac[ch] by the block shape of (gr, ch). For the right channel
// the limits of the values go into m_intensityIllegal: in an intensity-coded band the largest
// value the band's scale factor can hold marks the band as not intensity coded.
void CMpegAudioDecoder::DistributeLsfScalefactors(int gr, int ch)
{
    const GranuleInfo& g = m_sideInfo.ch[ch].gr[gr];
    SpreadLsfValues(g, m_lsfScalefac, m_scalefac[ch], 0);
    if (ch == 1)
        SpreadLsfValues(g, m_lsfScalefacLimit, m_intensityIllegal, -1);
}
