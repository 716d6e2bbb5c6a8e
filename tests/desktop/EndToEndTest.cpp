// The player from its command line: `virelmo --play F --audio wav:OUT --fast --exit-when-done`
// must write exactly the PCM that virelmo-decode writes for F, byte for byte, for every fixture.
// This goes through the open command, the whole buffer cycle, its end and the close.
#include "FixtureSignals.h"
#include "TestFiles.h"
#include "ToolRunner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A run on the sound device ends while its closing signal (most of a second of tones) still
// sounds: the tones play out on their own thread, which ends before the program does, and the
// run exits by itself with its status.
TEST(EndToEndTest, ARunEndingWhileItsClosingSignalSoundsExitsWithItsStatus)
{
    std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2"));
    bytes.resize(10 * 418); // ten frames, a quarter of a second
    CTempFile file(bytes, ".mp2");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const ToolResult result =
        RunTool(PlayerPath(), {"--play", file.Path(), "--audio", "sdl", "--exit-when-done"});
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(result.exitCode, 0) << result.stdErr;
    EXPECT_EQ(result.stdErr.find("virelmo:"), std::string::npos) << result.stdErr;
}

// Names whose bytes are not UTF-8 name their files, to play and to write.
TEST(EndToEndTest, FileNamesThatAreNotUtf8AreKeptAsTheirBytes)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    const std::string strIn = TempPath("-caf\xe9.mp3");
    const std::string strOut = TempPath("-caf\xe9.wav");
    {
        std::ofstream file(strIn, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const ToolResult result = RunTool(
        PlayerPath(), {"--play", strIn, "--audio", "wav:" + strOut, "--fast", "--exit-when-done"});
    EXPECT_EQ(result.exitCode, 0) << result.stdErr;
    EXPECT_TRUE(ReadWholeFile(strOut) == DecodeWithTool(strIn));
    std::remove(strIn.c_str());
    std::remove(strOut.c_str());
}

// A WAV output that is a file to play would replace it: the run is refused before it starts.
TEST(EndToEndTest, AWavOutputThatIsAFileToPlayIsRefusedAndTheFileKept)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    const CTempFile input(bytes);
    const ToolResult result =
        RunTool(PlayerPath(), {"--play", input.Path(), "--audio", "wav:" + input.Path(), "--fast",
                               "--exit-when-done"});
    EXPECT_EQ(result.exitCode, 3) << result.stdErr;
    EXPECT_NE(result.stdErr.find("is a file to play"), std::string::npos) << result.stdErr;
    EXPECT_EQ(ReadWholeFile(input.Path()), bytes);
}

// SIGINT or SIGTERM (Ctrl+C, a logout) ends the run as Exit does: the WAV output's header gives
// exactly the sound written, and the run ends of itself rather than by the signal.
TEST(EndToEndTest, ASignalEndsTheRunAsExitDoesWithTheWavHeaderWritten)
{
    for (const int nSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(nSignal);
        const std::string strOut = TempPath(".wav");
        QProcess player;
        player.start(
            QString::fromStdString(PlayerPath()),
            {QStringLiteral("--play"),
             QString::fromStdString(std::string(VIRELMO_SOURCE_DIR) + "/" + DEMO_SIGNAL.file),
             QStringLiteral("--audio"), QString::fromStdString("wav:" + strOut),
             QStringLiteral("--exit-when-done")});
        ASSERT_TRUE(player.waitForStarted(10000));
        // In real time: some sound has been written, the rest is still to come.
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && QFileInfo(QString::fromStdString(strOut)).size() < 20000)
            player.waitForFinished(20);
        ASSERT_EQ(player.state(), QProcess::Running);
        ASSERT_EQ(kill(static_cast<pid_t>(player.processId()), nSignal), 0);
        ASSERT_TRUE(player.waitForFinished(20000));
        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);

        const std::vector<uint8_t> wav = ReadWholeFile(strOut);
        std::remove(strOut.c_str());
        ASSERT_GT(wav.size(), 44u);
        const uint32_t nData =
            wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<uint32_t>(wav[43]) << 24;
        EXPECT_EQ(nData + 44u, wav.size());
        EXPECT_LT(wav.size(), 24u * 4 * 44100) << "the whole piece was written";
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

// An unattended run over a folder of what a user may have: each run ends by itself, a file
// with MPEG audio plays with status 0 and nothing on stderr, and any other file ends with
// status 1 and one line on stderr that names it and says that it holds no MPEG audio.
TEST(EndToEndTest, AnUnattendedRunOverMixedFilesNeverWaitsAndSaysWhatHappened)
{
    // A 44.1 kHz 16-bit stereo WAV header for 8000 data bytes.
    std::vector<uint8_t> wave = {'R', 'I', 'F',  'F',  0x64, 0x1F, 0,    0,    'W',  'A', 'V',
                                 'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                 2,   0,   0x44, 0xAC, 0,    0,    0x10, 0xB1, 2,    0,   4,
                                 0,   16,  0,    'd',  'a',  't',  'a',  0x40, 0x1F, 0,   0};
    for (int i = 0; i < 2000; ++i) {
        // A loud square wave: full-scale samples are runs of one-bits.
        const uint8_t nHigh = (i / 50) % 2 ? 0x7F : 0x80;
        for (const uint8_t nByte : {uint8_t{0xFF}, nHigh, uint8_t{0xFF}, nHigh})
            wave.push_back(nByte);
    }
    const std::string strText = "A shopping list: bread, milk.\n";
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        bool bMpegAudio;
    } files[] = {
        {"song.mp3", ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3")), true},
        {"song.mp2", ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")), true},
        {"sound.wav", wave, false},
        {"notes.txt", std::vector<uint8_t>(strText.begin(), strText.end()), false},
        {"empty.mp3", {}, false},
    };

    const std::filesystem::path folder = TempPath("-mixed");
    std::filesystem::create_directory(folder);
    for (const auto& file : files) {
        SCOPED_TRACE(file.pszName);
        const std::string strPath = (folder / file.pszName).string();
        std::ofstream(strPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()),
                   static_cast<std::streamsize>(file.bytes.size()));
        const ToolResult result = RunTool(
            PlayerPath(), {"--play", strPath, "--audio", "null", "--fast", "--exit-when-done"});
        if (file.bMpegAudio) {
            EXPECT_EQ(result.exitCode, 0) << result.stdErr;
            EXPECT_EQ(result.stdErr.find("V - "), std::string::npos) << result.stdErr;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result.stdErr;
        // Qt may remark on the environment; of the player's own lines there is this one.
        const std::string strLine = "Virelmo: В файле " + strPath +
                                    " не найден звук MPEG. "
                                    "V - No MPEG audio was found in the file - 145.\n";
        EXPECT_NE(result.stdErr.find(strLine), std::string::npos) << result.stdErr;
        EXPECT_EQ(result.stdErr.find("V - "), result.stdErr.rfind("V - ")) << result.stdErr;
        EXPECT_EQ(result.stdErr.find("virelmo:"), std::string::npos) << result.stdErr;
    }
    std::filesystem::remove_all(folder);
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

    // Paths that name no readable file: the open command's message, no sound. (A folder plays
    // the MPEG audio files it holds, as a drop of it does.)
    for (const std::string& strPath : {std::string("/dev/null"), "/" + std::string(10050, 'q')}) {
        const SRun run = Play(strPath);
        EXPECT_NE(run.result.exitCode, 0);
        EXPECT_NE(run.result.stdErr.find("Не удалось открыть входной битстрим"), std::string::npos)
            << run.result.stdErr.substr(0, 300);
        EXPECT_TRUE(run.wav.empty());
    }
}

} // namespace
