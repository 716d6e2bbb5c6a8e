// Real files made by real encoders: every frame decodes, each channel carries the signal it was
// made from, and the output stays what it was when it was checked (regression checksums).
#include "BitWriter.h"
#include "FixtureSignals.h"
#include "SignalMeasure.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "WavReader.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>

namespace {

struct DecodedFixture
{
    std::vector<double> channels[2]; // full-scale units
    std::vector<int> results;        // every result of DecodeFrame until the end
    int nPlayed = 0;
};

// Decodes as the player does: every frame with result 1 is played, up to the end of the input.
DecodedFixture DecodeFixture(const FixtureSignal& signal)
{
    DecodedFixture out;
    auto dec = std::make_unique<CMpegAudioDecoder>();
    EXPECT_TRUE(dec->Open(FixturePath(signal.file)));
    for (;;) {
        const int nResult = dec->DecodeFrame();
        out.results.push_back(nResult);
        if (dec->m_nStreamEnd)
            break;
        if (nResult != CMpegAudioDecoder::FRAME_DECODED)
            continue;
        ++out.nPlayed;
        EXPECT_EQ(dec->m_nLayer, signal.layer);
        EXPECT_EQ(dec->m_nId, signal.id);
        EXPECT_EQ(dec->m_nMpeg25, signal.sampleRate < 16000 ? 1 : 0);
        EXPECT_EQ(dec->m_nMode, signal.mode);
        EXPECT_EQ(dec->GetBitrate(), signal.bitrate);
        EXPECT_EQ(dec->GetSamplingRate(), signal.sampleRate);
        if (signal.crc) {
            EXPECT_EQ(dec->m_nCrcCalc, dec->m_nCrc) << "frame " << out.nPlayed;
        }
        EXPECT_EQ(dec->m_nSamples, signal.layer == 3 && signal.id == 0 ? 576 : 1152);
        // Every Layer II frame completes two granules of lines (36 samples per sub-band).
        EXPECT_EQ(dec->m_nSpectrumGranules, signal.layer == 3 && signal.id == 0 ? 1 : 2);
        EXPECT_EQ(dec->m_nSpectrumChannels, signal.channels);
        for (int i = 0; i < dec->m_nSamples; ++i) {
            out.channels[0].push_back(dec->m_pcmBuffer[2 * i] / 32768.0);
            out.channels[1].push_back(dec->m_pcmBuffer[2 * i + 1] / 32768.0);
        }
    }
    return out;
}

class FixtureDecode : public testing::TestWithParam<FixtureSignal>
{
};

// The lowest SNR in dB accepted per channel of each tone fixture: what this decoder measured,
// less 3 dB. A fixture's own floor catches a fault that costs a channel a few dB, which one
// floor for all (set by the worst file) would let through.
const std::map<std::string, std::array<double, 2>> MIN_SNR_DB = {
    {"l3-44k-stereo-128.mp3", {77, 75}},     {"l3-44k-mono-64.mp3", {77, 77}},
    {"l3-32k-joint-96.mp3", {83, 76}},       {"l3-48k-stereo-128.mp3", {81, 76}},
    {"l3-22k-joint-64.mp3", {79, 73}},       {"l3-24k-stereo-64.mp3", {78, 75}},
    {"l3-16k-mono-32.mp3", {84, 84}},        {"l3-44k-id3v2.mp3", {77, 75}},
    {"l3-44k-junk.mp3", {77, 77}},           {"l2-44k-stereo-128.mp2", {79, 79}},
    {"l2-44k-stereo-crc-128.mp2", {79, 79}}, {"l2-44k-joint-128.mp2", {37, 37}},
    {"l2-44k-dual-192.mp2", {77, 78}},       {"l2-44k-mono-96.mp2", {68, 68}},
    {"l2-48k-stereo-192.mp2", {86, 81}},     {"l2-48k-mono-crc-48.mp2", {78, 78}},
    {"l2-32k-stereo-64.mp2", {70, 41}},      {"l2-22k-stereo-64.mp2", {64, 59}},
    {"l2-24k-joint-crc-64.mp2", {36, 16}},   {"l2-16k-mono-32.mp2", {65, 65}},
    {"l3-8k-mono-16.mp3", {86, 86}},         {"l3-11k-stereo-32.mp3", {76, 69}},
    {"l3-12k-joint-32.mp3", {75, 73}},
};

// FNV-1a over a file's bytes: a compact fingerprint of the decoded PCM.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

// Every frame is found and decodes: after anything in front of the first frame, the only other
// result is the end of the input.
TEST_P(FixtureDecode, EveryFrameDecodes)
{
    const FixtureSignal& signal = GetParam();
    DecodedFixture d = DecodeFixture(signal);
    ASSERT_FALSE(d.results.empty());
    // The last call reports the end; every call before it decoded a frame.
    for (size_t i = 0; i + 1 < d.results.size(); ++i)
        EXPECT_EQ(d.results[i], CMpegAudioDecoder::FRAME_DECODED) << "frame " << i;
    // The encoders write whole frames: a frame per 1152 (or 576) source samples and a few more
    // for the encoder's delay and padding.
    const int nPerFrame = signal.layer == 3 && signal.id == 0 ? 576 : 1152;
    const int nSourceFrames = static_cast<int>(signal.seconds * signal.sampleRate / nPerFrame);
    EXPECT_GE(d.nPlayed, nSourceFrames);
    EXPECT_LE(d.nPlayed, nSourceFrames + 4);
    // Every frame of the file, counted by walking its headers, is found and played.
    const auto frames =
        WalkFrameStarts(ReadWholeFile(FixturePath(signal.file)), size_t(signal.leadingBytes));
    EXPECT_EQ(d.nPlayed, static_cast<int>(frames.size()));
    if (signal.channels == 1) {
        EXPECT_EQ(d.channels[0], d.channels[1]) << "a single channel is duplicated";
    } else if (signal.kind == FixtureKind::Tones) {
        EXPECT_NE(d.channels[0], d.channels[1]) << "the channels stay apart";
    }
    // Leading bytes (a tag, junk) change nothing in the audio that follows them.
    if (*signal.sameAudioAs) {
        const FixtureSignal* same = FindFixtureSignal(signal.sameAudioAs);
        ASSERT_NE(same, nullptr);
        DecodedFixture plain = DecodeFixture(*same);
        EXPECT_EQ(d.channels[0], plain.channels[0]);
        EXPECT_EQ(d.channels[1], plain.channels[1]);
    }
}

// Each channel of a tone fixture carries its tone: frequency, level within 0.5 dB, and an SNR
// that only the encoder's own noise limits.
TEST_P(FixtureDecode, TonesMatchTheirSource)
{
    const FixtureSignal& signal = GetParam();
    if (signal.kind != FixtureKind::Tones)
        GTEST_SKIP() << "not a tone fixture";
    DecodedFixture d = DecodeFixture(signal);
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(testing::Message() << "channel " << ch);
        const std::vector<double> reference = FixtureReference(signal, ch);
        const FixtureTone tone = signal.tones[signal.channels == 1 ? 0 : ch];
        const size_t nMargin = 2304; // the encoder's onset and the stream's end
        ASSERT_GT(reference.size(), 4 * nMargin);
        const SignalMatch match = MatchReference(d.channels[ch], reference, 3000, nMargin);
        ASSERT_GE(d.channels[ch].size(), reference.size() - nMargin + match.delay);
        const std::span<const double> aligned(d.channels[ch].data() + match.delay + nMargin,
                                              reference.size() - 2 * nMargin);
        const double dLevel = LevelDbfs(aligned);
        const double dFrequency = DominantFrequency(aligned, signal.sampleRate);
        EXPECT_NEAR(dFrequency, tone.frequency, 0.2);
        EXPECT_NEAR(dLevel, SineLevelDbfs(tone.peak), 0.5);
        // From about 20 dB (24 kHz joint-stereo Layer II at 64 kbit/s, a 9-level quantiser on
        // the right channel's tone) to over 80 dB; a misread frame falls to a few dB.
        const auto floor = MIN_SNR_DB.find(signal.file);
        ASSERT_NE(floor, MIN_SNR_DB.end()) << "no SNR floor for " << signal.file;
        EXPECT_GT(match.snrDb, floor->second[size_t(ch)]);
        std::printf("%-28s ch %d: %.2f Hz, %.2f dBFS (source %.2f), delay %d, SNR %.1f dB\n",
                    signal.file, ch, dFrequency, dLevel, SineLevelDbfs(tone.peak), match.delay,
                    match.snrDb);
        RecordProperty(std::string("ch") + std::to_string(ch) + "_snr_db",
                       std::to_string(match.snrDb));
    }
}

// virelmo-decode's output for every fixture, fingerprinted once it was checked by the tests
// above: any change to the decoder's PCM shows here.
TEST_P(FixtureDecode, OutputMatchesItsRegressionChecksum)
{
    static const std::map<std::string, uint64_t> s_checksums = {
#include "FixtureChecksums.inc"
    };
    const FixtureSignal& signal = GetParam();
    std::string out = TempPath(".pcm");
    ToolResult r = RunTool(VIRELMO_DECODE_TOOL, {"--raw", FixturePath(signal.file), out});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    uint64_t nSum = Fingerprint(ReadWholeFile(out));
    std::filesystem::remove(out);
    auto it = s_checksums.find(signal.file);
    ASSERT_NE(it, s_checksums.end())
        << "no checksum recorded: {\"" << signal.file << "\", 0x" << std::hex << nSum << "ull},";
    EXPECT_EQ(nSum, it->second) << std::hex << "now 0x" << nSum;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureDecode, testing::ValuesIn(AudioFixtures()),
                         [](const auto& info) { return FixtureTestName(info.param); });

TEST(FixtureDecode, EmptyFileEndsAtOnce)
{
    auto dec = std::make_unique<CMpegAudioDecoder>();
    ASSERT_TRUE(dec->Open(FixturePath("empty.mp3")));
    EXPECT_EQ(dec->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    EXPECT_NE(dec->m_nStreamEnd, 0);
}

// The fixtures that are not pure tones, decoded against their source as tools/make-fixtures.sh
// synthesises it again (sox with repeatable random numbers writes the same samples the fixture
// was encoded from). Over the whole file and in every second of it the decoded sound must match
// the source about as well as the encoder allows: a frame decoded wrongly anywhere shows up.
TEST(FixtureDecode, AttacksSweepsAndMusicMatchTheirSource)
{
    if (RunTool("/bin/sh", {"-c", "command -v sox"}).exitCode != 0)
        GTEST_SKIP() << "sox is not installed";
    struct Case
    {
        const char* name;
        // Whole file and every one-second block, per channel: measured less 3 dB, or less 1 dB
        // for white noise, which lame codes for the ear, not the waveform (some 2 dB).
        double minSnrDb[2];
        double minBlockDb[2];
    };
    const Case cases[] = {
        {"l3-44k-joint-attacks-128", {51, 1.4}, {49, 1.2}},
        // Mostly short blocks at 8 kHz, whose short bands are the widest. At 48 kbit/s joint
        // stereo lame leaves one second of the right channel's sweep coarse (7.7 dB).
        {"l3-8k-mono-sweep-32", {29, 29}, {24, 24}},
        {"l3-8k-joint-sweep-48", {23, 26.5}, {18, 4.5}},
        {"bench-30s", {11, 10.5}, {9.5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = TempPath(".wav");
        const ToolResult made =
            RunTool("/bin/bash", {std::string(VIRELMO_SOURCE_DIR) + "/tools/make-fixtures.sh",
                                  "--source", c.name, wav});
        ASSERT_EQ(made.exitCode, 0) << made.stdErr;
        WavAudio source;
        std::string error;
        ASSERT_TRUE(ReadWav(wav, source, error)) << error;
        std::filesystem::remove(wav);
        const FixtureSignal* signal = FindFixtureSignal(std::string(c.name) + ".mp3");
        ASSERT_NE(signal, nullptr);
        ASSERT_EQ(source.sampleRate, signal->sampleRate);
        ASSERT_EQ(source.channels, signal->channels);
        const DecodedFixture d = DecodeFixture(*signal);
        for (int ch = 0; ch < 2; ++ch) {
            // A single channel is played on both sides.
            const std::vector<double> reference = ChannelSamples(source, ch % source.channels);
            const SignalMatch match = MatchReference(d.channels[ch], reference, 3000, 2304);
            EXPECT_EQ(match.delay, 1105) << "lame's delay, channel " << ch;
            EXPECT_GT(match.snrDb, c.minSnrDb[ch]) << "channel " << ch;
            double dWorst = PERFECT_SNR_DB;
            const size_t nBlock = size_t(source.sampleRate);
            for (size_t begin = 0; begin + nBlock <= reference.size(); begin += nBlock) {
                const double dSnr =
                    SnrDb(d.channels[ch], reference, match.delay, begin, begin + nBlock);
                dWorst = std::min(dWorst, dSnr);
                EXPECT_GT(dSnr, c.minBlockDb[ch])
                    << "channel " << ch << ", second " << begin / nBlock;
            }
            std::printf("%-26s ch %d: SNR %.1f dB, worst second %.1f dB\n", c.name, ch, match.snrDb,
                        dWorst);
        }
    }
}
