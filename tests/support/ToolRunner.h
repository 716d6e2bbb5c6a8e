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

// The WAV file virelmo-decode writes for strPath, whole; empty when it refuses the file (then
// *pbRefused is set, when given).
std::vector<uint8_t> DecodeWithTool(const std::string& strPath, bool* pbRefused = nullptr);

// Bytes of the header of the WAV files that virelmo-decode and the WAV sink write.
constexpr size_t WAV_HEADER_BYTES = 44;

// The 16-bit samples of a WAV file as virelmo-decode and the WAV sink write it (its bytes after
// the header); none for a file without sound.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav);

// The PCM virelmo-decode writes for strPath: its WAV output after the header. A refused file or
// an output without sound is a test failure.
std::vector<uint8_t> DecodedPcmWithTool(const std::string& strPath);
