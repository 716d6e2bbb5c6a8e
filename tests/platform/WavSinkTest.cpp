// The wav sink: the file holds exactly the bytes of the buffers played, in the stream's format.
#include "TestFiles.h"
#include "WaveOutTestSupport.h"
#include "platform/FileSinks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Builds the number from its highest byte down, so the bytes 44 AC read with nBytes 2 give 0xAC
// first and then 0xAC44, which is 44100. There is no bounds check: the caller must know that nAt +
// nBytes lies within the vector, as ReadWav does once it has seen 44 bytes.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t nAt, int nBytes)
{
    uint32_t n = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        n = (n << 8) | bytes[nAt + i];
    return n;
}

// The tests drive the sink only through the waveOut calls and read the file back after the device
// has closed.
class WavSinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_strPath = TempPath(".wav");
    }
    void TearDown() override
    {
        // Notifications still on their way are delivered first, so that none is left over for the
        // next test; the sink setting is shared by the whole process and is cleared for the same
        // reason.
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
        std::remove(m_strPath.c_str());
    }

    QString Path() const { return QString::fromStdString(m_strPath); }

    // Plays the buffers through a wav sink to the end and closes the device.
    void Play(const WAVEFORMATEX& format, std::vector<std::unique_ptr<STestBuffer>>& buffers,
              bool bFast)
    {
        WaveOutSetSink(MakeWavSink(Path(), bFast));
        // The recorder may be local because the device is opened and closed again within this one
        // call.
        CNotificationRecorder target;
        PlayBuffers(format, buffers, target);
    }

    // Checks the 44-byte header against the format and returns the data that follows it.
    std::vector<uint8_t> ReadWav(const WAVEFORMATEX& format)
    {
        const std::vector<uint8_t> file = ReadWholeFile(m_strPath);
        EXPECT_GE(file.size(), 44u);
        // EXPECT_GE reports a short file but does not leave the function, so this return keeps the
        // reads below within the vector.
        if (file.size() < 44)
            return {};
        const uint32_t nData = Le(file, 40, 4);
        EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
        // The RIFF size leaves out its own 8 bytes of tag and size but counts the pad byte: 11
        // data bytes make a file of 44 + 11 + 1 = 56 bytes and a RIFF size of 48.
        EXPECT_EQ(Le(file, 4, 4), file.size() - 8);
        EXPECT_EQ(Le(file, 16, 4), 16u);
        EXPECT_EQ(Le(file, 20, 2), WAVE_FORMAT_PCM);
        EXPECT_EQ(Le(file, 22, 2), format.nChannels);
        EXPECT_EQ(Le(file, 24, 4), format.nSamplesPerSec);
        EXPECT_EQ(Le(file, 28, 4), format.nAvgBytesPerSec);
        EXPECT_EQ(Le(file, 32, 2), format.nBlockAlign);
        EXPECT_EQ(Le(file, 34, 2), format.wBitsPerSample);
        EXPECT_EQ(file.size(), 44 + nData + (nData & 1)) << "data plus its pad byte";
        // Taking nData bytes leaves the pad byte out. The minimum keeps the range inside the file
        // when the header claims more than is there.
        return std::vector<uint8_t>(file.begin() + 44,
                                    file.begin() + 44 + std::min<size_t>(nData, file.size() - 44));
    }

    std::string m_strPath;
};

// The expected data, in the order of queuing. Empty buffers add nothing, so a run of only empty
// ones must equal the empty data of a file that is all header.
std::vector<uint8_t> Concatenate(const std::vector<std::unique_ptr<STestBuffer>>& buffers)
{
    std::vector<uint8_t> bytes;
    for (const auto& pBuffer : buffers)
        bytes.insert(bytes.end(), pBuffer->data.begin(), pBuffer->data.end());
    return bytes;
}

TEST_F(WavSinkTest, FileHoldsExactlyTheQueuedBytesInTheStreamsFormat)
{
    struct Case
    {
        const char* pszName;
        WAVEFORMATEX format;
        std::vector<size_t> sizes;
        bool bFast;
    };
    // The odd sizes add up to 11 bytes, which brings in the pad byte. The real-time case plays
    // 1600 bytes at 88200 a second, so it takes only about 18 ms.
    const Case cases[] = {
        {"stereo 16 bit, fast", PcmFormat(44100), {4608, 0, 4608, 2304, 0, 1536}, true},
        {"mono 8 bit, odd sizes, fast", PcmFormat(8000, 1, 8), {3, 0, 1, 7}, true},
        {"stereo 16 bit, real time", PcmFormat(22050), {400, 0, 800, 400}, false},
        {"nothing played", PcmFormat(32000), {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::unique_ptr<STestBuffer>> buffers;
        // The second argument is taken from the size before the push, so it runs 1, 2, 3 and
        // differs for each buffer.
        for (size_t n : c.sizes)
            buffers.push_back(
                std::make_unique<STestBuffer>(n, static_cast<int>(buffers.size()) + 1));
        Play(c.format, buffers, c.bFast);
        EXPECT_EQ(ReadWav(c.format), Concatenate(buffers));
    }
    EXPECT_FALSE(WaveSinkHasFailed());
}

TEST_F(WavSinkTest, BuffersGivenBackByResetAreNotWritten)
{
    // Real-time pacing with ten-second buffers: the reset comes long before any has played.
    const WAVEFORMATEX format = PcmFormat(8000, 1, 8);
    WaveOutSetSink(MakeWavSink(Path(), false));
    CNotificationRecorder target;
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    STestBuffer buffers[2] = {STestBuffer(80000, 1), STestBuffer(80000, 2)};
    for (STestBuffer& buffer : buffers) {
        ASSERT_EQ(waveOutPrepareHeader(h, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // Notifications come in order, so once the close has arrived the count of returned buffers is
    // final.
    ASSERT_TRUE(PumpUntil([&] { return target.Count(MM_WOM_CLOSE) == 1; }));
    EXPECT_EQ(target.Count(MM_WOM_DONE), 2);
    // ReadWav still checks the header here: a reset before anything has played must leave a
    // complete WAV with a data size of 0.
    EXPECT_TRUE(ReadWav(format).empty());
}

TEST_F(WavSinkTest, OneDeviceAtATimeAndAnUnwritablePathFailsTheOpen)
{
    const WAVEFORMATEX format = PcmFormat(44100);
    WaveOutSetSink(MakeWavSink(Path(), true));
    CNotificationRecorder target;
    HWAVEOUT hFirst = nullptr;
    HWAVEOUT hSecond = nullptr;
    ASSERT_EQ(waveOutOpen(&hFirst, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(&hSecond, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_ALLOCATED);
    ASSERT_EQ(waveOutClose(hFirst), MMSYSERR_NOERROR);
    // Nothing is pumped between the close and this open: the device is free as soon as
    // waveOutClose returns, before its notification is delivered.
    ASSERT_EQ(waveOutOpen(&hSecond, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(hSecond), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([&] { return target.Count(MM_WOM_CLOSE) == 2; }));

    WaveOutSetSink(MakeWavSink(QStringLiteral("/nonexistent-folder/out.wav"), true));
    HWAVEOUT hBad = nullptr;
    // The failed open must name the path on stderr; the capture lasts until GetCapturedStderr
    // below.
    testing::internal::CaptureStderr();
    EXPECT_EQ(waveOutOpen(&hBad, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_ERROR);
    const std::string strError = testing::internal::GetCapturedStderr();
    EXPECT_NE(strError.find("/nonexistent-folder/out.wav"), std::string::npos) << strError;
    EXPECT_EQ(hBad, nullptr);
    EXPECT_TRUE(WaveSinkHasFailed());
    WaveOutDeliverNotifications();
    // Still the two opens that succeeded: neither the refused second open nor the unwritable path
    // announced a device.
    EXPECT_EQ(target.Count(MM_WOM_OPEN), 2);
}

} // namespace
