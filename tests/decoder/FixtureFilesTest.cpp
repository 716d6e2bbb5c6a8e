// The fixture files are what their table entries say: walked frame by frame with a small header
// parser of the test support (not the decoder), so a wrong or damaged fixture shows up here rather
// than as a puzzling decoder failure.
#include "BitWriter.h"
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

// A header this walk can use: a fixed bitrate, a sampling rate, a layer (not the reserved codes).
bool ReadFixedRateHeader(const uint8_t* p, FrameHeaderFields& h)
{
    return ReadHeaderFields(p, &h) && BitrateKbps(h) != 0 && SamplingRateHz(h) != 0;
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
int ShortBlocks(const uint8_t* pFrame, const FrameHeaderFields& h)
{
    const int nChannels = h.mode == 3 ? 1 : 2;
    CSideInfoBits bits(pFrame + 4 + (h.protection == 0 ? 2 : 0));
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
        FrameHeaderFields h;
        if (bytes.size() - nPos < 4 || !ReadFixedRateHeader(&bytes[nPos], h)) {
            w.fault = at + "no valid header";
            break;
        }
        const int nCrc = h.protection == 0;
        if (h.id != s.id || h.layer != s.layer || SamplingRateHz(h) != s.sampleRate ||
            BitrateKbps(h) != s.bitrate || h.mode != s.mode || nCrc != int(s.crc)) {
            w.fault = at + "id " + std::to_string(h.id) + ", layer " + std::to_string(h.layer) +
                      ", " + std::to_string(SamplingRateHz(h)) + " Hz, " +
                      std::to_string(BitrateKbps(h)) + " kbit/s, mode " + std::to_string(h.mode) +
                      ", crc " + std::to_string(nCrc);
            break;
        }
        const size_t nLength = size_t(FrameLengthBytes(h));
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
    FrameHeaderFields first;
    ASSERT_TRUE(ReadFixedRateHeader(&bytes[w.firstFrame], first));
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
