// What a header found by the search must prove before its frame is taken: a run of three
// headers of its stream, or the end of the audio (the input, a tag) after fewer; legal fields in
// Layers I and II; and a search that gives up after SEARCH_LIMIT_BYTES without a frame.
#include "BitWriter.h"
#include "Layer12Frames.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

using namespace l12;

std::vector<uint8_t> SilentFrames(int nFrames, const FrameHeaderFields& h = FrameHeaderFields{})
{
    CBitWriter w;
    for (int i = 0; i < nFrames; ++i)
        PutSilentFrame(w, h);
    return w.Bytes();
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes without a sync word that end the audio in no way a tag would.
std::vector<uint8_t> Junk(size_t n)
{
    std::vector<uint8_t> junk(n);
    for (size_t i = 0; i < n; ++i)
        junk[i] = static_cast<uint8_t>(0x11 + i % 7);
    return junk;
}

struct Result
{
    int nPlayed = 0;
    long long nBytesRead = 0; // how far into the file the decoder read
};

Result Play(const std::vector<uint8_t>& bytes, const std::string& suffix = ".mp3")
{
    CTempFile file(bytes, suffix);
    auto d = std::make_unique<CMpegAudioDecoder>();
    Result r;
    EXPECT_TRUE(d->Open(file.Path()));
    for (int guard = 0; guard < 100000; ++guard) {
        const int nResult = d->DecodeFrame();
        if (d->m_nStreamEnd)
            break;
        r.nPlayed += nResult == CMpegAudioDecoder::FRAME_DECODED;
    }
    r.nBytesRead = std::ftell(d->m_pFile);
    return r;
}

// The tags that may follow a file's last frame.
std::vector<uint8_t> Id3v1Tag()
{
    std::vector<uint8_t> tag(128, ' ');
    tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
    return tag;
}

// An APE tag of one item, "Title", whose value is the given bytes.
std::vector<uint8_t> ApeTag(bool bHeader, const std::vector<uint8_t>& value = {'H', 'i'})
{
    const uint32_t nSize = static_cast<uint32_t>(32 + 8 + 6 + value.size());
    auto block = [nSize](uint32_t nFlags) {
        std::vector<uint8_t> b = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
        for (uint32_t v : {2000u, nSize, 1u, nFlags, 0u, 0u})
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return b;
    };
    std::vector<uint8_t> item;
    for (int i = 0; i < 4; ++i)
        item.push_back(static_cast<uint8_t>(value.size() >> (8 * i)));
    item = Concat(item, {0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0});
    item = Concat(item, value);
    std::vector<uint8_t> tag;
    if (bHeader)
        tag = block(0xA0000000u);
    tag = Concat(tag, item);
    return Concat(tag, block(bHeader ? 0x80000000u : 0u));
}

std::vector<uint8_t> Lyrics3v2Tag(const std::vector<uint8_t>& lyrics = {'l', 'a'})
{
    std::string body = "LYRICSBEGININD0000210LYR";
    char field[8];
    std::snprintf(field, sizeof(field), "%05zu", lyrics.size());
    body += field;
    body.append(lyrics.begin(), lyrics.end());
    std::snprintf(field, sizeof(field), "%06zu", body.size());
    const std::string tag = body + field + "LYRICS200";
    return std::vector<uint8_t>(tag.begin(), tag.end());
}

std::vector<uint8_t> Lyrics3v1Tag(const std::vector<uint8_t>& lyrics = {'l', 'a'})
{
    std::vector<uint8_t> tag = {'L', 'Y', 'R', 'I', 'C', 'S', 'B', 'E', 'G', 'I', 'N'};
    tag = Concat(tag, lyrics);
    return Concat(tag, {'L', 'Y', 'R', 'I', 'C', 'S', 'E', 'N', 'D'});
}

} // namespace

TEST(FrameConfirm, AStreamStartsWithARunOfThreeHeadersOrEndsSooner)
{
    struct Case
    {
        int nFrames;
        std::vector<uint8_t> after;
        int nPlayed;
        const char* what;
    };
    const Case cases[] = {
        {1, {}, 1, "one frame, then the end of the file"},
        {2, {}, 2, "two frames, then the end"},
        {1, Junk(3), 1, "one frame and three bytes"},
        {1, Junk(500), 0, "one frame, then junk"},
        {2, Junk(500), 0, "two frames, then junk: two headers prove nothing"},
        {3, Junk(500), 3, "three frames, then junk"},
        {1, ApeTag(true), 1, "one frame and an APE tag"},
        {1, ApeTag(false), 1, "one frame and an APE tag without a header"},
        {1, Id3v1Tag(), 1, "one frame and an ID3v1 tag"},
        {2, Concat(ApeTag(true), Id3v1Tag()), 2, "two frames, an APE and an ID3v1 tag"},
        {1, Lyrics3v2Tag(), 1, "one frame and a Lyrics3 v2 tag"},
        {1, Concat(Lyrics3v1Tag(), Id3v1Tag()), 1, "one frame, Lyrics3 v1 and ID3v1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Play(Concat(SilentFrames(c.nFrames), c.after)).nPlayed, c.nPlayed) << c.what;
        // Behind junk the same holds: the search passed over bytes.
        EXPECT_EQ(Play(Concat(Concat(Junk(100), SilentFrames(c.nFrames)), c.after)).nPlayed,
                  c.nPlayed)
            << c.what << ", after junk";
    }
}

TEST(FrameConfirm, TagsAtTheEndAreNotSearched)
{
    // The texts of the trailing tags hold frames of the stream (as a picture's or a lyric's
    // bytes can look like them); they are never decoded, also where the file has no ID3v1 tag
    // to end it.
    const auto audio = ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2"));
    const int nPlain = Play(audio).nPlayed;
    const auto starts = WalkFrameStarts(audio);
    ASSERT_GT(starts.size(), 4u);
    const std::vector<uint8_t> frames(audio.begin(), audio.begin() + static_cast<long>(starts[4]));
    const std::vector<uint8_t> tags[] = {
        ApeTag(true, frames), ApeTag(false, frames), Lyrics3v2Tag(frames),
        Concat(Lyrics3v1Tag(frames), Id3v1Tag()), Concat(ApeTag(true, frames), Id3v1Tag())};
    for (const auto& tag : tags)
        EXPECT_EQ(Play(Concat(audio, tag)).nPlayed, nPlain);
}

TEST(FrameConfirm, AFirstLayer12FrameWithForbiddenFieldsIsPassedOver)
{
    // Three protected Layer I or II frames; the first is damaged in one of the ways no encoder
    // writes. It is passed over, and the stream starts at the second frame.
    const RefAllocTable table = LoadAllocTable(0);
    FrameHeaderFields h; // 48 kHz stereo 384 kbit/s: table 0
    h.layer = 2;
    h.samplingIndex = 1;
    h.bitrateIndex = 14;
    h.protection = 0;
    FrameHeaderFields h1;
    h1.layer = 1;
    h1.samplingIndex = 1;
    h1.bitrateIndex = 14;
    h1.protection = 0;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> first;
        std::vector<uint8_t> rest;
    };
    auto layer2 = [&](int nSeed, auto change) {
        Layer2Frame f;
        f.h = h;
        FillLayer2(f, table, static_cast<uint32_t>(nSeed));
        change(f);
        return WriteLayer2(f, table);
    };
    auto layer1 = [&](auto change) {
        Layer1Frame f;
        f.h = h1;
        f.alloc[0][0] = f.alloc[1][0] = 3;
        FillLayer1(f, 5);
        change(f);
        return WriteLayer1(f);
    };
    const std::vector<uint8_t> rest2 =
        Concat(layer2(2, [](Layer2Frame&) {}), layer2(3, [](Layer2Frame&) {}));
    const std::vector<uint8_t> rest1 =
        Concat(layer1([](Layer1Frame&) {}), layer1([](Layer1Frame&) {}));
    const Case cases[] = {
        {"Layer II, a wrong check word", layer2(1, [](Layer2Frame& f) { f.bBadCrc = true; }),
         rest2},
        {"Layer II, scale factor 63", layer2(1, [](Layer2Frame& f) { f.scfWritten[0][0][0] = 63; }),
         rest2},
        {"Layer II, a code beyond its levels",
         layer2(1, [](Layer2Frame& f) { f.alloc[0][0] = 2, f.code[0][0][0][0] = 7; }), rest2},
        {"Layer I, allocation 15", layer1([](Layer1Frame& f) { f.alloc[0][1] = 15; }), rest1},
        {"Layer I, a code of all ones", layer1([](Layer1Frame& f) { f.code[3][0][0] = 15; }),
         rest1},
        {"Layer I, a wrong check word", layer1([](Layer1Frame& f) { f.bBadCrc = true; }), rest1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Play(Concat(c.first, c.rest)).nPlayed, 2) << c.what;
        // The same frame inside a stream is taken as it stands.
        EXPECT_EQ(Play(Concat(Concat(c.rest, c.first), c.rest)).nPlayed, 5) << c.what;
    }
}

TEST(FrameConfirm, TheSearchGivesUpAfterItsLimit)
{
    // A stream followed by zeros, as a download in progress leaves it: the file is made sparse,
    // so its gigabytes cost nothing; the decoder stops reading a little past the limit.
    const auto audio = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    const int nFrames = Play(audio).nPlayed;
    const std::string path = TempPath(".mp3");
    FILE* pFile = std::fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fwrite(audio.data(), 1, audio.size(), pFile);
    std::fclose(pFile);
    ASSERT_EQ(truncate(path.c_str(), 1LL << 30), 0);
    {
        auto d = std::make_unique<CMpegAudioDecoder>();
        ASSERT_TRUE(d->Open(path));
        int nPlayed = 0;
        while (d->DecodeFrame() != CMpegAudioDecoder::FRAME_INPUT_ENDED)
            ++nPlayed;
        EXPECT_EQ(nPlayed, nFrames);
        EXPECT_NE(d->m_nStreamEnd, 0);
        EXPECT_LT(std::ftell(d->m_pFile), static_cast<long>(audio.size()) +
                                              CMpegAudioDecoder::SEARCH_LIMIT_BYTES +
                                              CMpegAudioDecoder::INBUF_SIZE);
    }
    std::remove(path.c_str());

    // Random junk between frames: under the limit the stream goes on behind it, over the limit
    // it ends there.
    std::mt19937 random(3);
    for (const long long nJunk : {1LL << 20, CMpegAudioDecoder::SEARCH_LIMIT_BYTES + 1000}) {
        std::vector<uint8_t> junk(static_cast<size_t>(nJunk));
        for (uint8_t& b : junk)
            b = static_cast<uint8_t>(random());
        const Result r = Play(Concat(Concat(audio, junk), audio));
        EXPECT_EQ(r.nPlayed, nJunk < CMpegAudioDecoder::SEARCH_LIMIT_BYTES ? 2 * nFrames : nFrames)
            << nJunk << " bytes of junk";
    }
}
