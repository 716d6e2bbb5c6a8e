// ReplayGain: the factor of each mode with its clipping guard, the tags' number formats, and the
// gains read from tags that TagLib writes in the test (ID3v2 TXXX frames, APE items) and from
// the LAME tag.
#include "app/ReplayGain.h"
#include "LameTagBytes.h"
#include "TaggedCopy.h"
#include "TestFiles.h"
#include "app/ReplayGainTags.h"

#include <QDir>

#include <gtest/gtest.h>

#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cmath>
#include <cstdio>

namespace {

double Db(double dFactor)
{
    return 20.0 * std::log10(dFactor);
}

// Runs one table through ReplayGainFactor and ReplayGainAppliedDb, so the two must agree on the
// gain chosen and on the guard. A field left unset in an SReplayGain means that the tags did not
// give the value.
TEST(ReplayGainTest, EachModeTakesItsGainAndThePeakKeepsItBelowFullScale)
{
    SReplayGain both;
    both.dTrackGainDb = -6.2;
    both.dTrackPeak = 0.9;
    both.dAlbumGainDb = -8.0;
    both.dAlbumPeak = 0.95;
    // With no peak at all there is nothing to guard with, so the full +2 dB is expected, a factor
    // of about 1.26.
    SReplayGain trackOnly;
    trackOnly.dTrackGainDb = 2.0;
    SReplayGain albumOnly;
    albumOnly.dAlbumGainDb = -3.0;
    // +3 dB on a peak of 1.2 would clip: the gain is lowered to 1 / 1.2 (-1.58 dB).
    SReplayGain loudPeak;
    loudPeak.dTrackGainDb = 3.0;
    loudPeak.dTrackPeak = 1.2;
    // An album gain of +3 dB without the album's peak: the track's peak of 1.2 guards it.
    SReplayGain albumWithoutPeak;
    // The album gain of +3 dB is a factor of about 1.41, and 1.41 * 1.2 is over 1, so the expected
    // factor falls to 1 / 1.2.
    albumWithoutPeak.dTrackGainDb = 1.0;
    albumWithoutPeak.dTrackPeak = 1.2;
    albumWithoutPeak.dAlbumGainDb = 3.0;
    // +3 dB on a peak of 0.5 stays at 0.71 of full scale: no guard.
    SReplayGain quietPeak;
    quietPeak.dTrackGainDb = 3.0;
    quietPeak.dTrackPeak = 0.5;
    struct SCase
    {
        const char* pszName;
        SReplayGain gain;
        EReplayGainMode eMode;
        // The gain expected after the fallback to the other gain and after the peak guard, not the
        // tagged one.
        double dDb;
    };
    const SCase cases[] = {
        {"off", both, EReplayGainMode::Off, 0.0},
        {"track", both, EReplayGainMode::Track, -6.2},
        {"album", both, EReplayGainMode::Album, -8.0},
        {"track mode, album gain only", albumOnly, EReplayGainMode::Track, -3.0},
        {"album mode, track gain only", trackOnly, EReplayGainMode::Album, 2.0},
        {"a peak of 1.2", loudPeak, EReplayGainMode::Track, Db(1.0 / 1.2)},
        {"a quiet peak", quietPeak, EReplayGainMode::Track, 3.0},
        {"without its own peak, the other's guards", albumWithoutPeak, EReplayGainMode::Album,
         Db(1.0 / 1.2)},
        {"no tags", SReplayGain(), EReplayGainMode::Album, 0.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const double dFactor = ReplayGainFactor(c.gain, c.eMode);
        // Compared in dB with a small tolerance, because the way from dB to a factor and back
        // rounds.
        EXPECT_NEAR(Db(dFactor), c.dDb, 1e-9);
        EXPECT_NEAR(ReplayGainAppliedDb(c.gain, c.eMode), c.dDb, 1e-9);
    }
    // No tolerance here: the lowered factor times the peak must not pass full scale even by a
    // rounding error.
    EXPECT_LE(ReplayGainFactor(loudPeak, EReplayGainMode::Track) * 1.2, 1.0);
    EXPECT_EQ(ReplayGainFactor(both, EReplayGainMode::Off), 1.0);
}

// Gain and peak parsers get the same texts, which shows where they differ: a unit is accepted for
// a gain only, and a peak must be above zero, so "0" is a gain but no peak. Being a number is not
// enough for a gain either, as -120 dB is refused.
TEST(ReplayGainTest, GainsAndPeaksAreReadAsTagsWriteThem)
{
    struct SCase
    {
        const char* pszText;
        bool bGain;
        double dGain;
        bool bPeak;
        double dPeak;
    };
    const SCase cases[] = {
        {"-6.20 dB", true, -6.2, false, 0},
        {"+1.50 dB", true, 1.5, false, 0},
        {" -6.2", true, -6.2, false, 0},
        {"-6.20 DB", true, -6.2, false, 0},
        {"0.988831", true, 0.988831, true, 0.988831},
        {"1.2", true, 1.2, true, 1.2},
        {"-6,20 dB", false, 0, false, 0}, // not the C locale
        {"loud", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-120 dB", false, 0, false, 0},
        {"0", true, 0.0, false, 0},
        {"-0.5", true, -0.5, false, 0},
        {"nan", false, 0, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        // 99.0 is a marker: where parsing fails it must still be there, so a refused text leaves
        // the caller's value untouched.
        double dGain = 99.0, dPeak = 99.0;
        EXPECT_EQ(ParseReplayGainDb(QString::fromUtf8(c.pszText), dGain), c.bGain);
        EXPECT_DOUBLE_EQ(dGain, c.bGain ? c.dGain : 99.0);
        EXPECT_EQ(ParseReplayGainPeak(QString::fromUtf8(c.pszText), dPeak), c.bPeak);
        EXPECT_DOUBLE_EQ(dPeak, c.bPeak ? c.dPeak : 99.0);
    }
}

// Adds one user text frame to the tag in memory; nothing reaches the disk until the file is saved.
// A frame with the same description is not replaced, so use each name once per tag.
void AddTxxx(TagLib::ID3v2::Tag* pTag, const char* pszDescription, const char* pszValue)
{
    auto* pFrame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    pFrame->setDescription(pszDescription);
    pFrame->setText(pszValue);
    pTag->addFrame(pFrame); // the tag owns its frames
}

TEST(ReplayGainTest, TheTagsGiveTheGainsId3v2BeforeApe)
{
    {
        // ID3v2 as foobar2000 and loudness scanners write it, in lower case too.
        CTaggedCopy copy;
        {
            // The inner scope closes the TagLib file, and ends the life of pTag with it, before
            // ReadReplayGain opens the same path.
            TagLib::MPEG::File file(copy.Path().c_str());
            // true creates the tag if the file has none, so the pointer can be used without a
            // check.
            TagLib::ID3v2::Tag* pTag = file.ID3v2Tag(true);
            AddTxxx(pTag, "REPLAYGAIN_TRACK_GAIN", "-6.20 dB");
            AddTxxx(pTag, "replaygain_track_peak", "0.988831");
            AddTxxx(pTag, "REPLAYGAIN_ALBUM_GAIN", "-7.35 dB");
            AddTxxx(pTag, "REPLAYGAIN_ALBUM_PEAK", "1.021");
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
        }
        const SReplayGain gain = ReadReplayGain(copy.QPath());
        // The test must stop here if a value is missing, since the lines below dereference the
        // optionals.
        ASSERT_TRUE(gain.dTrackGainDb && gain.dTrackPeak && gain.dAlbumGainDb && gain.dAlbumPeak);
        EXPECT_DOUBLE_EQ(*gain.dTrackGainDb, -6.2);
        EXPECT_DOUBLE_EQ(*gain.dTrackPeak, 0.988831);
        EXPECT_DOUBLE_EQ(*gain.dAlbumGainDb, -7.35);
        EXPECT_DOUBLE_EQ(*gain.dAlbumPeak, 1.021);
    }
    {
        // APE items as mp3gain writes them; where ID3v2 gives a value too, ID3v2's counts.
        CTaggedCopy copy;
        {
            TagLib::MPEG::File file(copy.Path().c_str());
            TagLib::APE::Tag* pApe = file.APETag(true);
            pApe->addValue("REPLAYGAIN_TRACK_GAIN", "+2.10 dB");
            pApe->addValue("REPLAYGAIN_TRACK_PEAK", "0.5");
            pApe->addValue("REPLAYGAIN_ALBUM_GAIN", "-1.00 dB");
            // Only the album gain stands in both tags. The track values must still come from APE,
            // so precedence is decided value by value, not by tag: -4 beats -1, while +2.1 and 0.5
            // remain.
            AddTxxx(file.ID3v2Tag(true), "REPLAYGAIN_ALBUM_GAIN", "-4.00 dB");
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE,
                                  TagLib::File::StripNone, TagLib::ID3v2::v4,
                                  TagLib::File::DoNotDuplicate));
        }
        const SReplayGain gain = ReadReplayGain(copy.QPath());
        ASSERT_TRUE(gain.dTrackGainDb && gain.dTrackPeak && gain.dAlbumGainDb);
        EXPECT_DOUBLE_EQ(*gain.dTrackGainDb, 2.1);
        EXPECT_DOUBLE_EQ(*gain.dTrackPeak, 0.5);
        EXPECT_DOUBLE_EQ(*gain.dAlbumGainDb, -4.0);
        // A missing album peak stays unset; the track's peak stands in for it only when the factor
        // is computed.
        EXPECT_FALSE(gain.dAlbumPeak);
    }
    {
        // Damaged values are left out, not read as 0 dB.
        CTaggedCopy copy;
        {
            TagLib::MPEG::File file(copy.Path().c_str());
            AddTxxx(file.ID3v2Tag(true), "REPLAYGAIN_TRACK_GAIN", "loud");
            // This is a readable number, but a peak must be above zero, so it is dropped like the
            // unreadable gain.
            AddTxxx(file.ID3v2Tag(true), "REPLAYGAIN_TRACK_PEAK", "-1");
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
        }
        EXPECT_TRUE(ReadReplayGain(copy.QPath()).IsEmpty());
    }
}

TEST(ReplayGainTest, TheLameTagFillsWhatTheTagsLeaveOut)
{
    std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("vbr-l3-44k-xing.mp3"));
    // The gain is passed in tenths of a decibel: -83 is read back as -8.3 dB, and -91 in the album
    // field as -9.1 dB.
    PutBigEndian(bytes, XING_FIXTURE_LAME_AT + 15, LameGainField(1, 3, -83), 2);
    PutBigEndian(bytes, XING_FIXTURE_LAME_AT + 17, LameGainField(2, 1, -91), 2);
    // 0.9 * 2^23 is 7549747.2; the dropped fraction is why the peak is compared with a tolerance
    // below.
    PutBigEndian(bytes, XING_FIXTURE_LAME_AT + 11, 7549747u, 4); // a peak of 0.9 in 23 bits
    // Must follow the last edit, because a LAME tag ends with a checksum over the bytes before it,
    // the patched fields included.
    SealLameTag(bytes, XING_FIXTURE_LAME_AT);
    const CTempFile lame(bytes);
    SReplayGain gain = ReadReplayGain(QString::fromStdString(lame.Path()));
    ASSERT_TRUE(gain.dTrackGainDb && gain.dTrackPeak && gain.dAlbumGainDb);
    EXPECT_DOUBLE_EQ(*gain.dTrackGainDb, -8.3);
    EXPECT_DOUBLE_EQ(*gain.dAlbumGainDb, -9.1);
    EXPECT_NEAR(*gain.dTrackPeak, 0.9, 1e-6);
    EXPECT_FALSE(gain.dAlbumPeak);

    // A tagged track gain comes before the LAME tag's; its album gain still fills in.
    {
        // The new ID3v2 tag goes in front of the audio, so the LAME tag moves back in the file and
        // must still be found there.
        TagLib::MPEG::File file(lame.Path().c_str());
        AddTxxx(file.ID3v2Tag(true), "REPLAYGAIN_TRACK_GAIN", "-5.00 dB");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
    }
    gain = ReadReplayGain(QString::fromStdString(lame.Path()));
    ASSERT_TRUE(gain.dTrackGainDb && gain.dAlbumGainDb);
    EXPECT_DOUBLE_EQ(*gain.dTrackGainDb, -5.0);
    EXPECT_DOUBLE_EQ(*gain.dAlbumGainDb, -9.1);
}

TEST(ReplayGainTest, FilesWithoutGainsAndThingsThatAreNoFilesGiveNone)
{
    const CTaggedCopy copy;
    EXPECT_TRUE(ReadReplayGain(copy.QPath()).IsEmpty());
    // No gains must mean a factor of exactly 1.0, which leaves the samples unchanged.
    EXPECT_EQ(ReplayGainFactor(ReadReplayGain(copy.QPath()), EReplayGainMode::Track), 1.0);
    EXPECT_TRUE(ReadReplayGain(QStringLiteral("/nonexistent/a.mp3")).IsEmpty());
    EXPECT_TRUE(ReadReplayGain(QDir::tempPath()).IsEmpty());
    // This device can be opened but never ends, so a reader that searched on to the end of the
    // data would hang here.
    EXPECT_TRUE(ReadReplayGain(QStringLiteral("/dev/zero")).IsEmpty());
}

} // namespace
