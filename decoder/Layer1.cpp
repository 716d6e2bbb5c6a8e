// Layer I audio data: 4-bit allocations, 6-bit scale factors and twelve rounds of one sample per
// sub-band and channel, each round one block for the polyphase synthesis. Also the hand-off of
// one block to the synthesis that Layer II shares.
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

namespace {

constexpr int SUBBANDS = 32;
constexpr int LAYER1_ROUNDS = 12;
constexpr int SCF_NONE = 63; // scale-factor index of a sub-band without allocation

} // namespace

void CMpegAudioDecoder::SynthesizeLayer12Blocks(int nParts)
{
    SynthesizeBlocks(m_dL12Sample[0], m_nChannels == 2 ? m_dL12Sample[1] : nullptr, nParts);
    for (int nPart = 0; nPart < nParts; ++nPart)
        AddLayer12SpectrumBlock(nPart);
}

void CMpegAudioDecoder::DecodeLayer1()
{
    const int nChannels = m_nChannels;
    const int nBound = m_nJsBound < SUBBANDS ? m_nJsBound : SUBBANDS;
    BeginLayer12Spectrum();

    // Allocations; from the bound on one field serves both channels.
    for (int sb = 0; sb < nBound; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            m_nL12Alloc[ch][sb] = GetBits(4);
        }
    }
    for (int sb = nBound; sb < SUBBANDS; ++sb) {
        const int a = GetBits(4);
        m_nL12Alloc[0][sb] = a;
        m_nL12Alloc[1][sb] = a;
    }

    // Scale factors, one per channel of every sub-band that carries samples.
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < nChannels; ++ch) {
            m_nL12ScfIndex[ch][0][sb] = m_nL12Alloc[ch][sb] != 0 ? GetBits(6) : SCF_NONE;
        }
    }

    // A damaged frame gives one block from silence: the filter memory rings out and the rest
    // of the frame is dropped.
    if (m_nErrorProtection == 1) {
        ComputeCrcLayer1();
        if (m_nCrcCalc != m_nCrc) {
            for (int ch = 0; ch < nChannels; ++ch) {
                for (int sb = 0; sb < SUBBANDS; ++sb) {
                    m_dL12Sample[ch][0][sb] = 0.0;
                }
            }
            SynthesizeLayer12Blocks(1);
            return;
        }
    }

    for (int nRound = 0; nRound < LAYER1_ROUNDS; ++nRound) {
        // Codes of allocation a are a + 1 bits wide (a = 15, which the format forbids, thus
        // reads 16 bits); jointly coded sub-bands carry one code for both channels.
        for (int sb = 0; sb < nBound; ++sb) {
            for (int ch = 0; ch < nChannels; ++ch) {
                const int a = m_nL12Alloc[ch][sb];
                m_nL12Code[ch][0][sb] = a != 0 ? GetBits(a + 1) : 0;
            }
        }
        for (int sb = nBound; sb < SUBBANDS; ++sb) {
            const int a = m_nL12Alloc[0][sb];
            const int c = a != 0 ? GetBits(a + 1) : 0;
            m_nL12Code[0][0][sb] = c;
            m_nL12Code[1][0][sb] = c;
        }

        // Requantise: the code with its top bit inverted is a two's complement fraction f in
        // [-1, 1); the sample is (f + 2^-(nb-1)) * 2^nb / (2^nb - 1), then scaled.
        for (int ch = 0; ch < nChannels; ++ch) {
            for (int sb = 0; sb < SUBBANDS; ++sb) {
                const int a = m_nL12Alloc[ch][sb];
                double dSample = 0.0;
                if (a != 0) {
                    dSample = Layer1Fraction(m_nL12Code[ch][0][sb], a + 1);
                    dSample *= m_dL12Scalefactor[m_nL12ScfIndex[ch][0][sb]];
                }
                m_dL12Sample[ch][0][sb] = dSample;
            }
        }

        SynthesizeLayer12Blocks(1);
    }
}
