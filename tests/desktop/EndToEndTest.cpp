// The player from its command line: `virelmo --play F --audio wav:OUT --fast --exit-when-done`
// must write exactly the PCM that virelmo-decode writes for F, byte for byte, for every fixture.
// This goes through the open command, the whole buffer cycle, its end and the close.
#include "FixtureSignals.h"
#include "TestFiles.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

std::string PlayerPath()
{
    return VIRELMO_PLAYER;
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
    for (const std::string& strFile : FixtureAndDemoPaths()) {
        SCOPED_TRACE(strFile);
        const SRun run = Play(strFile);

        bool bRefused = false;
        const std::vector<uint8_t> expected = DecodeWithTool(strFile, &bRefused);
        if (bRefused) {
            // Nothing to play (the empty file): the device opened and closed with no sound.
            EXPECT_EQ(run.wav.size(), 44u);
            EXPECT_EQ(run.result.exitCode, 1) << run.result.stdErr;
            continue;
        }
        EXPECT_EQ(run.result.exitCode, 0) << run.result.stdErr;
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

// Damaged and unusable files through the whole player: no crash, no sanitizer report, every
// playable frame played exactly as virelmo-decode plays it, and a clear message where the file
// cannot be used.
TEST(EndToEndTest, DamagedFilesPlayWhatCanBePlayed)
{
    const std::vector<uint8_t> clean = ReadWholeFile(FixturePath("l3-44k-joint-attacks-128.mp3"));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> variants;
    variants.emplace_back("truncated mid-frame",
                          std::vector<uint8_t>(clean.begin(), clean.begin() + 10037));
    std::vector<uint8_t> noisy = clean;
    std::mt19937 random(5);
    for (size_t i = noisy.size() / 2; i < noisy.size() / 2 + noisy.size() / 20; ++i)
        noisy[i] = static_cast<uint8_t>(random());
    variants.emplace_back("5 % random bytes in the middle", noisy);
    std::vector<uint8_t> flipped = clean;
    flipped[417 * 10 + 1] ^= 0x08; // frame 10 claims MPEG-2
    variants.emplace_back("a flipped header bit", flipped);
    std::vector<uint8_t> tagOnly = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 0};
    tagOnly.resize(10 + 256, 0xAB);
    variants.emplace_back("only an ID3v2 tag", tagOnly);
    variants.emplace_back("one byte", std::vector<uint8_t>{0xFF});

    for (const auto& [strWhat, bytes] : variants) {
        SCOPED_TRACE(strWhat);
        CTempFile file(bytes);
        const SRun run = Play(file.Path());
        EXPECT_GE(run.result.exitCode, 0) << "the player died";
        EXPECT_EQ(run.result.stdErr.find("runtime error"), std::string::npos) << run.result.stdErr;
        EXPECT_EQ(run.result.stdErr.find("Sanitizer"), std::string::npos) << run.result.stdErr;
        const std::string strExpected = TempPath(".wav");
        const ToolResult tool = RunTool(VIRELMO_DECODE_TOOL, {file.Path(), strExpected});
        if (tool.exitCode != 0) {
            // Nothing playable: the device opened and closed without sound.
            EXPECT_LE(run.wav.size(), 44u);
            continue;
        }
        const std::vector<uint8_t> expected = ReadWholeFile(strExpected);
        std::remove(strExpected.c_str());
        EXPECT_EQ(run.result.exitCode, 0) << run.result.stdErr;
        EXPECT_TRUE(run.wav == expected)
            << "played " << run.wav.size() << " bytes, expected " << expected.size();
    }

    // Paths that name no readable file: the open command's message, no sound.
    for (const std::string& strPath :
         {std::filesystem::temp_directory_path().string(), "/" + std::string(10050, 'q')}) {
        const SRun run = Play(strPath);
        EXPECT_NE(run.result.exitCode, 0);
        EXPECT_NE(run.result.stdErr.find("Не удалось открыть входной битстрим"), std::string::npos)
            << run.result.stdErr.substr(0, 300);
        EXPECT_TRUE(run.wav.empty());
    }
}

} // namespace
