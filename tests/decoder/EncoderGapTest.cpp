// The encoder's delay and padding from an iTunSMPB comment in the ID3v2 tag, in every version
// and encoding of the tag, where no LAME tag gives them; and the bounds on what is read.
#include "TestFiles.h"
#include "decoder/Id3v2Comment.h"
#include "decoder/StreamIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The first field is skipped; the next three are read as hexadecimal: a delay of 0x210 = 528, a
// padding of 0x7E8 = 2024 and a length of 0x5E3C = 24124 samples. The tests below expect these
// numbers.
const char* const ITUNSMPB_TEXT = " 00000000 00000210 000007E8 0000000000005E3C 00000000 00000000";

Bytes Latin1(const std::string& str, bool bTerminated)
{
    Bytes bytes(str.begin(), str.end());
    if (bTerminated)
        bytes.push_back(0);
    return bytes;
}

// UTF-16 with a little-endian byte-order mark.
Bytes Utf16(const std::string& str, bool bTerminated)
{
    // Each string carries its own mark, so a UTF-16 comment body holds two 0xFF bytes, one for the
    // description and one for the text.
    Bytes bytes = {0xFF, 0xFE};
    for (const char c : str) {
        bytes.push_back(static_cast<uint8_t>(c));
        // A zero high byte is right only for characters that need one byte, which holds for the
        // plain ASCII used here.
        bytes.push_back(0);
    }
    if (bTerminated)
        bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// A comment frame's body: encoding, language, description, text.
Bytes CommentBody(int nEncoding, const std::string& strDescription, const std::string& strText)
{
    Bytes body = {static_cast<uint8_t>(nEncoding), 'e', 'n', 'g'};
    // Encoding 1 is UTF-16 with a byte-order mark; every other number is written as Latin-1.
    const auto fnText = nEncoding == 1 ? Utf16 : Latin1;
    const Bytes description = fnText(strDescription, true);
    // The text has no terminator because it runs to the end of the frame; only the description
    // needs one, to show where the text starts.
    const Bytes text = fnText(strText, false);
    body.insert(body.end(), description.begin(), description.end());
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

// Writes the size with its highest byte first, with 7 bits to a byte if sync-safe and 8 otherwise.
// In four bytes, 300 becomes 0, 0, 2, 0x2C sync-safe (2 * 128 + 44) but 0, 0, 1, 0x2C plain.
void PutSize(Bytes& bytes, uint32_t nSize, int nBytes, bool bSyncSafe)
{
    for (int i = nBytes - 1; i >= 0; --i)
        bytes.push_back(
            static_cast<uint8_t>(bSyncSafe ? (nSize >> (7 * i)) & 0x7F : nSize >> (8 * i)));
}

// Version 2.2 has a three-byte size and no flags, 2.3 a plain four-byte size, and 2.4 a sync-safe
// one. The caller must pass an identifier of the version's length, three letters for 2.2 and four
// after it, since it is copied as it is.
Bytes Frame(int nVersion, const std::string& strId, const Bytes& body, uint8_t nFormatFlags = 0)
{
    Bytes frame(strId.begin(), strId.end());
    PutSize(frame, static_cast<uint32_t>(body.size()), nVersion == 2 ? 3 : 4, nVersion == 4);
    if (nVersion > 2)
        frame.insert(frame.end(), {0, nFormatFlags});
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// A tag of the frames, with 64 bytes of padding, in front of the fixture's audio.
Bytes TaggedFile(int nVersion, const std::vector<Bytes>& frames, const char* pszAudio,
                 uint8_t nTagFlags = 0)
{
    Bytes body;
    for (const Bytes& frame : frames)
        body.insert(body.end(), frame.begin(), frame.end());
    // The padding is added before the size is written, so the tag's size covers it and the audio
    // starts right after it.
    body.resize(body.size() + 64, 0);
    Bytes file = {'I', 'D', '3', static_cast<uint8_t>(nVersion), 0, nTagFlags};
    // The tag's own size is sync-safe in every version, unlike the frames', and leaves out the ten
    // bytes of the header.
    PutSize(file, static_cast<uint32_t>(body.size()), 4, true);
    file.insert(file.end(), body.begin(), body.end());
    const Bytes audio = ReadWholeFile(FixturePath(pszAudio));
    file.insert(file.end(), audio.begin(), audio.end());
    return file;
}

// Inserts a zero byte after each 0xFF, as a whole-tag unsynchronisation does.
Bytes Unsynchronised(const Bytes& bytes)
{
    Bytes out;
    for (const uint8_t b : bytes) {
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0);
    }
    return out;
}

TEST(EncoderGapTest, TheITunSmpbCommentIsFoundInEveryVersionAndEncodingOfTheTag)
{
    // This fixture gives no gap of its own, so whatever the index reports must come from the
    // comment.
    const char* const pszAudio = "vbr-l3-44k-bands.mp3";
    const Bytes other = CommentBody(0, "", "a comment of the user's");
    const Bytes picture(100000, 0xFF); // large, and full of what unsynchronisation escapes
    // A frame of ID3v2.4 with a data length indicator and unsynchronised on its own.
    Bytes v4Body = {0, 0, 0, 0};
    const Bytes v4Comment = CommentBody(1, "iTunSMPB", ITUNSMPB_TEXT);
    v4Body.insert(v4Body.end(), v4Comment.begin(), v4Comment.end());
    // The escape splits each byte-order mark into FF 00 FE, so the text is readable only once the
    // zeros are removed. The format flags 0x03 passed with this body announce both the
    // unsynchronisation and the four leading bytes.
    v4Body = Unsynchronised(v4Body);
    struct SCase
    {
        const char* pszName;
        Bytes file;
    };
    // The ID3v2.3 tag unsynchronised as a whole: its frames are written, then the tag's body is
    // escaped.
    Bytes v3Frames = Frame(3, "APIC", picture);
    const Bytes v3Comment = Frame(3, "COMM", CommentBody(0, "iTunSMPB", ITUNSMPB_TEXT));
    // The frame sizes were written before the escape and count unescaped bytes. The picture grows
    // from 100000 to 200000 bytes, so stepping over it by its size in the raw file would land
    // inside it.
    v3Frames.insert(v3Frames.end(), v3Comment.begin(), v3Comment.end());
    // The escaped frames go in as one block, so the tag's size counts the escaped bytes; flag 0x80
    // marks the whole tag as unsynchronised.
    Bytes unsynchronised = TaggedFile(3, {Unsynchronised(v3Frames)}, pszAudio, 0x80);
    const SCase cases[] = {
        {"2.3, Latin-1", TaggedFile(3,
                                    {Frame(3, "COMM", other),
                                     Frame(3, "COMM", CommentBody(0, "iTunSMPB", ITUNSMPB_TEXT))},
                                    pszAudio)},
        {"2.2", TaggedFile(2,
                           {Frame(2, "PIC", picture),
                            Frame(2, "COM", CommentBody(0, "iTunSMPB", ITUNSMPB_TEXT))},
                           pszAudio)},
        {"2.3, UTF-16 behind a picture",
         TaggedFile(3,
                    {Frame(3, "APIC", picture),
                     Frame(3, "COMM", CommentBody(1, "iTunSMPB", ITUNSMPB_TEXT))},
                    pszAudio)},
        {"2.4, unsynchronised frame",
         TaggedFile(4, {Frame(4, "APIC", picture), Frame(4, "COMM", v4Body, 0x03)}, pszAudio)},
        {"2.3, unsynchronised tag", unsynchronised},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CTempFile file(c.file);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        const SEncoderGap& gap = index.EncoderGap();
        EXPECT_EQ(gap.eSource, SEncoderGap::ESource::ITunSmpb);
        EXPECT_EQ(gap.nDelay, 0x210);
        EXPECT_EQ(gap.nPadding, 0x7E8);
        EXPECT_EQ(gap.nSoundSamples, 0x5E3C);
        // The trim moves 529 samples from the end to the start: 528 + 529 = 1057 are skipped and
        // 2024 - 529 = 1495 dropped, together still delay plus padding.
        EXPECT_EQ(index.GaplessTrim().nSkipStart, 0x210 + 529);
        EXPECT_EQ(index.GaplessTrim().nDropEnd, 0x7E8 - 529);
    }
}

TEST(EncoderGapTest, TheLameTagComesFirstAndOtherCommentsAndDamagedOnesGiveNothing)
{
    const Bytes comment = Frame(3, "COMM", CommentBody(0, "iTunSMPB", ITUNSMPB_TEXT));
    {
        const CTempFile file(TaggedFile(3, {comment}, "vbr-l3-44k-xing.mp3"));
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        EXPECT_EQ(index.EncoderGap().eSource, SEncoderGap::ESource::LameTag);
        // The comment would give 528, so 576 shows that the values, too, are the LAME tag's.
        EXPECT_EQ(index.EncoderGap().nDelay, 576);
    }
    // The order matters: the loop damages the entry at index 4, which must stay the one with two
    // frames.
    const std::vector<std::vector<Bytes>> tags = {
        {Frame(3, "COMM", CommentBody(0, "iTunNORM", ITUNSMPB_TEXT))},
        {Frame(3, "TXXX", CommentBody(0, "iTunSMPB", ITUNSMPB_TEXT))},
        {Frame(3, "COMM",
               CommentBody(0, "iTunSMPB", " 00000000 0000021G 000007E8 0000000000005E3C"))},
        // A comment too long to be the gap's is passed over unread.
        {Frame(3, "COMM", CommentBody(0, "iTunSMPB", ITUNSMPB_TEXT + std::string(5000, ' ')))},
        // A frame that claims more than the tag holds ends the walk.
        {Frame(3, "COMM", Bytes(10, 0)), comment},
    };
    for (size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes bytes = TaggedFile(3, tags[i], "vbr-l3-44k-bands.mp3");
        if (i == 4)
            bytes[10 + 4] = 0x7F; // the top byte of the first frame's size
        const CTempFile file(bytes);
        CMpegStreamIndex index;
        ASSERT_TRUE(index.Open(file.Path()));
        EXPECT_EQ(index.EncoderGap().eSource, SEncoderGap::ESource::None);
        EXPECT_EQ(index.GaplessTrim().nSkipStart, 0);
    }
}

TEST(EncoderGapTest, TheCommentsTextIsFourFieldsOfHexadecimalDigits)
{
    struct SCase
    {
        const char* pszText;
        bool bValid;
        int nDelay, nPadding;
        long long nLength;
    };
    const SCase cases[] = {
        {ITUNSMPB_TEXT, true, 0x210, 0x7E8, 0x5E3C},
        {"00000000 00000840 000001ca 00000000003a1c56", true, 0x840, 0x1CA, 0x3A1C56},
        {"  0 1 2 3", true, 1, 2, 3},
        {"00000000 00000840 000001CA", false, 0, 0, 0},                   // no length
        {"00000000 000108400 000001CA 0000000000000010", false, 0, 0, 0}, // nine digits
        {"00000000 00020000 000001CA 0000000000000010", false, 0, 0, 0},  // a delay of 3 s
        {"00000000 00000840 -00001CA 0000000000000010", false, 0, 0, 0},
        {"00000000 00000840 000001CA FFFFFFFFFFFFFFFF", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        // A fresh gap for each text: the zeros expected of refused ones show that fields read
        // before the fault, such as 0x840 in the text without a length, are not left behind.
        SEncoderGap gap;
        EXPECT_EQ(ParseITunSmpb(c.pszText, gap), c.bValid);
        EXPECT_EQ(gap.nDelay, c.nDelay);
        EXPECT_EQ(gap.nPadding, c.nPadding);
        EXPECT_EQ(gap.nSoundSamples, c.nLength);
    }
}

TEST(EncoderGapTest, AFileWithoutATagHasNoComment)
{
    const CTempFile file(ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3")));
    FILE* pFile = std::fopen(file.Path().c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    std::string strText = "unchanged";
    // A failed EXPECT lets the test go on, so the file is still closed below.
    EXPECT_FALSE(FindId3v2Comment(pFile, "iTunSMPB", strText));
    EXPECT_EQ(strText, "unchanged");
    std::fclose(pFile);
}

} // namespace
