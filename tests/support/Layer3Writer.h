// Writes Layer III side information and whole Layer III frames for synthetic bitstreams.
#pragma once

#include "BitWriter.h"
#include "decoder/MpegAudioDecoder.h"

struct Layer3FrameFields
{
    FrameHeaderFields header;
    int mainDataBegin = 0;
    int scfsi[2][4] = {};
    GranuleInfo gr[2][2] = {}; // [granule][channel]
};

// Channels and granules of a header.
int HeaderChannels(const FrameHeaderFields& h);
int HeaderGranules(const FrameHeaderFields& h);

// Writes the side information in bitstream order (MPEG-1 or lower sampling frequencies).
void PutLayer3SideInfo(CBitWriter& w, const Layer3FrameFields& frame);

// Main-data bytes that one frame with this header carries.
int Layer3MainDataBytes(const FrameHeaderFields& h);

// Appends a whole frame: header, side information, then the given main-data bytes padded with
// zeros to the frame's length (the main data must fit).
void PutLayer3Frame(CBitWriter& w, const Layer3FrameFields& frame,
                    const std::vector<uint8_t>& main);

// Writes quantised values of -1, 0 and +1 as count1 quadruples of code table B (four bits per
// quadruple, the complement of its magnitudes, then a sign bit per non-zero value, 1 for minus).
// The values are padded with zeros to a whole quadruple. Returns the number of bits written.
int PutCount1QuadsTableB(CBitWriter& w, const std::vector<int>& values);
