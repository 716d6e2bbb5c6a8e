#include "ToolRunner.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& stdoutPath)
{
    ToolResult result;
    std::string errPath = TempPath(".stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            dup2(out, 1);
        if (err >= 0)
            dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    auto bytes = ReadWholeFile(errPath);
    result.stdErr.assign(bytes.begin(), bytes.end());
    unlink(errPath.c_str());
    return result;
}

std::vector<uint8_t> DecodeWithTool(const std::string& strPath, bool* pbRefused)
{
    const std::string strOut = TempPath(".wav");
    const ToolResult result = RunTool(VIRELMO_DECODE_TOOL, {strPath, strOut});
    if (pbRefused)
        *pbRefused = result.exitCode != 0;
    std::vector<uint8_t> bytes;
    if (result.exitCode == 0)
        bytes = ReadWholeFile(strOut);
    std::remove(strOut.c_str());
    return bytes;
}

std::vector<uint8_t> DecodedPcmWithTool(const std::string& strPath)
{
    bool bRefused = false;
    const std::vector<uint8_t> bytes = DecodeWithTool(strPath, &bRefused);
    EXPECT_FALSE(bRefused) << strPath;
    EXPECT_GT(bytes.size(), WAV_HEADER_BYTES) << strPath;
    if (bytes.size() < WAV_HEADER_BYTES)
        return {};
    return std::vector<uint8_t>(bytes.begin() + WAV_HEADER_BYTES, bytes.end());
}

std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> samples;
    if (wav.size() <= WAV_HEADER_BYTES)
        return samples;
    samples.resize((wav.size() - WAV_HEADER_BYTES) / 2);
    std::memcpy(samples.data(), wav.data() + WAV_HEADER_BYTES, samples.size() * 2);
    return samples;
}
