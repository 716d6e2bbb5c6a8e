// ID3 tags around the audio: a leading ID3v2 tag and a trailing ID3v1 tag are skipped, so bytes
// in them that look like sync words are never decoded as frames.
#include "BitWriter.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

struct Decoded
{
    std::vector<int16_t> pcm;
    int nFrames = 0;
};

Decoded DecodeAll(const std::vector<uint8_t>& bytes)
{
    CTempFile file(bytes);
    auto d = std::make_unique<CMpegAudioDecoder>();
    EXPECT_TRUE(d->Open(file.Path()));
    Decoded out;
    for (int guard = 0; guard < 100000; ++guard) {
        int nResult = d->DecodeFrame();
        if (d->m_nStreamEnd)
            break;
        if (nResult == 1) {
            ++out.nFrames;
            out.pcm.insert(out.pcm.end(), d->m_pcmBuffer, d->m_pcmBuffer + 2 * d->m_nSamples);
        }
    }
    return out;
}

// An ID3v2.3 tag whose body is bytes like a compressed picture's: many 0xFF 0xFx pairs.
std::vector<uint8_t> Id3v2Tag(size_t nBody, bool bFooter = false)
{
    std::vector<uint8_t> tag = {'I',
                                'D',
                                '3',
                                3,
                                0,
                                static_cast<uint8_t>(bFooter ? 0x10 : 0),
                                static_cast<uint8_t>((nBody >> 21) & 0x7F),
                                static_cast<uint8_t>((nBody >> 14) & 0x7F),
                                static_cast<uint8_t>((nBody >> 7) & 0x7F),
                                static_cast<uint8_t>(nBody & 0x7F)};
    std::mt19937 random(7);
    for (size_t i = 0; i < nBody; ++i)
        tag.push_back(static_cast<uint8_t>(random()));
    // Plant Layer II headers so the effect of decoding the tag is certain.
    for (size_t at = 100; at + 4 < nBody; at += 997) {
        tag[10 + at] = 0xFF;
        tag[10 + at + 1] = 0xFD;
        tag[10 + at + 2] = 0x80;
        tag[10 + at + 3] = 0x04;
    }
    if (bFooter) {
        std::vector<uint8_t> footer(tag.begin(), tag.begin() + 10);
        footer[0] = '3';
        footer[1] = 'D';
        footer[2] = 'I';
        tag.insert(tag.end(), footer.begin(), footer.end());
    }
    return tag;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(TagSkip, LeadingId3v2TagIsSkippedByItsSize)
{
    const auto audio = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    const Decoded plain = DecodeAll(audio);
    ASSERT_GT(plain.nFrames, 70);
    for (bool bFooter : {false, true}) {
        const Decoded tagged = DecodeAll(Concat(Id3v2Tag(20000, bFooter), audio));
        EXPECT_EQ(tagged.nFrames, plain.nFrames) << "footer " << bFooter;
        EXPECT_EQ(tagged.pcm, plain.pcm) << "footer " << bFooter;
    }
}

TEST(TagSkip, TrailingId3v1TagIsNotDecoded)
{
    const auto audio = ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2"));
    const Decoded plain = DecodeAll(audio);
    std::vector<uint8_t> tag(128, ' ');
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    // A title whose bytes look like a Layer II header.
    tag[3] = 0xFF;
    tag[4] = 0xFD;
    tag[5] = 0x80;
    tag[6] = 0x04;
    const Decoded tagged = DecodeAll(Concat(audio, tag));
    EXPECT_EQ(tagged.nFrames, plain.nFrames);
    EXPECT_EQ(tagged.pcm, plain.pcm);
}

TEST(TagSkip, TagsWithoutAudio)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* what;
    };
    std::vector<uint8_t> overlong = Id3v2Tag(50);
    overlong[9] = 0x7F; // declares more than the file holds
    const Case cases[] = {
        {Id3v2Tag(3000), "only an ID3v2 tag"},
        {overlong, "a tag declaring more than the file holds"},
        {{'I', 'D', '3'}, "a cut-off tag header"},
    };
    for (const Case& c : cases) {
        const Decoded d = DecodeAll(c.bytes);
        EXPECT_EQ(d.nFrames, 0) << c.what;
    }
}

TEST(TagSkip, NotATagIsReadFromTheStart)
{
    // "ID3" with a size byte whose top bit is set is not a tag: the bytes are searched as they
    // come, and the frame right behind them is found.
    CBitWriter w;
    w.Append({'I', 'D', '3', 3, 0, 0, 0x80, 0, 0, 0});
    PutSilentFrame(w, FrameHeaderFields{});
    const Decoded d = DecodeAll(w.Bytes());
    EXPECT_EQ(d.nFrames, 1);
}
