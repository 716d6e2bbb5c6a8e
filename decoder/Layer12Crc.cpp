// CRC-16 of protected Layer I and Layer II frames. The check word covers the header bits after
// the protection bit and the side information that steers the rest of the frame (allocations
// and, in Layer II, the scale-factor selection), so a damaged frame is caught before its
// allocations can turn the samples into noise.
#include "decoder/MpegAudioDecoder.h"

#include <algorithm>

namespace {

constexpr int CRC_POLYNOMIAL = 0x8005; // x^16 + x^15 + x^2 + 1, top term implied
constexpr int CRC_INIT = 0xFFFF;

} // namespace

// Feeds the nBits low bits of nValue, most significant first, into the 16-bit register nCrc.
void CMpegAudioDecoder::UpdateCrc(int nValue, int nBits, int& nCrc) const
{
    const uint32_t uValue = static_cast<uint32_t>(nValue);
    uint32_t uCrc = static_cast<uint32_t>(nCrc) & 0xFFFFu;
    for (int i = std::min(nBits, 32) - 1; i >= 0; --i) {
        const uint32_t uBit = (uValue >> i) & 1u;
        const uint32_t uCarry = ((uCrc >> 15) & 1u) ^ uBit;
        uCrc = (uCrc << 1) & 0xFFFFu;
        if (uCarry != 0) {
            uCrc ^= CRC_POLYNOMIAL;
        }
    }
    nCrc = static_cast<int>(uCrc);
}

namespace {

// The header fields after the protection bit, in stream order: 16 bits in all.
int HeaderCrc(const CMpegAudioDecoder& dec)
{
    int nCrc = CRC_INIT;
    dec.UpdateCrc(dec.m_nBitrateIndex, 4, nCrc);
    dec.UpdateCrc(dec.m_nSamplingIndex, 2, nCrc);
    dec.UpdateCrc(dec.m_nPadding, 1, nCrc);
    dec.UpdateCrc(dec.m_nPrivate, 1, nCrc);
    dec.UpdateCrc(dec.m_nMode, 2, nCrc);
    dec.UpdateCrc(dec.m_nModeExt, 2, nCrc);
    dec.UpdateCrc(dec.m_nCopyright, 1, nCrc);
    dec.UpdateCrc(dec.m_nOriginal, 1, nCrc);
    dec.UpdateCrc(dec.m_nEmphasis, 2, nCrc);
    return nCrc;
}

} // namespace

// Header and the 4-bit allocations in the order they were read (one field per jointly coded
// sub-band).
void CMpegAudioDecoder::ComputeCrcLayer1()
{
    int nCrc = HeaderCrc(*this);
    for (int sb = 0; sb < 32; ++sb) {
        const int nCodedChannels = sb < m_nJsBound ? m_nChannels : 1;
        for (int ch = 0; ch < nCodedChannels; ++ch) {
            UpdateCrc(m_nL12Alloc[ch][sb], 4, nCrc);
        }
    }
    m_nCrcCalc = nCrc;
}

// Header, the allocations in the order they were read (nbal bits each), then the 2-bit scfsi of
// every channel and sub-band that has an allocation.
void CMpegAudioDecoder::ComputeCrcLayer2()
{
    const int nBound = std::min(m_nJsBound, m_nSbLimit);
    int nCrc = HeaderCrc(*this);
    for (int sb = 0; sb < m_nSbLimit; ++sb) {
        const int nCodedChannels = sb < nBound ? m_nChannels : 1;
        for (int ch = 0; ch < nCodedChannels; ++ch) {
            UpdateCrc(m_nL12Alloc[ch][sb], m_pAllocTable[sb][0].bits, nCrc);
        }
    }
    for (int sb = 0; sb < m_nSbLimit; ++sb) {
        for (int ch = 0; ch < m_nChannels; ++ch) {
            if (m_nL12Alloc[ch][sb] != 0) {
                UpdateCrc(m_nL2Scfsi[ch][sb], 2, nCrc);
            }
        }
    }
    m_nCrcCalc = nCrc;
}
