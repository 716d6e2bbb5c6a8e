// Layer III side information: read from the frame itself, right after the header.
#include "decoder/DecoderTables.h"

namespace {

// Reads one granule record; false when window switching is set with block type 0, or when the
// record asks for a mixed block that the rate's bands cannot hold (bMixedFits false).
bool ReadGranule(CMpegAudioDecoder& d, GranuleInfo& g, bool bMpeg1, bool bMixedFits)
{
    g.part2_3_length = d.GetBits(12);
    g.big_values = d.GetBits(9);
    if (g.big_values > 288)
        g.big_values = 288;
    g.global_gain = d.GetBits(8);
    g.scalefac_compress = d.GetBits(bMpeg1 ? 4 : 9);
    g.window_switching_flag = d.GetBits(1);
    if (g.window_switching_flag == 1) {
        g.block_type = d.GetBits(2);
        g.mixed_block_flag = d.GetBits(1);
        for (int i = 0; i < 2; ++i)
            g.table_select[i] = d.GetBits(5);
        for (int i = 0; i < 3; ++i)
            g.subblock_gain[i] = d.GetBits(3);
        if (g.block_type == 0)
            return false;
        if (g.block_type == 2 && g.mixed_block_flag == 1 && !bMixedFits)
            return false;
        g.region0_count = (g.block_type == 2 && g.mixed_block_flag == 0) ? 8 : 7;
        g.region1_count = 20 - g.region0_count;
    } else {
        for (int i = 0; i < 3; ++i)
            g.table_select[i] = d.GetBits(5);
        g.region0_count = d.GetBits(4);
        g.region1_count = d.GetBits(3);
        g.block_type = 0;
    }
    if (bMpeg1)
        g.preflag = d.GetBits(1);
    g.scalefac_scale = d.GetBits(1);
    g.count1table_select = d.GetBits(1);
    return true;
}

} // namespace

int CMpegAudioDecoder::ReadSideInfo()
{
    Layer3SideInfo& si = m_sideInfo;
    bool bMpeg1 = m_nId == 1;
    // A mixed block codes lines 0..35 as long bands and the rest as short bands from short band
    // 3 on, which must therefore start at line 36. At 8 kHz no band boundary lies there (long
    // bands are 12 lines wide, short band 3 starts at line 72), so such a block has no defined
    // layout; no encoder writes one, and the frame is refused rather than decoded as noise.
    const bool bMixedFits = 3 * SfbBounds()[23 + 3] == 36;
    if (bMpeg1) {
        si.main_data_begin = GetBits(9);
        si.private_bits = GetBits(m_nChannels == 1 ? 5 : 3);
        for (int ch = 0; ch < m_nChannels; ++ch)
            for (int i = 0; i < 4; ++i)
                si.ch[ch].scfsi[i] = GetBits(1);
    } else {
        si.main_data_begin = GetBits(8);
        si.private_bits = GetBits(m_nChannels == 1 ? 1 : 2);
    }
    for (int gr = 0; gr < m_nGranules; ++gr) {
        for (int ch = 0; ch < m_nChannels; ++ch) {
            if (!ReadGranule(*this, si.ch[ch].gr[gr], bMpeg1, bMixedFits)) {
                m_nLayer3Error = 4;
                return 0;
            }
        }
    }
    return 1;
}
