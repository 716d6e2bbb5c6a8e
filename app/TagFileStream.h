// CTagFileStream: what TagLib reads the tags of a file through. It opens only a regular file,
// read-only and without waiting (a named pipe or a device is refused before any read), and shows
// TagLib a bounded window of it: the ID3v2 tag at the start (unless it is larger than
// MAX_TAG_BYTES), the first stretch of audio after it, and the last stretch of the file, where
// ID3v1, APE and Lyrics3 tags sit, joined into one stream. Left to itself TagLib reads the whole
// file looking for a tag or a frame, which for gigabytes of zeros takes minutes.
#pragma once

#include <QByteArray>

#include <taglib/tiostream.h>

class CTagFileStream : public TagLib::IOStream
{
public:
    static constexpr long long MAX_TAG_BYTES = 16LL << 20;   // a larger ID3v2 tag is not read
    static constexpr long long AUDIO_SCAN_BYTES = 1LL << 20; // audio read after the tag
    static constexpr long long TAIL_BYTES = 4LL << 20;       // the end of the file read

    // Opens the file at path (its bytes). isOpen() is false when it cannot be opened or is not
    // a regular file.
    explicit CTagFileStream(const QByteArray& path);
    ~CTagFileStream() override;
    CTagFileStream(const CTagFileStream&) = delete;
    CTagFileStream& operator=(const CTagFileStream&) = delete;

    // True when the window is the whole file (what TagLib works out from the file's size, such
    // as a length without a Xing header, then holds).
    bool IsWholeFile() const { return m_bWholeFile; }

    TagLib::FileName name() const override { return m_path.constData(); }
    TagLib::ByteVector readBlock(unsigned long nLength) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_nFd >= 0; }
    void seek(long nOffset, Position ePosition = Beginning) override;
    long tell() const override { return static_cast<long>(m_nPosition); }
    long length() override { return static_cast<long>(m_nLength); }
    void truncate(long) override {}

private:
    // A piece of the file shown in the window, in the window's order.
    struct SPiece
    {
        long long nFileOffset = 0;
        long long nLength = 0;
    };
    // Chooses the pieces for a file of nFileSize bytes.
    void ChoosePieces(long long nFileSize);
    // The size of the ID3v2 tag at the start of the file (with its footer), 0 when there is none.
    long long LeadingTagBytes() const;

    QByteArray m_path;
    int m_nFd = -1;
    SPiece m_pieces[2];
    int m_nPieces = 0;
    long long m_nLength = 0;   // of the window
    long long m_nPosition = 0; // in the window
    bool m_bWholeFile = true;
};
