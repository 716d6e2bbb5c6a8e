// The Layer III frame driver: side information, the bit reservoir and its errors, scale factors.
#include "BitWriter.h"
#include "Layer3Writer.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Opened
{
    std::unique_ptr<CMpegAudioDecoder> d = std::make_unique<CMpegAudioDecoder>();
    std::unique_ptr<CTempFile> file;
};

Opened OpenBytes(const std::vector<uint8_t>& bytes)
{
    Opened o;
    o.file = std::make_unique<CTempFile>(bytes);
    EXPECT_TRUE(o.d->Open(o.file->Path()));
    return o;
}

FrameHeaderFields MonoHeader()
{
    FrameHeaderFields h;
    h.mode = 3;
    return h;
}

// Loads the store with bytes as if a frame had moved them in, reader at its start.
void LoadMainData(CMpegAudioDecoder& d, const std::vector<uint8_t>& bytes)
{
    d.ResetMainData();
    for (size_t i = 0; i < bytes.size(); ++i)
        d.m_mainData[i] = bytes[i];
    d.m_nMainWritePos = static_cast<int>(bytes.size());
}

} // namespace

TEST(Layer3SideInfo, WindowSwitchingWithBlockTypeZeroIsRejected)
{
    Layer3FrameFields frame;
    frame.gr[0][0].window_switching_flag = 1;
    frame.gr[0][0].block_type = 0;
    CBitWriter w;
    PutLayer3SideInfo(w, frame);
    w.PadToBytes(64);
    auto o = OpenBytes(w.Bytes());
    o.d->m_nId = 1;
    o.d->m_nChannels = 2;
    o.d->m_nGranules = 2;
    EXPECT_EQ(o.d->ReadSideInfo(), 0);
    EXPECT_EQ(o.d->m_nLayer3Error, 4);
    // Reading stopped right after the sub-block gains of granule 0, channel 0.
    EXPECT_EQ(o.d->m_nFrameBits, 9 + 3 + 8 + 12 + 9 + 8 + 4 + 1 + 2 + 1 + 10 + 9);

    // Through the frame driver: refused, store emptied.
    CBitWriter whole;
    PutLayer3Frame(whole, frame, {});
    auto f = OpenBytes(whole.Bytes());
    EXPECT_EQ(f.d->DecodeFrame(), CMpegAudioDecoder::FRAME_NOT_USABLE);
    EXPECT_EQ(f.d->m_nMainWritePos, 0);
    EXPECT_EQ(f.d->m_nLayer3Error, 0);
}

TEST(Layer3SideInfo, FieldsAndDefaults)
{
    Layer3FrameFields frame;
    frame.header.id = 0; // lower sampling frequencies: one granule, 9-bit scalefac_compress
    frame.mainDataBegin = 200;
    GranuleInfo& a = frame.gr[0][0];
    a.part2_3_length = 4095;
    a.big_values = 300;
    a.global_gain = 201;
    a.scalefac_compress = 499;
    a.table_select[0] = 31;
    a.table_select[1] = 17;
    a.table_select[2] = 5;
    a.region0_count = 15;
    a.region1_count = 7;
    a.scalefac_scale = 1;
    a.count1table_select = 1;
    GranuleInfo& b = frame.gr[0][1];
    b.window_switching_flag = 1;
    b.block_type = 2;
    b.mixed_block_flag = 1;
    b.subblock_gain[2] = 7;
    CBitWriter w;
    PutLayer3SideInfo(w, frame);
    w.PadToBytes(64);
    auto o = OpenBytes(w.Bytes());
    CMpegAudioDecoder& d = *o.d;
    d.m_nId = 0;
    d.m_nChannels = 2;
    d.m_nGranules = 1;
    ASSERT_EQ(d.ReadSideInfo(), 1);
    // Side information of two channels, one granule: 8 + 2 bits, then two 63-bit records.
    EXPECT_EQ(d.m_nFrameBits, 8 + 2 + 2 * 63);
    EXPECT_EQ(d.m_sideInfo.main_data_begin, 200);
    const GranuleInfo& ga = d.m_sideInfo.ch[0].gr[0];
    EXPECT_EQ(ga.part2_3_length, 4095);
    EXPECT_EQ(ga.big_values, 288); // 300 is read as 288
    EXPECT_EQ(ga.global_gain, 201);
    EXPECT_EQ(ga.scalefac_compress, 499);
    EXPECT_EQ(ga.table_select[2], 5);
    EXPECT_EQ(ga.region0_count, 15);
    EXPECT_EQ(ga.region1_count, 7);
    EXPECT_EQ(ga.block_type, 0);
    EXPECT_EQ(ga.scalefac_scale, 1);
    EXPECT_EQ(ga.count1table_select, 1);
    const GranuleInfo& gb = d.m_sideInfo.ch[1].gr[0];
    EXPECT_EQ(gb.block_type, 2);
    EXPECT_EQ(gb.mixed_block_flag, 1);
    EXPECT_EQ(gb.subblock_gain[2], 7);
    EXPECT_EQ(gb.region0_count, 7); // mixed: 7 and 13
    EXPECT_EQ(gb.region1_count, 13);
}

TEST(Layer3Reservoir, MainDataSize)
{
    struct Case
    {
        FrameHeaderFields h;
        int bytes;
    };
    FrameHeaderFields lsf;
    lsf.id = 0;
    lsf.bitrateIndex = 8; // 64 kbit/s at 22.05 kHz
    FrameHeaderFields crcMono = MonoHeader();
    crcMono.protection = 0;
    crcMono.padding = 1;
    const Case cases[] = {{FrameHeaderFields{}, 381}, {lsf, 187}, {crcMono, 417 + 1 - 17 - 4 - 2}};
    for (const Case& c : cases) {
        auto d = std::make_unique<CMpegAudioDecoder>();
        d->m_nId = c.h.id;
        d->m_nSamplingIndex = c.h.samplingIndex;
        d->m_nBitrateIndex = c.h.bitrateIndex;
        d->m_nChannels = HeaderChannels(c.h);
        d->m_nPadding = c.h.padding;
        d->m_nErrorProtection = c.h.protection == 0;
        EXPECT_EQ(d->GetMainDataSize(), c.bytes);
        EXPECT_EQ(Layer3MainDataBytes(c.h), c.bytes);
    }
    // A size that cannot be known, for the reserved rate and for free format: error 2.
    for (int nCase = 0; nCase < 2; ++nCase) {
        auto d = std::make_unique<CMpegAudioDecoder>();
        d->m_nId = 1;
        d->m_nChannels = 2;
        d->m_nSamplingIndex = nCase == 0 ? 3 : 0;
        d->m_nBitrateIndex = nCase == 0 ? 9 : 0;
        EXPECT_EQ(d->GetMainDataSize(), 0) << nCase;
        EXPECT_EQ(d->m_nLayer3Error, 2) << nCase;
    }
}

TEST(Layer3Reservoir, GetMainBitsReadsOneByteBeyondTheStoreThenFails)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    LoadMainData(*d, {0xA5, 0x3C});
    EXPECT_EQ(d->GetMainBits(4), 0xA);
    EXPECT_EQ(d->GetMainBits(8), 0x53);
    EXPECT_EQ(d->GetMainBits(0), 0);
    EXPECT_EQ(d->GetMainBits(4), 0xC);
    EXPECT_EQ(d->m_nMainBitsRead, 16);
    // The byte at the write position itself can still be read (it is zero here)...
    EXPECT_EQ(d->GetMainBits(8), 0);
    EXPECT_EQ(d->m_nLayer3Error, 0);
    // ...the next one raises error 1, and from then on nothing is read.
    EXPECT_EQ(d->GetMainBits(1), 0);
    EXPECT_EQ(d->m_nLayer3Error, 1);
    int nRead = d->m_nMainBitsRead;
    EXPECT_EQ(d->GetMainBits(8), 0);
    EXPECT_EQ(d->m_nMainBitsRead, nRead);
}

TEST(Layer3Reservoir, MainDataBeginBeforeTheStoreRefusesOnlyThatFrame)
{
    // The first frame reaches 5 bytes back into nothing: refused, but its own main data stays
    // stored, so the second frame, reaching 5 bytes back into the first, decodes.
    FrameHeaderFields h = MonoHeader();
    Layer3FrameFields reaching;
    reaching.header = h;
    reaching.mainDataBegin = 5;
    Layer3FrameFields tooFar = reaching;
    tooFar.mainDataBegin = 500;
    Layer3FrameFields fresh;
    fresh.header = h;
    CBitWriter w;
    PutLayer3Frame(w, reaching, {});
    PutLayer3Frame(w, reaching, {});
    PutLayer3Frame(w, tooFar, {});
    PutLayer3Frame(w, fresh, {});
    PutLayer3Frame(w, reaching, {});
    auto o = OpenBytes(w.Bytes());
    const int nMain = Layer3MainDataBytes(h);
    EXPECT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_NOT_USABLE); // reaches before the store
    EXPECT_EQ(o.d->m_nLayer3Error, 0);
    EXPECT_EQ(o.d->m_nMainWritePos, nMain); // its main data was kept
    EXPECT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
    EXPECT_EQ(o.d->m_nSamples, 1152);
    EXPECT_EQ(o.d->DecodeFrame(),
              CMpegAudioDecoder::FRAME_NOT_USABLE); // 500 bytes back: more than two frames hold
    EXPECT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
    EXPECT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
}

TEST(Layer3Reservoir, ExhaustedMainDataAbandonsTheFrame)
{
    // part2_3_length far beyond the frame's data: the count1 region reads until the store runs
    // out, error 1 follows and the frame is refused.
    Layer3FrameFields frame;
    frame.header = MonoHeader();
    frame.gr[0][0].part2_3_length = 4000;
    CBitWriter w;
    PutLayer3Frame(w, frame, {});
    frame.gr[0][0].part2_3_length = 0;
    PutLayer3Frame(w, frame, {});
    auto o = OpenBytes(w.Bytes());
    EXPECT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_NOT_USABLE);
    EXPECT_EQ(o.d->m_nMainWritePos, 0);
    EXPECT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
}

TEST(Layer3Reservoir, RunningIndexesMoveBackByWholeRings)
{
    // 30 stereo frames of 381 main-data bytes each pass running byte 4096 more than once.
    CBitWriter w;
    Layer3FrameFields frame;
    for (int i = 0; i < 30; ++i)
        PutLayer3Frame(w, frame, {});
    auto o = OpenBytes(w.Bytes());
    CMpegAudioDecoder& d = *o.d;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << i;
        // The writer moves back with the reader: same store index, comparable numbers.
        EXPECT_EQ((d.m_nMainWritePos - 381 * (i + 1)) % 4096, 0);
        EXPECT_LE(d.m_nMainWritePos, 4096 + 2 * 381);
        EXPECT_LE(d.m_nMainReadPos, 4096 + 381);
        // The reader's store index agrees with the writer's: the whole frame was consumed.
        EXPECT_EQ((d.m_nFrameStart - d.m_nMainWritePos) % 4096, 0);
    }
}

TEST(Layer3Reservoir, ReadingBeyondTheStoreIsFoundAfterHundredsOfFrames)
{
    // 300 frames (about 29 turns of the 4096-byte ring), their main data full of non-zero
    // bytes; then a frame whose granule claims 4000 bits, far more than the frame stores. The
    // read beyond the stored bytes must be found as on the first frames, not fed from the ring's
    // older bytes; the frame after it decodes again.
    FrameHeaderFields h = MonoHeader();
    Layer3FrameFields filler;
    filler.header = h;
    Layer3FrameFields greedy = filler;
    greedy.gr[0][0].part2_3_length = 4000;
    const std::vector<uint8_t> main(static_cast<size_t>(Layer3MainDataBytes(h)), 0x5A);
    constexpr int FRAMES = 300;
    CBitWriter w;
    for (int i = 0; i < FRAMES; ++i)
        PutLayer3Frame(w, filler, main);
    PutLayer3Frame(w, greedy, {});
    PutLayer3Frame(w, filler, {});
    auto o = OpenBytes(w.Bytes());
    CMpegAudioDecoder& d = *o.d;
    for (int i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << i;
        // All running indexes stay within a few rings of each other and of zero.
        ASSERT_LT(d.m_nMainWritePos, 3 * CMpegAudioDecoder::MAIN_DATA_SIZE) << i;
        ASSERT_GE(d.m_nMainReadPos, 0) << i;
    }
    EXPECT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_NOT_USABLE);
    EXPECT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
}

TEST(Layer3Scalefactors, Mpeg1ScfsiKeepsGranuleZeroGroups)
{
    // Mono, scalefac_compress 15: slen1 4 (bands 0..10), slen2 3 (bands 11..20).
    Layer3FrameFields frame;
    frame.header = MonoHeader();
    int scfsi[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        frame.scfsi[0][i] = scfsi[i];
    CBitWriter main;
    int nBits0 = 0;
    for (int band = 0; band < 21; ++band) {
        int n = band < 11 ? 4 : 3;
        main.Put(band % (1 << n), n);
        nBits0 += n;
    }
    int nBits1 = 0;
    for (int band = 0; band < 21; ++band) {
        bool kept = (band < 6) || (band >= 11 && band < 16);
        if (kept)
            continue;
        int n = band < 11 ? 4 : 3;
        main.Put((band + 3) % (1 << n), n);
        nBits1 += n;
    }
    frame.gr[0][0].scalefac_compress = 15;
    frame.gr[0][0].part2_3_length = nBits0;
    frame.gr[1][0].scalefac_compress = 15;
    frame.gr[1][0].part2_3_length = nBits1;
    CBitWriter w;
    main.AlignZero();
    PutLayer3Frame(w, frame, main.Bytes());
    auto o = OpenBytes(w.Bytes());
    ASSERT_EQ(o.d->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
    const Layer3Scalefactors& sf = o.d->m_scalefac[0];
    for (int band = 0; band < 21; ++band) {
        int n = band < 11 ? 4 : 3;
        bool kept = (band < 6) || (band >= 11 && band < 16);
        int expected = kept ? band % (1 << n) : (band + 3) % (1 << n);
        EXPECT_EQ(sf.l[band], expected) << band;
    }
    EXPECT_EQ(sf.l[21], 0);
}

TEST(Layer3Scalefactors, Mpeg1ShortAndMixedBlocks)
{
    struct Case
    {
        int mixed;
        int bitsExpected; // scalefac_compress 15: slen1 4, slen2 3
    };
    const Case cases[] = {{0, 18 * 4 + 18 * 3}, {1, 8 * 4 + 9 * 4 + 18 * 3}};
    for (const Case& c : cases) {
        auto d = std::make_unique<CMpegAudioDecoder>();
        LoadMainData(*d, std::vector<uint8_t>(64, 0xFF));
        GranuleInfo& g = d->m_sideInfo.ch[0].gr[0];
        g = GranuleInfo{};
        g.scalefac_compress = 15;
        g.window_switching_flag = 1;
        g.block_type = 2;
        g.mixed_block_flag = c.mixed;
        for (int win = 0; win < 3; ++win)
            d->m_scalefac[0].s[win][12] = 99;
        d->ReadScalefactors(0, 0);
        EXPECT_EQ(d->m_nMainBitsRead, c.bitsExpected);
        for (int win = 0; win < 3; ++win) {
            EXPECT_EQ(d->m_scalefac[0].s[win][12], 0);
            EXPECT_EQ(d->m_scalefac[0].s[win][11], 7);
            EXPECT_EQ(d->m_scalefac[0].s[win][3], 15);
        }
        if (c.mixed) {
            EXPECT_EQ(d->m_scalefac[0].l[7], 15);
        }
    }
}

TEST(Layer3Scalefactors, LsfBitCountsAndPreflag)
{
    struct Case
    {
        int sfc, modeExt, ch, blockType, mixed;
        int bits, preflag;
        const char* what;
    };
    const Case cases[] = {
        // slen 4,4,3,0 with 6,5,7,3 bands.
        {499, 0, 0, 0, 0, 6 * 4 + 5 * 4 + 7 * 3, 0, "499: block number 1"},
        // slen 3,2,0,0 with 11,10 bands.
        {511, 0, 0, 0, 0, 11 * 3 + 10 * 2, 1, "511: block number 2 with preflag"},
        // slen (sfc>>4)/5 = 0, 15 mod 5... sfc 250: 15/5=3, 0, 2, 2 with 6,5,5,5 bands.
        {250, 0, 0, 0, 0, 6 * 3 + 5 * 0 + 5 * 2 + 5 * 2, 0, "250: block number 0"},
        // Short blocks of block number 0: 9,9,9,9 bands.
        {250, 0, 0, 2, 0, 9 * 3 + 9 * 2 + 9 * 2, 0, "250 short"},
        // Intensity right channel, isfc 150: slen 4,1,0,0 with 7,7,7 bands.
        {300, 1, 1, 0, 0, 7 * 4 + 7 * 1, 0, "intensity isfc 150"},
        // The left channel of an intensity frame takes the normal variant.
        {300, 1, 0, 0, 0, 6 * 3 + 5 * 3 + 5 * 3 + 5 * 0, 0, "left channel"},
        // isfc 200: d 20 -> slen 1,1,0 with block number 4 (6,6,6,3).
        {400, 3, 1, 0, 0, 6 * 1 + 6 * 1, 0, "intensity isfc 200"},
        // isfc 250: d 6 -> slen 2,0 with block number 5 (8,8,5).
        {500, 1, 1, 0, 0, 8 * 2, 0, "intensity isfc 250"},
        // isfc 255 continues 244..254: d 11 -> slen 3,2 with block number 5 (8,8,5).
        {511, 1, 1, 0, 0, 8 * 3 + 8 * 2, 0, "intensity isfc 255"},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<CMpegAudioDecoder>();
        LoadMainData(*d, std::vector<uint8_t>(64, 0xFF));
        d->m_nModeExt = c.modeExt;
        GranuleInfo& g = d->m_sideInfo.ch[c.ch].gr[0];
        g = GranuleInfo{};
        g.scalefac_compress = c.sfc;
        g.preflag = 1 - c.preflag;
        if (c.blockType == 2) {
            g.window_switching_flag = 1;
            g.block_type = 2;
            g.mixed_block_flag = c.mixed;
        }
        d->ReadLsfScalefactors(0, c.ch);
        EXPECT_EQ(d->m_nMainBitsRead, c.bits) << c.what;
        EXPECT_EQ(g.preflag, c.preflag) << c.what;
    }
}

TEST(Layer3Scalefactors, LsfDistribution)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    for (int k = 0; k < 45; ++k)
        d->m_lsfScalefac[k] = k + 1;
    GranuleInfo& g = d->m_sideInfo.ch[0].gr[0];
    g = GranuleInfo{};
    d->DistributeLsfScalefactors(0, 0);
    for (int band = 0; band < 21; ++band)
        EXPECT_EQ(d->m_scalefac[0].l[band], band + 1);
    EXPECT_EQ(d->m_scalefac[0].l[21], 0);

    g.window_switching_flag = 1;
    g.block_type = 2;
    d->DistributeLsfScalefactors(0, 0);
    EXPECT_EQ(d->m_scalefac[0].s[2][11], 3 * 11 + 2 + 1);
    EXPECT_EQ(d->m_scalefac[0].s[1][12], 0);

    g.mixed_block_flag = 1;
    d->DistributeLsfScalefactors(0, 0);
    EXPECT_EQ(d->m_scalefac[0].l[5], 6);
    EXPECT_EQ(d->m_scalefac[0].s[0][3], 7);
    EXPECT_EQ(d->m_scalefac[0].s[2][11], 6 + 3 * 8 + 2 + 1);
}

// A mixed block needs a band boundary at line 36. MPEG 2.5 at 12 kHz has one and decodes; at
// 8 kHz there is none, so the frame is refused as invalid side information.
TEST(Layer3SideInfo, MixedBlocksNeedABandBoundaryAtLine36)
{
    struct Case
    {
        int samplingIndex;
        int result;
    };
    const Case cases[] = {{1, 1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samplingIndex);
        Layer3FrameFields frame;
        frame.header.mpeg25 = 1;
        frame.header.id = 0;
        frame.header.samplingIndex = c.samplingIndex;
        frame.header.bitrateIndex = 2;
        frame.header.mode = 3;
        GranuleInfo& g = frame.gr[0][0];
        g.window_switching_flag = 1;
        g.block_type = 2;
        g.mixed_block_flag = 1;
        CBitWriter w;
        PutLayer3Frame(w, frame, {});
        auto o = OpenBytes(w.Bytes());
        EXPECT_EQ(o.d->DecodeFrame(), c.result);
        EXPECT_EQ(o.d->GetSamplingRate(), c.samplingIndex == 2 ? 8000 : 12000);
    }
}
