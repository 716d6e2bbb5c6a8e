// Damaged and unusual files, made here from the fixtures with fixed seeds: the decoder and
// virelmo-decode never crash or hang, play every frame that can be played, and say clearly when
// a file cannot be used.
#include "BitWriter.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace {

struct Outcome
{
    int nPlayed = 0;
    int nRefused = 0;
    size_t nPairs = 0;
    bool bEnded = false;
    std::vector<int16_t> pcm;
};

// The last n values of the PCM (all of it when shorter).
std::vector<int16_t> Tail(const Outcome& o, size_t n)
{
    return std::vector<int16_t>(o.pcm.end() - static_cast<long>(std::min(n, o.pcm.size())),
                                o.pcm.end());
}

// Decodes to the end (bounded), checking the invariants every frame must keep.
Outcome DecodeBytes(const std::vector<uint8_t>& bytes)
{
    CTempFile file(bytes);
    auto d = std::make_unique<CMpegAudioDecoder>();
    Outcome out;
    if (!d->Open(file.Path()))
        return out;
    for (int guard = 0; guard < 50000; ++guard) {
        int nResult = d->DecodeFrame();
        EXPECT_GE(nResult, CMpegAudioDecoder::FRAME_NOT_USABLE);
        EXPECT_LE(nResult, CMpegAudioDecoder::FRAME_INPUT_ENDED);
        EXPECT_GE(d->m_nSamples, 0);
        EXPECT_LE(d->m_nSamples, 1152);
        if (d->m_nStreamEnd) {
            out.bEnded = true;
            break;
        }
        if (nResult == CMpegAudioDecoder::FRAME_DECODED) {
            ++out.nPlayed;
            out.nPairs += static_cast<size_t>(d->m_nSamples);
            out.pcm.insert(out.pcm.end(), d->m_pcmBuffer, d->m_pcmBuffer + 2 * d->m_nSamples);
        } else {
            ++out.nRefused;
        }
    }
    return out;
}

std::vector<uint8_t> Fixture(const char* name)
{
    return ReadWholeFile(FixturePath(name));
}

std::vector<uint8_t> JunkWithoutSync(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> junk(n);
    for (uint8_t& b : junk)
        b = static_cast<uint8_t>(random() % 0xFE); // no 0xFF, and never an odd last byte below
    junk.back() &= 0xFE;
    return junk;
}

// Largest difference between two equally long sample runs (a length mismatch counts as huge).
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    if (a.size() != b.size())
        return 1 << 20;
    int nMax = 0;
    for (size_t i = 0; i < a.size(); ++i)
        nMax = std::max(nMax, std::abs(a[i] - b[i]));
    return nMax;
}

} // namespace

TEST(DamagedFiles, TruncatedInTheMiddleOfAFrame)
{
    for (const char* name :
         {"l3-44k-stereo-128.mp3", "l2-44k-stereo-128.mp2", "l3-22k-joint-64.mp3"}) {
        auto bytes = Fixture(name);
        const Outcome whole = DecodeBytes(bytes);
        auto starts = WalkFrameStarts(bytes);
        ASSERT_GT(starts.size(), 20u);
        // Cut 37 bytes into frame 20: frames 0..18 play, frame 19 is followed by a short one.
        bytes.resize(starts[20] + 37);
        const Outcome cut = DecodeBytes(bytes);
        EXPECT_TRUE(cut.bEnded) << name;
        EXPECT_GE(cut.nPlayed, 19) << name;
        EXPECT_LE(cut.nPlayed, 20) << name;
        EXPECT_LT(cut.nPlayed, whole.nPlayed) << name;
    }
}

TEST(DamagedFiles, JunkBeforeAndBetweenFrames)
{
    for (const char* name : {"l3-44k-stereo-128.mp3", "l2-44k-stereo-128.mp2"}) {
        auto bytes = Fixture(name);
        const Outcome whole = DecodeBytes(bytes);
        auto starts = WalkFrameStarts(bytes);
        std::vector<uint8_t> damaged = JunkWithoutSync(700, 1);
        for (size_t k = 0; k < starts.size(); ++k) {
            size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
            damaged.insert(damaged.end(), bytes.begin() + starts[k], bytes.begin() + end);
            if (k % 10 == 5) {
                auto junk = JunkWithoutSync(333, static_cast<unsigned>(k));
                damaged.insert(damaged.end(), junk.begin(), junk.end());
            }
        }
        const Outcome out = DecodeBytes(damaged);
        // Every frame is still found and plays; nothing else is taken for a frame.
        EXPECT_EQ(out.nPlayed, whole.nPlayed) << name;
        EXPECT_EQ(out.nRefused, 0) << name;
    }
}

TEST(DamagedFiles, RandomBytesOverTheMiddle)
{
    for (const char* name : {"l3-44k-stereo-128.mp3", "l3-44k-joint-attacks-128.mp3",
                             "l2-44k-stereo-crc-128.mp2", "l3-16k-mono-32.mp3", "bench-30s.mp3"}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            auto bytes = Fixture(name);
            const Outcome whole = DecodeBytes(bytes);
            std::mt19937 random(seed);
            size_t n = bytes.size() / 20;
            size_t at = bytes.size() / 2 - n / 2;
            for (size_t i = at; i < at + n; ++i)
                bytes[i] = static_cast<uint8_t>(random());
            const Outcome out = DecodeBytes(bytes);
            EXPECT_TRUE(out.bEnded) << name;
            // The decoder finds its way back: the last tenth of the file decodes as in the
            // undamaged file. Frames taken for audio inside the damage can leave the synthesis
            // ring at another position, which changes the order of additions: 1 LSB at most.
            const size_t nTail = whole.pcm.size() / 10;
            EXPECT_LE(MaxDifference(Tail(out, nTail), Tail(whole, nTail)), 1)
                << name << " seed " << seed;
        }
    }
}

TEST(DamagedFiles, SingleBitFlipsInHeadersAndSideInformation)
{
    for (const char* name :
         {"l3-44k-stereo-128.mp3", "l3-24k-stereo-64.mp3", "l2-44k-joint-128.mp2"}) {
        const auto original = Fixture(name);
        const Outcome whole = DecodeBytes(original);
        auto starts = WalkFrameStarts(original);
        // Every bit of the header and of the next 32 bytes (side information, allocation) of
        // frame 10, one at a time.
        for (size_t bit = 0; bit < 8 * 36; ++bit) {
            auto bytes = original;
            bytes[starts[10] + bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            const Outcome out = DecodeBytes(bytes);
            ASSERT_TRUE(out.bEnded) << name << " bit " << bit;
            // The last frames play as before: damage in a header can make the search take bytes
            // inside frames for headers for a while (up to some 30 frames here), then it is
            // back on the real frames.
            const size_t nTail = whole.pcm.size() * (starts.size() - 40) / starts.size();
            ASSERT_LE(MaxDifference(Tail(out, nTail), Tail(whole, nTail)), 1)
                << name << " bit " << bit;
        }
    }
}

TEST(DamagedFiles, StreamChangingLayerRateAndChannels)
{
    const char* parts[] = {"l2-44k-stereo-128.mp2", "l3-22k-joint-64.mp3", "l2-48k-mono-crc-48.mp2",
                           "l3-44k-mono-64.mp3", "l3-48k-stereo-128.mp3"};
    std::vector<uint8_t> joined;
    int nExpected = 0;
    size_t nExpectedPairs = 0;
    for (const char* name : parts) {
        auto bytes = Fixture(name);
        const Outcome alone = DecodeBytes(bytes);
        nExpected += alone.nPlayed;
        nExpectedPairs += alone.nPairs;
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    const Outcome out = DecodeBytes(joined);
    EXPECT_EQ(out.nPlayed, nExpected);
    EXPECT_EQ(out.nPairs, nExpectedPairs);
    EXPECT_EQ(out.nRefused, 0);
}

TEST(DamagedFiles, RandomBytesBeforeTheFirstFrameLockNothing)
{
    // 10 KB of random bytes hold several byte pairs that look like sync words, some with valid
    // headers of other rates and layers; none of them may be taken for the stream's format.
    for (const char* name : {"l3-44k-stereo-128.mp3", "l2-44k-stereo-128.mp2"}) {
        const auto audio = Fixture(name);
        const Outcome whole = DecodeBytes(audio);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            std::mt19937 random(seed);
            std::vector<uint8_t> bytes(10240);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(random());
            bytes.insert(bytes.end(), audio.begin(), audio.end());
            const Outcome out = DecodeBytes(bytes);
            EXPECT_EQ(out.nPlayed, whole.nPlayed) << name << " seed " << seed;
            EXPECT_EQ(out.nRefused, 0) << name << " seed " << seed;
            EXPECT_EQ(out.pcm, whole.pcm) << name << " seed " << seed;
        }
    }
}

TEST(DamagedFiles, StreamsOfTwoRatesJoinedByAStrayByte)
{
    // The second stream's first header comes one byte after the first stream's last frame:
    // found after a skipped byte, of another rate, and confirmed by the frame after it.
    const auto first = Fixture("l3-44k-stereo-128.mp3");
    const auto second = Fixture("l3-48k-stereo-128.mp3");
    for (uint8_t stray : {0x00, 0xFF}) {
        std::vector<uint8_t> joined = first;
        joined.push_back(stray);
        joined.insert(joined.end(), second.begin(), second.end());
        const Outcome out = DecodeBytes(joined);
        const int nFrames = int(WalkFrameStarts(first).size() + WalkFrameStarts(second).size());
        EXPECT_EQ(out.nPlayed, nFrames) << int(stray);
        EXPECT_EQ(out.nRefused, 0) << int(stray);
    }
}

// A 16-bit stereo PCM WAV file of the given samples (interleaved), as a sound editor writes it.
std::vector<uint8_t> PcmWav(const std::vector<int16_t>& samples, int nRate)
{
    CBitWriter w;
    auto le = [&w](uint32_t v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            w.Put((v >> (8 * i)) & 0xFF, 8);
    };
    const uint32_t nData = static_cast<uint32_t>(2 * samples.size());
    w.PutCode("01010010010010010100011001000110"); // "RIFF"
    le(36 + nData, 4);
    w.PutCode("01010111010000010101011001000101"); // "WAVE"
    w.PutCode("01100110011011010111010000100000"); // "fmt "
    le(16, 4);
    le(1, 2); // PCM
    le(2, 2);
    le(static_cast<uint32_t>(nRate), 4);
    le(static_cast<uint32_t>(4 * nRate), 4);
    le(4, 2);
    le(16, 2);
    w.PutCode("01100100011000010111010001100001"); // "data"
    le(nData, 4);
    for (int16_t v : samples)
        le(static_cast<uint16_t>(v), 2);
    return w.Bytes();
}

TEST(DamagedFiles, WavFileOpenedByMistakePlaysNothing)
{
    // Loud audio: two tones, and noise. Their samples hold many byte pairs that look like sync
    // words with valid headers; none is followed by a second header one frame further on.
    const int nRate = 44100;
    const size_t nPairs = 3 * nRate;
    std::vector<int16_t> tones(2 * nPairs), noise(2 * nPairs);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> uniform(-29000, 29000);
    for (size_t i = 0; i < nPairs; ++i) {
        tones[2 * i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440.0 * i / nRate));
        tones[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * i / nRate));
        noise[2 * i] = static_cast<int16_t>(uniform(random));
        noise[2 * i + 1] = static_cast<int16_t>(uniform(random));
    }
    for (const auto* pSamples : {&tones, &noise}) {
        const Outcome out = DecodeBytes(PcmWav(*pSamples, nRate));
        EXPECT_TRUE(out.bEnded);
        EXPECT_EQ(out.nPlayed, 0) << (pSamples == &tones ? "tones" : "noise");
    }
}

TEST(DamagedFiles, UnusableFilesThroughTheTool)
{
    CTempFile empty(std::vector<uint8_t>{});
    CTempFile oneByte(std::vector<uint8_t>{0xFF});
    std::vector<uint8_t> tagOnly = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};
    tagOnly.resize(10 + 128, 0x20);
    CTempFile tag(tagOnly);
    // A WAV file of loud noise opened by mistake.
    std::mt19937 random(5);
    std::vector<int16_t> noise(2 * 44100);
    for (int16_t& v : noise)
        v = static_cast<int16_t>(random());
    CTempFile wav(PcmWav(noise, 44100), ".wav");
    std::string out = TempPath(".wav");
    const std::vector<std::string> paths = {empty.Path(),
                                            oneByte.Path(),
                                            tag.Path(),
                                            wav.Path(),
                                            std::filesystem::temp_directory_path().string(),
                                            "/" + std::string(10050, 'p')};
    for (const std::string& path : paths) {
        ToolResult r = RunTool(VIRELMO_DECODE_TOOL, {path, out});
        EXPECT_EQ(r.exitCode, 1) << path.substr(0, 80);
        EXPECT_FALSE(r.stdErr.empty());
        EXPECT_NE(r.stdErr.find("virelmo-decode: "), std::string::npos) << r.stdErr;
        // The reason given is the real one, never the "Success" of a cleared errno.
        EXPECT_EQ(r.stdErr.find("Success"), std::string::npos) << r.stdErr;
    }
    // A folder is named as one.
    ToolResult r = RunTool(VIRELMO_DECODE_TOOL, {paths[4], out});
    EXPECT_NE(r.stdErr.find(std::strerror(EISDIR)), std::string::npos) << r.stdErr;
    EXPECT_FALSE(std::filesystem::exists(out));
}
