// Layer II decoding of synthetic frames: the choice of allocation table, allocations, scale-factor
// selection, grouped and separate codes, chosen in the test, decoded, and compared with the
// closed-form quantiser values passed through a fresh synthesis.
#include "FixtureSignals.h"
#include "Layer12Frames.h"
#include "SignalMeasure.h"
#include "decoder/DecoderTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <span>

namespace {

using namespace l12;

FrameHeaderFields Layer2Header(int id, int samplingIndex, int bitrateIndex, int mode,
                               int modeExt = 0)
{
    FrameHeaderFields h;
    h.layer = 2;
    h.id = id;
    h.samplingIndex = samplingIndex;
    h.bitrateIndex = bitrateIndex;
    h.mode = mode;
    h.modeExt = modeExt;
    return h;
}

TEST(Layer2AllocTable, ChosenBySamplingRateAndBitratePerChannel)
{
    struct Case
    {
        int id, samplingIndex, bitrateIndex, channels;
        int table, sbLimit;
    };
    const Case cases[] = {
        {1, 0, 8, 2, 0, 27},  // 44.1 kHz 128 kbit/s stereo: 64 per channel
        {1, 0, 4, 1, 0, 27},  // 44.1 kHz 64 mono
        {1, 0, 5, 1, 0, 27},  // 44.1 kHz 80 mono
        {1, 0, 7, 1, 1, 30},  // 44.1 kHz 112 mono
        {1, 0, 6, 1, 1, 30},  // 44.1 kHz 96 mono
        {1, 0, 10, 2, 1, 30}, // 44.1 kHz 192 stereo
        {1, 0, 2, 1, 2, 8},   // 44.1 kHz 48 mono
        {1, 0, 4, 2, 2, 8},   // 44.1 kHz 64 stereo
        {1, 1, 3, 1, 0, 27},  // 48 kHz 56 mono
        {1, 1, 14, 2, 0, 27}, // 48 kHz 384 stereo: never table 1
        {1, 1, 7, 2, 0, 27},  // 48 kHz 112 stereo: 56 per channel
        {1, 1, 6, 2, 2, 8},   // 48 kHz 96 stereo: 48 per channel
        {1, 2, 4, 2, 3, 12},  // 32 kHz 64 stereo
        {1, 2, 2, 1, 3, 12},  // 32 kHz 48 mono
        {1, 2, 3, 1, 0, 27},  // 32 kHz 56 mono
        {1, 2, 12, 2, 1, 30}, // 32 kHz 256 stereo
        {1, 0, 0, 2, 1, 30},  // free format at 44.1 kHz: its own table, whatever the bitrate
        {1, 1, 0, 1, 0, 27},  // free format at 48 kHz
        {1, 2, 0, 2, 1, 30},  // free format at 32 kHz
        {1, 2, 15, 2, 3, 12}, // bitrate index 15 counts as 0
        {0, 0, 8, 2, 4, 30},  // 22.05 kHz
        {0, 1, 14, 1, 4, 30}, // 24 kHz
        {0, 2, 1, 2, 4, 30},  // 16 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "id " << c.id << " rate " << c.samplingIndex << " bitrate "
                     << c.bitrateIndex << " channels " << c.channels);
        auto dec = std::make_unique<CMpegAudioDecoder>();
        dec->m_nId = c.id;
        dec->m_nLayer = 2;
        dec->m_nSamplingIndex = c.samplingIndex;
        dec->m_nBitrateIndex = c.bitrateIndex;
        dec->m_nChannels = c.channels;
        dec->m_nMode = c.channels == 1 ? 3 : 0;
        EXPECT_EQ(dec->SelectAllocTable(), c.sbLimit);
        EXPECT_EQ(dec->m_nAllocTableNo, c.table);
        EXPECT_EQ(dec->m_pAllocTable, s_allocTables[c.table]);
    }
}

// The reserved sampling index must still leave a usable table, so the frame can be read safely.
TEST(Layer2AllocTable, ReservedSamplingIndexStillGivesATable)
{
    for (int id = 0; id < 2; ++id) {
        for (int bitrateIndex : {0, 8, 14}) {
            auto dec = std::make_unique<CMpegAudioDecoder>();
            dec->m_nId = id;
            dec->m_nLayer = 2;
            dec->m_nSamplingIndex = 3;
            dec->m_nBitrateIndex = bitrateIndex;
            dec->m_nChannels = 2;
            const int nLimit = dec->SelectAllocTable();
            ASSERT_GE(dec->m_nAllocTableNo, 0);
            ASSERT_LE(dec->m_nAllocTableNo, 4);
            EXPECT_EQ(dec->m_pAllocTable, s_allocTables[dec->m_nAllocTableNo]);
            EXPECT_EQ(nLimit, s_nAllocSbLimit[dec->m_nAllocTableNo]);
        }
    }
}

struct StreamCase
{
    const char* name;
    FrameHeaderFields h;
    int table;
};

// Two frames per case, so the synthesis memory and the skip to the frame end are exercised too.
TEST(Layer2Decode, FramesMatchTheirSubbandSamplesThroughTheSynthesis)
{
    const StreamCase cases[] = {
        {"stereo 48 kHz 384 kbit/s", Layer2Header(1, 1, 14, 0), 0},
        {"stereo 44.1 kHz 128 kbit/s", Layer2Header(1, 0, 8, 0), 0},
        {"single channel 44.1 kHz 96 kbit/s", Layer2Header(1, 0, 6, 3), 1},
        {"stereo 44.1 kHz 64 kbit/s", Layer2Header(1, 0, 4, 0), 2},
        {"stereo 32 kHz 64 kbit/s", Layer2Header(1, 2, 4, 0), 3},
        {"dual channel 48 kHz 256 kbit/s", Layer2Header(1, 1, 12, 2), 0},
        {"joint stereo 48 kHz, bound 4", Layer2Header(1, 1, 14, 1, 0), 0},
        {"joint stereo 44.1 kHz 192 kbit/s, bound 12", Layer2Header(1, 0, 10, 1, 2), 1},
        {"joint stereo, bound 16 above the limit of 8", Layer2Header(1, 0, 4, 1, 3), 2},
        {"lower sampling frequency 24 kHz 160 kbit/s", Layer2Header(0, 1, 14, 0), 4},
        {"lower sampling frequency 16 kHz 48 kbit/s mono", Layer2Header(0, 2, 6, 3), 4},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RefAllocTable table = LoadAllocTable(c.table);
        ASSERT_FALSE(table.empty());
        Layer2Frame f1, f2;
        f1.h = f2.h = c.h;
        FillLayer2(f1, table, 21);
        FillLayer2(f2, table, 22);
        std::vector<uint8_t> bytes = WriteLayer2(f1, table);
        const std::vector<uint8_t> second = WriteLayer2(f2, table);
        bytes.insert(bytes.end(), second.begin(), second.end());

        auto dec = std::make_unique<CMpegAudioDecoder>();
        const DecodedFrames got = DecodeFrames(*dec, bytes, 2);
        ASSERT_EQ(got.results, (std::vector<int>{DECODED, DECODED}));
        EXPECT_EQ(dec->m_nAllocTableNo, c.table);
        EXPECT_EQ(dec->m_nSbLimit, static_cast<int>(table.size()));
        EXPECT_EQ(got.pcm[0].size(), 2u * 1152);
        EXPECT_EQ(got.pcm[1].size(), 2u * 1152);

        // The last round of the second frame, sample by sample; above the limit all silent.
        const std::vector<SubbandBlock> blocks2 = ExpectedLayer2(f2, table);
        const int nChannels = Channels(c.h);
        for (int ch = 0; ch < nChannels; ++ch) {
            for (int part = 0; part < 3; ++part) {
                for (int sb = 0; sb < SUBBANDS; ++sb) {
                    EXPECT_NEAR(dec->m_dL12Sample[ch][part][sb],
                                blocks2[3 * (ROUNDS - 1) + part][ch][sb], 1e-9)
                        << "channel " << ch << " part " << part << " sub-band " << sb;
                }
            }
        }

        ExpectTwoFramesPlay(ExpectedLayer2(f1, table), blocks2, got, nChannels);
    }
}

// From the bound on both channels share one allocation and one set of codes per round, while
// each keeps its own scale-factor selection and scale factors.
TEST(Layer2Decode, JointStereoSharesAllocationAndCodesButNotScaleFactors)
{
    const RefAllocTable table = LoadAllocTable(0);
    Layer2Frame f;
    f.h = Layer2Header(1, 1, 14, 1, 0); // bound 4
    FillLayer2(f, table, 7);
    f.alloc[0][5] = 3; // 7 levels, three 3-bit codes
    f.scfsi[0][5] = 2;
    f.scfsi[1][5] = 0;
    f.scfWritten[0][5][0] = 9;                                                  // 0.25 throughout
    f.scfWritten[1][5][0] = f.scfWritten[1][5][1] = f.scfWritten[1][5][2] = 12; // 0.125

    // Inside a stream: the allocation changed after the fill leaves codes beyond its levels,
    // which a stream's first frame may not hold.
    auto dec = std::make_unique<CMpegAudioDecoder>();
    const DecodedFrames got = DecodeBehind(*dec, SilentLayer2(f.h, table), WriteLayer2(f, table));
    ASSERT_EQ(got.results, (std::vector<int>{DECODED, DECODED}));
    EXPECT_EQ(dec->m_nJsBound, 4);
    for (int sb = 4; sb < dec->m_nSbLimit; ++sb) {
        EXPECT_EQ(dec->m_nL12Alloc[1][sb], f.alloc[0][sb]) << "sub-band " << sb;
        for (int part = 0; part < 3; ++part) {
            EXPECT_EQ(dec->m_nL12Code[1][part][sb], dec->m_nL12Code[0][part][sb])
                << "sub-band " << sb;
        }
    }
    EXPECT_EQ(dec->m_nL2Scfsi[0][5], 2);
    EXPECT_EQ(dec->m_nL2Scfsi[1][5], 0);
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(dec->m_nL12ScfIndex[0][part][5], 9);
        EXPECT_EQ(dec->m_nL12ScfIndex[1][part][5], 12);
        EXPECT_DOUBLE_EQ(dec->m_dL12Sample[1][part][5], dec->m_dL12Sample[0][part][5] / 2);
    }
}

// A mono frame written field by field: every sub-band listed here carries the same word or
// scale-factor pattern in every round, so the decoder's state after the frame shows the split.
TEST(Layer2Decode, GroupedWordsSplitIntoThreeCodesModuloTheLevels)
{
    struct Case
    {
        int sb, alloc, levels, bits, word;
        int codes[3];
    };
    // Table 0: sub-bands 0..2 have 3 levels at allocation 1; sub-bands 3..10 have 5 levels at
    // allocation 2 and 9 levels at allocation 4.
    const Case cases[] = {
        {0, 1, 3, 5, 26, {2, 2, 2}},  {1, 1, 3, 5, 5, {2, 1, 0}},
        {2, 1, 3, 5, 31, {1, 1, 0}}, // beyond 3^3 - 1: reduced modulo 3
        {3, 2, 5, 7, 124, {4, 4, 4}}, {4, 4, 9, 10, 595, {1, 3, 7}},
    };
    const RefAllocTable table = LoadAllocTable(0);
    FrameHeaderFields h = Layer2Header(1, 1, 14, 3); // 48 kHz mono 384 kbit/s: table 0
    CBitWriter w;
    PutHeader(w, h);
    for (int sb = 0; sb < 27; ++sb) {
        int a = 0;
        for (const Case& c : cases) {
            if (c.sb == sb) {
                a = c.alloc;
                ASSERT_EQ(table[sb][a].levels, c.levels);
                ASSERT_EQ(table[sb][a].bits, c.bits);
                ASSERT_EQ(table[sb][a].grouping, 1);
            }
        }
        w.Put(a, table[sb][0].bits);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        w.Put(2, 2); // one scale factor for the whole frame
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        w.Put(6, 6); // 0.5
    }
    for (int r = 0; r < ROUNDS; ++r) {
        for (const Case& c : cases) {
            w.Put(c.word, c.bits);
        }
    }
    w.PadToBytes(FrameBytes(h));

    // Inside a stream: a grouped word beyond the cube of its levels is forbidden in a stream's
    // first frame.
    auto dec = std::make_unique<CMpegAudioDecoder>();
    const DecodedFrames got = DecodeBehind(*dec, SilentLayer2(h, table), w.Bytes());
    ASSERT_EQ(got.results, (std::vector<int>{DECODED, DECODED}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word);
        for (int part = 0; part < 3; ++part) {
            EXPECT_EQ(dec->m_nL12Code[0][part][c.sb], c.codes[part]) << "part " << part;
            EXPECT_NEAR(dec->m_dL12Sample[0][part][c.sb],
                        QuantiserValue(c.codes[part], c.levels) * 0.5, 1e-10)
                << "part " << part;
        }
    }
}

// The four scale-factor patterns: which written index serves which third of the frame.
TEST(Layer2Decode, ScaleFactorSelectionPatterns)
{
    struct Case
    {
        int scfsi;
        int written[3];
        int expected[3];
    };
    const Case cases[] = {
        {0, {10, 20, 30}, {10, 20, 30}},
        {1, {10, 20, 0}, {10, 10, 20}},
        {2, {10, 0, 0}, {10, 10, 10}},
        {3, {10, 20, 0}, {10, 20, 20}},
    };
    const RefAllocTable table = LoadAllocTable(0);
    Layer2Frame f;
    f.h = Layer2Header(1, 1, 14, 3);
    FillLayer2(f, table, 3);
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        f.alloc[0][sb] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        f.alloc[0][i] = 2; // 7 levels (sub-band 3: 5 levels, grouped)
        f.scfsi[0][i] = cases[i].scfsi;
        for (int k = 0; k < 3; ++k) {
            f.scfWritten[0][i][k] = cases[i].written[k];
        }
        for (int r = 0; r < ROUNDS; ++r) {
            for (int part = 0; part < 3; ++part) {
                f.code[r][0][part][i] = (r + 2 * part + i) % table[i][2].levels;
            }
        }
    }

    auto dec = std::make_unique<CMpegAudioDecoder>();
    const DecodedFrames got = DecodeFrames(*dec, WriteLayer2(f, table), 1);
    ASSERT_EQ(got.results, std::vector<int>{DECODED});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "scfsi " << cases[i].scfsi);
        EXPECT_EQ(dec->m_nL2Scfsi[0][i], cases[i].scfsi);
        for (int part = 0; part < 3; ++part) {
            EXPECT_EQ(dec->m_nL12ScfIndex[0][part][i], cases[i].expected[part]);
        }
    }
    // Sub-bands without allocation carry the silent index.
    EXPECT_EQ(dec->m_nL12ScfIndex[0][0][4], 63);
    EXPECT_EQ(dec->m_nL12ScfIndex[0][2][31], 63);
    // Each third of the frame is scaled by its own index.
    ExpectPcmMatches(got.pcm[0], ReferencePcm(ExpectedLayer2(f, table), 1));
}

} // namespace
