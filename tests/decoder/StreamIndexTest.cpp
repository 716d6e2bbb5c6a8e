// The stream index: where a file's length comes from (information frame, bitrate, header walk),
// the frame count each way gives, and where it places frames for seeking.
#include "decoder/StreamIndex.h"
#include "FreeFormatStreams.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ESource = CMpegStreamIndex::ESource;

// Frames the decoder plays from the file: every frame that decodes before the end.
long long DecodedFrames(const std::string& strPath)
{
    CMpegAudioDecoder decoder;
    if (!decoder.Open(strPath))
        return -1;
    long long nFrames = 0;
    for (;;) {
        const int nResult = decoder.DecodeFrame();
        if (decoder.m_nStreamEnd)
            break;
        nFrames += nResult == CMpegAudioDecoder::FRAME_DECODED;
    }
    return nFrames;
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, long long nAt)
{
    const size_t i = static_cast<size_t>(nAt);
    return (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
           (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
}

TEST(StreamIndexTest, TheLengthComesFromTheInformationFrameTheBitrateOrAWalk)
{
    struct SCase
    {
        const char* pszFile;
        ESource eSource;
        int nInformationFrames; // frames the decoder plays that are no audio (the Info frame)
        double dSeconds;        // the length, to a frame
    };
    const SCase cases[] = {
        {"l3-44k-stereo-128.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"l3-48k-stereo-128.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"l3-22k-joint-64.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"l3-8k-mono-16.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"l3-44k-id3v2.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"l3-44k-junk.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"l2-44k-stereo-128.mp2", ESource::ConstantBitrate, 0, 2.0},
        {"ff-l3-44k-stereo-256.mp3", ESource::ConstantBitrate, 0, 2.0},
        {"vbr-l3-44k-bands.mp3", ESource::HeaderWalk, 0, 3.0},
        {"vbr-l3-44k-xing.mp3", ESource::Xing, 1, 3.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszFile);
        const std::string strPath = FixturePath(c.pszFile);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(strPath));
        EXPECT_EQ(index.Source(), c.eSource);
        while (!index.Walk(1 << 20)) {
        }
        EXPECT_EQ(index.FrameCount() + c.nInformationFrames, DecodedFrames(strPath));
        // The encoders pad the end to a whole frame and start ahead of the source.
        const double dFrame = static_cast<double>(index.FirstFrame().nSamplesPerFrame) /
                              index.FirstFrame().nSamplingRate;
        EXPECT_GE(index.Seconds(), c.dSeconds);
        EXPECT_LE(index.Seconds(), c.dSeconds + 3 * dFrame);
    }
}

TEST(StreamIndexTest, FilesWithoutAFrameAreRefused)
{
    CMpegStreamIndex index;
    EXPECT_FALSE(index.Open(FixturePath("empty.mp3")));
    EXPECT_EQ(index.Source(), ESource::None);
    EXPECT_FALSE(index.Open(FixturePath("no-such-file.mp3")));
    const CTempFile text(std::vector<uint8_t>(5000, 'x'));
    EXPECT_FALSE(index.Open(text.Path()));
    EXPECT_EQ(index.FrameCount(), 0);
}

TEST(StreamIndexTest, TheWalkFindsEveryFrameExactlyAlsoInSmallSteps)
{
    const std::string strPath = FixturePath("vbr-l3-44k-bands.mp3");
    const std::vector<uint8_t> bytes = ReadWholeFile(strPath);
    CMpegStreamIndex index;
    ASSERT_TRUE(index.Open(strPath));
    EXPECT_FALSE(index.IsComplete());
    int nSteps = 0;
    while (!index.Walk(1000)) {
        ++nSteps;
        // While it walks, the count is an estimate from what has been walked.
        EXPECT_GT(index.FrameCount(), 50);
        EXPECT_LT(index.FrameCount(), 250);
    }
    EXPECT_GT(nSteps, 20);
    EXPECT_TRUE(index.OffsetsAreExact());
    // Each frame starts where the one before it ends, with a header of the stream's format.
    SMpegFrameShape shape;
    long long nExpected = 0;
    for (long long n = 0; n < index.FrameCount(); ++n) {
        ASSERT_EQ(index.FrameOffset(n), nExpected) << n;
        ASSERT_TRUE(ReadFrameShape(WordAt(bytes, nExpected), shape)) << n;
        nExpected += shape.nFrameBytes;
    }
    EXPECT_EQ(nExpected, static_cast<long long>(bytes.size()));
    EXPECT_EQ(index.FrameOffset(index.FrameCount()), nExpected);
    EXPECT_EQ(index.FrameOffset(-5), 0);
}

TEST(StreamIndexTest, TheXingTableOfContentsPlacesFramesNearTheirStart)
{
    // The Xing file is the walked file behind a 417-byte information frame.
    CMpegStreamIndex walked;
    ASSERT_TRUE(walked.Open(FixturePath("vbr-l3-44k-bands.mp3")));
    while (!walked.Walk(1 << 20)) {
    }
    CMpegStreamIndex xing;
    ASSERT_TRUE(xing.Open(FixturePath("vbr-l3-44k-xing.mp3")));
    EXPECT_TRUE(xing.HasInformationFrame());
    EXPECT_EQ(xing.AudioStart(), 417);
    EXPECT_EQ(xing.FrameOffset(0), 417);
    ASSERT_EQ(xing.FrameCount(), walked.FrameCount());
    // The table has one entry per percent of the time: within about one frame of 256 kbit/s.
    for (long long n = 0; n < xing.FrameCount(); n += 7) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(static_cast<double>(xing.FrameOffset(n) - 417),
                    static_cast<double>(walked.FrameOffset(n)), 900.0);
    }
    // Walked, the places are exact; the length stays the header's.
    while (!xing.Walk(1 << 20)) {
    }
    EXPECT_TRUE(xing.OffsetsAreExact());
    EXPECT_EQ(xing.Source(), ESource::Xing);
    ASSERT_EQ(xing.FrameCount(), walked.FrameCount());
    for (long long n = 0; n < xing.FrameCount(); ++n)
        ASSERT_EQ(xing.FrameOffset(n) - 417, walked.FrameOffset(n)) << n;
}

// Junk in front of a stream of audio that holds headers of the stream's own kind: a lone
// header followed, one frame on, by a second (a header that the next one confirms, but no
// run of three), among other bytes.
std::vector<uint8_t> FalseHeaderPair(uint32_t nWord, int nFrameBytes, uint8_t nFill)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(2 * nFrameBytes + 37), nFill);
    for (int nAt : {0, nFrameBytes}) {
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(nAt + i)] = static_cast<uint8_t>(nWord >> (24 - 8 * i));
    }
    return bytes;
}

TEST(StreamIndexTest, TheFirstFrameIsTheOneTheDecoderTakesAfterJunk)
{
    const std::vector<uint8_t> audio = ReadWholeFile(FixturePath("l3-48k-stereo-128.mp3"));
    const uint32_t nWord = WordAt(audio, 0);
    SMpegFrameShape shape;
    ASSERT_TRUE(ReadFrameShape(nWord, shape));
    const long long nDecodedAlone = DecodedFrames(FixturePath("l3-48k-stereo-128.mp3"));

    // Random bytes with the stream's header in them here and there, and one pair.
    std::vector<uint8_t> random(3000);
    uint32_t nSeed = 20270104;
    for (uint8_t& b : random) {
        nSeed = nSeed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(nSeed >> 24);
    }
    for (size_t nAt : {100u, 700u, 1500u}) {
        for (int i = 0; i < 4; ++i)
            random[nAt + static_cast<size_t>(i)] = static_cast<uint8_t>(nWord >> (24 - 8 * i));
    }
    const std::vector<uint8_t> pair = FalseHeaderPair(nWord, shape.nFrameBytes, 0);
    std::copy(pair.begin(), pair.end(), random.begin() + 2000);
    // An ID3v2 tag of 20 bytes of body.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(30, 0);
    const std::vector<uint8_t> taggedPair = FalseHeaderPair(nWord, shape.nFrameBytes, 0x55);
    tagged.insert(tagged.end(), taggedPair.begin(), taggedPair.end());

    struct SCase
    {
        const char* pszName;
        std::vector<uint8_t> junk;
    };
    const SCase cases[] = {
        {"random bytes holding headers", random},
        {"a header that one more confirms", FalseHeaderPair(nWord, shape.nFrameBytes, 0)},
        {"an ID3v2 tag, then such a header", tagged},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bytes = c.junk;
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        const CTempFile file(bytes);
        ASSERT_EQ(DecodedFrames(file.Path()), nDecodedAlone);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        EXPECT_EQ(index.AudioStart(), static_cast<long long>(c.junk.size()));
        while (!index.Walk(1 << 20)) {
        }
        EXPECT_EQ(index.FrameCount(), nDecodedAlone);
        EXPECT_EQ(index.FrameOffset(10), static_cast<long long>(c.junk.size()) + 10 * 384);
    }
}

TEST(StreamIndexTest, AVbriHeaderGivesTheLengthAndItsTablePlacesFrames)
{
    // A VBRI information frame written in front of the walked file: a silent frame of the
    // first frame's header with the VBRI header 32 bytes after it, a table of contents of one
    // entry per 10 frames in units of 2 bytes.
    const std::vector<uint8_t> audio = ReadWholeFile(FixturePath("vbr-l3-44k-bands.mp3"));
    CMpegStreamIndex walked;
    ASSERT_TRUE(walked.Open(FixturePath("vbr-l3-44k-bands.mp3")));
    while (!walked.Walk(1 << 20)) {
    }
    const long long nFrames = walked.FrameCount();
    // A 128 kbit/s frame of the stream's format, without padding: 417 bytes.
    uint32_t nHeader = (WordAt(audio, 0) & ~0x0000F200u) | (9u << 12);
    SMpegFrameShape shape;
    ASSERT_TRUE(ReadFrameShape(nHeader, shape));
    std::vector<uint8_t> frame(static_cast<size_t>(shape.nFrameBytes), 0);
    for (int i = 0; i < 4; ++i)
        frame[static_cast<size_t>(i)] = static_cast<uint8_t>(nHeader >> (24 - 8 * i));
    std::vector<uint8_t> vbri = {'V', 'B', 'R', 'I', 0, 1, 0, 0, 0, 50};
    const auto fnPut = [&vbri](uint32_t nValue, int nBytes) {
        for (int i = nBytes - 1; i >= 0; --i)
            vbri.push_back(static_cast<uint8_t>(nValue >> (8 * i)));
    };
    const int nPerEntry = 10;
    const int nEntries = static_cast<int>(nFrames / nPerEntry);
    fnPut(static_cast<uint32_t>(audio.size() + frame.size()), 4);
    fnPut(static_cast<uint32_t>(nFrames), 4);
    fnPut(static_cast<uint32_t>(nEntries), 2);
    fnPut(2, 2); // scale
    fnPut(2, 2); // bytes per entry
    fnPut(nPerEntry, 2);
    for (int e = 0; e < nEntries; ++e) {
        const long long nBytes =
            walked.FrameOffset((e + 1) * nPerEntry) - walked.FrameOffset(e * nPerEntry);
        fnPut(static_cast<uint32_t>(nBytes / 2), 2);
    }
    std::copy(vbri.begin(), vbri.end(), frame.begin() + 36);
    std::vector<uint8_t> file = frame;
    file.insert(file.end(), audio.begin(), audio.end());
    const CTempFile temp(file);

    CMpegStreamIndex index;
    ASSERT_TRUE(index.Open(temp.Path()));
    EXPECT_EQ(index.Source(), ESource::Vbri);
    EXPECT_EQ(index.FrameCount(), nFrames);
    EXPECT_EQ(index.AudioStart(), shape.nFrameBytes);
    for (int e = 0; e <= nEntries; ++e) {
        // At each entry the table is exact to its 2-byte unit; between entries it interpolates.
        const long long n = e * nPerEntry;
        EXPECT_NEAR(static_cast<double>(index.FrameOffset(n)),
                    static_cast<double>(walked.FrameOffset(n) + shape.nFrameBytes), 2.0 * e + 1)
            << n;
    }
}

TEST(StreamIndexTest, FreeFormatFramesAreMeasuredAsTheDecoderMeasuresThem)
{
    // The encoders' free-format files, and streams made so that a length the decoder refuses
    // (a false header inside every frame, frames beyond 640 kbit/s) or padding misread would
    // set the index apart from what plays.
    struct SCase
    {
        const char* pszWhat;
        const char* pszFixture; // or null for the stream
        SFreeFormatStream stream;
        bool bOpens;
    };
    const SCase cases[] = {
        {"", "ff-l3-44k-stereo-256.mp3", {}, true},
        {"", "ff-l3-32k-stereo-640.mp3", {}, true},
        {"", "ff-l2-44k-stereo-256.mp2", {}, true},
        {"", "ff-l2-48k-mono-80.mp2", {}, true},
        {"", "ff-l2-44k-stereo-64.mp2", {}, true},
        {"", "ff-l2-32k-mono-48.mp2", {}, true},
        {"", "ff-l2-48k-stereo-96.mp2", {}, true},
        {"a false header at below 8 kbit/s", nullptr, {.nFalseHeaderAt = 30}, true},
        {"a false header that no third one follows", nullptr, {.nFalseHeaderAt = 40}, true},
        {"the first frame padded", nullptr, {.nPaddedInTen = 5}, true},
        {"a long stream of mostly padded frames",
         nullptr,
         {.nFrames = 400, .nPaddedInTen = 9},
         true},
        {"frames beyond 640 kbit/s", nullptr, {.nFrames = 20, .nUnpaddedBytes = 3000}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszFixture ? c.pszFixture : c.pszWhat);
        std::unique_ptr<CTempFile> temp;
        if (!c.pszFixture)
            temp = std::make_unique<CTempFile>(MakeFreeFormatStream(c.stream));
        const std::string strPath = c.pszFixture ? FixturePath(c.pszFixture) : temp->Path();

        CMpegAudioDecoder decoder;
        ASSERT_TRUE(decoder.Open(strPath));
        long long nDecoded = 0;
        int nFirstFrameBytes = 0;
        for (;;) {
            const int nResult = decoder.DecodeFrame();
            if (decoder.m_nStreamEnd)
                break;
            if (nResult == CMpegAudioDecoder::FRAME_DECODED && nDecoded++ == 0)
                nFirstFrameBytes = decoder.m_nFrameBits / 8;
        }

        CMpegStreamIndex index;
        ASSERT_EQ(index.Open(strPath), c.bOpens);
        if (!c.bOpens) {
            EXPECT_EQ(nDecoded, 0);
            continue;
        }
        EXPECT_EQ(index.Source(), ESource::ConstantBitrate);
        EXPECT_EQ(index.FirstFrame().nFrameBytes, nFirstFrameBytes);
        EXPECT_EQ(index.FrameCount(), nDecoded);
    }
}

TEST(StreamIndexTest, FrameShapesFollowTheHeader)
{
    struct SCase
    {
        uint32_t nWord;
        bool bValid;
        int nLayer, nRate, nBitrate, nSamples, nBytes;
    };
    const SCase cases[] = {
        {0xFFFB9000u, true, 3, 44100, 128, 1152, 417}, // MPEG-1 Layer III
        {0xFFFB9200u, true, 3, 44100, 128, 1152, 418}, // the same, padded
        {0xFFF38000u, true, 3, 22050, 64, 576, 208},   // MPEG-2 Layer III
        {0xFFE31000u, true, 3, 11025, 8, 576, 52},     // MPEG 2.5
        {0xFFFDA400u, true, 2, 48000, 192, 1152, 576}, // MPEG-1 Layer II
        {0xFFFFC000u, true, 1, 44100, 384, 384, 416},  // MPEG-1 Layer I, 104 slots of 4
        {0xFFFB0000u, true, 3, 44100, 0, 1152, 0},     // free format
        {0xFFFBF000u, false, 0, 0, 0, 0, 0},           // bitrate index 15
        {0xFFFB9C00u, false, 0, 0, 0, 0, 0},           // reserved rate
        {0xFFF99000u, false, 0, 0, 0, 0, 0},           // reserved layer
        {0xFFEB9000u, false, 0, 0, 0, 0, 0},           // reserved version
        {0x7FFB9000u, false, 0, 0, 0, 0, 0},           // no sync word
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nWord);
        SMpegFrameShape shape;
        ASSERT_EQ(ReadFrameShape(c.nWord, shape), c.bValid);
        if (!c.bValid)
            continue;
        EXPECT_EQ(shape.nLayer, c.nLayer);
        EXPECT_EQ(shape.nSamplingRate, c.nRate);
        EXPECT_EQ(shape.nBitrate, c.nBitrate);
        EXPECT_EQ(shape.nSamplesPerFrame, c.nSamples);
        EXPECT_EQ(shape.nFrameBytes, c.nBytes);
    }
}

} // namespace
