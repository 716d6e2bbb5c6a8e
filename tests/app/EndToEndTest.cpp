// The player from its command line: `virelmo --play F --audio wav:OUT --fast --exit-when-done`
// must write exactly the PCM that virelmo-decode writes for F, byte for byte, for every fixture.
// This goes through the open command, the whole buffer cycle, its end and the close.
#include "FixtureSignals.h"
#include "TestFiles.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The player built beside the decoding tool.
std::string PlayerPath()
{
#ifdef VIRELMO_APP_BINARY
    return VIRELMO_APP_BINARY;
#else
    std::string strPath = VIRELMO_DECODE_TOOL;
    const std::string strTool = "/tools/virelmo-decode";
    return strPath.substr(0, strPath.size() - strTool.size()) + "/app/virelmo";
#endif
}

struct SRun
{
    ToolResult result;
    std::vector<uint8_t> wav; // what the run wrote; empty when it wrote nothing
};

SRun Play(const std::string& strFile)
{
    const std::string strOut = TempPath(".wav");
    SRun run;
    run.result = RunTool(PlayerPath(), {"--play", strFile, "--audio", "wav:" + strOut, "--fast",
                                        "--exit-when-done"});
    if (std::FILE* pFile = std::fopen(strOut.c_str(), "rb")) {
        std::fclose(pFile);
        run.wav = ReadWholeFile(strOut);
        std::remove(strOut.c_str());
    }
    return run;
}

TEST(EndToEndTest, ThePlayerWritesExactlyWhatTheDecodeToolWritesForEveryFixture)
{
    std::vector<std::string> files;
    for (const FixtureSignal& signal : FIXTURE_SIGNALS)
        files.push_back(FixturePath(signal.file));
    files.push_back(std::string(VIRELMO_SOURCE_DIR) + "/" + DEMO_SIGNAL.file);

    for (const std::string& strFile : files) {
        SCOPED_TRACE(strFile);
        const SRun run = Play(strFile);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.stdErr;

        const std::string strExpected = TempPath(".wav");
        const ToolResult tool = RunTool(VIRELMO_DECODE_TOOL, {strFile, strExpected});
        if (tool.exitCode != 0) {
            // Nothing to play (the empty file): the device opened and closed with no sound.
            EXPECT_EQ(run.wav.size(), 44u);
            continue;
        }
        const std::vector<uint8_t> expected = ReadWholeFile(strExpected);
        std::remove(strExpected.c_str());
        ASSERT_GT(expected.size(), 44u);
        EXPECT_TRUE(run.wav == expected)
            << "played " << run.wav.size() << " bytes, expected " << expected.size();
    }
}

TEST(EndToEndTest, AFileThatCannotBeOpenedEndsTheRunWithItsMessageAndNoSound)
{
    const std::string strMissing = TempPath("-no-such-file.mp3");
    const SRun run = Play(strMissing);
    EXPECT_NE(run.result.exitCode, 0);
    EXPECT_NE(run.result.stdErr.find("Не удалось открыть входной битстрим"), std::string::npos)
        << run.result.stdErr;
    EXPECT_NE(run.result.stdErr.find(strMissing), std::string::npos) << run.result.stdErr;
    EXPECT_TRUE(run.wav.empty());
}

} // namespace
