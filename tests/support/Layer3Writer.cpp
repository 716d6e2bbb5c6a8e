/*
 * Builds Layer III frames field by field in a CBitWriter that the caller owns. PutLayer3Frame
 * writes header, checksum field, side information, main data and padding in that order, and
 * HeaderChannels and HeaderGranules decide how many granule records the side information holds.
 * Field values go out as given, so their agreement with the main data is up to the caller.
 */
#include "Layer3Writer.h"

#include <stdexcept>

int HeaderChannels(const FrameHeaderFields& h)
{
    return h.mode == 3 ? 1 : 2;
}

int HeaderGranules(const FrameHeaderFields& h)
{
    return h.id == 1 ? 2 : 1;
}

void PutLayer3SideInfo(CBitWriter& w, const Layer3FrameFields& frame)
{
    const bool mpeg1 = frame.header.id == 1;
    const int channels = HeaderChannels(frame.header);
    if (mpeg1) {
        w.Put(frame.mainDataBegin, 9);
        // Filler bits that bring the side information to whole bytes: MPEG-1 mono takes 9 + 5 + 4
        // + 2 * 59 = 136 bits, the 17 bytes Layer3MainDataBytes counts.
        w.Put(0, channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 4; ++i)
                w.Put(frame.scfsi[ch][i], 1);
    } else {
        w.Put(frame.mainDataBegin, 8);
        w.Put(0, channels == 1 ? 1 : 2);
    }
    for (int gr = 0; gr < HeaderGranules(frame.header); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            const GranuleInfo& g = frame.gr[gr][ch];
            w.Put(g.part2_3_length, 12);
            w.Put(g.big_values, 9);
            w.Put(g.global_gain, 8);
            w.Put(g.scalefac_compress, mpeg1 ? 4 : 9);
            w.Put(g.window_switching_flag, 1);
            // Both branches write 22 bits, so a granule record has a fixed length: 59 bits for
            // MPEG-1, 63 otherwise.
            if (g.window_switching_flag) {
                w.Put(g.block_type, 2);
                w.Put(g.mixed_block_flag, 1);
                w.Put(g.table_select[0], 5);
                w.Put(g.table_select[1], 5);
                for (int i = 0; i < 3; ++i)
                    w.Put(g.subblock_gain[i], 3);
            } else {
                for (int i = 0; i < 3; ++i)
                    w.Put(g.table_select[i], 5);
                w.Put(g.region0_count, 4);
                w.Put(g.region1_count, 3);
            }
            if (mpeg1)
                w.Put(g.preflag, 1);
            w.Put(g.scalefac_scale, 1);
            w.Put(g.count1table_select, 1);
        }
    }
}

int Layer3MainDataBytes(const FrameHeaderFields& h)
{
    int channels = HeaderChannels(h);
    int side = h.id == 1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    return FrameLengthBytes(h) - 4 - side - (h.protection == 0 ? 2 : 0);
}

void PutLayer3Frame(CBitWriter& w, const Layer3FrameFields& frame, const std::vector<uint8_t>& main)
{
    size_t start = w.Bytes().size();
    PutHeader(w, frame.header);
    // Layer3MainDataBytes subtracts these two bytes under the same condition; the two must change
    // together.
    if (frame.header.protection == 0)
        w.Put(0, 16);
    PutLayer3SideInfo(w, frame);
    // Header and side information are already in w when this throws.
    if (main.size() > static_cast<size_t>(Layer3MainDataBytes(frame.header)))
        throw std::length_error("main data does not fit the frame");
    w.Append(main);
    w.PadToBytes(start + static_cast<size_t>(FrameLengthBytes(frame.header)));
}

int PutCount1QuadsTableB(CBitWriter& w, const std::vector<int>& values)
{
    const size_t nBefore = w.BitCount();
    for (size_t i = 0; i < values.size(); i += 4) {
        int quad[4] = {};
        for (size_t k = 0; k < 4 && i + k < values.size(); ++k) {
            if (values[i + k] < -1 || values[i + k] > 1)
                throw std::invalid_argument("count1 values are -1, 0 or +1");
            quad[k] = values[i + k];
        }
        int nMagnitudes = 0;
        for (int v : quad)
            nMagnitudes = 2 * nMagnitudes + (v != 0 ? 1 : 0);
        // For 1, 0, -1, 0 the magnitudes read 1010 = 10, so 5 (0101) is written, then sign bits 0
        // and 1: six bits in all.
        w.Put(static_cast<uint32_t>(15 - nMagnitudes), 4);
        for (int v : quad) {
            if (v != 0)
                w.Put(v < 0 ? 1 : 0, 1);
        }
    }
    return static_cast<int>(w.BitCount() - nBefore);
}
