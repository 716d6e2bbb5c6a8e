// The fixture files are what their table entries say: walked frame by frame with a small header
// parser of this test's own (not the decoder), so a wrong or damaged fixture shows up here rather
// than as a puzzling decoder failure.
#include "FixtureSignals.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

namespace {

// Bitrates in kbit/s by [id][layer - 1][index]; index 0 is free format, 15 is not allowed.
const int BITRATES[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};
// Sampling rates by [MPEG 2.5 ? 2 : id][index].
const int RATES[3][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}, {11025, 12000, 8000}};

struct Header
{
    int mpeg25 = 0, id = 0, layer = 0, crc = 0, bitrate = 0, rate = 0, padding = 0, mode = 0,
        modeExt = 0;
};

// Parses the 4-byte header at p; false for anything that is not a usable fixed-rate header.
// Eleven sync bits, then the version: 11 MPEG-1, 10 MPEG-2, 00 MPEG 2.5 (01 is reserved).
bool ParseHeader(const uint8_t* p, Header& h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    h.mpeg25 = (p[1] & 0x10) == 0;
    h.id = (p[1] >> 3) & 1;
    if (h.mpeg25 && h.id)
        return false;
    h.layer = 4 - ((p[1] >> 1) & 3);
    h.crc = (p[1] & 1) == 0;
    const int nBitrateIndex = p[2] >> 4;
    const int nRateIndex = (p[2] >> 2) & 3;
    h.padding = (p[2] >> 1) & 1;
    h.mode = p[3] >> 6;
    h.modeExt = (p[3] >> 4) & 3;
    if (h.layer == 4 || nBitrateIndex == 0 || nBitrateIndex == 15 || nRateIndex == 3)
        return false;
    h.bitrate = BITRATES[h.id][h.layer - 1][nBitrateIndex];
    h.rate = RATES[h.mpeg25 ? 2 : h.id][nRateIndex];
    return true;
}

int FrameBytes(const Header& h)
{
    if (h.layer == 1)
        return (12 * h.bitrate * 1000 / h.rate + h.padding) * 4;
    if (h.layer == 3 && h.id == 0)
        return 72 * h.bitrate * 1000 / h.rate + h.padding;
    return 144 * h.bitrate * 1000 / h.rate + h.padding;
}

int SamplesPerFrame(const Header& h)
{
    return h.layer == 1 ? 384 : (h.layer == 3 && h.id == 0 ? 576 : 1152);
}

// Reads bits most significant first, for the Layer III side information.
class CSideInfoBits
{
public:
    explicit CSideInfoBits(const uint8_t* p) : m_p(p) {}
    int Get(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i, ++m_nPos)
            v = (v << 1) | ((m_p[m_nPos >> 3] >> (7 - (m_nPos & 7))) & 1);
        return v;
    }

private:
    const uint8_t* m_p;
    size_t m_nPos = 0;
};

// Number of granule/channel blocks of a Layer III frame with block type 2 (short blocks).
int ShortBlocks(const uint8_t* pFrame, const Header& h)
{
    const int nChannels = h.mode == 3 ? 1 : 2;
    CSideInfoBits bits(pFrame + 4 + (h.crc ? 2 : 0));
    int nGranules = 1;
    if (h.id == 1) {
        bits.Get(9 + (nChannels == 1 ? 5 : 3) + 4 * nChannels); // main_data_begin, private, scfsi
        nGranules = 2;
    } else {
        bits.Get(8 + nChannels); // main_data_begin, private bits
    }
    int nShort = 0;
    for (int gr = 0; gr < nGranules; ++gr) {
        for (int ch = 0; ch < nChannels; ++ch) {
            bits.Get(12 + 9 + 8 + (h.id == 1 ? 4 : 9)); // part2_3_length .. scalefac_compress
            if (bits.Get(1)) {                          // window switching
                nShort += bits.Get(2) == 2;
                bits.Get(1 + 10 + 9); // mixed flag, two table selects, three subblock gains
            } else {
                bits.Get(15 + 4 + 3); // three table selects, region counts
            }
            bits.Get(h.id == 1 ? 3 : 2); // preflag (MPEG-1 only), scalefac_scale, count1 table
        }
    }
    return nShort;
}

struct Walk
{
    size_t firstFrame = 0;
    int frames = 0;
    int msFrames = 0;    // Layer III frames with mid/side stereo on
    int shortBlocks = 0; // Layer III granule/channel blocks with short blocks
    std::string fault;   // first inconsistency, empty when the walk reached the end cleanly
};

// Walks the frames from the first byte-aligned sync word to the end of the file, checking that
// every header has the expected fields and that frames follow each other without gaps.
Walk WalkFrames(const std::vector<uint8_t>& bytes, const FixtureSignal& s)
{
    Walk w;
    size_t nPos = 0;
    while (nPos + 1 < bytes.size() && !(bytes[nPos] == 0xFF && (bytes[nPos + 1] & 0xE0) == 0xE0))
        ++nPos;
    w.firstFrame = nPos;
    while (nPos < bytes.size()) {
        const std::string at =
            "frame " + std::to_string(w.frames) + " at byte " + std::to_string(nPos) + ": ";
        Header h;
        if (bytes.size() - nPos < 4 || !ParseHeader(&bytes[nPos], h)) {
            w.fault = at + "no valid header";
            break;
        }
        if (h.id != s.id || h.layer != s.layer || h.rate != s.sampleRate ||
            h.bitrate != s.bitrate || h.mode != s.mode || h.crc != int(s.crc)) {
            w.fault = at + "id " + std::to_string(h.id) + ", layer " + std::to_string(h.layer) +
                      ", " + std::to_string(h.rate) + " Hz, " + std::to_string(h.bitrate) +
                      " kbit/s, mode " + std::to_string(h.mode) + ", crc " + std::to_string(h.crc);
            break;
        }
        const size_t nLength = size_t(FrameBytes(h));
        if (nLength > bytes.size() - nPos) {
            w.fault = at + "truncated";
            break;
        }
        if (h.layer == 3) {
            w.msFrames += h.mode == 1 && (h.modeExt & 2);
            w.shortBlocks += ShortBlocks(&bytes[nPos], h);
        }
        ++w.frames;
        nPos += nLength;
    }
    return w;
}

class FixtureFile : public testing::TestWithParam<FixtureSignal>
{
};

void CheckStream(const std::vector<uint8_t>& bytes, const FixtureSignal& s)
{
    const Walk w = WalkFrames(bytes, s);
    ASSERT_EQ(w.fault, "");
    EXPECT_EQ(w.firstFrame, size_t(s.leadingBytes));

    // Encoders add a frame or two for their delay and to flush the last samples.
    Header first;
    ASSERT_TRUE(ParseHeader(&bytes[w.firstFrame], first));
    const int nMinFrames = int(std::ceil(s.seconds * s.sampleRate / SamplesPerFrame(first)));
    EXPECT_GE(w.frames, nMinFrames);
    EXPECT_LE(w.frames, nMinFrames + 3);

    if (s.layer == 3 && s.mode == 1) {
        EXPECT_GT(w.msFrames, 0) << "joint stereo never switched mid/side on";
    }
    if (s.shortBlocks) {
        EXPECT_GT(w.shortBlocks, 0) << "no short blocks";
    }
}

} // namespace

TEST_P(FixtureFile, FramesMatchTheTable)
{
    const FixtureSignal& s = GetParam();
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath(s.file));
    if (s.kind == FixtureKind::Empty) {
        EXPECT_TRUE(bytes.empty());
        return;
    }
    ASSERT_FALSE(bytes.empty()) << "missing or empty: " << FixturePath(s.file);
    CheckStream(bytes, s);
}

INSTANTIATE_TEST_SUITE_P(All, FixtureFile, testing::ValuesIn(FIXTURE_SIGNALS),
                         [](const auto& info) { return FixtureTestName(info.param); });

TEST(FixtureFiles, LeadingBytesAreWhatTheyClaim)
{
    for (const FixtureSignal& s : FIXTURE_SIGNALS) {
        if (s.leadingBytes == 0)
            continue;
        SCOPED_TRACE(s.file);
        const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath(s.file));
        ASSERT_GT(bytes.size(), size_t(s.leadingBytes));

        if (bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
            // The ID3v2 size counts the bytes after the 10-byte header in four 7-bit groups.
            const int nSize = (bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
            EXPECT_EQ(10 + nSize, s.leadingBytes);
        }
        // No 0xFF anywhere before the first frame, so no sync word can start early; and the byte
        // before the frame ends in a 0 bit, so the frame's own sync word is recognised.
        for (int i = 0; i < s.leadingBytes; ++i)
            ASSERT_NE(bytes[i], 0xFF) << "at byte " << i;
        EXPECT_EQ(bytes[s.leadingBytes - 1] & 1, 0);

        // The frames after the leading bytes are those of the fixture named, unchanged.
        ASSERT_NE(std::string(s.sameAudioAs), "");
        const std::vector<uint8_t> audio = ReadWholeFile(FixturePath(s.sameAudioAs));
        ASSERT_EQ(bytes.size() - s.leadingBytes, audio.size());
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), bytes.begin() + s.leadingBytes));
    }
}

TEST(FixtureFiles, DemoPieceIsShortJointStereoLayer3)
{
    const std::vector<uint8_t> bytes =
        ReadWholeFile(std::string(VIRELMO_SOURCE_DIR) + "/" + DEMO_SIGNAL.file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), 500u * 1000u);
    CheckStream(bytes, DEMO_SIGNAL);
}

TEST(FixtureFiles, ReferenceIsTheTabulatedSine)
{
    const FixtureSignal* pStereo = FindFixtureSignal("l3-44k-stereo-128.mp3");
    const FixtureSignal* pMono = FindFixtureSignal("l2-16k-mono-32.mp2");
    ASSERT_NE(pStereo, nullptr);
    ASSERT_NE(pMono, nullptr);
    EXPECT_EQ(FindFixtureSignal("no-such-file.mp3"), nullptr);

    // Right channel of the stereo fixture: 1000 Hz at peak 0.25, sample 11 at 44.1 kHz.
    const std::vector<double> right = FixtureReference(*pStereo, 1);
    ASSERT_EQ(right.size(), 88200u);
    EXPECT_NEAR(right[11], 0.25 * std::sin(2 * std::numbers::pi * 1000 * 11 / 44100.0), 1e-12);
    // A mono fixture's second channel repeats the first.
    EXPECT_EQ(FixtureReference(*pMono, 1), FixtureReference(*pMono, 0));
    EXPECT_EQ(FixtureReference(*pMono, 0).size(), 32000u);
    // Signals that are not pure tones have no analytic reference.
    EXPECT_TRUE(FixtureReference(*FindFixtureSignal("bench-30s.mp3"), 0).empty());
}
