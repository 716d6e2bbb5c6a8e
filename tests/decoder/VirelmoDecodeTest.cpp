// virelmo-decode: the player's PCM as a WAV file, its summary line and its errors.
#include "BitWriter.h"
#include "Layer3Writer.h"
#include "TestFiles.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdlib.h>

namespace {

const std::string g_tool = VIRELMO_DECODE_TOOL;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST(VirelmoDecode, WritesTheFramesAsAStereoWav)
{
    // Five silent MPEG-2 Layer III frames at 22.05 kHz mono: the first frame found, then every
    // following frame; 576 stereo pairs each.
    FrameHeaderFields h;
    h.id = 0;
    h.mode = 3;
    h.bitrateIndex = 8;
    CBitWriter w;
    for (int i = 0; i < 5; ++i)
        PutSilentFrame(w, h);
    CTempFile in(w.Bytes());
    std::string out = TempPath(".wav");
    ToolResult r = RunTool(g_tool, {in.Path(), out});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_NE(r.stdErr.find("5 frames played"), std::string::npos) << r.stdErr;
    auto wav = ReadWholeFile(out);
    ASSERT_EQ(wav.size(), 44u + 5 * 576 * 4);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav[22], 2);            // always two channels
    EXPECT_EQ(Le32(wav, 24), 22050u); // at the stream's rate
    EXPECT_EQ(Le32(wav, 28), 4 * 22050u);
    EXPECT_EQ(Le32(wav, 40), 5u * 576 * 4);
    std::filesystem::remove(out);

    // --raw writes the same samples without the header.
    r = RunTool(g_tool, {"--raw", in.Path(), out});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    auto raw = ReadWholeFile(out);
    EXPECT_EQ(raw, std::vector<uint8_t>(wav.begin() + 44, wav.end()));
    std::filesystem::remove(out);
}

TEST(VirelmoDecode, RefusedFramesAreCountedAndNotWritten)
{
    // Two good frames, a Layer III frame that cannot be decoded (window switching with block
    // type 0: result 0), two headers with the reserved layer (no frames at all: passed over),
    // and two good frames.
    FrameHeaderFields good;
    Layer3FrameFields broken;
    broken.gr[0][0].window_switching_flag = 1;
    broken.gr[0][0].block_type = 0;
    FrameHeaderFields joint;
    joint.layer = 4;
    joint.mode = 1;
    FrameHeaderFields stereo;
    stereo.layer = 4;
    CBitWriter w;
    PutSilentFrame(w, good);
    PutSilentFrame(w, good);
    PutLayer3Frame(w, broken, {});
    PutHeader(w, joint);
    PutHeader(w, stereo);
    PutSilentFrame(w, good);
    PutSilentFrame(w, good);
    CTempFile in(w.Bytes());
    std::string out = TempPath(".wav");
    ToolResult r = RunTool(g_tool, {"--raw", in.Path(), out});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_NE(r.stdErr.find("4 frames played"), std::string::npos) << r.stdErr;
    EXPECT_NE(r.stdErr.find("1 (result 0), 0 (result 2)"), std::string::npos) << r.stdErr;
    EXPECT_EQ(ReadWholeFile(out).size(), 4u * 1152 * 4);
    std::filesystem::remove(out);
}

TEST(VirelmoDecode, ClearErrorsAndNonZeroExit)
{
    CTempFile empty(std::vector<uint8_t>{});
    CTempFile junk(std::vector<uint8_t>(3000, 0x55));
    CBitWriter w;
    PutSilentFrame(w, FrameHeaderFields{});
    PutSilentFrame(w, FrameHeaderFields{});
    CTempFile good(w.Bytes());
    std::string out = TempPath(".wav");
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"/nonexistent/in.mp3", out}, "cannot open input"},
        {{std::filesystem::temp_directory_path().string(), out}, "cannot open input"},
        {{std::string(10000, 'x'), out}, "path too long"},
        {{empty.Path(), out}, "no playable MPEG audio frame"},
        {{junk.Path(), out}, "no playable MPEG audio frame"},
        {{good.Path(), "/nonexistent/dir/out.wav"}, "cannot write output"},
        {{good.Path()}, "usage"},
        {{"--bogus", good.Path(), out}, "usage"},
    };
    for (const Case& c : cases) {
        ToolResult r = RunTool(g_tool, c.args);
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_NE(r.stdErr.find(c.message), std::string::npos) << r.stdErr;
        // One clear line, not a flood.
        EXPECT_LE(std::count(r.stdErr.begin(), r.stdErr.end(), '\n'), 4) << r.stdErr;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

namespace {

// An output that is the input, by its name or another, would destroy it: refused, exit 3.
TEST(VirelmoDecode, AnOutputThatIsTheInputIsRefusedAndTheInputKept)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    CTempFile input(bytes);
    const std::string strLink = TempPath(".link.mp3");
    ASSERT_TRUE(std::filesystem::exists(input.Path()));
    std::filesystem::create_hard_link(input.Path(), strLink);
    for (const std::string& strOut : {input.Path(), strLink}) {
        const ToolResult r = RunTool(g_tool, {input.Path(), strOut});
        EXPECT_EQ(r.exitCode, 3) << r.stdErr;
        EXPECT_NE(r.stdErr.find("it is the input file"), std::string::npos) << r.stdErr;
        EXPECT_EQ(ReadWholeFile(input.Path()), bytes);
    }
    std::filesystem::remove(strLink);
}

} // namespace

TEST(VirelmoDecode, NamesAfterADoubleDashAreFilesAlsoWhenTheyStartWithADash)
{
    CBitWriter w;
    PutSilentFrame(w, FrameHeaderFields{});
    PutSilentFrame(w, FrameHeaderFields{});
    // A folder of this run's own: test runs of several builds share the temporary folder.
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "virelmo-decode-dashes-XXXXXX").string();
    ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
    const std::filesystem::path dir = strTemplate;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        const std::vector<uint8_t>& bytes = w.Bytes();
        FILE* pFile = std::fopen("-in.mp3", "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    // Without the double dash such a name is an unknown option; after it, a file, for the
    // output too; options stop there.
    const ToolResult refused = RunTool(g_tool, {"-in.mp3", "out.wav"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.stdErr.find("usage"), std::string::npos);
    const ToolResult played = RunTool(g_tool, {"--raw", "--", "-in.mp3", "-out.raw"});
    EXPECT_EQ(played.exitCode, 0) << played.stdErr;
    EXPECT_EQ(ReadWholeFile("-out.raw").size(), 2u * 1152 * 4);
    const ToolResult late = RunTool(g_tool, {"--", "-in.mp3", "--raw", "out.wav"});
    EXPECT_EQ(late.exitCode, 2);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

TEST(VirelmoDecode, GaplessWritesTheSoundWithoutTheEncodersDelayAndPadding)
{
    // The LAME file of a 3 s source: 117 frames with the information frame. Trimmed, it is the
    // source's 132300 samples, cut from the whole output after the information frame, the
    // encoder's 576 samples and the decoder's 529.
    const std::string strLame = FixturePath("vbr-l3-44k-xing.mp3");
    const std::vector<uint8_t> whole = DecodedPcmWithTool(strLame);
    ASSERT_EQ(whole.size(), 117u * 1152 * 4);
    const std::string out = TempPath(".raw");
    ToolResult r = RunTool(g_tool, {"--gapless", "--raw", strLame, out});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    const std::vector<uint8_t> trimmed = ReadWholeFile(out);
    ASSERT_EQ(trimmed.size(), 132300u * 4);
    EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), whole.begin() + (1152 + 576 + 529) * 4));
    EXPECT_NE(r.stdErr.find("3.00 s of audio"), std::string::npos) << r.stdErr;

    // A file that tells nothing of its encoder's gap is written whole.
    const std::string strPlain = FixturePath("l3-44k-stereo-128.mp3");
    r = RunTool(g_tool, {"--raw", "--gapless", strPlain, out});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_EQ(ReadWholeFile(out), DecodedPcmWithTool(strPlain));
    std::filesystem::remove(out);
}
