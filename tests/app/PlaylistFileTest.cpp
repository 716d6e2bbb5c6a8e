// Playlist files: entries in order, relative paths from the playlist's folder, stream
// addresses, #EXTINF and .pls titles, the text encodings, and broken lines passed over and
// counted; playlists a server sent, which list addresses only, their format and HLS told apart.
#include "app/PlaylistFile.h"
#include "app/PlayQueue.h"
#include "platform/StreamAddress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the playlist, queue and address code on small made-up inputs and compares the results with
// values written out by hand. Texts held in memory go straight to the parsers, local ones with the
// folder below as base and fetched ones with a URL; one test goes through real files in a
// temporary folder. Later tests put entries into a play queue in place of one file and sort
// address texts into streams, local paths and unsupported ones. Each test builds its own objects,
// so the tests can run in any order.
const QString FOLDER = QStringLiteral("/music/lists");

// One text to parse with its expected outcome. entries and titles run in parallel: titles[i]
// belongs to entries[i] and is an empty string where the text gives none, so both lists need the
// same length.
struct SPlaylistCase
{
    const char* pszName;
    EPlaylistFormat format;
    const char* pszText;
    QStringList entries;
    QStringList titles;
    int nBrokenLines;
};

class PlaylistParse : public testing::TestWithParam<SPlaylistCase>
{
};

// The three checks are EXPECT rather than ASSERT, so one wrong list doesn't hide a wrong count.
// The paths under FOLDER are never created here: entries are expected whether or not a file
// exists.
TEST_P(PlaylistParse, GivesEntriesTitlesAndBrokenLines)
{
    const SPlaylistCase& c = GetParam();
    const SPlaylist playlist = ParsePlaylist(QByteArray(c.pszText), c.format, FOLDER);
    EXPECT_EQ(playlist.entries, c.entries);
    EXPECT_EQ(playlist.titles, c.titles);
    EXPECT_EQ(playlist.nBrokenLines, c.nBrokenLines);
}

// A title is used up by the entry after it, so /abs/b.mp3 has none. Blank lines and # comments
// aren't broken lines. "../a.mp3" from /music/lists becomes /music/a.mp3. A lone byte E9 is
// invalid UTF-8, so that M3U text is read as Latin-1. PlsBrokenLines reaches 5 with the garbage
// line, FileX without a number, the empty File1, the second File2 (the first one wins) and the
// gopher address.
const SPlaylistCase s_cases[] = {
    {"ExtendedM3u",
     EPlaylistFormat::M3U,
     "#EXTM3U\r\n#EXTINF:123,Artist - Song\r\n../a.mp3\r\n\r\n/abs/b.mp3\r\n"
     "#EXTINF:-1,Radio One\r\nhttp://radio.example/live\r\n",
     {"/music/a.mp3", "/abs/b.mp3", "http://radio.example/live"},
     {"Artist - Song", "", "Radio One"},
     0},
    {"PlainM3uWithComments",
     EPlaylistFormat::M3U,
     "# made by hand\nsub/c.mp3\nd.mp3\n",
     {"/music/lists/sub/c.mp3", "/music/lists/d.mp3"},
     {"", ""},
     0},
    {"FileUrlsAndOtherSchemes",
     EPlaylistFormat::M3U8,
     "file:///srv/e.mp3\nrtsp://x.example/s\nftp://x.example/f.mp3\nHTTPS://Radio.example:8443/"
     "s?x=1\n",
     {"/srv/e.mp3", "https://radio.example:8443/s?x=1"},
     {"", ""},
     2},
    {"TitleOnlyForTheNextEntry",
     EPlaylistFormat::M3U8,
     "#EXTINF:5,First\nf.mp3\ng.mp3\n#EXTINF:5 tvg-id=\"x\",Second, with comma\nh.mp3\n",
     {"/music/lists/f.mp3", "/music/lists/g.mp3", "/music/lists/h.mp3"},
     {"First", "", "Second, with comma"},
     0},
    {"M3u8IsUtf8",
     EPlaylistFormat::M3U8,
     "\xEF\xBB\xBF#EXTINF:1,\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\n"
     "\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3\n",
     {QString::fromUtf8("/music/lists/песня.mp3")},
     {QString::fromUtf8("Радио")},
     0},
    {"M3uNotUtf8IsLatin1",
     EPlaylistFormat::M3U,
     "caf\xE9.mp3\n",
     {QString::fromUtf8("/music/lists/café.mp3")},
     {""},
     0},
    {"PlsInNumberOrder",
     EPlaylistFormat::PLS,
     "[playlist]\nNumberOfEntries=3\nFile2=http://b.example/2\nTitle2=Two\n"
     "File1=http://a.example/1\nTitle1=One\nLength1=-1\nFile3=local.mp3\nVersion=2\n",
     {"http://a.example/1", "http://b.example/2", "/music/lists/local.mp3"},
     {"One", "Two", ""},
     0},
    {"PlsBrokenLines",
     EPlaylistFormat::PLS,
     "[playlist]\ngarbage line\nFileX=http://a.example/\nFile1=\nFile2=http://b.example/\n"
     "File2=http://c.example/\nFile3=gopher://old.example/\n",
     {"http://b.example/"},
     {""},
     5},
    {"EmptyPlaylist", EPlaylistFormat::PLS, "", {}, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlaylistParse, testing::ValuesIn(s_cases),
                         [](const testing::TestParamInfo<SPlaylistCase>& info) {
                             // The name becomes the end of the test's name, so GoogleTest needs it
                             // to be unique, not empty and made of letters, digits and
                             // underscores.
                             return std::string(info.param.pszName);
                         });

TEST(PlaylistFile, KnowsPlaylistsByTheirName)
{
    // The checks are ordered so that the expected format differs from the value already in the
    // variable; a call that matched the name but left the format unwritten would fail.
    EPlaylistFormat format = EPlaylistFormat::M3U;
    EXPECT_TRUE(IsPlaylistName(QStringLiteral("/a/Radio.PLS"), &format));
    EXPECT_EQ(format, EPlaylistFormat::PLS);
    EXPECT_TRUE(IsPlaylistName(QStringLiteral("x.m3u8"), &format));
    EXPECT_EQ(format, EPlaylistFormat::M3U8);
    EXPECT_TRUE(IsPlaylistName(QStringLiteral("x.m3u"), &format));
    EXPECT_EQ(format, EPlaylistFormat::M3U);
    EXPECT_FALSE(IsPlaylistName(QStringLiteral("x.mp3")));
    // Without a dot, "m3u" is the whole file name and not a suffix.
    EXPECT_FALSE(IsPlaylistName(QStringLiteral("m3u")));
}

TEST(PlaylistFile, ReadsAFileFromItsFolderAndRefusesWhatIsNoPlaylist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strList = dir.filePath(QStringLiteral("list.m3u"));
    QFile file(strList);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one.mp3\n");
    // Closing flushes the buffered bytes to disk; without it the read below could find an empty
    // file.
    file.close();

    SPlaylist playlist;
    QString strError;
    ASSERT_TRUE(ReadPlaylistFile(strList, &playlist, &strError));
    // The expected path is cleaned because entries come back in normalised form.
    EXPECT_EQ(playlist.entries, QStringList{QDir::cleanPath(dir.filePath("one.mp3"))});

    EXPECT_FALSE(
        ReadPlaylistFile(dir.filePath(QStringLiteral("missing.pls")), &playlist, &strError));
    EXPECT_FALSE(strError.isEmpty());
    EXPECT_FALSE(ReadPlaylistFile(dir.path(), &playlist, &strError)); // a folder

    QFile big(dir.filePath(QStringLiteral("big.m3u")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. Filled with #, the text
    // would otherwise be a single harmless comment line, so only the size can cause the refusal.
    big.write(QByteArray(MAX_PLAYLIST_BYTES + 1, '#'));
    big.close();
    EXPECT_FALSE(ReadPlaylistFile(big.fileName(), &playlist, &strError));
}

// The loop writes three lines more than the limit, and those three come back as broken lines. All
// lines are the same, which also shows that duplicate entries are kept.
TEST(PlaylistFile, TakesAtMostItsLimitOfEntries)
{
    QByteArray text;
    for (int i = 0; i < MAX_PLAYLIST_ENTRIES + 3; ++i)
        text += "x.mp3\n";
    const SPlaylist playlist = ParsePlaylist(text, EPlaylistFormat::M3U, FOLDER);
    EXPECT_EQ(playlist.entries.size(), MAX_PLAYLIST_ENTRIES);
    EXPECT_EQ(playlist.nBrokenLines, 3);
    EXPECT_FALSE(BrokenLinesNote(QStringLiteral("/l.m3u"), 3).isEmpty());
    EXPECT_TRUE(BrokenLinesNote(QStringLiteral("/l.m3u"), 0).isEmpty());
}

TEST(PlaylistFile, AFetchedPlaylistListsAddressesTakenFromItsOwn)
{
    // Entries resolve against this URL as links do: "live" lands in /lists/, "../up.mp3" one level
    // higher and "/top/s" at the root of the host. The file: URL, the drive path and the ftp
    // address make the three broken lines.
    const QUrl url(QStringLiteral("http://radio.example/lists/radio.m3u"));
    const SPlaylist m3u = ParseFetchedPlaylist("#EXTM3U\n#EXTINF:-1,Up\n../up.mp3\nlive\n/top/s\n"
                                               "https://other.example/z?q=1\nfile:///etc/passwd\n"
                                               "C:\\music\\a.mp3\nftp://x.example/f\n",
                                               EPlaylistFormat::M3U, url);
    EXPECT_EQ(m3u.entries,
              (QStringList{"http://radio.example/up.mp3", "http://radio.example/lists/live",
                           "http://radio.example/top/s", "https://other.example/z?q=1"}));
    EXPECT_EQ(m3u.titles, (QStringList{"Up", "", "", ""}));
    EXPECT_EQ(m3u.nBrokenLines, 3);
    EXPECT_FALSE(m3u.bHls);

    // A path starting with a slash, such as /home/u/a.mp3, turns into an address on the server and
    // not a local file. The port 8443 has to survive the resolving.
    const SPlaylist pls = ParseFetchedPlaylist(
        "[playlist]\nFile1=stream\nTitle1=One\nFile2=/home/u/a.mp3\nNumberOfEntries=2\n",
        EPlaylistFormat::PLS, QUrl(QStringLiteral("https://radio.example:8443/a/b.pls")));
    EXPECT_EQ(pls.entries, (QStringList{"https://radio.example:8443/a/stream",
                                        "https://radio.example:8443/home/u/a.mp3"}));
    EXPECT_EQ(pls.titles, (QStringList{"One", ""}));
}

// The station list shares the format, the URL, #EXTM3U and #EXTINF with the first HLS text, so
// none of these may decide the flag. What sets the HLS texts apart is their #EXT-X- tags.
TEST(PlaylistFile, TellsHlsPlaylistsFromListsOfStations)
{
    const QUrl url(QStringLiteral("http://radio.example/index.m3u8"));
    const char* const hls[] = {
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nseg1.mp3\n",
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nlow/index.m3u8\n"};
    for (const char* pszText : hls)
        EXPECT_TRUE(ParseFetchedPlaylist(pszText, EPlaylistFormat::M3U8, url).bHls) << pszText;
    EXPECT_FALSE(ParseFetchedPlaylist("#EXTM3U\n#EXTINF:-1,Radio\nhttp://r.example/live\n",
                                      EPlaylistFormat::M3U8, url)
                     .bHls);
}

TEST(PlaylistFile, TakesTheFormatOfAFetchedPlaylistFromItsTextTypeOrName)
{
    struct SCase
    {
        const char* pszText;
        const char* pszType;
        const char* pszUrl;
        EPlaylistFormat format;
    };
    // The cases fix the precedence. A [playlist] header, in any case and after a byte order mark
    // and spaces, beats both a text/plain type and an .m3u name. Without it, a telling type or
    // name decides: audio/x-mpegurl gives M3U8 when the name ends in .m3u8, but M3U when the name
    // has no suffix.
    const SCase cases[] = {
        {"\xEF\xBB\xBF  [Playlist]\nFile1=x\n", "text/plain", "http://r.example/x.m3u",
         EPlaylistFormat::PLS},
        {"File1=x\n", "audio/x-scpls", "http://r.example/listen", EPlaylistFormat::PLS},
        {"x\n", "application/octet-stream", "http://r.example/a.PLS", EPlaylistFormat::PLS},
        {"x\n", "audio/x-mpegurl", "http://r.example/a.m3u8", EPlaylistFormat::M3U8},
        {"x\n", "application/vnd.apple.mpegurl", "http://r.example/live", EPlaylistFormat::M3U8},
        {"x\n", "audio/x-mpegurl", "http://r.example/live", EPlaylistFormat::M3U},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FetchedPlaylistFormat(c.pszText, QString::fromLatin1(c.pszType),
                                        QUrl(QString::fromLatin1(c.pszUrl))),
                  c.format)
            << c.pszText << c.pszType << c.pszUrl;
}

TEST(PlayQueue, APlaylistsEntriesTakeItsPlaceAndTheCurrentFileStays)
{
    struct SCase
    {
        int nCurrent;
        int nReplaced;
        QStringList entries;
        QStringList files;
        int nCurrentAfter;
    };
    // When the replaced file lies before the current one, the current index shifts by the number
    // of entries minus one: 2 + 2 - 1 = 3 with two entries, 2 + 0 - 1 = 1 with none. An index of
    // -1 means that no file is current.
    const SCase cases[] = {
        {1, 1, {"x", "y"}, {"a", "x", "y", "c"}, 1}, // the playlist playing: its first entry
        {2, 0, {"x", "y"}, {"x", "y", "b", "c"}, 3}, // a file after it moves on
        {0, 2, {"x", "y"}, {"a", "b", "x", "y"}, 0}, // a file before it stays
        {1, 1, {}, {"a", "c"}, -1},                  // no entries: nothing is current
        {2, 0, {}, {"b", "c"}, 1},
    };
    for (const SCase& c : cases) {
        CPlayQueue queue;
        queue.SetFiles({"a", "b", "c"});
        // The index points into the list, so the files have to be set first.
        queue.SetCurrent(c.nCurrent);
        queue.ReplaceAt(c.nReplaced, c.entries);
        EXPECT_EQ(queue.Files(), c.files) << c.nCurrent << " " << c.nReplaced;
        EXPECT_EQ(queue.Current(), c.nCurrentAfter) << c.nCurrent << " " << c.nReplaced;
    }
}

struct SAddressCase
{
    const char* pszText;
    EAddressKind kind;
};

TEST(StreamAddress, TellsStreamsFromPathsAndOtherSchemes)
{
    // Spaces around an address or in its path are accepted, but a space in the host or a missing
    // host makes it unsupported. A file: URL is a local path only when it names no host. A colon
    // alone doesn't make a scheme, as the drive letter and the odd file name show.
    const SAddressCase cases[] = {
        {"http://radio.example/stream", EAddressKind::STREAM},
        {"  https://radio.example:8000/a.mp3  ", EAddressKind::STREAM},
        {"HTTP://RADIO.EXAMPLE/", EAddressKind::STREAM},
        {"http://[::1]:8000/a%20b.mp3?x=1", EAddressKind::STREAM},
        {"http://radio.example/my station.mp3", EAddressKind::STREAM},
        {"http://radio example/", EAddressKind::UNSUPPORTED},
        {"http:///nohost", EAddressKind::UNSUPPORTED},
        {"ftp://files.example/a.mp3", EAddressKind::UNSUPPORTED},
        {"rtsp://x.example/", EAddressKind::UNSUPPORTED},
        {"file://remote.example/a.mp3", EAddressKind::UNSUPPORTED},
        {"file:///home/u/a.mp3", EAddressKind::LOCAL_PATH},
        {"/home/u/a.mp3", EAddressKind::LOCAL_PATH},
        {"relative/a.mp3", EAddressKind::LOCAL_PATH},
        {"C:\\music\\a.mp3", EAddressKind::LOCAL_PATH},
        {"odd name: with colon.mp3", EAddressKind::LOCAL_PATH},
    };
    for (const SAddressCase& c : cases) {
        EXPECT_EQ(ClassifyAddress(QString::fromUtf8(c.pszText)), c.kind) << c.pszText;
        // An address as the player shows it is the same address.
        if (c.kind == EAddressKind::STREAM) {
            // QUrl's toString decodes most escapes, so a%20b.mp3 is shown with a plain space. The
            // shown text must still classify as a stream and lead back to an equal URL.
            const QString strShown = StreamUrlOf(QString::fromUtf8(c.pszText)).toString();
            EXPECT_EQ(ClassifyAddress(strShown), EAddressKind::STREAM) << strShown.toStdString();
            EXPECT_EQ(StreamUrlOf(strShown), StreamUrlOf(QString::fromUtf8(c.pszText)));
        }
    }
    // Escapes in a file: URL have to be decoded, since %20 would otherwise be looked up literally
    // on disk.
    EXPECT_EQ(LocalPathOf(QStringLiteral("file:///tmp/a%20b.mp3")), QStringLiteral("/tmp/a b.mp3"));
    EXPECT_TRUE(UnsupportedAddressText(QStringLiteral("ftp://x/")).contains(QStringLiteral("ftp")));
}

} // namespace
