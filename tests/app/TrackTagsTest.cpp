// What is playing: the tags read from ID3v2 (2.2 to 2.4), ID3v1 and APE, their line in the
// status bar when a file starts, and the cover picture handed out as a temporary file.
#include "app/TrackTags.h"
#include "AppTestSupport.h"
#include "TaggedCopy.h"
#include "TestFiles.h"
#include "app/AppResource.h"
#include "app/TagFileStream.h"
#include "platform/FileSinks.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QUrl>

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes one kind of tag only (TagLib writes ID3v2 as 2.3 or 2.4).
void WriteTag(const std::string& strPath, int nKind, const char* pszTitle, const char* pszArtist,
              const char* pszAlbum, TagLib::ID3v2::Version eVersion = TagLib::ID3v2::v4)
{
    TagLib::MPEG::File file(strPath.c_str());
    switch (nKind) {
    // nKind is one TagLib tag type, used twice: here to pick the tag that gets filled, and in
    // save() as the mask of what is written. Passing true creates the tag when the file has none;
    // the file object owns it, so nothing is freed here.
    case TagLib::MPEG::File::ID3v2:
        SetFields(file.ID3v2Tag(true), pszTitle, pszArtist, pszAlbum);
        break;
    case TagLib::MPEG::File::ID3v1:
        SetFields(file.ID3v1Tag(true), pszTitle, pszArtist, pszAlbum);
        break;
    default:
        SetFields(file.APETag(true), pszTitle, pszArtist, pszAlbum);
        break;
    }
    // StripOthers removes the kinds outside the mask, so a later read can get its text only from
    // the tag under test. eVersion matters only when nKind is ID3v2.
    file.save(nKind, TagLib::File::StripOthers, eVersion);
}

// An ID3v2.2 tag (three-letter frame ids, three-byte sizes), which TagLib no longer writes, put
// in front of the sound fixture's bytes.
std::vector<uint8_t> WithId3v22Tag(const std::string& strTitle, const std::string& strArtist)
{
    std::vector<uint8_t> frames;
    // Appends one frame: three id bytes, a three-byte big-endian size, the encoding byte and the
    // text. "Old Title" has 9 characters, so the size is 10 (bytes 0, 0, 10) and the whole frame
    // takes 16 bytes. The text is copied byte for byte, so it must already be Latin-1.
    const auto fnFrame = [&frames](const char* pszId, const std::string& strText) {
        const size_t nSize = strText.size() + 1; // ISO-8859-1 marker, then the text
        frames.insert(frames.end(), pszId, pszId + 3);
        frames.push_back(static_cast<uint8_t>(nSize >> 16));
        frames.push_back(static_cast<uint8_t>(nSize >> 8));
        frames.push_back(static_cast<uint8_t>(nSize));
        frames.push_back(0);
        frames.insert(frames.end(), strText.begin(), strText.end());
    };
    fnFrame("TT2", strTitle);
    fnFrame("TP1", strArtist);
    std::vector<uint8_t> bytes = {'I', 'D', '3', 2, 0, 0};
    // The tag size counts the frames only, without the ten-byte header in front of them.
    const size_t nSize = frames.size();
    // Sizes in an ID3v2 header are four bytes of seven bits each, highest first, with the top bit
    // clear. Frames of 16 and 17 bytes give 33, written 0, 0, 0, 33; a size of 200 would be 0, 0,
    // 1, 72.
    for (int nShift = 21; nShift >= 0; nShift -= 7)
        bytes.push_back(static_cast<uint8_t>((nSize >> nShift) & 0x7F));
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    const std::vector<uint8_t> sound = ReadWholeFile(FixturePath(SOUND_FIXTURE));
    bytes.insert(bytes.end(), sound.begin(), sound.end());
    return bytes;
}

constexpr long long FIXTURE_MICROSECONDS = 2038000;

TEST(TrackTags, EachKindOfTagGivesTitleArtistAlbumAndTheLength)
{
    struct Case
    {
        const char* pszWhat;
        int nKind;
        TagLib::ID3v2::Version eVersion;
    };
    // The version in the ID3v1 and APE rows only fills the field.
    const Case cases[] = {
        {"ID3v2.4", TagLib::MPEG::File::ID3v2, TagLib::ID3v2::v4},
        {"ID3v2.3", TagLib::MPEG::File::ID3v2, TagLib::ID3v2::v3},
        {"ID3v1", TagLib::MPEG::File::ID3v1, TagLib::ID3v2::v4},
        {"APE", TagLib::MPEG::File::APE, TagLib::ID3v2::v4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Made anew in each round, so no case reads a tag written by the one before.
        const CTaggedCopy copy;
        WriteTag(copy.Path(), c.nKind, "Ночь", "Artist", "Album", c.eVersion);
        const STrackTags tags = ReadTrackTags(copy.QPath());
        // ID3v1 holds Latin-1 only: the Cyrillic title does not survive there.
        if (c.nKind != TagLib::MPEG::File::ID3v1) {
            EXPECT_EQ(tags.strTitle, QString::fromUtf8("Ночь"));
        }
        EXPECT_EQ(tags.strArtist, QStringLiteral("Artist"));
        EXPECT_EQ(tags.strAlbum, QStringLiteral("Album"));
        // Accepts 1.978 to 2.098 seconds.
        EXPECT_NEAR(static_cast<double>(tags.nLengthMicroseconds), FIXTURE_MICROSECONDS, 60000.0);
        EXPECT_TRUE(tags.picture.isEmpty());
    }

    // Outside the table because WriteTag cannot produce this version.
    const CTempFile old(WithId3v22Tag("Old Title", "Old Artist"));
    const STrackTags tags = ReadTrackTags(QString::fromStdString(old.Path()));
    EXPECT_EQ(tags.strTitle, QStringLiteral("Old Title"));
    EXPECT_EQ(tags.strArtist, QStringLiteral("Old Artist"));
    // WithId3v22Tag writes no album frame, so the field has to stay empty.
    EXPECT_TRUE(tags.strAlbum.isEmpty());
}

TEST(TrackTags, FilesWithoutTagsOrWithoutSoundGiveEmptyFields)
{
    // The length must come from the sound itself, as there is no tag to supply it.
    const STrackTags untagged = ReadTrackTags(QString::fromStdString(FixturePath(SOUND_FIXTURE)));
    EXPECT_FALSE(untagged.HasText());
    EXPECT_GT(untagged.nLengthMicroseconds, 0);

    const CTempFile text(std::vector<uint8_t>(1000, 'x'), ".txt");
    const CTempFile empty(std::vector<uint8_t>{}, ".mp3");
    // Three ways to fail: bytes that are no audio, a file of zero length, and a path where the
    // test creates nothing. Each must give empty fields rather than an error.
    for (const std::string& strPath : {text.Path(), empty.Path(), TempPath("-missing.mp3")}) {
        const STrackTags tags = ReadTrackTags(QString::fromStdString(strPath));
        EXPECT_FALSE(tags.HasText()) << strPath;
        EXPECT_TRUE(tags.picture.isEmpty()) << strPath;
    }
}

// Appends an ID3v1 tag with the given title and album to the file.
void AppendId3v1(const std::string& strPath, const std::string& strTitle,
                 const std::string& strAlbum)
{
    std::vector<char> tag(128, '\0');
    std::copy_n("TAG", 3, tag.begin());
    std::copy(strTitle.begin(), strTitle.end(), tag.begin() + 3);
    std::copy(strAlbum.begin(), strAlbum.end(), tag.begin() + 63);
    tag[127] = static_cast<char>(255); // no genre
    std::FILE* pFile = std::fopen(strPath.c_str(), "ab");
    ASSERT_NE(pFile, nullptr);
    std::fwrite(tag.data(), 1, tag.size(), pFile);
    std::fclose(pFile);
}

// A file of hundreds of megabytes (an interrupted download: sound, then zeros) is read at its
// two ends only, and the tags at both ends are still found.
TEST(TrackTags, AHugeFileIsReadAtItsEndsOnly)
{
    const CTaggedCopy copy;
    WriteTag(copy.Path(), TagLib::MPEG::File::ID3v2, "Front", "Artist", "");
    ASSERT_EQ(truncate(copy.Path().c_str(), 300LL << 20), 0); // sparse: no disk taken
    AppendId3v1(copy.Path(), "Tail Title", "Tail Album");

    CTagFileStream stream(QByteArray::fromStdString(copy.Path()));
    ASSERT_TRUE(stream.isOpen());
    EXPECT_FALSE(stream.IsWholeFile());
    EXPECT_LE(stream.length(), CTagFileStream::MAX_TAG_BYTES + CTagFileStream::AUDIO_SCAN_BYTES +
                                   CTagFileStream::TAIL_BYTES);

    const STrackTags tags = ReadTrackTags(copy.QPath());
    EXPECT_EQ(tags.strTitle, QStringLiteral("Front"));
    EXPECT_EQ(tags.strArtist, QStringLiteral("Artist"));
    EXPECT_EQ(tags.strAlbum, QStringLiteral("Tail Album"));
    // Worked out from a part of the file, a length would be wrong: none is given.
    EXPECT_EQ(tags.nLengthMicroseconds, 0);

    // A small file is read whole.
    const CTaggedCopy small;
    EXPECT_TRUE(CTagFileStream(QByteArray::fromStdString(small.Path())).IsWholeFile());
}

// A tag or picture too large is passed over, the rest of the tags still read: a 200 MB picture
// must not take hundreds of megabytes of memory.
TEST(TrackTags, ATooLargeTagOrPictureIsPassedOver)
{
    struct SCase
    {
        const char* pszWhat;
        qsizetype nPictureBytes;
        const char* pszTitle; // what the title comes from
    };
    const SCase cases[] = {
        {"a picture beyond its limit in a tag that is read", 9 << 20, "Front"},
        {"a tag beyond its limit", 17 << 20, "Tail Title"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const CTaggedCopy copy;
        WriteId3v2WithCover(copy.Path(), "Front", "Artist", "Album",
                            QByteArray(c.nPictureBytes, 'p'));
        AppendId3v1(copy.Path(), "Tail Title", "Tail Album");
        const STrackTags tags = ReadTrackTags(copy.QPath());
        EXPECT_EQ(tags.strTitle, QString::fromUtf8(c.pszTitle));
        EXPECT_TRUE(tags.picture.isEmpty());
    }
}

// What is not a regular file gives no tags, at once: TagLib would wait on a named pipe for a
// writer, and read a device for ever.
TEST(TrackTags, ANamedPipeOrADeviceGivesNoTagsAndNoWait)
{
    const std::string strFifo = TempPath(".mp3");
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    for (const std::string& strPath : {strFifo, std::string("/dev/zero")}) {
        EXPECT_FALSE(CTagFileStream(QByteArray::fromStdString(strPath)).isOpen()) << strPath;
        EXPECT_FALSE(ReadTrackTags(QString::fromStdString(strPath)).HasText()) << strPath;
    }
    std::remove(strFifo.c_str());
}

TEST(TrackTags, TheLineNamesWhatTheTagsGive)
{
    struct Case
    {
        const char* pszTitle;
        const char* pszArtist;
        const char* pszAlbum;
        const char* pszLine;
    };
    // Separators appear only between parts that exist: the dash needs both artist and title, and
    // an album standing alone loses its parentheses.
    const Case cases[] = {
        {"Title", "Artist", "Album", "Artist - Title (Album)"},
        {"Title", "", "", "Title"},
        {"", "Artist", "", "Artist"},
        {"", "", "Album", "Album"},
        {"Title", "", "Album", "Title (Album)"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        STrackTags tags;
        tags.strTitle = QString::fromUtf8(c.pszTitle);
        tags.strArtist = QString::fromUtf8(c.pszArtist);
        tags.strAlbum = QString::fromUtf8(c.pszAlbum);
        EXPECT_EQ(NowPlayingLine(tags), QString::fromUtf8(c.pszLine)) << c.pszLine;
    }
}

class NowPlayingTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        // In real time: a file still plays when its tags, read beside it, arrive.
        WaveOutSetSink(MakeNullSink(false));
        ASSERT_TRUE(Start(CCommandLineInfo(), 320, 200));
    }
    // Lets the tags of the current file come in from their reader.
    bool PumpUntilTagsRead()
    {
        return PumpEventsUntil([this] { return Frame()->NowPlayingTags().HasText(); }, 10000);
    }
    void TearDown() override
    {
        StopAndWaitForClose();
        CAppTestBase::TearDown();
        WaveOutSetSink(nullptr);
    }
};

// What plays stays shown: a prompt or the size text covers it only while it is due, and once
// the file has ended the pane's idle text is the frame's own again.
TEST_F(NowPlayingTest, WhatPlaysStaysInTheMessagePaneUntilItEnds)
{
    const CTaggedCopy copy;
    WriteId3v2WithCover(copy.Path(), "Title", "Artist", "Album", QByteArray());
    const QString strLine = QStringLiteral("Artist - Title (Album)");
    QStatusBar* pStatusBar = Frame()->m_statusBar;

    ASSERT_TRUE(Frame()->Player()->OpenFile(copy.QPath()).IsPlaying());
    // The file's name until its tags have been read, off the GUI thread.
    EXPECT_FALSE(Frame()->NowPlayingTags().HasText());
    EXPECT_EQ(Frame()->IdlePane()->text(), QFileInfo(copy.QPath()).fileName());
    ASSERT_TRUE(PumpUntilTagsRead());
    EXPECT_EQ(pStatusBar->currentMessage(), strLine);
    // A menu item's prompt, then the mouse leaves it.
    Frame()->CommandAction(ID_STOP_PLAYBACK)->showStatusText(Frame());
    EXPECT_NE(pStatusBar->currentMessage(), strLine);
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(Frame(), &leave);
    EXPECT_TRUE(Frame()->IdlePane()->isVisible());
    EXPECT_EQ(Frame()->IdlePane()->text(), strLine);

    // Ended: neither the message nor the idle text names it any longer.
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_NE(pStatusBar->currentMessage(), strLine);
    EXPECT_EQ(Frame()->IdlePane()->text(), QStringLiteral("Ready"));

    // A file without tags is named by its file name while it plays.
    const QString strPlain = QString::fromStdString(FixturePath("l3-44k-mono-64.mp3"));
    ASSERT_TRUE(Frame()->Player()->OpenFile(strPlain).IsPlaying());
    EXPECT_EQ(Frame()->IdlePane()->text(), QStringLiteral("l3-44k-mono-64.mp3"));
}

TEST_F(NowPlayingTest, TheTagsLineIsShownWhenTheFileStartsAndTheCoverIsHandedOut)
{
    const CTaggedCopy copy;
    const QByteArray cover("\x89PNG\r\n\x1a\n-not-really-a-picture", 28);
    WriteId3v2WithCover(copy.Path(), "Title", "Artist", "Album", cover);

    ASSERT_TRUE(Frame()->Player()->OpenFile(copy.QPath()).IsPlaying());
    ASSERT_TRUE(View()->m_bPlaying);
    ASSERT_TRUE(PumpUntilTagsRead());
    EXPECT_EQ(Frame()->m_statusBar->currentMessage(), QStringLiteral("Artist - Title (Album)"));

    const QString strArtUrl = Frame()->NowPlayingArtUrl();
    ASSERT_FALSE(strArtUrl.isEmpty());
    const QString strArtPath = QUrl(strArtUrl).toLocalFile();
    EXPECT_TRUE(strArtPath.endsWith(QStringLiteral(".png"))) << strArtPath.toStdString();
    // In the user's runtime folder, readable by the user alone.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        EXPECT_EQ(QFileInfo(strArtPath).absolutePath(),
                  QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).absoluteFilePath());
    }
    EXPECT_EQ(QFileInfo(strArtPath).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    QFile art(strArtPath);
    ASSERT_TRUE(art.open(QIODevice::ReadOnly));
    EXPECT_EQ(art.readAll(), cover);
    art.close();

    // Another file: its own tags (none), and the cover's file is gone.
    StopAndWaitForClose();
    ASSERT_TRUE(Frame()
                    ->Player()
                    ->OpenFile(QString::fromStdString(FixturePath(SOUND_FIXTURE)))
                    .IsPlaying());
    PumpEventsUntil([] { return false; }, 300); // time for a read to come in
    EXPECT_FALSE(Frame()->NowPlayingTags().HasText());
    EXPECT_TRUE(Frame()->NowPlayingArtUrl().isEmpty());
    EXPECT_FALSE(QFile::exists(strArtPath));
}

} // namespace
