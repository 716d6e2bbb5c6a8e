// Files that hold no MPEG audio, opened by mistake: WAV files of every kind of sound, the same
// samples without their header, and the containers of other audio formats. Their bytes hold
// many runs that look like frame headers; not one frame of them may be played. The signals are
// made here, with fixed seeds.
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct Played
{
    int nFrames = 0;
    bool bEnded = false;
    std::vector<int16_t> pcm;
};

// Decodes to the end (bounded), as the player does.
Played Play(const std::vector<uint8_t>& bytes)
{
    CTempFile file(bytes);
    auto d = std::make_unique<CMpegAudioDecoder>();
    Played out;
    if (!d->Open(file.Path()))
        return out;
    for (int guard = 0; guard < 200000; ++guard) {
        const int nResult = d->DecodeFrame();
        if (d->m_nStreamEnd) {
            out.bEnded = true;
            break;
        }
        if (nResult == CMpegAudioDecoder::FRAME_DECODED) {
            ++out.nFrames;
            out.pcm.insert(out.pcm.end(), d->m_pcmBuffer, d->m_pcmBuffer + 2 * d->m_nSamples);
        }
    }
    return out;
}

// ---- Signals, as float samples in [-1, 1], interleaved ----------------------------------------

enum class ESound
{
    Music,       // the PCM of a decoded fixture piece
    NoiseBursts, // white noise, the first 1/30 s of every 1/3 s, silence between
    PinkNoise,   // at -6 dBFS
    Chords,      // four-note chords, one every 2 s, peak -1 dBFS
    Silence,     // nothing: only the dither of the integer formats
    Square,      // full scale, 441 Hz
    ClippedNoise // white noise four times too loud, clipped
};

const char* SoundName(ESound e)
{
    const char* names[] = {"music",   "noise bursts", "pink noise",   "chords",
                           "silence", "square",       "clipped noise"};
    return names[static_cast<int>(e)];
}

// The decoded bench piece (44.1 kHz stereo), taking every nth pair for lower rates.
std::vector<float> MusicAt(int nRate, int nChannels, size_t nFrames)
{
    static const std::vector<int16_t> s_piece = [] {
        CTempFile copy(ReadWholeFile(FixturePath("bench-30s.mp3")));
        auto d = std::make_unique<CMpegAudioDecoder>();
        std::vector<int16_t> pcm;
        if (d->Open(copy.Path())) {
            while (d->DecodeFrame() != CMpegAudioDecoder::FRAME_INPUT_ENDED && !d->m_nStreamEnd)
                pcm.insert(pcm.end(), d->m_pcmBuffer, d->m_pcmBuffer + 2 * d->m_nSamples);
        }
        return pcm;
    }();
    std::vector<float> out;
    const size_t nPairs = s_piece.size() / 2;
    const double dStep = 44100.0 / nRate;
    for (size_t i = 0; i < nFrames && nPairs > 0; ++i) {
        const size_t at = static_cast<size_t>(static_cast<double>(i) * dStep) % nPairs;
        for (int ch = 0; ch < nChannels; ++ch)
            out.push_back(static_cast<float>(s_piece[2 * at + static_cast<size_t>(ch)] / 32768.0));
    }
    return out;
}

std::vector<float> MakeSound(ESound e, int nRate, int nChannels, double dSeconds)
{
    const size_t nFrames = static_cast<size_t>(dSeconds * nRate);
    if (e == ESound::Music)
        return MusicAt(nRate, nChannels, nFrames);
    std::mt19937 random(static_cast<unsigned>(nRate + 7 * nChannels));
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    std::vector<float> out;
    out.reserve(nFrames * static_cast<size_t>(nChannels));
    double b[2][3] = {};
    for (size_t i = 0; i < nFrames; ++i) {
        const double t = static_cast<double>(i) / nRate;
        for (int ch = 0; ch < nChannels; ++ch) {
            double v = 0.0;
            switch (e) {
            case ESound::NoiseBursts:
                v = std::fmod(t, 1.0 / 3) < 1.0 / 30 ? 0.9 * white(random) : 0.0;
                break;
            case ESound::PinkNoise: {
                // Three first-order filters spread over the band: a slope near 3 dB per octave.
                const double w = white(random);
                double(&s)[3] = b[ch];
                s[0] = 0.99765 * s[0] + w * 0.0990460;
                s[1] = 0.96300 * s[1] + w * 0.2965164;
                s[2] = 0.57000 * s[2] + w * 1.0526913;
                v = 0.5 * (s[0] + s[1] + s[2] + w * 0.1848) / 4.0;
                break;
            }
            case ESound::Chords: {
                static const double roots[4] = {261.63, 220.0, 174.61, 196.0};
                const double f = roots[static_cast<size_t>(t / 2) % 4];
                for (double ratio : {1.0, 1.26, 1.5, 2.0})
                    v += std::sin(2 * std::numbers::pi * f * ratio * t + ch);
                v *= 0.89 / 4;
                break;
            }
            case ESound::Square:
                v = std::fmod(t * 441.0, 1.0) < 0.5 ? 1.0 : -1.0;
                break;
            case ESound::ClippedNoise:
                v = std::clamp(4.0 * white(random), -1.0, 1.0);
                break;
            default:
                break;
            }
            out.push_back(static_cast<float>(v));
        }
    }
    return out;
}

// ---- WAV files --------------------------------------------------------------------------------

enum class EFormat
{
    Unsigned8,
    Signed16,
    Signed24,
    Signed32,
    Float32
};

int BytesPerSample(EFormat f)
{
    const int bytes[] = {1, 2, 3, 4, 4};
    return bytes[static_cast<int>(f)];
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The samples as the format stores them: integers with a triangular dither of one step, as a
// sound editor writes them.
std::vector<uint8_t> Samples(const std::vector<float>& samples, EFormat f)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<double> half(-0.5, 0.5);
    std::vector<uint8_t> out;
    const int nBytes = BytesPerSample(f);
    for (float x : samples) {
        if (f == EFormat::Float32) {
            uint32_t nBits;
            std::memcpy(&nBits, &x, sizeof(nBits));
            PutLittleEndian(out, nBits, 4);
            continue;
        }
        const double dScale = std::ldexp(1.0, 8 * nBytes - 1);
        const double dValue = std::round(x * dScale + half(random) + half(random));
        const double dClamped = std::clamp(dValue, -dScale, dScale - 1);
        const auto nValue = static_cast<int64_t>(dClamped);
        PutLittleEndian(out, static_cast<uint32_t>(f == EFormat::Unsigned8 ? nValue + 128 : nValue),
                        nBytes);
    }
    return out;
}

std::vector<uint8_t> Wav(const std::vector<uint8_t>& data, EFormat f, int nRate, int nChannels)
{
    const int nBlock = BytesPerSample(f) * nChannels;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLittleEndian(out, static_cast<uint32_t>(36 + data.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, f == EFormat::Float32 ? 3 : 1, 2);
    PutLittleEndian(out, static_cast<uint32_t>(nChannels), 2);
    PutLittleEndian(out, static_cast<uint32_t>(nRate), 4);
    PutLittleEndian(out, static_cast<uint32_t>(nRate * nBlock), 4);
    PutLittleEndian(out, static_cast<uint32_t>(nBlock), 2);
    PutLittleEndian(out, static_cast<uint32_t>(8 * BytesPerSample(f)), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct SShape
{
    int nRate;
    int nChannels;
    double dSeconds;
};

// Rates from 8 to 48 kHz, one channel and two, a second to five minutes.
const SShape s_shapes[] = {
    {8000, 1, 1.0}, {11025, 2, 3.0}, {22050, 1, 8.0}, {44100, 2, 4.0}, {48000, 2, 2.0},
};
const ESound s_sounds[] = {ESound::Music,       ESound::NoiseBursts, ESound::PinkNoise,
                           ESound::Chords,      ESound::Silence,     ESound::Square,
                           ESound::ClippedNoise};
const EFormat s_formats[] = {EFormat::Unsigned8, EFormat::Signed16, EFormat::Signed24,
                             EFormat::Signed32, EFormat::Float32};

// Every sound in every format and shape, with its header (a WAV file) and without (raw PCM).
template <typename Check> void ForEverySoundFile(Check check)
{
    for (const ESound e : s_sounds) {
        for (const SShape& shape : s_shapes) {
            const std::vector<float> sound =
                MakeSound(e, shape.nRate, shape.nChannels, shape.dSeconds);
            for (const EFormat f : s_formats) {
                const std::vector<uint8_t> data = Samples(sound, f);
                const std::string what = std::string(SoundName(e)) + " " +
                                         std::to_string(shape.nRate) + " Hz, " +
                                         std::to_string(shape.nChannels) + " ch, " +
                                         std::to_string(8 * BytesPerSample(f)) + " bits" +
                                         (f == EFormat::Float32 ? " float" : "");
                check(Wav(data, f, shape.nRate, shape.nChannels), data, what);
            }
        }
    }
}

// A real stream to put behind the signatures: a reader that ignored them would play it.
std::vector<uint8_t> RealStream()
{
    return ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Bytes(const char* p, size_t n)
{
    return std::vector<uint8_t>(p, p + n);
}

// A RIFF/WAVE file of the given format tag whose data chunk holds stream; a LIST chunk of odd
// length (padded) lies between the format and the data.
std::vector<uint8_t> RiffWave(int nFormatTag, const std::vector<uint8_t>& stream,
                              int nSubformat = 0)
{
    std::vector<uint8_t> fmt;
    PutLittleEndian(fmt, static_cast<uint32_t>(nFormatTag), 2);
    PutLittleEndian(fmt, 2, 2);
    PutLittleEndian(fmt, 44100, 4);
    PutLittleEndian(fmt, 16000, 4);
    PutLittleEndian(fmt, 1, 2);
    PutLittleEndian(fmt, 0, 2);
    if (nSubformat != 0) {
        PutLittleEndian(fmt, 22, 2); // extension bytes
        PutLittleEndian(fmt, 0, 2);
        PutLittleEndian(fmt, 3, 4);
        PutLittleEndian(fmt, static_cast<uint32_t>(nSubformat), 2);
        for (int i = 0; i < 14; ++i)
            fmt.push_back(static_cast<uint8_t>(i));
    } else {
        PutLittleEndian(fmt, 0, 2);
    }
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutLittleEndian(body, static_cast<uint32_t>(fmt.size()), 4);
    body = Concat(body, fmt);
    body = Concat(body, {'L', 'I', 'S', 'T', 7, 0, 0, 0, 'I', 'N', 'F', 'O', 0xFF, 0xFB, 0x90, 0});
    body = Concat(body, {'d', 'a', 't', 'a'});
    PutLittleEndian(body, static_cast<uint32_t>(stream.size()), 4);
    body = Concat(body, stream);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLittleEndian(out, static_cast<uint32_t>(body.size()), 4);
    return Concat(out, body);
}

} // namespace

TEST(ForeignFiles, WavFilesOfEverySoundPlayNothing)
{
    ForEverySoundFile(
        [](const std::vector<uint8_t>& wav, const std::vector<uint8_t>&, const std::string& what) {
            const Played out = Play(wav);
            EXPECT_TRUE(out.bEnded) << what;
            EXPECT_EQ(out.nFrames, 0) << what;
        });
}

TEST(ForeignFiles, TheSamplesWithoutTheirHeaderLockNoFrame)
{
    // Without the header nothing tells the samples from a stream: only the frame search's
    // proof keeps them out.
    ForEverySoundFile(
        [](const std::vector<uint8_t>&, const std::vector<uint8_t>& raw, const std::string& what) {
            const Played out = Play(raw);
            EXPECT_TRUE(out.bEnded) << what;
            EXPECT_EQ(out.nFrames, 0) << what;
        });
    // Five minutes of the sound that locked most often, dithered near-silence between bursts.
    const std::vector<float> bursts = MakeSound(ESound::NoiseBursts, 8000, 1, 300.0);
    EXPECT_EQ(Play(Samples(bursts, EFormat::Signed16)).nFrames, 0);
}

TEST(ForeignFiles, ContainersOfOtherFormatsAreRefusedBySignature)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> start;
    };
    const Case cases[] = {
        {"FLAC", Bytes("fLaC\0\0\0\x22", 8)},
        {"Ogg", Bytes("OggS\0\x02\0\0", 8)},
        {"MP4", Bytes("\0\0\0\x20"
                      "ftypM4A \0\0\0\0",
                      16)},
        {"Matroska", Bytes("\x1A\x45\xDF\xA3\x9F\x42\x86\x81", 8)},
        {"Musepack SV8", Bytes("MPCKSH\x10\0", 8)},
        {"Musepack SV7", Bytes("MP+\x17\0\0\0\0", 8)},
        {"WavPack", Bytes("wvpk\x20\0\0\0", 8)},
        {"Monkey's Audio", Bytes("MAC \x96\x0F\0\0", 8)},
        {"AU", Bytes(".snd\0\0\0\x18", 8)},
        {"CAF", Bytes("caff\0\x01\0\0", 8)},
        {"MIDI", Bytes("MThd\0\0\0\x06", 8)},
        {"AIFF", Bytes("FORM\0\x01\0\0AIFFCOMM", 16)},
        {"AIFC", Bytes("FORM\0\x01\0\0AIFCFVER", 16)},
        {"ASF", Bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9", 10)},
        {"RIFF AVI", Bytes("RIFF\0\x01\0\0AVI LIST", 16)},
        {"big-endian RIFF", Bytes("RIFX\0\x01\0\0WAVEfmt ", 16)},
        {"WAVE of IMA ADPCM", RiffWave(0x0011, {})},
        {"WAVE extensible PCM", RiffWave(0xFFFE, {}, 1)},
        {"WAVE without a format chunk", Bytes("RIFF\0\x01\0\0WAVEdata\0\x01\0\0", 20)},
    };
    const std::vector<uint8_t> stream = RealStream();
    ASSERT_GT(Play(stream).nFrames, 70);
    for (const Case& c : cases) {
        const Played out = Play(Concat(c.start, stream));
        EXPECT_TRUE(out.bEnded) << c.what;
        EXPECT_EQ(out.nFrames, 0) << c.what;
    }
    // Also behind an ID3v2 tag, where tagged FLAC files keep their signature.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(30, 0);
    EXPECT_EQ(Play(Concat(Concat(tagged, cases[0].start), stream)).nFrames, 0);
}

TEST(ForeignFiles, AWaveFileOfMpegAudioPlaysItsDataChunk)
{
    const std::vector<uint8_t> stream = RealStream();
    const Played plain = Play(stream);
    const struct
    {
        const char* what;
        int nTag;
        int nSubformat;
    } cases[] = {
        {"MPEG Layer III", 0x0055, 0},
        {"MPEG", 0x0050, 0},
        {"extensible, MPEG Layer III", 0xFFFE, 0x0055},
    };
    for (const auto& c : cases) {
        // A chunk after the data holds sync-like bytes too; they are passed over.
        std::vector<uint8_t> file = RiffWave(c.nTag, stream, c.nSubformat);
        file = Concat(file, {'i', 'd', '3', ' ', 4, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x04});
        const Played out = Play(file);
        EXPECT_EQ(out.nFrames, plain.nFrames) << c.what;
        EXPECT_EQ(out.pcm, plain.pcm) << c.what;
    }
}
