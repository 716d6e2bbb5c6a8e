// Free-format streams (bitrate index 0): the frame length is measured from the distance between
// headers, once per stream, with each frame's padding added; Layer II takes the allocation table
// of free format whatever the bitrate. Files from lame and twolame are decoded against the tones
// they were made from; Layer I, which no encoder here writes in free format, is checked on
// synthetic frames.
#include "BitWriter.h"
#include "SignalMeasure.h"
#include "TestFiles.h"
#include "decoder/FrameShape.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace {

struct Tone
{
    double frequency;
    double peak;
};

// One file of tools/make-fixtures.sh's free-format section: the tones of its 2 s source (phase 0
// at the first sample), what its headers say, and the lowest SNR accepted per channel (the
// measured value less a few dB).
struct FreeFormatFixture
{
    const char* file;
    int layer;
    int rate;
    int channels;
    Tone tones[2];
    int bitrate; // kbit/s the encoder was asked for; the measured frame length gives it back
    double minSnrDb[2];
};

const FreeFormatFixture FIXTURES[] = {
    {"ff-l3-44k-stereo-256.mp3", 3, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 256, {77, 74}},
    {"ff-l3-32k-stereo-640.mp3", 3, 32000, 2, {{500, 0.4}, {1200, 0.3}}, 640, {82, 77}},
    {"ff-l2-44k-stereo-256.mp2", 2, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 256, {81, 78}},
    {"ff-l2-48k-mono-80.mp2", 2, 48000, 1, {{750, 0.5}, {750, 0.5}}, 80, {81, 81}},
    // Rates at which a table chosen by the bitrate per channel would not be free format's.
    {"ff-l2-44k-stereo-64.mp2", 2, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 64, {66, 75}},
    {"ff-l2-32k-mono-48.mp2", 2, 32000, 1, {{500, 0.4}, {500, 0.4}}, 48, {69, 69}},
    {"ff-l2-48k-stereo-96.mp2", 2, 48000, 2, {{750, 0.5}, {1500, 0.2}}, 96, {77, 60}},
};

struct Decoded
{
    std::vector<double> channels[2];
    int nPlayed = 0;
    int nRefused = 0;
};

Decoded DecodeFile(const std::string& path, const FreeFormatFixture& f)
{
    Decoded out;
    auto d = std::make_unique<CMpegAudioDecoder>();
    EXPECT_TRUE(d->Open(path));
    for (int nCalls = 0; nCalls < 10000; ++nCalls) {
        const int nResult = d->DecodeFrame();
        if (d->m_nStreamEnd)
            break;
        if (nResult != CMpegAudioDecoder::FRAME_DECODED) {
            ++out.nRefused;
            continue;
        }
        ++out.nPlayed;
        EXPECT_EQ(d->m_nLayer, f.layer);
        EXPECT_EQ(d->m_nBitrateIndex, 0);
        EXPECT_EQ(d->GetSamplingRate(), f.rate);
        EXPECT_EQ(d->FreeFormatBitrate(), f.bitrate);
        for (int i = 0; i < d->m_nSamples; ++i) {
            out.channels[0].push_back(d->m_pcmBuffer[2 * i] / 32768.0);
            out.channels[1].push_back(d->m_pcmBuffer[2 * i + 1] / 32768.0);
        }
    }
    return out;
}

} // namespace

TEST(FreeFormat, EncoderFilesMatchTheirSource)
{
    for (const FreeFormatFixture& f : FIXTURES) {
        SCOPED_TRACE(f.file);
        const Decoded d = DecodeFile(FixturePath(f.file), f);
        // Every frame plays: as many as 2 s of source need, and a few for the encoder's delay.
        EXPECT_EQ(d.nRefused, 0);
        EXPECT_GE(d.nPlayed, 2 * f.rate / 1152);
        EXPECT_LE(d.nPlayed, 2 * f.rate / 1152 + 4);
        for (int ch = 0; ch < 2; ++ch) {
            const Tone& tone = f.tones[ch];
            const std::vector<double> reference =
                MakeSine(tone.frequency, tone.peak, f.rate, static_cast<size_t>(2 * f.rate));
            const size_t nMargin = 2304;
            const SignalMatch match = MatchReference(d.channels[ch], reference, 3000, nMargin);
            ASSERT_GE(d.channels[ch].size(), reference.size() - nMargin + match.delay);
            const std::span<const double> aligned(d.channels[ch].data() + match.delay + nMargin,
                                                  reference.size() - 2 * nMargin);
            EXPECT_NEAR(DominantFrequency(aligned, f.rate), tone.frequency, 0.2) << ch;
            EXPECT_NEAR(LevelDbfs(aligned), SineLevelDbfs(tone.peak), 0.5) << ch;
            EXPECT_GT(match.snrDb, f.minSnrDb[ch]) << ch;
            std::printf("%-26s ch %d: SNR %.1f dB\n", f.file, ch, match.snrDb);
        }
    }
}

TEST(FreeFormat, LayerOneFramesAreMeasuredOnceWithTheirPadding)
{
    // Layer I at 44.1 kHz in free format: frames of 50 slots (200 bytes), every third padded
    // with one more 4-byte slot; silent frames, so only the framing matters.
    FrameHeaderFields h;
    h.layer = 1;
    h.bitrateIndex = 0;
    CBitWriter w;
    std::vector<int> lengths;
    for (int i = 0; i < 12; ++i) {
        h.padding = i % 3 == 1;
        const size_t nStart = w.Bytes().size();
        PutHeader(w, h);
        lengths.push_back(200 + 4 * h.padding);
        w.PadToBytes(nStart + static_cast<size_t>(lengths.back()));
    }
    CTempFile file(w.Bytes());
    auto d = std::make_unique<CMpegAudioDecoder>();
    ASSERT_TRUE(d->Open(file.Path()));
    for (size_t i = 0; i < lengths.size(); ++i) {
        ASSERT_EQ(d->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << i;
        EXPECT_EQ(d->m_nStreamEnd, 0) << i;
        EXPECT_EQ(d->m_nSamples, 384) << i;
        EXPECT_EQ(d->m_nFrameBits, 8 * lengths[i]) << i;
        EXPECT_EQ(d->m_nFreeFormatBytes, 200) << i;
    }
    EXPECT_EQ(d->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    // 200 bytes of 384 samples at 44.1 kHz: 183.75 kbit/s.
    EXPECT_EQ(d->FreeFormatBitrate(), 184);
}

TEST(FreeFormat, LayerTwoTakesTheFreeFormatTableAtAnyBitrate)
{
    struct Case
    {
        int samplingIndex, mode, frameBytes;
        int table;
    };
    // Frame bytes without padding for 1152 samples: 144 x bitrate / rate (kHz). Free format has
    // the table of the highest bitrates per channel: 30 sub-bands at 44.1 and 32 kHz, 27 at 48.
    const Case cases[] = {
        {0, 0, 835, 1},  // 44.1 kHz, 256 kbit/s stereo: 128 per channel
        {0, 0, 208, 1},  // 44.1 kHz, 64 kbit/s stereo: 32 per channel
        {0, 3, 208, 1},  // 44.1 kHz, 64 kbit/s mono
        {0, 0, 1306, 1}, // 44.1 kHz, 400 kbit/s stereo: 200 per channel
        {1, 3, 240, 0},  // 48 kHz, 80 kbit/s mono
        {1, 0, 240, 0},  // 48 kHz, 80 kbit/s stereo: 40 per channel
        {1, 0, 1920, 0}, // 48 kHz, 640 kbit/s stereo
        {2, 3, 180, 1},  // 32 kHz, 40 kbit/s mono
        {2, 0, 2880, 1}, // 32 kHz, 640 kbit/s stereo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.samplingIndex << ", " << c.frameBytes
                                        << " bytes, mode " << c.mode);
        for (bool bMeasured : {true, false}) {
            auto d = std::make_unique<CMpegAudioDecoder>();
            d->SetHeaderFields(0xFFFD0000u | (uint32_t(c.samplingIndex) << 10) |
                               (uint32_t(c.mode) << 6));
            d->m_nChannels = c.mode == 3 ? 1 : 2;
            // Also before the length is known: the table does not depend on it.
            d->m_nFreeFormatBytes = bMeasured ? c.frameBytes : 0;
            d->m_nFreeFormatFormat = bMeasured ? d->FrameFormat() : 0;
            d->SelectAllocTable();
            EXPECT_EQ(d->m_nAllocTableNo, c.table) << (bMeasured ? "measured" : "not measured");
        }
    }
}

TEST(FreeFormat, NoSecondHeaderMeansNoFrame)
{
    // A free-format header with nothing like a header after it has no length: nothing plays.
    FrameHeaderFields h;
    h.bitrateIndex = 0;
    CBitWriter w;
    PutHeader(w, h);
    w.PadToBytes(3000, 0x24);
    CTempFile file(w.Bytes());
    auto d = std::make_unique<CMpegAudioDecoder>();
    ASSERT_TRUE(d->Open(file.Path()));
    EXPECT_EQ(d->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
}

TEST(FreeFormat, TheMeasureTakesOnlyADistanceAFrameCanHave)
{
    // Layer II at 32 kHz, one channel: 36 bytes make 8 kbit/s, 2880 make 640. Layer III MPEG-1
    // at 44.1 kHz in stereo: no frame is shorter than 36 bytes (header and side information),
    // though 26 make 8 kbit/s.
    constexpr uint32_t L2 = 0xFFFD08C0u;
    constexpr uint32_t L2_PADDED = L2 | 0x200u;
    constexpr uint32_t L2_48K = 0xFFFD04C0u;
    constexpr uint32_t L3_STEREO = 0xFFFB0000u;
    struct Case
    {
        const char* what;
        uint32_t first;
        std::vector<std::pair<int, uint32_t>> headers; // offset, header
        int bytes;                                     // bytes at hand
        int length;                                    // without padding; 0 for none
    };
    const Case cases[] = {
        {"the next header gives it", L2, {{100, L2}, {200, L2}}, 1000, 100},
        {"the first frame's padding is not counted", L2_PADDED, {{101, L2}, {201, L2}}, 1000, 100},
        {"the next frame's padding is", L2, {{100, L2_PADDED}, {201, L2}}, 1000, 100},
        {"shorter than the shortest frame", L3_STEREO, {{30, L3_STEREO}, {60, L3_STEREO}}, 100, 60},
        {"below 8 kbit/s", L2, {{30, L2}, {60, L2}}, 90, 60},
        {"no third header where the bytes reach it",
         L2,
         {{40, L2}, {100, L2}, {200, L2}},
         1000,
         100},
        {"the bytes end before a third header", L2, {{100, L2}}, 150, 100},
        {"headers of another format are passed over",
         L2,
         {{50, L2_48K}, {100, L2}, {200, L2}},
         1000,
         100},
        {"above 640 kbit/s", L2, {{3000, L2}, {6000, L2}}, 8000, 0},
        {"no header follows", L2, {}, 5000, 0},
        {"no free-format header", L2 | 0x1000u, {{100, L2}, {200, L2}}, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(static_cast<size_t>(c.bytes), 0);
        const auto put = [&](int nAt, uint32_t nWord) {
            for (int b = 0; b < 4; ++b)
                bytes[static_cast<size_t>(nAt + b)] = static_cast<uint8_t>(nWord >> (24 - 8 * b));
        };
        put(0, c.first);
        for (const auto& [nAt, nWord] : c.headers)
            put(nAt, nWord);
        const int nLength = MeasureFreeFormatBytes(c.first, [&](int nAhead, uint32_t& nWord) {
            if (nAhead + 4 > c.bytes)
                return false;
            const uint8_t* p = bytes.data() + nAhead;
            nWord = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
            return true;
        });
        EXPECT_EQ(nLength, c.length);
    }
}
