// The Layer III frame: side information, the move of the frame's main data into the
// reservoir, and per granule the scale factors, spectrum, stereo processing, hybrid filterbank
// and synthesis.
#include "decoder/DecoderTables.h"

#include <cstring>

void CMpegAudioDecoder::DecodeLayer3()
{
    if (ReadSideInfo() == 0)
        return;

    // Store this frame's main data in the ring.
    StoreMainData(GetMainDataSize());

    // Finish the byte where the previous frame's main data ended.
    int nEnd = m_nMainBitsRead / 8;
    if (m_nMainBitsRead % 8 != 0) {
        GetMainBits(8 - m_nMainBitsRead % 8);
        if (m_nLayer3Error != 0)
            return;
        ++nEnd;
    }
    int nDiscard = m_nFrameStart - m_sideInfo.main_data_begin - nEnd;
    // Once the previous frame's data ended beyond the first ring, every running index moves
    // back by one ring together: the store indexes stay the same, and the reader's and the
    // writer's numbers stay comparable, so reading beyond the stored bytes is found at any point
    // of a file (and no index grows without bound).
    if (nEnd > MAIN_DATA_SIZE) {
        m_nFrameStart -= MAIN_DATA_SIZE;
        m_nMainBitsRead -= MAIN_DATA_SIZE * 8;
        m_nMainReadPos -= MAIN_DATA_SIZE;
        m_nMainWritePos -= MAIN_DATA_SIZE;
    }
    m_nFrameStart += GetMainDataSize();
    if (nDiscard < 0) {
        m_nLayer3Error = 3;
        return;
    }
    for (int i = 0; i < nDiscard; ++i) {
        GetMainBits(8);
        if (m_nLayer3Error != 0)
            return;
    }

    m_nSpectrumGranules = m_nGranules;
    m_nSpectrumChannels = m_nChannels;

    double xr[2][GRANULE_LINES];
    double lr[2][GRANULE_LINES];
    for (int gr = 0; gr < m_nGranules; ++gr) {
        for (int ch = 0; ch < m_nChannels; ++ch) {
            int nPart2Start = m_nMainBitsRead;
            if (m_nId == 1) {
                ReadScalefactors(gr, ch);
            } else {
                ReadLsfScalefactors(gr, ch);
                if (m_nLayer3Error != 0)
                    return;
                DistributeLsfScalefactors(gr, ch);
            }
            if (m_nLayer3Error != 0)
                return;
            DecodeSpectrum(nPart2Start, xr[ch], gr, ch);
            if (m_nLayer3Error != 0)
                return;
        }
        // Only joint stereo with mid/side or intensity coding changes the lines; otherwise the
        // decoded lines are left and right already.
        const double(*pLr)[GRANULE_LINES] = xr;
        if (m_nChannels == 2 && m_nMode == 1 && (m_nModeExt & 3) != 0) {
            ProcessStereo(xr, lr, gr);
            pLr = lr;
        }
        for (int ch = 0; ch < m_nChannels; ++ch) {
            // The reordered, alias-reduced lines go straight to where the view reads them, and
            // the filterbank takes them from there.
            double* hy = m_dSpectrum[gr][ch];
            ReorderAntialias(pLr[ch], hy, gr, ch);
            if (m_nChannels == 1)
                std::memcpy(m_dSpectrum[gr][1], hy, GRANULE_LINES * sizeof(double));
            HybridFilterbank(hy, gr, ch);
        }
        SynthesizeBlocks(s_dHybridOut[0], m_nChannels == 2 ? s_dHybridOut[1] : nullptr, 18);
    }
}
