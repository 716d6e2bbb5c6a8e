// Starting a stream from the state of a decoder just made: the filter memories, the bit
// reservoir, the side information and scale factors kept for the next granule, the Layer I/II
// state and the frame fields all go back to what the constructor gives them.
#include "decoder/MpegAudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

template <typename T, std::size_t N> void Zero(T (&array)[N])
{
    std::memset(array, 0, sizeof(array));
}

} // namespace

void CMpegAudioDecoder::ResetStreamState()
{
    // The program-wide filter memories, then this decoder's own state.
    Zero(s_dHybridOut);
    Zero(s_nOverlapHalf);
    ResetOwnStreamState();
}

void CMpegAudioDecoder::ResetOwnStreamState()
{
    // Filter memories.
    Zero(m_dOverlap);
    Zero(m_dSynthBuf);
    m_nSynthPos = 1;
    Zero(m_dSynthOut);

    ResetMainData();
    std::memset(&m_sideInfo, 0, sizeof(m_sideInfo));
    std::memset(m_scalefac, 0, sizeof(m_scalefac));
    Zero(m_lsfScalefac);
    std::fill(std::begin(m_lsfScalefacLimit), std::end(m_lsfScalefacLimit), -1);
    std::fill(std::begin(m_intensityIllegal.l), std::end(m_intensityIllegal.l), -1);
    for (auto& window : m_intensityIllegal.s)
        std::fill(std::begin(window), std::end(window), -1);

    ResetLayer12Spectrum();
    Zero(m_nL12Code);
    Zero(m_nL12Alloc);
    Zero(m_dL12Sample);
    Zero(m_nL12ScfIndex);
    Zero(m_nL2Scfsi);
    m_pAllocTable = nullptr;
    m_nAllocTableNo = -1;

    // The frame fields and the outputs.
    m_nFrameBits = 0;
    m_nSamples = 0;
    Zero(m_pcmBuffer);
    Zero(m_nQuant);
    Zero(m_dSpectrum);
    m_nSpectrumGranules = 0;
    m_nSpectrumChannels = 0;
    m_nCrcCalc = 0;
    m_nCrc = 0;
    m_nGranules = 0;
    m_nStreamFormat = 0;
    m_nFreeFormatBytes = 0;
    m_nFreeFormatFormat = 0;
}
