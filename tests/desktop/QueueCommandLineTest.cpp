// Several files on the player's command line: `virelmo --play A B --audio wav:OUT --fast
// --exit-when-done` writes A's PCM and then B's, byte for byte what virelmo-decode writes for
// each, and quits after the last; a file that cannot be played is skipped with one line.
#include "TestFiles.h"
#include "ToolRunner.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct SRun
{
    ToolResult result;
    std::vector<uint8_t> wav;
};

SRun PlayAll(const std::vector<std::string>& files)
{
    const std::string strOut = TempPath(".wav");
    std::vector<std::string> args = {"--play"};
    args.insert(args.end(), files.begin(), files.end());
    for (const char* pszArg : {"--audio", "", "--fast", "--exit-when-done"})
        args.push_back(pszArg);
    args[args.size() - 3] = "wav:" + strOut;
    SRun run;
    run.result = RunTool(VIRELMO_PLAYER, args);
    run.wav = ReadWholeFile(strOut);
    std::remove(strOut.c_str());
    return run;
}

TEST(QueueCommandLineTest, TheFilesPlayOneAfterTheOtherIntoOneWavFile)
{
    const std::string strA = FixturePath("l3-44k-stereo-128.mp3");
    const std::string strB = FixturePath("l2-44k-mono-96.mp2");
    const SRun run = PlayAll({strA, strB});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.stdErr;

    std::vector<uint8_t> expected = DecodedPcmWithTool(strA);
    const std::vector<uint8_t> b = DecodedPcmWithTool(strB);
    expected.insert(expected.end(), b.begin(), b.end());
    ASSERT_GT(run.wav.size(), WAV_HEADER_BYTES);
    const std::vector<uint8_t> played(run.wav.begin() + WAV_HEADER_BYTES, run.wav.end());
    EXPECT_TRUE(played == expected)
        << "played " << played.size() << " bytes, expected " << expected.size();
    // The header counts all of it.
    const uint32_t nDataBytes = run.wav[40] | run.wav[41] << 8 | run.wav[42] << 16 |
                                static_cast<uint32_t>(run.wav[43]) << 24;
    EXPECT_EQ(nDataBytes, expected.size());
}

// The piece of tools/make-fixtures.sh: 3 s of two sweeps at 44.1 kHz, cut in three at these
// samples, each part and the whole encoded by lame with its LAME tag.
constexpr size_t PIECE_PAIRS = 132300;
constexpr size_t PIECE_JOINS[] = {44100, 101430};

// The largest step from one sample to the next, in either channel, over pairs [nFrom, nTo).
int LargestStep(const std::vector<int16_t>& pcm, size_t nFrom, size_t nTo)
{
    int nLargest = 0;
    for (size_t n = std::max<size_t>(nFrom, 1); n < nTo && 2 * n + 1 < pcm.size(); ++n) {
        for (size_t ch = 0; ch < 2; ++ch)
            nLargest = std::max(nLargest, std::abs(pcm[2 * n + ch] - pcm[2 * n - 2 + ch]));
    }
    return nLargest;
}

TEST(QueueCommandLineTest, APieceCutInThreePlaysAsTheWholeWithoutAGapOrAClick)
{
    const std::vector<std::string> parts = {
        FixturePath("gapless-1.mp3"), FixturePath("gapless-2.mp3"), FixturePath("gapless-3.mp3")};
    const SRun run = PlayAll(parts);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.stdErr;
    const std::vector<int16_t> played = WavSamples(run.wav);

    // The first part starts and the last one ends as each plays alone; between them, every
    // sample of each part's sound and nothing else: the padding at the end of one and the
    // delays at the start of the next are gone, and the length is the source's to the sample.
    size_t nLead = 0;
    size_t nTail = 0;
    const std::vector<uint8_t> expected = JoinedPcmWithTool(parts, &nLead, &nTail);
    ASSERT_EQ(played.size() * 2, expected.size());
    EXPECT_TRUE(std::memcmp(played.data(), expected.data(), expected.size()) == 0);
    ASSERT_EQ(played.size() / 2 - nLead - nTail, PIECE_PAIRS);
    EXPECT_EQ(nLead, 1152u + 576 + 529); // the information frame and the two delays

    // Against the whole piece encoded at once: the same sound within the codec's error, no
    // gap and no click where the parts meet.
    const std::vector<uint8_t> wholeBytes = GaplessPcmWithTool(FixturePath("gapless-whole.mp3"));
    ASSERT_EQ(wholeBytes.size(), 4 * PIECE_PAIRS);
    std::vector<int16_t> whole(2 * PIECE_PAIRS);
    std::memcpy(whole.data(), wholeBytes.data(), wholeBytes.size());
    const std::vector<int16_t> piece(played.begin() + static_cast<long>(2 * nLead),
                                     played.begin() + static_cast<long>(2 * (nLead + PIECE_PAIRS)));
    constexpr size_t NEAR = 2048; // the encoders' own error at the cuts reaches this far
    const auto fnNearJoin = [&](size_t n, size_t nWithin) {
        return std::any_of(std::begin(PIECE_JOINS), std::end(PIECE_JOINS), [&](size_t nJoin) {
            return n + nWithin >= nJoin && n < nJoin + nWithin;
        });
    };
    double dSquares = 0.0;
    int nLargestAway = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        const int nDiff = std::abs(piece[i] - whole[i]);
        dSquares += static_cast<double>(nDiff) * nDiff;
        if (!fnNearJoin(i / 2, NEAR) && i / 2 + NEAR < PIECE_PAIRS)
            nLargestAway = std::max(nLargestAway, nDiff);
    }
    EXPECT_LT(std::sqrt(dSquares / static_cast<double>(piece.size())), 200.0); // -44 dB
    EXPECT_LT(nLargestAway, 200);
    // A gap of silence or a jump to other sound steps by up to the sweeps' peak (16384); the
    // cuts' own error steps by less than twice the sweeps' steps elsewhere.
    constexpr size_t WITHIN = 64;
    int nStepElsewhere = 0;
    for (size_t n = 1; n + 1 < PIECE_PAIRS; ++n) {
        if (!fnNearJoin(n, WITHIN))
            nStepElsewhere = std::max(nStepElsewhere, LargestStep(piece, n, n + 1));
    }
    for (const size_t nJoin : PIECE_JOINS) {
        SCOPED_TRACE(nJoin);
        EXPECT_LT(LargestStep(piece, nJoin - WITHIN, nJoin + WITHIN), 2 * nStepElsewhere);
    }
}

TEST(QueueCommandLineTest, AFileThatCannotBePlayedIsSkippedWithOneLine)
{
    const std::string strA = FixturePath("l3-44k-mono-64.mp3");
    const std::string strMissing = TempPath("-no-such-file.mp3");
    // A WAV file has one sampling rate: a file at another one cannot join it.
    const std::string strOtherRate = FixturePath("l3-48k-stereo-128.mp3");
    const std::string strB = FixturePath("l3-44k-stereo-128.mp3");
    const SRun run = PlayAll({strA, strMissing, strOtherRate, strB});
    // Played, with files skipped: the run says that not all went well.
    EXPECT_EQ(run.result.exitCode, 4) << run.result.stdErr;

    const std::string& strErr = run.result.stdErr;
    const size_t nMissing = strErr.find(strMissing);
    ASSERT_NE(nMissing, std::string::npos) << strErr;
    EXPECT_NE(strErr.find("Не удалось открыть входной битстрим"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find(strOtherRate), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("Не удалось открыть звуковое устройство"), std::string::npos) << strErr;

    std::vector<uint8_t> expected = DecodedPcmWithTool(strA);
    const std::vector<uint8_t> b = DecodedPcmWithTool(strB);
    expected.insert(expected.end(), b.begin(), b.end());
    ASSERT_GT(run.wav.size(), WAV_HEADER_BYTES);
    EXPECT_TRUE(std::vector<uint8_t>(run.wav.begin() + WAV_HEADER_BYTES, run.wav.end()) ==
                expected);

    // Nothing of it can be played: the run says so and fails.
    const SRun none = PlayAll({strMissing, strMissing + "2"});
    EXPECT_EQ(none.result.exitCode, 1) << none.result.stdErr;
    EXPECT_NE(none.result.stdErr.find("nothing was played"), std::string::npos)
        << none.result.stdErr;
}

// The exit status sums up the whole queue: 0 when every file played, 4 when some did and some
// were skipped (wherever they stand in it), 1 when none did. A file that holds no MPEG audio is
// skipped with the reason it is given when opened alone.
TEST(QueueCommandLineTest, TheExitStatusCountsEveryFileSkipped)
{
    const std::string strMusic = FixturePath("l3-44k-mono-64.mp3");
    const std::string strBursts = FixturePath("l3-44k-stereo-128.mp3");
    const std::string strText = "Shopping list: bread, milk, tea.\n";
    const CTempFile notes(std::vector<uint8_t>(strText.begin(), strText.end()), ".txt");
    const CTempFile fake(std::vector<uint8_t>(strText.begin(), strText.end()), ".mp3");
    struct SCase
    {
        std::vector<std::string> files;
        int nExit;
        int nSkipped; // lines on stderr that name a skipped file
    };
    const SCase cases[] = {
        {{strMusic, notes.Path()}, 4, 1},           {{notes.Path(), strMusic}, 4, 1},
        {{strMusic, fake.Path(), strBursts}, 4, 1}, {{strMusic, strBursts}, 0, 0},
        {{notes.Path(), fake.Path()}, 1, 2},
    };
    for (const SCase& c : cases) {
        std::string strTrace;
        for (const std::string& strFile : c.files)
            strTrace += strFile + " ";
        SCOPED_TRACE(strTrace);
        const SRun run = PlayAll(c.files);
        EXPECT_EQ(run.result.exitCode, c.nExit) << run.result.stdErr;
        const std::string& strErr = run.result.stdErr;
        int nSkipped = 0;
        for (size_t n = strErr.find("Файл пропущен"); n != std::string::npos;
             n = strErr.find("Файл пропущен", n + 1))
            ++nSkipped;
        EXPECT_EQ(nSkipped, c.nSkipped) << strErr;
        if (c.nSkipped > 0) {
            EXPECT_NE(strErr.find("не найден звук MPEG"), std::string::npos) << strErr;
            EXPECT_EQ(strErr.find("Входной битстрим пуст"), std::string::npos) << strErr;
        }
    }
}

// A folder plays as a drop of it does: its MPEG audio files by name, the others left out.
TEST(QueueCommandLineTest, AFolderPlaysItsMpegAudioFilesByName)
{
    const std::string strDir = TempPath("-folder");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(strDir)));
    const std::string strA = FixturePath("l3-44k-mono-64.mp3");
    const std::string strB = FixturePath("l3-44k-stereo-128.mp3");
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(strB), QString::fromStdString(strDir + "/2 b.mp3")));
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(strA), QString::fromStdString(strDir + "/1 a.MP3")));
    QFile notes(QString::fromStdString(strDir + "/0 notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not sound\n");
    notes.close();

    const SRun run = PlayAll({strDir});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.stdErr;
    std::vector<uint8_t> expected = DecodedPcmWithTool(strA);
    const std::vector<uint8_t> b = DecodedPcmWithTool(strB);
    expected.insert(expected.end(), b.begin(), b.end());
    ASSERT_GT(run.wav.size(), WAV_HEADER_BYTES);
    EXPECT_TRUE(std::vector<uint8_t>(run.wav.begin() + WAV_HEADER_BYTES, run.wav.end()) ==
                expected);

    // A folder without any: nothing to play.
    const std::string strEmpty = TempPath("-empty-folder");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(strEmpty)));
    const SRun none = PlayAll({strEmpty});
    EXPECT_EQ(none.result.exitCode, 1) << none.result.stdErr;
    EXPECT_NE(none.result.stdErr.find("holds no MPEG audio files"), std::string::npos)
        << none.result.stdErr;
    QDir(QString::fromStdString(strDir)).removeRecursively();
    QDir(QString::fromStdString(strEmpty)).removeRecursively();
}

} // namespace
