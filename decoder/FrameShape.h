// What one MPEG audio frame header says about its frame: its layer, version, rate, bitrate and
// length. The decoder's frame search and the stream index both read headers through these, so
// they agree on where every frame ends.
#pragma once

#include <cstdint>

// Header bits that make a stream's format: the two version bits (MPEG-1, MPEG-2, MPEG 2.5), the
// layer and the sampling index. Frames of one stream agree in them.
constexpr uint32_t MPEG_FORMAT_MASK = 0x001E0C00u;
// The format bits with the bitrate index: the frames of a free-format stream also agree in it (0).
constexpr uint32_t MPEG_FREE_FORMAT_MASK = MPEG_FORMAT_MASK | 0x0000F000u;
// Free-format bitrates in kbit/s that a measured frame length may give: from the tables' lowest
// to the highest that encoders write. Longer "frames" are the distance between bytes that only
// look like headers.
constexpr int FREE_FORMAT_MIN_KBITS = 8;
constexpr int FREE_FORMAT_MAX_KBITS = 640;
// Bytes of a frame header, sync word included.
constexpr int MPEG_HEADER_BYTES = 4;

// What a frame header says about the frame's place in the stream.
struct SMpegFrameShape
{
    int nLayer = 0;           // 1, 2 or 3
    int nId = 0;              // 1 MPEG-1; 0 the lower sampling frequencies and MPEG 2.5
    int nSamplingRate = 0;    // Hz
    int nBitrate = 0;         // kbit/s; 0 for free format
    int nChannels = 0;        // 1 or 2
    int nSamplesPerFrame = 0; // 384 (Layer I), 1152 or 576 (Layer III below 32 kHz)
    int nFrameBytes = 0;      // padding included; 0 for free format
    int nSideInfoBytes = 0;   // Layer III side information; 0 for Layers I and II
    bool bCrc = false;        // a CRC word follows the header
    uint32_t nFormat = 0;     // the header bits every frame of a stream shares
};

// Eleven 1-bits followed by a version other than the reserved 01 (MPEG-1, MPEG-2 or MPEG 2.5).
inline bool IsMpegSyncWord(uint32_t nWord)
{
    return (nWord >> 21) == 0x7FFu && ((nWord >> 19) & 3) != 1;
}

// The padding bit of header nWord: 1 when its frame holds one slot more.
inline int MpegPaddingBit(uint32_t nWord)
{
    return static_cast<int>((nWord >> 9) & 1);
}

// The layer of header nWord: 1, 2 or 3 (4 for the reserved layer code).
inline int MpegLayerOf(uint32_t nWord)
{
    return 4 - static_cast<int>((nWord >> 17) & 3);
}

// Bytes of a slot, the unit of padding: 4 in Layer I, 1 in Layers II and III.
inline int MpegSlotBytes(int nLayer)
{
    return nLayer == 1 ? 4 : 1;
}

// Reads the 32-bit header nWord (sync word first). False when it is none: no sync word, the
// reserved version, layer or sampling rate, or bitrate index 15.
bool ReadFrameShape(uint32_t nWord, SMpegFrameShape& shape);

// Length in bytes of a frame of nBitrate kbit/s (not 0) at nSamplingRate Hz, padding included:
// 384 samples in 4-byte slots for Layer I, else 1152 samples (576 for Layer III at the lower
// sampling frequencies, nId 0) in bytes.
int MpegFrameBytes(int nLayer, int nId, int nBitrate, int nSamplingRate, int nPadding);

// Bytes of Layer III side information (0 for Layers I and II).
int MpegSideInfoBytes(int nLayer, int nId, bool bMono);

// Samples per channel in a frame: 384 in Layer I, 576 in Layer III at the lower sampling
// frequencies (nId 0), else 1152.
int MpegSamplesPerFrame(int nLayer, int nId);

// Header, CRC word (bCrc) and side information: no frame is shorter.
inline int MpegMinimumFrameBytes(bool bCrc, int nSideInfoBytes)
{
    return MPEG_HEADER_BYTES + (bCrc ? 2 : 0) + nSideInfoBytes;
}

// Bitrate in kbit/s, rounded, of frames of nSamplesPerFrame samples at nSamplingRate Hz that are
// nBytes long.
int MpegBitrateOfFrameBytes(int nSamplesPerFrame, int nSamplingRate, int nBytes);

// Length of the frame of header nWord in a free-format stream whose frames are nUnpadded bytes
// long without padding: the header's padding slot added.
inline int MpegFreeFormatFrameBytes(uint32_t nWord, int nUnpadded)
{
    return nUnpadded + MpegPaddingBit(nWord) * MpegSlotBytes(MpegLayerOf(nWord));
}

// Whether nNext can be the header of the frame after one of free-format header nWord: a sync
// word of the same format, free format too.
inline bool IsFreeFormatSuccessor(uint32_t nWord, uint32_t nNext)
{
    return IsMpegSyncWord(nNext) &&
           (nNext & MPEG_FREE_FORMAT_MASK) == (nWord & MPEG_FREE_FORMAT_MASK);
}

// The frame length, without padding, of the free-format stream that header nWord starts: the
// distance to the next header of its format, less nWord's padding. fnWordAt(nAhead, nFound)
// gives in nFound the four bytes that start nAhead bytes after nWord's first byte, big-endian,
// and returns false where the bytes at hand end before them. A distance counts when it is no
// shorter than the shortest frame and gives FREE_FORMAT_MIN_KBITS to FREE_FORMAT_MAX_KBITS; and,
// since bytes inside a frame can look like the next header by chance, where the bytes reach one
// frame further, the header after that one must be there too. 0 when no distance counts, or
// nWord is no valid free-format header. The decoder's frame search and the stream index both
// measure through this, so they agree on every free-format frame.
template <typename FnWordAt> int MeasureFreeFormatBytes(uint32_t nWord, FnWordAt fnWordAt)
{
    SMpegFrameShape shape;
    if (!ReadFrameShape(nWord, shape) || shape.nBitrate != 0)
        return 0;
    const int nMinimum = MpegMinimumFrameBytes(shape.bCrc, shape.nSideInfoBytes);
    const int nPadding = MpegPaddingBit(nWord) * MpegSlotBytes(shape.nLayer);
    uint32_t nNext = 0;
    for (int nAt = nMinimum; fnWordAt(nAt, nNext); ++nAt) {
        if (!IsFreeFormatSuccessor(nWord, nNext))
            continue;
        const int nUnpadded = nAt - nPadding;
        const int nBitrate =
            MpegBitrateOfFrameBytes(shape.nSamplesPerFrame, shape.nSamplingRate, nUnpadded);
        if (nBitrate > FREE_FORMAT_MAX_KBITS)
            break;
        if (nUnpadded < nMinimum || nBitrate < FREE_FORMAT_MIN_KBITS)
            continue;
        uint32_t nThird = 0;
        if (fnWordAt(nAt + MpegFreeFormatFrameBytes(nNext, nUnpadded), nThird) &&
            !IsFreeFormatSuccessor(nWord, nThird))
            continue;
        return nUnpadded;
    }
    return 0;
}
