// The WAV reader the signal comparisons rely on: good files of the shapes writers produce, and a
// clear refusal of anything else.
#include "WavReader.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Appends the lowest `bytes` bytes of value, least significant first: 44100 (0xAC44) in 2 bytes
// gives 44 AC. Higher bytes are dropped, and bytes must not exceed 4, the width of value.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// id must point to at least four characters; exactly four are written.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    // The size field leaves out the padding byte: a 5-byte body is announced as 5 but takes 6
    // bytes, so the next chunk starts at an even offset.
    PutLe(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
}

// The 16-byte body of a plain fmt chunk. Byte rate and frame size are derived from the arguments:
// 44100 Hz, 2 channels and 16 bits give 176400 and 4. Nothing is checked, so the refusal cases can
// pass in unusable values.
std::vector<uint8_t> FormatBody(int format, int channels, int rate, int bits)
{
    std::vector<uint8_t> b;
    PutLe(b, uint32_t(format), 2);
    PutLe(b, uint32_t(channels), 2);
    PutLe(b, uint32_t(rate), 4);
    PutLe(b, uint32_t(rate * channels * bits / 8), 4);
    PutLe(b, uint32_t(channels * bits / 8), 2);
    PutLe(b, uint32_t(bits), 2);
    return b;
}

std::vector<uint8_t> DataBody(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> b;
    // Negative samples go out as two's complement: -32768 becomes 00 80 and -1 becomes FF FF.
    for (int16_t s : samples)
        PutLe(b, uint16_t(s), 2);
    return b;
}

// Expects chunks already framed by PutChunk. The RIFF size covers the WAVE tag and the chunks, but
// not the 8 bytes of the RIFF header itself.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLe(out, uint32_t(chunks.size() + 4), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// Three stereo frames, left 0, 16384, -1 and right -32768, 32767, 1, covering both ends of the
// 16-bit range. Read as mono, the same data makes six frames.
const std::vector<int16_t> STEREO = {0, -32768, 16384, 32767, -1, 1};

} // namespace

TEST(WavReader, ReadsPlainAndExtensiblePcm)
{
    // Plain PCM with an odd-sized chunk (padded) between fmt and data.
    std::vector<uint8_t> plain;
    PutChunk(plain, "fmt ", FormatBody(1, 2, 44100, 16));
    PutChunk(plain, "LIST", {'I', 'N', 'F', 'O', 'x'});
    PutChunk(plain, "data", DataBody(STEREO));

    // WAVE_FORMAT_EXTENSIBLE naming PCM in its sub-format, mono at 22.05 kHz.
    std::vector<uint8_t> ext = FormatBody(0xFFFE, 1, 22050, 16);
    PutLe(ext, 22, 2);    // extension size
    PutLe(ext, 16, 2);    // valid bits
    PutLe(ext, 4, 4);     // channel mask
    PutLe(ext, 1, 2);     // sub-format GUID, first two bytes: PCM
    // resize fills only the new bytes: 26 are already there, so 14 are added. They are not the
    // real tail of the PCM GUID, so the test expects the first two bytes alone to decide.
    ext.resize(40, 0x55); // rest of the GUID
    std::vector<uint8_t> extensible;
    PutChunk(extensible, "fmt ", ext);
    PutChunk(extensible, "data", DataBody(STEREO));

    WavAudio wav;
    std::string error;
    ASSERT_TRUE(ParseWav(Riff(plain), wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samples, STEREO);
    EXPECT_EQ(wav.Frames(), 3u);
    // Dividing by 32768 makes -32768 exactly -1.0, while 32767 stays just below 1.0. These
    // quotients are exact in a double, so they can be compared for equality.
    EXPECT_EQ(ChannelSamples(wav, 0), (std::vector<double>{0.0, 0.5, -1.0 / 32768}));
    EXPECT_EQ(ChannelSamples(wav, 1), (std::vector<double>{-1.0, 32767.0 / 32768, 1.0 / 32768}));
    EXPECT_TRUE(ChannelSamples(wav, 2).empty());

    // wav still holds the stereo result here, so the checks below also show that a second parse
    // replaces the first.
    ASSERT_TRUE(ParseWav(Riff(extensible), wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, 22050);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.Frames(), 6u);

    // The same through a file.
    CTempFile file(Riff(plain), ".wav");
    // file has to stay in scope until this read is done, because its destructor removes the file.
    ASSERT_TRUE(ReadWav(file.Path(), wav, error)) << error;
    EXPECT_EQ(wav.samples, STEREO);
}

TEST(WavReader, RefusesWhatItCannotRead)
{
    std::vector<uint8_t> fmt;
    PutChunk(fmt, "fmt ", FormatBody(1, 2, 44100, 16));
    std::vector<uint8_t> data;
    PutChunk(data, "data", DataBody(STEREO));
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto chunk = [](const char* id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out;
        PutChunk(out, id, body);
        return out;
    };
    std::vector<uint8_t> truncated = Riff(join(fmt, data));
    // Only bytes are removed; the data chunk still announces 12 bytes while 9 remain.
    truncated.erase(truncated.end() - 3, truncated.end());
    std::vector<uint8_t> notRiff = Riff(join(fmt, data));
    notRiff[3] = 'X';
    // Three samples are 6 bytes, one and a half of the 4-byte frames that the stereo fmt chunk
    // describes.
    std::vector<uint8_t> halfFrame = chunk("data", DataBody({1, 2, 3}));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // A fragment that the error text must contain, which shows that the file was refused for
        // the intended reason and not for some other one.
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"not RIFF", notRiff, "not a RIFF/WAVE"},
        {"8-bit", Riff(join(chunk("fmt ", FormatBody(1, 2, 44100, 8)), data)), "not 16-bit"},
        {"float", Riff(join(chunk("fmt ", FormatBody(3, 2, 44100, 16)), data)), "format 3"},
        {"no channels", Riff(join(chunk("fmt ", FormatBody(1, 0, 44100, 16)), data)),
         "implausible"},
        {"short fmt", Riff(chunk("fmt ", std::vector<uint8_t>(12, 1))), "fmt chunk"},
        {"data first", Riff(join(data, fmt)), "before the fmt"},
        {"truncated data", truncated, "past the end"},
        {"half a frame", Riff(join(fmt, halfFrame)), "whole number"},
        {"no data", Riff(fmt), "no data chunk"},
        {"no fmt", Riff(chunk("LIST", {1, 2})), "no fmt chunk"},
    };
    for (const Case& c : cases) {
        WavAudio wav;
        // A value that no case contains, so finding 0 afterwards proves that the failed parse
        // reset audio instead of leaving it untouched.
        wav.channels = 9;
        std::string error;
        EXPECT_FALSE(ParseWav(c.bytes, wav, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(wav.channels, 0) << c.what;
        EXPECT_TRUE(wav.samples.empty()) << c.what;
    }

    // Files that cannot be read name the path.
    WavAudio wav;
    std::string error;
    // TempPath creates nothing, so there is no file at this path to open.
    const std::string missing = TempPath(".wav");
    EXPECT_FALSE(ReadWav(missing, wav, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    // A folder exists, and on some platforms it can even be opened like a file, with only the read
    // failing, so this covers a different failure from the missing path.
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(ReadWav(folder, wav, error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
}
