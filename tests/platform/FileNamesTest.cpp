// File names kept as their bytes through QString, and the check that only regular files are
// opened for playing.
#include "platform/FileNames.h"
#include "TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sends byte strings through DecodeFileName and EncodeFileName and expects the same bytes back,
// with Qt's own functions as the measure: equal for valid UTF-8, lossy for the rest. The second
// half asks InputFileRefusal about real paths, where an empty answer means the file may be played
// and other text is the reason shown. That test creates a pipe and links on disk first, so it has
// to remove them itself at the end.
TEST(FileNames, EveryNameComesBackToItsBytes)
{
    struct SCase
    {
        const char* pszWhat;
        QByteArray name;
        bool bUtf8;
    };
    // A hex escape swallows every hex digit after it, so the character following one must not be
    // 0-9 or a-f; that is why x, z and a dot follow them here.
    const SCase cases[] = {
        {"plain", "/music/a.mp3", true},
        {"Cyrillic", "/music/\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mp3", true},
        {"four-byte sequence", "/m/\xf0\x9f\x8e\xb5.mp3", true},
        {"a Latin-1 byte", "/music/caf\xe9.mp3", false},
        {"a sequence cut short", "/m/\xd0", false},
        {"an overlong slash", "/m/\xc0\xaf", false},
        {"an encoded surrogate", "/m/\xed\xa0\x80x", false},
        {"beyond U+10FFFF", "/m/\xf4\x90\x80\x80", false},
        {"a stray continuation byte", "/m/a\x80z", false},
        {"every high byte",
         [] {
             // In rising order no lead byte is followed by a continuation byte, so none of the 128
             // bytes forms a valid sequence.
             QByteArray bytes;
             for (int b = 0x80; b < 0x100; ++b)
                 bytes += static_cast<char>(b);
             return bytes;
         }(),
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const QString strName = DecodeFileName(c.name);
        EXPECT_EQ(EncodeFileName(strName), c.name);
        if (c.bUtf8) {
            EXPECT_EQ(strName, QFile::decodeName(c.name));
        } else {
            // Qt's own decoding loses the bytes; ours must not show U+FFFD for them.
            EXPECT_NE(QFile::encodeName(QFile::decodeName(c.name)), c.name);
            EXPECT_FALSE(strName.contains(QChar(0xFFFD)));
        }
    }
    // A name the program makes itself encodes as Qt encodes it.
    const QString strTyped = QString::fromUtf8("/tmp/\xd0\x9f.mp3");
    EXPECT_EQ(EncodeFileName(strTyped), QFile::encodeName(strTyped));
}

TEST(FileNames, OnlyARegularFileIsTakenForPlaying)
{
    const CTempFile file({1, 2, 3});
    EXPECT_TRUE(InputFileRefusal(QByteArray::fromStdString(file.Path())).isEmpty());

    // A plain open for reading would wait here for a writer that never comes.
    const std::string strFifo = TempPath(".fifo");
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    const std::string strLink = TempPath(".link");
    ASSERT_EQ(symlink(file.Path().c_str(), strLink.c_str()), 0);
    // The link names itself, so resolving it never reaches a file.
    const std::string strLoop = TempPath(".loop");
    ASSERT_EQ(symlink(strLoop.c_str(), strLoop.c_str()), 0);

    // Links are followed: one to a regular file is accepted.
    const std::pair<std::string, const char*> cases[] = {
        {strLink, ""},
        {strFifo, "Is a named pipe, not a file"},
        {"/dev/zero", "Is a device, not a file"},
        {"/tmp", "Is a directory"},
        {TempPath(".missing"), "No such file or directory"},
        {strLoop, "Too many levels of symbolic links"},
        {"", "No such file or directory"},
    };
    for (const auto& [strPath, pszReason] : cases)
        EXPECT_EQ(InputFileRefusal(QByteArray::fromStdString(strPath)),
                  QString::fromUtf8(pszReason))
            << strPath;
    std::remove(strFifo.c_str());
    std::remove(strLink.c_str());
    std::remove(strLoop.c_str());
}

} // namespace
