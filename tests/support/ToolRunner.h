// Runs a command-line tool of the project and captures its exit code and standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ToolResult
{
    int exitCode = -1;
    std::string stdErr;
};

// Runs program with args (no shell), standard output to /dev/null unless stdoutPath is given.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& stdoutPath = "/dev/null");

// The WAV file virelmo-decode writes for strPath, whole (given options, such as --gapless, before
// the file); empty when it refuses the file (then *pbRefused is set, when given).
std::vector<uint8_t> DecodeWithTool(const std::string& strPath, bool* pbRefused = nullptr,
                                    const std::vector<std::string>& options = {});

// Bytes of the header of the WAV files that virelmo-decode and the WAV sink write.
constexpr size_t WAV_HEADER_BYTES = 44;

// The 16-bit samples of a WAV file as virelmo-decode and the WAV sink write it (its bytes after
// the header); none for a file without sound.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav);

// The PCM virelmo-decode writes for strPath: its WAV output after the header. A refused file or
// an output without sound is a test failure.
std::vector<uint8_t> DecodedPcmWithTool(const std::string& strPath);
// The same with virelmo-decode --gapless: the sound as the encoder was given it.
std::vector<uint8_t> GaplessPcmWithTool(const std::string& strPath);

// What the player plays of files that each join the one before without a break, from
// virelmo-decode's output for each: the first file's start and the last one's end as each plays
// alone, and everything between as the encoders were given it. *pnLeadPairs and *pnTailPairs
// (may be null) receive the stereo pairs of that start and that end; the pairs between are the
// encoders' sound.
std::vector<uint8_t> JoinedPcmWithTool(const std::vector<std::string>& files,
                                       size_t* pnLeadPairs = nullptr,
                                       size_t* pnTailPairs = nullptr);
