// Reads 16-bit PCM WAV files, such as the decoder tool's output, for comparison with known signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WavAudio
{
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved, channel 0 first

    size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Parses a whole WAV file held in memory: a RIFF/WAVE container with a "fmt " chunk describing
// 16-bit integer PCM (plain or WAVE_FORMAT_EXTENSIBLE) followed somewhere by a "data" chunk; other
// chunks are skipped. On failure returns false, leaves audio empty and sets error to one line
// saying what is wrong.
bool ParseWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error);

// Reads and parses the file at path; an unreadable file is reported like a malformed one.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error);

// One channel as doubles in full-scale units (sample / 32768). An out-of-range channel gives an
// empty vector.
std::vector<double> ChannelSamples(const WavAudio& audio, int channel);
