// Frame shapes read from headers, shared by the decoder's frame search and the stream index.
#include "decoder/FrameShape.h"

#include "decoder/DecoderTables.h"

// Turns the fields of a 32-bit frame header into frame sizes and counts by arithmetic and table
// lookup, keeping no state between calls. ReadFrameShape checks the word first, takes the rates
// from the tables, then derives samples, length and side information from layer and nId.
// MpegBitrateOfFrameBytes runs the other way, from a length back to kbit/s.
int MpegFrameBytes(int nLayer, int nId, int nBitrate, int nSamplingRate, int nPadding)
{
    if (nSamplingRate == 0)
        return 0;
    // Slots of 4 bytes (Layer I) or 1 byte per frame: 384, 1152 or 576 samples' worth of bits.
    const int nFactor = nLayer == 1 ? 12 : (nLayer == 3 && nId == 0 ? 72 : 144);
    // The division drops its fraction before padding is added: Layer III at 128 kbit/s and 44100
    // Hz gives 417 bytes, 418 padded.
    return (nFactor * nBitrate * 1000 / nSamplingRate + nPadding) * MpegSlotBytes(nLayer);
}

int MpegSamplesPerFrame(int nLayer, int nId)
{
    return nLayer == 1 ? 384 : (nLayer == 3 && nId == 0 ? 576 : 1152);
}

int MpegBitrateOfFrameBytes(int nSamplesPerFrame, int nSamplingRate, int nBytes)
{
    // 8 bits per byte over the frame's duration, rounded to kbit/s.
    const long long nSamples = nSamplesPerFrame;
    // In 64 bits, since at 48000 Hz an int would overflow above 5592 bytes.
    const long long nBits = 8LL * nBytes * nSamplingRate;
    return static_cast<int>((nBits + nSamples * 500) / (nSamples * 1000));
}

int MpegSideInfoBytes(int nLayer, int nId, bool bMono)
{
    if (nLayer != 3)
        return 0;
    return nId == 1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
}

bool ReadFrameShape(uint32_t nWord, SMpegFrameShape& shape)
{
    const int nVersion = static_cast<int>((nWord >> 19) & 3); // 3 MPEG-1, 2 MPEG-2, 0 MPEG 2.5
    const int nLayerCode = static_cast<int>((nWord >> 17) & 3);
    const int nBitrateIndex = static_cast<int>((nWord >> 12) & 15);
    const int nSamplingIndex = static_cast<int>((nWord >> 10) & 3);
    // Tested before anything is written, so shape keeps its old values on false.
    if (!IsMpegSyncWord(nWord) || nLayerCode == 0 || nBitrateIndex == 15 || nSamplingIndex == 3)
        return false;
    shape.nLayer = MpegLayerOf(nWord);
    shape.nId = nVersion == 3 ? 1 : 0;
    // MPEG 2.5 has a sampling-rate row of its own but shares the bitrates of nId 0.
    const int nRow = nVersion == 0 ? 2 : shape.nId;
    shape.nSamplingRate = s_nSamplingRate[nRow][nSamplingIndex];
    shape.nBitrate = s_nBitrate[shape.nId][shape.nLayer - 1][nBitrateIndex];
    shape.nChannels = ((nWord >> 6) & 3) == 3 ? 1 : 2;
    shape.bCrc = ((nWord >> 16) & 1) == 0;
    shape.nSamplesPerFrame = MpegSamplesPerFrame(shape.nLayer, shape.nId);
    // Without this case a free-format frame's length would come out as its padding alone.
    shape.nFrameBytes = shape.nBitrate == 0
                            ? 0
                            : MpegFrameBytes(shape.nLayer, shape.nId, shape.nBitrate,
                                             shape.nSamplingRate, MpegPaddingBit(nWord));
    shape.nSideInfoBytes = MpegSideInfoBytes(shape.nLayer, shape.nId, shape.nChannels == 1);
    shape.nFormat = nWord & MPEG_FORMAT_MASK;
    return true;
}
