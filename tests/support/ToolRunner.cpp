/*
 * Runs command-line tools in a child process and turns what they write into bytes that tests can
 * compare. Decoding goes through DecodeWithTool, which calls RunTool and reads the WAV back from a
 * temporary path; the PCM functions strip its header and differ only in the options they pass.
 * JoinedPcmWithTool decodes each file twice, whole and trimmed, and uses the place of the trimmed
 * bytes in the whole ones to choose what to keep.
 */
#include "ToolRunner.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    int status = 0;
    // When fork fails or a signal kills the tool, exitCode keeps its default of -1, so callers see
    // a failure.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    auto bytes = ReadWholeFile(errPath);
    result.stdErr.assign(bytes.begin(), bytes.end());
    unlink(errPath.c_str());
    return result;
}

std::vector<uint8_t> DecodeWithTool(const std::string& strPath, bool* pbRefused,
                                    const std::vector<std::string>& options)
{
    const std::string strOut = TempPath(".wav");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--", strPath, strOut});
    const ToolResult result = RunTool(VIRELMO_DECODE_TOOL, args);
    if (pbRefused)
        *pbRefused = result.exitCode != 0;
    std::vector<uint8_t> bytes;
    if (result.exitCode == 0)
        bytes = ReadWholeFile(strOut);
    std::remove(strOut.c_str());
    return bytes;
}

namespace {

std::vector<uint8_t> PcmWithTool(const std::string& strPath,
                                 const std::vector<std::string>& options)
{
    bool bRefused = false;
    const std::vector<uint8_t> bytes = DecodeWithTool(strPath, &bRefused, options);
    EXPECT_FALSE(bRefused) << strPath;
    EXPECT_GT(bytes.size(), WAV_HEADER_BYTES) << strPath;
    // The expectations above record a failure but do not return, so this keeps the iterator below
    // from starting past the end.
    if (bytes.size() < WAV_HEADER_BYTES)
        return {};
    return std::vector<uint8_t>(bytes.begin() + WAV_HEADER_BYTES, bytes.end());
}

} // namespace

std::vector<uint8_t> DecodedPcmWithTool(const std::string& strPath)
{
    return PcmWithTool(strPath, {});
}

std::vector<uint8_t> GaplessPcmWithTool(const std::string& strPath)
{
    return PcmWithTool(strPath, {"--gapless"});
}

namespace {

// Where the trimmed output lies within the whole one, in bytes; the whole size when it does not.
size_t TrimmedOffset(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& trimmed)
{
    if (trimmed.size() > whole.size())
        return whole.size();
    // Steps by one stereo pair of 16-bit samples, 4 bytes, so a match cannot begin mid-pair. The
    // first match wins, and an empty trimmed output matches at 0.
    for (size_t nAt = 0; nAt + trimmed.size() <= whole.size(); nAt += 4) {
        if (std::equal(trimmed.begin(), trimmed.end(), whole.begin() + static_cast<long>(nAt)))
            return nAt;
    }
    return whole.size();
}

} // namespace

std::vector<uint8_t> JoinedPcmWithTool(const std::vector<std::string>& files, size_t* pnLeadPairs,
                                       size_t* pnTailPairs)
{
    std::vector<uint8_t> joined;
    size_t nLead = 0;
    size_t nTail = 0;
    for (size_t n = 0; n < files.size(); ++n) {
        const std::vector<uint8_t> whole = DecodedPcmWithTool(files[n]);
        const std::vector<uint8_t> trimmed = GaplessPcmWithTool(files[n]);
        const size_t nAt = TrimmedOffset(whole, trimmed);
        EXPECT_LT(nAt, whole.size()) << files[n] << ": the trimmed sound is not in the whole";
        // With 1000 whole bytes and 800 trimmed ones at 100, a first file gives 0..900, a middle
        // one 100..900, a last one 100..1000 and a lone file everything.
        const size_t nStart = n == 0 ? 0 : nAt;
        const size_t nEnd = n + 1 == files.size() ? whole.size() : nAt + trimmed.size();
        if (nStart < nEnd && nEnd <= whole.size())
            joined.insert(joined.end(), whole.begin() + static_cast<long>(nStart),
                          whole.begin() + static_cast<long>(nEnd));
        if (n == 0)
            nLead = nAt / 4;
        // The min stops the unsigned subtraction from wrapping when the trimmed sound was not
        // found and nAt is already the whole size.
        if (n + 1 == files.size())
            nTail = (whole.size() - std::min(whole.size(), nAt + trimmed.size())) / 4;
    }
    if (pnLeadPairs)
        *pnLeadPairs = nLead;
    if (pnTailPairs)
        *pnTailPairs = nTail;
    return joined;
}

std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> samples;
    if (wav.size() <= WAV_HEADER_BYTES)
        return samples;
    // Halving drops an odd last byte. The copy below keeps the byte order, so it relies on a
    // little-endian host, as WAV data is.
    samples.resize((wav.size() - WAV_HEADER_BYTES) / 2);
    std::memcpy(samples.data(), wav.data() + WAV_HEADER_BYTES, samples.size() * 2);
    return samples;
}
