// The signals the fixture files in tests/fixtures/ were made from, and the streams the encoders
// were asked to write, so tests can compare decoded PCM with the source. tools/make-fixtures.sh
// synthesises the same signals: change both together.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

enum class FixtureKind
{
    Tones,   // one sine per channel (tones[]), phase 0 at the first sample, for the whole duration
    Attacks, // sharp onsets from silence: left a 1 kHz sine of peak 0.5 switched on and off by a
             // 4 Hz square (125 ms on, 125 ms off, starting on); right white-noise bursts of
             // gain 0.4 (peaks near 0.55), the first 1/30 s of every 1/3 s
    Music,   // the synthesised piece: plucked chords, a triangle-wave melody, kick, snare, hi-hat
    Sweeps,  // 8 kHz sines sweeping through the band, switched on and off: left 100 to 3900 Hz,
             // peak 0.5, by a 6 Hz square (30 % on); right 3900 down to 100 Hz, peak 0.4, by a
             // 4 Hz square (50 % on)
    Bands,   // four 0.75 s sections of steady sines and noise bands, a different mix per section
             // and channel, so the energy moves between low, middle and high frequencies
    Empty,   // a file of zero bytes
};

// A sine: frequency in Hz and peak as a fraction of full scale (1.0 = 32768 in 16-bit PCM).
struct FixtureTone
{
    double frequency = 0.0;
    double peak = 0.0;
};

struct FixtureSignal
{
    const char* file; // name in tests/fixtures/ (samples/ for the demo piece)
    FixtureKind kind;
    int sampleRate;          // Hz, of the source and of the stream (no encoder resamples)
    int channels;            // of the source and of the stream
    FixtureTone tones[2];    // channel 0, channel 1 (Tones only)
    double seconds;          // duration of the source signal
    int layer;               // 2 or 3
    int id;                  // 1 = MPEG-1, 0 = MPEG-2 lower sampling frequencies and MPEG 2.5
                             // (below 16 kHz)
    int mode;                // header mode: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int bitrate;             // kbit/s, the same in every frame
    bool crc;                // every frame carries a CRC word
    int leadingBytes;        // bytes before the first frame (an ID3v2 tag or junk)
    const char* sameAudioAs; // fixture whose bytes follow the leading bytes unchanged, or ""
    bool shortBlocks;        // Layer III: the encoder switched to short blocks in some granules
    const char* encoder;     // encoder command; the source WAV and the output file follow it
};

// The tables keep one fixture to two lines, field order as in FixtureSignal.
// clang-format off
#define VIRELMO_LAME "lame --quiet --noreplaygain -t --cbr "

// Every fixture file. Sources start at phase 0 with no fade, so the analytic sines match sox's
// output except for the first ~50 and last ~20 samples, which sox's synthesis smooths (at most
// about 40 LSB).
inline constexpr FixtureSignal FIXTURE_SIGNALS[] = {
    // MPEG-1 Layer III (lame 3.100).
    {"l3-44k-stereo-128.mp3", FixtureKind::Tones, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     3, 1, 0, 128, false, 0, "", false, VIRELMO_LAME "-b 128 -m s --resample 44.1"},
    {"l3-44k-joint-attacks-128.mp3", FixtureKind::Attacks, 44100, 2, {}, 2.0,
     3, 1, 1, 128, false, 0, "", true, VIRELMO_LAME "-b 128 -m j --resample 44.1"},
    {"l3-44k-mono-64.mp3", FixtureKind::Tones, 44100, 1, {{660, 0.5}}, 2.0,
     3, 1, 3, 64, false, 0, "", false, VIRELMO_LAME "-b 64 -m m --resample 44.1"},
    {"l3-32k-joint-96.mp3", FixtureKind::Tones, 32000, 2, {{500, 0.4}, {1200, 0.3}}, 2.0,
     3, 1, 1, 96, false, 0, "", false, VIRELMO_LAME "-b 96 -m j --resample 32"},
    {"l3-48k-stereo-128.mp3", FixtureKind::Tones, 48000, 2, {{750, 0.5}, {1500, 0.2}}, 2.0,
     3, 1, 0, 128, false, 0, "", false, VIRELMO_LAME "-b 128 -m s --resample 48"},
    // MPEG-2 Layer III, lower sampling frequencies (lame 3.100).
    {"l3-22k-joint-64.mp3", FixtureKind::Tones, 22050, 2, {{440, 0.5}, {1100, 0.25}}, 2.0,
     3, 0, 1, 64, false, 0, "", false, VIRELMO_LAME "-b 64 -m j --resample 22.05"},
    {"l3-24k-stereo-64.mp3", FixtureKind::Tones, 24000, 2, {{600, 0.5}, {900, 0.3}}, 2.0,
     3, 0, 0, 64, false, 0, "", false, VIRELMO_LAME "-b 64 -m s --resample 24"},
    {"l3-16k-mono-32.mp3", FixtureKind::Tones, 16000, 1, {{500, 0.5}}, 2.0,
     3, 0, 3, 32, false, 0, "", false, VIRELMO_LAME "-b 32 -m m --resample 16"},
    // MPEG 2.5 Layer III, 8 to 12 kHz (lame 3.100): version bits 00, id 0.
    {"l3-8k-mono-16.mp3", FixtureKind::Tones, 8000, 1, {{500, 0.5}}, 2.0,
     3, 0, 3, 16, false, 0, "", false, VIRELMO_LAME "-b 16 -m m --resample 8"},
    {"l3-11k-stereo-32.mp3", FixtureKind::Tones, 11025, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     3, 0, 0, 32, false, 0, "", false, VIRELMO_LAME "-b 32 -m s --resample 11.025"},
    {"l3-12k-joint-32.mp3", FixtureKind::Tones, 12000, 2, {{600, 0.5}, {900, 0.3}}, 2.0,
     3, 0, 1, 32, false, 0, "", false, VIRELMO_LAME "-b 32 -m j --resample 12"},
    {"l3-8k-mono-sweep-32.mp3", FixtureKind::Sweeps, 8000, 1, {}, 2.0,
     3, 0, 3, 32, false, 0, "", true, VIRELMO_LAME "-b 32 -m m --resample 8"},
    {"l3-8k-joint-sweep-48.mp3", FixtureKind::Sweeps, 8000, 2, {}, 2.0,
     3, 0, 1, 48, false, 0, "", true, VIRELMO_LAME "-b 48 -m j --resample 8"},
    // Layer III with something before the first frame, and nothing at all.
    {"l3-44k-id3v2.mp3", FixtureKind::Tones, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     3, 1, 0, 128, false, 333, "l3-44k-stereo-128.mp3", false,
     "hand-written ID3v2.3 tag (TIT2, TPE1, 256 bytes padding) + l3-44k-stereo-128.mp3"},
    {"l3-44k-junk.mp3", FixtureKind::Tones, 44100, 1, {{660, 0.5}}, 2.0,
     3, 1, 3, 64, false, 500, "l3-44k-mono-64.mp3", false,
     "500 pseudo-random bytes without 0xFF, the last one even + l3-44k-mono-64.mp3"},
    {"empty.mp3", FixtureKind::Empty, 0, 0, {}, 0.0, 0, 0, 0, 0, false, 0, "", false, "none"},
    // The decoding benchmark's 30 s piece.
    {"bench-30s.mp3", FixtureKind::Music, 44100, 2, {}, 30.0,
     3, 1, 1, 128, false, 0, "", true, VIRELMO_LAME "-b 128 -m j --resample 44.1"},
    // Layer II (twolame 0.4.0, psychoacoustic model 3 unless -P is given).
    {"l2-44k-stereo-128.mp2", FixtureKind::Tones, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     2, 1, 0, 128, false, 0, "", false, "twolame --quiet -b 128 -m s"},
    {"l2-44k-stereo-crc-128.mp2", FixtureKind::Tones, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     2, 1, 0, 128, true, 0, "", false, "twolame --quiet -b 128 -m s -p"},
    {"l2-44k-joint-128.mp2", FixtureKind::Tones, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     2, 1, 1, 128, false, 0, "", false, "twolame --quiet -b 128 -m j -P 2"},
    {"l2-44k-dual-192.mp2", FixtureKind::Tones, 44100, 2, {{440, 0.5}, {1000, 0.25}}, 2.0,
     2, 1, 2, 192, false, 0, "", false, "twolame --quiet -b 192 -m d"},
    {"l2-44k-mono-96.mp2", FixtureKind::Tones, 44100, 1, {{660, 0.5}}, 2.0,
     2, 1, 3, 96, false, 0, "", false, "twolame --quiet -b 96 -m m"},
    {"l2-48k-stereo-192.mp2", FixtureKind::Tones, 48000, 2, {{750, 0.5}, {1500, 0.2}}, 2.0,
     2, 1, 0, 192, false, 0, "", false, "twolame --quiet -b 192 -m s"},
    {"l2-48k-mono-crc-48.mp2", FixtureKind::Tones, 48000, 1, {{750, 0.5}}, 2.0,
     2, 1, 3, 48, true, 0, "", false, "twolame --quiet -b 48 -m m -p"},
    {"l2-32k-stereo-64.mp2", FixtureKind::Tones, 32000, 2, {{500, 0.4}, {1200, 0.3}}, 2.0,
     2, 1, 0, 64, false, 0, "", false, "twolame --quiet -b 64 -m s"},
    {"l2-22k-stereo-64.mp2", FixtureKind::Tones, 22050, 2, {{440, 0.5}, {1100, 0.25}}, 2.0,
     2, 0, 0, 64, false, 0, "", false, "twolame --quiet -b 64 -m s"},
    {"l2-24k-joint-crc-64.mp2", FixtureKind::Tones, 24000, 2, {{600, 0.5}, {900, 0.3}}, 2.0,
     2, 0, 1, 64, true, 0, "", false, "twolame --quiet -b 64 -m j -P 2 -p"},
    {"l2-16k-mono-32.mp2", FixtureKind::Tones, 16000, 1, {{500, 0.5}}, 2.0,
     2, 0, 3, 32, false, 0, "", false, "twolame --quiet -b 32 -m m"},
    // One sound as Layer III and as Layer II, for comparing their spectral lines.
    {"l3-44k-bands-128.mp3", FixtureKind::Bands, 44100, 2, {}, 3.0,
     3, 1, 0, 128, false, 0, "", false, VIRELMO_LAME "-b 128 -m s --resample 44.1"},
    {"l2-44k-bands-128.mp2", FixtureKind::Bands, 44100, 2, {}, 3.0,
     2, 1, 0, 128, false, 0, "", false, "twolame --quiet -b 128 -m s"},
};

// The demo piece the player's main job decodes; its file name is relative to the source folder.
inline constexpr FixtureSignal DEMO_SIGNAL = {
    "samples/demo.mp3", FixtureKind::Music, 44100, 2, {}, 24.0,
    3, 1, 1, 128, false, 0, "", true, VIRELMO_LAME "-b 128 -m j --resample 44.1"};

#undef VIRELMO_LAME
// clang-format on

// Full paths of every fixture file and of the demo piece.
std::vector<std::string> FixtureAndDemoPaths();

// The entry for a fixture file name, or null when there is none.
constexpr const FixtureSignal* FindFixtureSignal(std::string_view file)
{
    for (const FixtureSignal& signal : FIXTURE_SIGNALS) {
        if (file == signal.file)
            return &signal;
    }
    return nullptr;
}

// The analytic source of one channel of a Tones fixture, in full-scale units, over the source's
// whole duration. Channel 1 of a mono fixture is channel 0's tone, as the decoder duplicates a
// single channel. Fixtures of other kinds, and channels outside 0..1, give an empty vector.
std::vector<double> FixtureReference(const FixtureSignal& signal, int channel);

// Every fixture that holds audio (all but the empty file), for parameterised tests.
std::vector<FixtureSignal> AudioFixtures();

// A test name made from the fixture's file name (letters and digits, '_' for the rest).
std::string FixtureTestName(const FixtureSignal& signal);

// Test output names a fixture by its file name instead of dumping the entry's bytes.
void PrintTo(const FixtureSignal& signal, std::ostream* os);
