// The decoder's input: opening streams and the bit reader across buffer refills and the end.
#include "BitWriter.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> PatternBytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11 + (i >> 8));
    return bytes;
}

// The n bits of bytes starting at bit position pos, first bit most significant.
uint32_t ReferenceBits(const std::vector<uint8_t>& bytes, size_t pos, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos)
        v = (v << 1) | ((bytes[pos / 8] >> (7 - pos % 8)) & 1u);
    return v;
}

std::unique_ptr<CMpegAudioDecoder> OpenDecoder(const std::string& path)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    EXPECT_TRUE(d->Open(path));
    return d;
}

std::vector<std::pair<int, int>> g_beeps;
void RecordBeep(int nFrequency, int nDuration)
{
    g_beeps.emplace_back(nFrequency, nDuration);
}

} // namespace

TEST(BitReader, ReadsEveryBitInOrderAcrossRefills)
{
    // 5000 bytes need two refills of the 1792-byte buffer; widths vary to cross byte edges.
    auto bytes = PatternBytes(5000);
    CTempFile file(bytes);
    auto d = OpenDecoder(file.Path());
    const int widths[] = {1, 7, 12, 32, 3, 16, 9, 0, 24, 5, 31, 8};
    size_t pos = 0;
    for (int step = 0; pos + 32 <= bytes.size() * 8; ++step) {
        int n = widths[step % 12];
        ASSERT_EQ(static_cast<uint32_t>(d->GetBits(n)), ReferenceBits(bytes, pos, n))
            << "at bit " << pos << " reading " << n;
        pos += n;
        ASSERT_EQ(d->m_bInputEnd, 0);
    }
}

TEST(BitReader, OutOfRangeCountsReadNothing)
{
    auto bytes = PatternBytes(64);
    CTempFile file(bytes);
    auto d = OpenDecoder(file.Path());
    for (int n : {0, 33, -1, 1000}) {
        EXPECT_EQ(d->GetBits(n), 0) << n;
    }
    EXPECT_EQ(d->m_nFrameBits, 0);
    EXPECT_EQ(static_cast<uint32_t>(d->GetBits(16)), ReferenceBits(bytes, 0, 16));
    EXPECT_EQ(d->m_nFrameBits, 16);
}

TEST(BitReader, EndOfInputIsRaisedAfterTheLastByteAndStays)
{
    constexpr size_t FIRST = CMpegAudioDecoder::INBUF_SIZE; // bytes of the first fill
    constexpr size_t LATER = FIRST - 4;                     // bytes of every later fill
    for (size_t size : {size_t(1), size_t(100), FIRST - 3, FIRST - 2, FIRST - 1, FIRST, FIRST + 1,
                        FIRST + LATER - 3, FIRST + LATER - 1, FIRST + LATER, 3 * FIRST}) {
        auto bytes = PatternBytes(size);
        CTempFile file(bytes);
        auto d = OpenDecoder(file.Path());
        size_t nGood = 0;
        while (nGood < size + 8 && !d->m_bInputEnd) {
            int v = d->GetBits(8);
            if (!d->m_bInputEnd && nGood < size) {
                ASSERT_EQ(v, bytes[nGood]) << "size " << size << " byte " << nGood;
            }
            ++nGood;
        }
        EXPECT_TRUE(d->m_bInputEnd) << size;
        // Every byte of the file, wherever its end falls in the buffer, then one zero byte, and
        // the read after that finds the end.
        EXPECT_EQ(nGood, size + 2) << size;
        for (int i = 0; i < 2000; ++i)
            EXPECT_EQ(d->GetBits(32), 0);
        EXPECT_TRUE(d->m_bInputEnd);
    }
}

TEST(DecoderOpen, RefusesWhatCannotBeRead)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    struct Case
    {
        std::string path;
        int reason;
    };
    const Case cases[] = {
        {"/nonexistent/virelmo/file.mp3", ENOENT},
        {std::filesystem::temp_directory_path().string(), EISDIR},
        {std::string(10000, 'a'), ENAMETOOLONG},
        {std::string("/tmp/a\0b", 8), EINVAL},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(d->Open(c.path)) << c.path.substr(0, 40);
        EXPECT_EQ(d->m_nOpenError, c.reason) << c.path.substr(0, 40);
    }
    // A refused open leaves a decoder that reports the end at once.
    EXPECT_EQ(d->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    EXPECT_TRUE(d->m_nStreamEnd);
}

TEST(DecoderOpen, UnreadableFileIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    CTempFile file(PatternBytes(10));
    std::filesystem::permissions(file.Path(), std::filesystem::perms::none);
    auto d = std::make_unique<CMpegAudioDecoder>();
    EXPECT_FALSE(d->Open(file.Path()));
}

TEST(DecoderOpen, AcceptsLongAndCyrillicPaths)
{
    auto dir = std::filesystem::temp_directory_path() / "virelmo-путь-тест";
    std::filesystem::create_directories(dir);
    auto path = (dir / "песня.mp3").string();
    {
        CTempFile probe(PatternBytes(4));
        std::filesystem::copy_file(probe.Path(), path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    auto d = std::make_unique<CMpegAudioDecoder>();
    EXPECT_TRUE(d->Open(path));
    EXPECT_EQ(d->GetBits(8), PatternBytes(4)[0]);
    EXPECT_EQ(d->m_nOpenError, 0);

    // A path almost as long as the system allows (4096 bytes with its NUL) opens: nothing on
    // the way shortens or refuses it.
    auto deep = dir;
    while (deep.string().size() < 3800)
        deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string longPath = (deep / (std::string(4000 - deep.string().size(), 'f'))).string();
    ASSERT_GE(longPath.size(), 4000u);
    std::filesystem::copy_file(path, longPath);
    EXPECT_TRUE(d->Open(longPath)) << d->m_nOpenError;
    EXPECT_EQ(d->GetBits(8), PatternBytes(4)[0]);
    std::filesystem::remove_all(dir);
}

TEST(DecoderClose, SoundsFourBeepsThroughTheHook)
{
    g_beeps.clear();
    SetDecoderBeep(RecordBeep);
    {
        auto d = std::make_unique<CMpegAudioDecoder>();
        d->Close(); // closing without a stream still beeps
        CTempFile file(PatternBytes(10));
        EXPECT_TRUE(d->Open(file.Path()));
        d->Close();
        EXPECT_EQ(d->m_pFile, nullptr);
        EXPECT_EQ(d->m_pInBuf, nullptr);
    }
    SetDecoderBeep(nullptr);
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 2; ++i)
        for (int f : {1000, 2000, 1000, 2000})
            expected.emplace_back(f, 40);
    EXPECT_EQ(g_beeps, expected);
}
