// A stream fed from outside as the decoder's input: the bounded byte store, and decoding from it
// in uneven pieces giving exactly what decoding the same bytes as a file gives, with the decoder
// waiting (reading nothing) while too few bytes have come.
#include "TestFiles.h"
#include "decoder/ByteStream.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// What one DecodeFrame gave: its result and the PCM of a decoded frame.
struct SFrameOutput
{
    int nResult;
    std::vector<short> pcm;
    bool operator==(const SFrameOutput&) const = default;
};

SFrameOutput TakeOutput(const CMpegAudioDecoder& d, int nResult)
{
    SFrameOutput out{nResult, {}};
    if (nResult == CMpegAudioDecoder::FRAME_DECODED)
        out.pcm.assign(d.m_pcmBuffer, d.m_pcmBuffer + 2 * d.m_nSamples);
    return out;
}

std::vector<SFrameOutput> DecodeFile(const std::string& strPath)
{
    CMpegAudioDecoder d;
    EXPECT_TRUE(d.Open(strPath));
    std::vector<SFrameOutput> outputs;
    do {
        outputs.push_back(TakeOutput(d, d.DecodeFrame()));
    } while (!d.m_nStreamEnd);
    return outputs;
}

// Feeds bytes in pieces of the sizes given in turn, a piece each time the decoder waits, and
// ends the stream after the last; the store is smaller than the file, so it wraps round.
std::vector<SFrameOutput> DecodeStream(const std::vector<uint8_t>& bytes,
                                       const std::vector<size_t>& pieces, int* pWaits)
{
    CByteStream stream(3 * CMpegAudioDecoder::STREAM_RESERVE_BYTES);
    CMpegAudioDecoder d;
    EXPECT_TRUE(d.OpenStream(&stream));
    std::vector<SFrameOutput> outputs;
    size_t nFed = 0;
    size_t nPiece = 0;
    *pWaits = 0;
    do {
        const int nResult = d.DecodeFrame();
        if (nResult == CMpegAudioDecoder::FRAME_NEED_INPUT) {
            ++*pWaits;
            const long long nReadBefore = stream.BytesRead();
            // Fed until the store is full or the bytes run out, as a reader with more waiting.
            while (nFed < bytes.size() && stream.Room() > 0) {
                const size_t nSize =
                    std::min(pieces[nPiece++ % pieces.size()], bytes.size() - nFed);
                nFed += stream.Write(bytes.data() + nFed, nSize);
                if (!d.InputIsWaiting())
                    break;
            }
            if (nFed == bytes.size())
                stream.MarkEnded();
            EXPECT_EQ(stream.BytesRead(), nReadBefore) << "a waiting decoder read from the stream";
            continue;
        }
        outputs.push_back(TakeOutput(d, nResult));
    } while (!d.m_nStreamEnd);
    return outputs;
}

TEST(ByteStream, KeepsOrderAcrossTheRingAndTakesOnlyWhatFits)
{
    CByteStream stream(10);
    std::vector<unsigned char> in(25);
    std::iota(in.begin(), in.end(), 1);
    std::vector<unsigned char> out;
    size_t nWritten = 0;
    unsigned char piece[7];
    // Writes of 4 and reads of 3 bring the head round the block several times.
    while (out.size() < in.size()) {
        nWritten += stream.Write(in.data() + nWritten, std::min<size_t>(4, in.size() - nWritten));
        const size_t n = stream.Read(piece, 3);
        out.insert(out.end(), piece, piece + n);
        ASSERT_LE(stream.Available(), stream.Capacity());
    }
    EXPECT_EQ(out, in);
    EXPECT_EQ(stream.Write(in.data(), 25), 10u); // only what fits
    EXPECT_EQ(stream.Room(), 0u);
    stream.MarkEnded();
    EXPECT_EQ(stream.Read(piece, 7), 7u); // what is held is still read after the end
    EXPECT_EQ(stream.Write(in.data(), 1), 0u);
    stream.Reset();
    EXPECT_FALSE(stream.Ended());
    EXPECT_EQ(stream.Available(), 0u);
    EXPECT_EQ(stream.Write(in.data(), 3), 3u);
}

class StreamDecode : public testing::TestWithParam<const char*>
{
};

TEST_P(StreamDecode, GivesWhatTheFileGives)
{
    const std::string strPath = FixturePath(GetParam());
    const std::vector<uint8_t> bytes = ReadWholeFile(strPath);
    const std::vector<SFrameOutput> file = DecodeFile(strPath);
    int nWaits = 0;
    // Pieces of network sizes, from a single byte to more than the reserve.
    const std::vector<SFrameOutput> stream =
        DecodeStream(bytes, {1, 997, 1460, 4096, 13, 9000}, &nWaits);
    ASSERT_EQ(stream.size(), file.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_TRUE(stream[i] == file[i]) << "call " << i;
    EXPECT_GE(nWaits, 1);
}

const char* const s_streamCases[] = {
    "l3-44k-stereo-128.mp3", "l3-22k-joint-64.mp3",     "l3-8k-mono-16.mp3",
    "l2-44k-stereo-128.mp2", "l2-24k-joint-crc-64.mp2", "ff-l3-32k-stereo-640.mp3",
    "vbr-l3-44k-xing.mp3",
};

INSTANTIATE_TEST_SUITE_P(Fixtures, StreamDecode, testing::ValuesIn(s_streamCases));

TEST(StreamInput, WaitsWithoutReadingUntilTheReserveOrTheEnd)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    CByteStream stream(64 * 1024);
    CMpegAudioDecoder d;
    ASSERT_TRUE(d.OpenStream(&stream));
    EXPECT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_NEED_INPUT);
    stream.Write(bytes.data(), CMpegAudioDecoder::STREAM_RESERVE_BYTES - 1);
    EXPECT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_NEED_INPUT);
    EXPECT_EQ(stream.BytesRead(), 0);
    EXPECT_EQ(d.m_nStreamEnd, 0);
    // Once ended, the few bytes held are decoded to their end.
    stream.MarkEnded();
    int nDecoded = 0;
    while (!d.m_nStreamEnd) {
        const int nResult = d.DecodeFrame();
        ASSERT_NE(nResult, CMpegAudioDecoder::FRAME_NEED_INPUT);
        nDecoded += nResult == CMpegAudioDecoder::FRAME_DECODED;
    }
    EXPECT_GT(nDecoded, 10);
}

TEST(StreamInput, EmptyEndedStreamEndsAndCannotBePositioned)
{
    CByteStream stream(1024);
    stream.MarkEnded();
    CMpegAudioDecoder d;
    ASSERT_TRUE(d.OpenStream(&stream));
    EXPECT_FALSE(d.SeekInput(0, -1));
    EXPECT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    EXPECT_NE(d.m_nStreamEnd, 0);
    // A file opened afterwards no longer reads the stream.
    ASSERT_TRUE(d.Open(FixturePath("l3-44k-stereo-128.mp3")));
    EXPECT_FALSE(d.InputIsWaiting());
    EXPECT_EQ(d.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
    EXPECT_EQ(d.OpenStream(nullptr), false);
}

} // namespace
