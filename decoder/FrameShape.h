// What one MPEG audio frame header says about its frame: its layer, version, rate, bitrate and
// length. The decoder's frame search and the stream index both read headers through these, so
// they agree on where every frame ends.
#pragma once

#include <cstdint>

// Header bits that make a stream's format: the two version bits (MPEG-1, MPEG-2, MPEG 2.5), the
// layer and the sampling index. Frames of one stream agree in them.
constexpr uint32_t MPEG_FORMAT_MASK = 0x001E0C00u;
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

// Reads the 32-bit header nWord (sync word first). False when it is none: no sync word, the
// reserved version, layer or sampling rate, or bitrate index 15.
bool ReadFrameShape(uint32_t nWord, SMpegFrameShape& shape);

// Length in bytes of a frame of nBitrate kbit/s (not 0) at nSamplingRate Hz, padding included:
// 384 samples in 4-byte slots for Layer I, else 1152 samples (576 for Layer III at the lower
// sampling frequencies, nId 0) in bytes.
int MpegFrameBytes(int nLayer, int nId, int nBitrate, int nSamplingRate, int nPadding);

// Bytes of Layer III side information (0 for Layers I and II).
int MpegSideInfoBytes(int nLayer, int nId, bool bMono);
