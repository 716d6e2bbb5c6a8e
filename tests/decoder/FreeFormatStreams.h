// Synthetic free-format streams for the tests of the decoder and the stream index: MPEG-1
// Layer II at 32 kHz, one channel, frames of one length without padding, each padded or not as
// asked, each with a quiet tone of its own in sub-band 0 (so that every frame's PCM tells which
// frame it is), and where asked a false header of the stream's format at the same place inside
// every frame.
#pragma once

#include "BitWriter.h"
#include "Layer12Frames.h"

#include <cstdint>
#include <vector>

struct SFreeFormatStream
{
    int nFrames = 40;
    int nUnpaddedBytes = 100; // 100 bytes of 1152 samples at 32 kHz: 22.2 kbit/s
    int nPaddedInTen = 0;     // frames padded in every ten (the first nPaddedInTen of each)
    int nFalseHeaderAt = 0;   // bytes into each frame; 0 for none
};

// The header of every frame of those streams, padding bit clear.
constexpr uint32_t FREE_FORMAT_STREAM_HEADER = 0xFFFD08C0u;

inline std::vector<uint8_t> MakeFreeFormatStream(const SFreeFormatStream& s)
{
    // Free format at 32 kHz takes the table of 30 sub-bands; only sub-band 0 is coded, with 3
    // levels in grouped words of 5 bits: 25 bytes of each frame, the rest ancillary zeros.
    static const l12::RefAllocTable table = l12::LoadAllocTable(1);
    FrameHeaderFields h;
    h.layer = 2;
    h.bitrateIndex = 0;
    h.samplingIndex = 2;
    h.mode = 3;
    CBitWriter w;
    std::vector<size_t> starts;
    for (int i = 0; i < s.nFrames; ++i) {
        const size_t nStart = w.Bytes().size();
        starts.push_back(nStart);
        h.padding = i % 10 < s.nPaddedInTen ? 1 : 0;
        PutHeader(w, h);
        for (size_t sb = 0; sb < table.size(); ++sb)
            w.Put(sb == 0 ? 1 : 0, table[sb][0].bits);
        w.Put(2, 2);          // scfsi: one scale factor for the whole frame
        w.Put(8 + i % 40, 6); // its index
        for (int nRound = 0; nRound < l12::ROUNDS; ++nRound)
            w.Put(static_cast<uint32_t>((7 * i + nRound) % 27), 5);
        w.PadToBytes(nStart + static_cast<size_t>(s.nUnpaddedBytes + h.padding));
    }
    std::vector<uint8_t> bytes = w.Bytes();
    for (size_t nStart : starts) {
        for (int b = 0; s.nFalseHeaderAt > 0 && b < 4; ++b)
            bytes[nStart + static_cast<size_t>(s.nFalseHeaderAt + b)] =
                static_cast<uint8_t>(FREE_FORMAT_STREAM_HEADER >> (24 - 8 * b));
    }
    return bytes;
}
