/*
 * Gives TagLib a seekable stream made of at most two pieces of a regular file. The constructor
 * opens and checks the file, and ChoosePieces then fixes the pieces from the file size and the
 * leading tag. After that seek moves a position within the joined window, and readBlock translates
 * it into file offsets.
 */
#include "app/TagFileStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CTagFileStream::CTagFileStream(const QByteArray& path) : m_path(path)
{
    // Without waiting: opening a named pipe for reading would wait for a writer. What the
    // descriptor names is then checked, so nothing can be swapped in between.
    m_nFd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_nFd < 0)
        return;
    struct stat info;
    if (fstat(m_nFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(m_nFd);
        // Makes isOpen() false and keeps the destructor from closing the descriptor a second time.
        m_nFd = -1;
        return;
    }
    ChoosePieces(info.st_size);
}

CTagFileStream::~CTagFileStream()
{
    if (m_nFd >= 0)
        close(m_nFd);
}

// Each size byte carries seven bits: 0, 0, 2, 1 give 2 x 128 + 1 = 257, so the tag takes 267 bytes
// with its header and 277 with a footer as well.
long long CTagFileStream::LeadingTagBytes() const
{
    unsigned char header[10];
    if (pread(m_nFd, header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header)) ||
        header[0] != 'I' || header[1] != 'D' || header[2] != '3')
        return 0;
    long long nSize = 0;
    for (int i = 6; i < 10; ++i) {
        if (header[i] & 0x80)
            return 0; // not a size of seven-bit bytes: no tag
        nSize = (nSize << 7) | header[i];
    }
    const bool bFooter = (header[5] & 0x10) != 0;
    return 10 + nSize + (bFooter ? 10 : 0);
}

// Without a tag, a file of up to 5 MiB is shown whole. One of 10 MiB shows its first 1 MiB and its
// last 4 MiB, a window of 5 MiB.
void CTagFileStream::ChoosePieces(long long nFileSize)
{
    const long long nTag = LeadingTagBytes();
    // The tag and the audio after it; a tag too large to read is passed over.
    const long long nHeadStart = nTag > MAX_TAG_BYTES ? nTag : 0;
    const long long nHeadEnd = nTag + AUDIO_SCAN_BYTES;
    if (nHeadStart == 0 && nHeadEnd + TAIL_BYTES >= nFileSize) {
        m_pieces[0] = {0, nFileSize};
        m_nPieces = 1;
        m_nLength = nFileSize;
        return;
    }
    m_bWholeFile = false;
    // The tail never starts before the head's end, so no byte appears twice. A tag size reaching
    // past the end of the file leaves pieces of length 0.
    const long long nTailStart = std::max(nHeadEnd, nFileSize - TAIL_BYTES);
    m_pieces[0] = {nHeadStart, std::max(0LL, std::min(nHeadEnd, nFileSize) - nHeadStart)};
    m_pieces[1] = {nTailStart, std::max(0LL, nFileSize - nTailStart)};
    m_nPieces = 2;
    m_nLength = m_pieces[0].nLength + m_pieces[1].nLength;
}

TagLib::ByteVector CTagFileStream::readBlock(unsigned long nLength)
{
    if (m_nFd < 0)
        return TagLib::ByteVector();
    // Capped at what is left of the window, so a huge request allocates no more than that.
    const long long nWanted =
        std::min(static_cast<long long>(nLength), std::max(0LL, m_nLength - m_nPosition));
    TagLib::ByteVector bytes(static_cast<unsigned int>(nWanted), '\0');
    long long nGot = 0;
    long long nPieceStart = 0; // the piece's place in the window
    for (int i = 0; i < m_nPieces && nGot < nWanted; ++i) {
        const SPiece& piece = m_pieces[i];
        // The offset within this piece. With a first piece of 1 MiB, a read of 30 bytes starting
        // 10 before its end takes 10 there and the other 20 from offset 0 of the second.
        const long long nFrom = m_nPosition + nGot - nPieceStart;
        nPieceStart += piece.nLength;
        if (nFrom < 0 || nFrom >= piece.nLength)
            continue;
        const long long nTake = std::min(nWanted - nGot, piece.nLength - nFrom);
        long long nRead = 0;
        while (nRead < nTake) {
            const ssize_t n =
                pread(m_nFd, bytes.data() + nGot + nRead, static_cast<size_t>(nTake - nRead),
                      static_cast<off_t>(piece.nFileOffset + nFrom + nRead));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            nRead += n;
        }
        nGot += nRead;
        if (nRead < nTake)
            break; // the file has shrunk since it was opened
    }
    bytes.resize(static_cast<unsigned int>(nGot));
    m_nPosition += nGot;
    return bytes;
}

void CTagFileStream::seek(long nOffset, Position ePosition)
{
    const long long nBase = ePosition == Beginning ? 0
                            : ePosition == Current ? m_nPosition
                                                   : m_nLength;
    // Positions outside the window are pulled to its nearest end, so readBlock never starts from a
    // negative offset.
    m_nPosition = std::clamp(nBase + nOffset, 0LL, m_nLength);
}
