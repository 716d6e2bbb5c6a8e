// Construction of the decoder: the starting value of every field and the constant tables, all
// computed here once so that decoding itself needs only lookups, multiplications and additions.
#include "decoder/DecoderTables.h"
#include "decoder/MpegAudioDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Angles are formed from these double constants, so every table sees the same rounded pi/n.
constexpr double PI = 3.14159265358979323846;
constexpr double PI_4 = PI / 4;
constexpr double PI_8 = PI / 8;
constexpr double PI_16 = PI / 16;
constexpr double PI_32 = PI / 32;
constexpr double PI_64 = PI / 64;
constexpr double PI_3 = PI / 3;
constexpr double PI_6 = PI / 6;
constexpr double PI_12 = PI / 12;
constexpr double PI_18 = PI / 18;
constexpr double PI_24 = PI / 24;
constexpr double PI_36 = PI / 36;
constexpr double PI_72 = PI / 72;

// Largest magnitude the full x^(4/3) table covers: 15 + 2^13 - 1 = 8206 plus a margin.
constexpr int POW43_FULL = 8208;

// Magnitudes from 128 on are served by sampled segments of x^(4/3): first sample point, step
// between points, number of points, and where the values and the reciprocals of the points sit.
struct Pow43Segment
{
    int nFirst;
    int nStep;
    int nPoints;
    int nValues;
    int nReciprocals;
};
constexpr Pow43Segment POW43_SEGMENTS[] = {
    {128, 4, 59, 128, 187},
    {364, 8, 83, 246, 329},
    {1028, 16, 117, 412, 529},
    {2900, 32, 166, 646, 812},
};

// Magnitudes of the Layer III alias-reduction coefficients.
constexpr double ALIAS_C[8] = {0.6, 0.535, 0.33, 0.185, 0.095, 0.041, 0.0142, 0.0037};

template <typename T, std::size_t N> void Zero(T (&array)[N])
{
    std::memset(array, 0, sizeof(array));
}

// Descriptor of a pair or quadruple code table.
HuffTable Table(int nQuad, int nXSize, int nYSize, int nLinbits, int nNodes,
                const unsigned char* pTree)
{
    return HuffTable{nQuad, nXSize, nYSize, nLinbits, nNodes, pTree};
}

void FillHuffmanDescriptors(HuffTable (&tables)[34])
{
    const HuffTable none = Table(0, 0, 0, 0, 0, s_huffTreeDummy);
    tables[0] = none;
    tables[1] = Table(0, 2, 2, 0, s_nHuffTree1Nodes, s_huffTree1);
    tables[2] = Table(0, 3, 3, 0, s_nHuffTree2Nodes, s_huffTree2);
    tables[3] = Table(0, 3, 3, 0, s_nHuffTree3Nodes, s_huffTree3);
    tables[4] = none;
    tables[5] = Table(0, 4, 4, 0, s_nHuffTree5Nodes, s_huffTree5);
    tables[6] = Table(0, 4, 4, 0, s_nHuffTree6Nodes, s_huffTree6);
    tables[7] = Table(0, 6, 6, 0, s_nHuffTree7Nodes, s_huffTree7);
    tables[8] = Table(0, 6, 6, 0, s_nHuffTree8Nodes, s_huffTree8);
    tables[9] = Table(0, 6, 6, 0, s_nHuffTree9Nodes, s_huffTree9);
    tables[10] = Table(0, 8, 8, 0, s_nHuffTree10Nodes, s_huffTree10);
    tables[11] = Table(0, 8, 8, 0, s_nHuffTree11Nodes, s_huffTree11);
    tables[12] = Table(0, 8, 8, 0, s_nHuffTree12Nodes, s_huffTree12);
    tables[13] = Table(0, 16, 16, 0, s_nHuffTree13Nodes, s_huffTree13);
    tables[14] = none;
    tables[15] = Table(0, 16, 16, 0, s_nHuffTree15Nodes, s_huffTree15);
    // Tables 16..23 and 24..31 share one tree each and differ only in their escape length.
    constexpr int LINBITS_16[8] = {1, 2, 3, 4, 6, 8, 10, 13};
    constexpr int LINBITS_24[8] = {4, 5, 6, 7, 8, 9, 11, 13};
    for (int i = 0; i < 8; i++) {
        tables[16 + i] = Table(0, 16, 16, LINBITS_16[i], s_nHuffTree16Nodes, s_huffTree16);
        tables[24 + i] = Table(0, 16, 16, LINBITS_24[i], s_nHuffTree24Nodes, s_huffTree24);
    }
    // Count1 tables A and B: quadruples of values 0 and 1.
    tables[32] = Table(1, 1, 16, 0, s_nHuffTreeANodes, s_huffTreeA);
    tables[33] = Table(1, 1, 16, 0, s_nHuffTreeBNodes, s_huffTreeB);
}

// Layer III IMDCT windows (each with the IMDCT's output factor 0.5/cos folded in), the
// butterfly factors of the 32-point DCT and the cosines and twiddles of the short IMDCTs.
void FillTransformTables(CMpegAudioDecoder& d)
{
    for (int k = 0; k < 16; k++) {
        d.m_dDctCoef[k] = 1.0 / (2.0 * std::cos((2 * k + 1) * PI_64));
    }
    for (int k = 0; k < 8; k++) {
        d.m_dDctCoef[16 + k] = 1.0 / (2.0 * std::cos((2 * k + 1) * PI_32));
    }
    for (int k = 0; k < 4; k++) {
        d.m_dDctCoef[24 + k] = 1.0 / (2.0 * std::cos((2 * k + 1) * PI_16));
    }
    for (int k = 0; k < 2; k++) {
        d.m_dDctCoef[28 + k] = 1.0 / (2.0 * std::cos((2 * k + 1) * PI_8));
    }
    d.m_dDctCoef[30] = 1.0 / (2.0 * std::cos(PI_4));

    Zero(d.m_dImdctWin);
    auto scale = [](int i) { return 0.5 / std::cos((2 * i + 19) * PI_72); };
    auto sine = [](int i) { return std::sin((2 * i + 1) * PI_72); };
    // Normal window (block type 0) and the sine halves of the start (1) and stop (3) windows.
    for (int i = 0; i < 36; i++) {
        d.m_dImdctWin[0][i] = sine(i) * scale(i);
    }
    for (int i = 0; i < 18; i++) {
        d.m_dImdctWin[1][i] = sine(i) * scale(i);
    }
    for (int i = 18; i < 36; i++) {
        d.m_dImdctWin[3][i] = sine(i) * scale(i);
    }
    // Start window: flat, then the falling short-window half, then zeros.
    for (int i = 18; i < 24; i++) {
        d.m_dImdctWin[1][i] = 1.0 * scale(i);
    }
    for (int i = 24; i < 30; i++) {
        d.m_dImdctWin[1][i] = std::sin((2 * i - 35) * PI_24) * scale(i);
    }
    for (int i = 30; i < 36; i++) {
        d.m_dImdctWin[1][i] = 0.0;
    }
    // Stop window: zeros, the rising short-window half, then flat.
    for (int i = 0; i < 6; i++) {
        d.m_dImdctWin[3][i] = 0.0;
    }
    for (int i = 6; i < 12; i++) {
        d.m_dImdctWin[3][i] = std::sin((2 * i - 11) * PI_24) * scale(i);
    }
    for (int i = 12; i < 18; i++) {
        d.m_dImdctWin[3][i] = 1.0 * scale(i);
    }

    for (int k = 0; k < 9; k++) {
        d.m_dCos18[k] = std::cos(k * PI_18);
    }
    for (int m = 0; m < 9; m++) {
        d.m_dImdctTwiddle36[m] = 0.5 / std::cos((2 * m + 1) * PI_36);
    }
    for (int m = 0; m < 3; m++) {
        d.m_dImdctTwiddle12[m] = 0.5 / std::cos((2 * m + 1) * PI_12);
    }
    d.m_dShortCos[0] = std::cos(PI_6);
    d.m_dShortCos[1] = std::cos(PI_3);
    // Short window (block type 2): 12 points; the rest of its row is never read.
    for (int i = 0; i < 12; i++) {
        d.m_dImdctWin[2][i] = std::sin((2 * i + 1) * PI_24) * (0.5 / std::cos((2 * i + 7) * PI_24));
    }
}

// The windows with every odd coefficient negated, for the odd sub-bands.
void FillOddWindows(CMpegAudioDecoder& d)
{
    Zero(d.m_dImdctWinOdd);
    constexpr int LENGTH[4] = {36, 36, 12, 36};
    for (int bt = 0; bt < 4; bt++) {
        for (int i = 0; i < LENGTH[bt]; i++) {
            d.m_dImdctWinOdd[bt][i] = (i % 2 == 0) ? d.m_dImdctWin[bt][i] : -d.m_dImdctWin[bt][i];
        }
    }
}

// Requantisation factors and the sampled x^(4/3) table.
void FillPowerTables(CMpegAudioDecoder& d)
{
    for (int g = 0; g < 256; g++) {
        d.m_dGainPow[g] = std::pow(2.0, (g - 210) / 4.0);
    }
    for (int k = 0; k < 8; k++) {
        d.m_dSubblockGainPow[k] = std::pow(2.0, -2.0 * k);
    }
    for (int k = 0; k < 64; k++) {
        d.m_dScalefacPowShort[k] = std::pow(2.0, -k / 2.0);
    }
    for (int k = 0; k < 72; k++) {
        d.m_dScalefacPowLong[k] = std::pow(2.0, -k / 2.0);
    }

    // The full table lives only while the samples are taken from it (64 KB on the stack: the
    // constructor allocates nothing).
    std::array<double, POW43_FULL> full;
    for (int v = 0; v < POW43_FULL; v++) {
        full[v] = std::pow(static_cast<double>(v), 4.0 / 3.0);
    }
    for (int k = 0; k < 128; k++) {
        d.m_dPow43Interp[k] = full[k];
    }
    for (const Pow43Segment& seg : POW43_SEGMENTS) {
        for (int k = 0; k < seg.nPoints; k++) {
            const int nPoint = seg.nFirst + seg.nStep * k;
            d.m_dPow43Interp[seg.nValues + k] = full[nPoint];
            d.m_dPow43Interp[seg.nReciprocals + k] = 1.0 / nPoint;
        }
    }
}

// Factors of the alias-reduction butterflies: cs = 1/sqrt(1 + c^2), ca = -c/sqrt(1 + c^2).
void FillAliasTables(CMpegAudioDecoder& d)
{
    for (int i = 0; i < 8; i++) {
        d.m_dAliasC[i] = ALIAS_C[i];
    }
    for (int i = 0; i < 8; i++) {
        const double x = d.m_dAliasC[i];
        const double dRoot = std::sqrt(1.0 + x * x);
        d.m_dAliasCs[i] = 1.0 / dRoot;
        d.m_dAliasCa[i] = -x / dRoot;
    }
}

// Layer I/II factors and the synthesis window, from the standard's printed values. The window
// is stored scaled to 16-bit full scale, each coefficient twice (columns a and a + 16) so that
// the synthesis can read 16 consecutive columns from any start.
void FillPrintedTables(CMpegAudioDecoder& d)
{
    for (int k = 0; k < 63; k++) {
        d.m_dL12Scalefactor[k] = s_dL12ScalefactorTable[k];
    }
    d.m_dL12Scalefactor[63] = 1e-20; // index of a sub-band without allocation
    for (int k = 0; k < 17; k++) {
        d.m_dL2C[k] = s_dL2CTable[k];
        d.m_dL2D[k] = s_dL2DTable[k];
    }
    for (int k = 0; k < 512; k++) {
        d.m_dSynthWinD[k] = s_dSynthWindowD[k];
    }
    for (int r = 0; r < 17; r++) {
        for (int a = 0; a < 16; a++) {
            const double dValue = 32767.0 * d.m_dSynthWinD[32 * a + r];
            d.m_dSynthWin[r][a] = dValue;
            d.m_dSynthWin[r][a + 16] = dValue;
        }
    }
    for (int a = 0; a < 32; a++) {
        for (int j = 0; j < 16; j++) {
            d.m_dSynthWinT[a][j] = d.m_dSynthWin[j][a];
        }
    }
}

// Intensity-stereo factors: LSF powers of 2^(-1/2) and 2^(-1/4) by position, and the MPEG-1
// ratios tan(i * pi/12).
void FillIntensityTables(CMpegAudioDecoder& d)
{
    const double dBase0 = std::sqrt(2.0) * 0.5;
    const double dBase1 = std::sqrt(std::sqrt(2.0) * 0.5);
    for (int i = 0; i < 33; i++) {
        d.m_dLsfIntensity[0][i] = std::pow(dBase0, static_cast<double>(i / 2));
        d.m_dLsfIntensity[1][i] = std::pow(dBase1, static_cast<double>(i / 2));
    }
    for (int i = 0; i < 32; i++) {
        d.m_dIntensityTan[i] = std::tan(i * PI_12);
    }
}

} // namespace

CMpegAudioDecoder::CMpegAudioDecoder()
{
    // No input yet.
    m_nOpenError = 0;
    m_pFile = nullptr;
    m_pByteStream = nullptr;
    m_pInBuf = nullptr;
    m_nInBufSize = 0;
    m_nInPos = 0;
    m_nBitsLeft = 0;
    m_nInEndPos = NO_END_POS;
    m_bInputEnd = 0;
    m_nInputBytesLeft = -1;
    m_nSearchedBytes = 0;
    m_bStreamStart = false;
    m_bLayer12Lines = true;
    m_nStreamEnd = 0;
    SelectVectorPath(VECTOR_PATH_AVX512);

    FillHuffmanDescriptors(m_huffTables);
    // A lookup depends on the tree, the sizes and whether escapes follow, not on the escape
    // length: the escape tables that share a tree share their lookup too.
    for (int t = 0; t < 34; t++) {
        const HuffTable& h = m_huffTables[t];
        int nSame = 0;
        while (nSame < t) {
            const HuffTable& e = m_huffTables[nSame];
            if (e.pTree == h.pTree && e.nNodes == h.nNodes && e.nQuad == h.nQuad &&
                e.nXSize == h.nXSize && e.nYSize == h.nYSize &&
                (e.nLinbits > 0) == (h.nLinbits > 0)) {
                break;
            }
            ++nSame;
        }
        if (nSame < t) {
            std::memcpy(m_nHuffLookup[t], m_nHuffLookup[nSame], sizeof(m_nHuffLookup[t]));
        } else {
            BuildHuffmanLookup(h, m_nHuffLookup[t]);
        }
    }
    FillTransformTables(*this);
    FillOddWindows(*this);
    FillPowerTables(*this);
    // Scale-factor band groups that share one scale-factor selection bit.
    constexpr int GROUP_LONG[5] = {0, 6, 11, 16, 21};
    constexpr int GROUP_SHORT[3] = {0, 6, 12};
    std::memcpy(m_sfbGroupLong, GROUP_LONG, sizeof(m_sfbGroupLong));
    std::memcpy(m_sfbGroupShort, GROUP_SHORT, sizeof(m_sfbGroupShort));
    FillAliasTables(*this);
    FillPrintedTables(*this);
    FillIntensityTables(*this);
    BuildLayer12SpectrumTables();
    BuildLayer2Tables();

    // Silent filter memories, an empty bit reservoir, no spectrum and no frame yet.
    ResetOwnStreamState();
    // The header fields start defined; each frame's header sets them again.
    m_nHeaderWord = 0;
    m_nId = 0;
    m_nMpeg25 = 0;
    m_nLayer = 0;
    m_nErrorProtection = 0;
    m_nBitrateIndex = 0;
    m_nSamplingIndex = 0;
    m_nPadding = 0;
    m_nPrivate = 0;
    m_nMode = 0;
    m_nModeExt = 0;
    m_nCopyright = 0;
    m_nOriginal = 0;
    m_nEmphasis = 0;
    m_nChannels = 0;
    m_nJsBound = 0;
    m_nSbLimit = 0;
}
