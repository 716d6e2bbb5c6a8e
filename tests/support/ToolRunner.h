// Runs a command-line tool of the project and captures its exit code and standard error.
#pragma once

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
