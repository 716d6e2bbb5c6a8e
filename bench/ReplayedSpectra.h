// The spectral lines of the benchmark piece's first frames, decoded once and replayed one frame
// per paint by the painting benchmarks, so that every run paints the same pictures.
#pragma once

#include "decoder/MpegAudioDecoder.h"
#include "view/VirelmoView.h"

#include <cstring>
#include <string>
#include <vector>

class CReplayedSpectra
{
public:
    // Decodes up to nFrames frames that carry lines with dec (which keeps the stream's state).
    void Load(CMpegAudioDecoder& dec, int nFrames)
    {
        m_nFrames = nFrames;
        const std::string path = std::string(VIRELMO_FIXTURES_DIR) + "/bench-30s.mp3";
        if (!dec.Open(path))
            return;
        while (static_cast<int>(m_spectra.size()) < nFrames) {
            const int nResult = dec.DecodeFrame();
            if (dec.m_nStreamEnd)
                break;
            if (nResult == CMpegAudioDecoder::FRAME_DECODED && dec.m_nSpectrumChannels > 0) {
                m_spectra.emplace_back();
                std::memcpy(m_spectra.back().dLines, dec.m_dSpectrum, sizeof(dec.m_dSpectrum));
            }
        }
    }

    // True when all the frames asked for were found.
    bool Complete() const
    {
        return m_nFrames > 0 && static_cast<int>(m_spectra.size()) == m_nFrames;
    }

    // Puts the next frame's lines into dec's spectrum, from the first again after the last.
    void PutNext(CMpegAudioDecoder& dec)
    {
        std::memcpy(dec.m_dSpectrum, m_spectra[m_nNext].dLines, sizeof(m_spectra[m_nNext].dLines));
        m_nNext = (m_nNext + 1) % m_nFrames;
    }

private:
    struct SSpectrum
    {
        double dLines[2][2][SPECTRUM_LINES];
    };
    int m_nFrames = 0;
    std::vector<SSpectrum> m_spectra;
    int m_nNext = 0;
};
