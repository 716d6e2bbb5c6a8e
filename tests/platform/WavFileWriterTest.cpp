// The WAV writer's header always says what the file holds: while writing (a killed run leaves a
// file that plays up to its last second), at the size limit, after a failed write; and an output
// never replaces a file the program is reading.
#include "platform/WavFileWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RATE = 8000;
constexpr size_t SECOND_BYTES = 4 * RATE;       // 16-bit stereo
constexpr uint64_t LIMIT_BYTES = 4294967256ull; // the whole samples a WAV file's sizes allow

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t nAt)
{
    return bytes[nAt] | bytes[nAt + 1] << 8 | bytes[nAt + 2] << 16 |
           static_cast<uint32_t>(bytes[nAt + 3]) << 24;
}

// The data size and the RIFF size the header on file gives.
std::pair<uint32_t, uint32_t> HeaderSizes(const std::string& strPath)
{
    std::vector<uint8_t> header(44);
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    EXPECT_NE(pFile, nullptr);
    if (!pFile)
        return {};
    EXPECT_EQ(std::fread(header.data(), 1, header.size(), pFile), header.size());
    std::fclose(pFile);
    return {Le32(header, 40), Le32(header, 4)};
}

long long FileSize(const std::string& strPath)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile)
        return -1;
    std::fseek(pFile, 0, SEEK_END);
    const long long nSize = std::ftell(pFile);
    std::fclose(pFile);
    return nSize;
}

class WavFileWriterTest : public testing::Test
{
protected:
    void TearDown() override { std::remove(m_strPath.c_str()); }
    std::string m_strPath = TempPath(".wav");
    std::vector<char> m_block = std::vector<char>(4608, 0x11);
};

TEST_F(WavFileWriterTest, TheHeaderFollowsEachSecondWrittenSoThatAStoppedRunLeavesAWav)
{
    CWavFileWriter writer(size_t{1} << 16);
    ASSERT_TRUE(writer.Create(m_strPath, RATE, 2, 16));
    EXPECT_EQ(HeaderSizes(m_strPath).first, 0u);
    uint64_t nWritten = 0;
    uint64_t nSeconds = 0;
    while (nWritten < 7 * SECOND_BYTES / 2) {
        ASSERT_TRUE(writer.Append(m_block.data(), m_block.size()));
        nWritten += m_block.size();
        // Read as a run killed here would leave it: the header gives whole blocks written up
        // to the last second passed, and the file holds at least that.
        const auto [nData, nRiff] = HeaderSizes(m_strPath);
        if (nWritten / SECOND_BYTES > nSeconds) {
            nSeconds = nWritten / SECOND_BYTES;
            EXPECT_EQ(nData, nWritten);
        }
        EXPECT_GE(nData + SECOND_BYTES, nWritten);
        EXPECT_EQ(nRiff, 36 + nData);
        EXPECT_GE(FileSize(m_strPath), 44 + static_cast<long long>(nData));
    }
    EXPECT_EQ(nSeconds, 3u);
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(HeaderSizes(m_strPath).first, nWritten);
    EXPECT_EQ(FileSize(m_strPath), static_cast<long long>(44 + nWritten));
}

TEST_F(WavFileWriterTest, WritingStopsExactlyAtTheLimitWithTheHeaderSayingSo)
{
    // A finished file taken up again just below the limit (the file is sparse).
    {
        CWavFileWriter writer;
        ASSERT_TRUE(writer.Create(m_strPath, RATE, 2, 16));
        ASSERT_TRUE(writer.Finish());
    }
    const uint64_t nBefore = LIMIT_BYTES - 1000;
    CWavFileWriter writer;
    ASSERT_TRUE(writer.Resume(m_strPath, RATE, 2, 16, nBefore));
    EXPECT_FALSE(writer.Append(m_block.data(), m_block.size()));
    EXPECT_EQ(writer.Failure(), CWavFileWriter::EFailure::TooLong);
    EXPECT_EQ(writer.DataBytes(), LIMIT_BYTES);
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(HeaderSizes(m_strPath), std::make_pair(static_cast<uint32_t>(LIMIT_BYTES),
                                                     static_cast<uint32_t>(36 + LIMIT_BYTES)));
    EXPECT_EQ(FileSize(m_strPath), static_cast<long long>(44 + LIMIT_BYTES));
}

TEST_F(WavFileWriterTest, AfterAFailedWriteTheHeaderGivesTheDataThatReachedTheFile)
{
    // A file that may grow no further than this, as a full disk would have it.
    constexpr rlim_t FILE_LIMIT = 44 + 10000;
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = FILE_LIMIT;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    CWavFileWriter writer(4096);
    bool bCreated = writer.Create(m_strPath, RATE, 2, 16);
    bool bFailed = false;
    for (int i = 0; i < 10 && bCreated && !bFailed; ++i)
        bFailed = !writer.Append(m_block.data(), m_block.size());
    const bool bFinished = writer.Finish();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(bCreated);
    EXPECT_TRUE(bFailed);
    EXPECT_FALSE(bFinished);
    EXPECT_EQ(writer.Failure(), CWavFileWriter::EFailure::Write);
    EXPECT_EQ(FileSize(m_strPath), static_cast<long long>(FILE_LIMIT));
    EXPECT_EQ(HeaderSizes(m_strPath).first, FILE_LIMIT - 44);
}

TEST_F(WavFileWriterTest, AnOutputThatIsAFileBeingReadIsRefusedAndLeftAsItIs)
{
    const std::vector<uint8_t> bytes(5000, 0x5A);
    const CTempFile input(bytes);
    const std::string strLink = TempPath(".link.mp3");
    ASSERT_EQ(link(input.Path().c_str(), strLink.c_str()), 0);
    {
        std::FILE* pReading = std::fopen(input.Path().c_str(), "rb");
        ASSERT_NE(pReading, nullptr);
        // By its own name and by another name of the same file.
        for (const std::string& strPath : {input.Path(), strLink}) {
            CWavFileWriter writer;
            EXPECT_FALSE(writer.Create(strPath, RATE, 2, 16)) << strPath;
            EXPECT_EQ(writer.Failure(), CWavFileWriter::EFailure::IsInput);
            EXPECT_FALSE(writer.Finish());
        }
        std::fclose(pReading);
    }
    EXPECT_EQ(ReadWholeFile(input.Path()), bytes);
    // Once nothing reads it, it is an output like any other.
    CWavFileWriter writer;
    EXPECT_TRUE(writer.Create(strLink, RATE, 2, 16));
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(FileSize(input.Path()), 44);
    std::remove(strLink.c_str());
}

// A device that takes any position, as /dev/null does for a run that only measures, takes the
// header at the end as a file would; only the file's own refreshes are left out.
TEST_F(WavFileWriterTest, ADeviceOutputSuchAsDevNullIsWrittenAndFinished)
{
    CWavFileWriter writer;
    ASSERT_TRUE(writer.Create("/dev/null", RATE, 2, 16));
    const std::vector<int16_t> samples(4 * RATE, 1000); // two seconds
    EXPECT_TRUE(writer.Append(samples.data(), 2 * samples.size()));
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(writer.Failure(), CWavFileWriter::EFailure::None);
}

} // namespace
