// The decoder's input: opening and closing a stream and the bit reader that feeds every layer.
// The input buffer is filled and consumed from its top down: the first byte of the file lands at
// the highest index and the read position decreases as bytes are taken.
#include "decoder/AudioBounds.h"
#include "decoder/ByteStream.h"
#include "decoder/DecoderTables.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

void SilentBeep(int, int) {}

// Finds the audio inside a seekable file, between its tags (FindAudioBounds). Leaves the file at
// the audio's first byte and returns the audio's length, or -1 when it runs to the end of the
// file, which may still grow.
long long LocateAudio(FILE* pFile)
{
    if (std::fseek(pFile, 0, SEEK_END) != 0)
        return -1; // not seekable: read everything from where it stands
    const long long nFileBytes = std::ftell(pFile);
    const SAudioBounds bounds = FindAudioBounds(pFile, nFileBytes);
    std::fseek(pFile, static_cast<long>(bounds.nStart), SEEK_SET);
    return bounds.nEnd < nFileBytes ? bounds.nEnd - bounds.nStart : -1;
}

BeepFunction s_pBeep = SilentBeep;

} // namespace

void SetDecoderBeep(BeepFunction pBeep)
{
    s_pBeep = pBeep ? pBeep : SilentBeep;
}

CMpegAudioDecoder::~CMpegAudioDecoder()
{
    if (m_pFile)
        std::fclose(m_pFile);
    delete[] m_pInBuf;
}

void CMpegAudioDecoder::StartNewStream()
{
    m_nSamples = 0;
    m_nStreamEnd = 0;
    m_nAllocTableNo = -1;
    m_pAllocTable = nullptr;
    m_nStreamFormat = 0;
    m_nSearchedBytes = 0;
    m_bStreamStart = true;
    m_nOpenSynthPos = m_nSynthPos;
    m_nFreeFormatBytes = 0;
    m_nFreeFormatFormat = 0;
    ResetLayer12Spectrum();
    m_pByteStream = nullptr;
}

bool CMpegAudioDecoder::NewInputBuffer()
{
    delete[] m_pInBuf;
    m_pInBuf = new (std::nothrow) unsigned char[INBUF_SIZE]();
    if (m_pInBuf == nullptr && m_nOpenError == 0)
        m_nOpenError = ENOMEM;
    m_nInBufSize = INBUF_SIZE;
    m_nFrameBits = 0;
    m_nInPos = 0;
    m_nBitsLeft = 0;
    m_nInEndPos = NO_END_POS;
    m_bInputEnd = 0;
    return m_pInBuf != nullptr;
}

bool CMpegAudioDecoder::Open(const std::string& strPath)
{
    StartNewStream();

    // A stream still open from an earlier Open without Close is closed quietly.
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    // The path is taken as bytes; it must fit the path buffer and hold no NUL byte, which would
    // silently name a different file.
    // The reason is kept as soon as it is known: later calls may change errno.
    m_nOpenError = 0;
    if (strPath.size() >= static_cast<size_t>(MAX_PATH_BYTES))
        m_nOpenError = ENAMETOOLONG;
    else if (strPath.find('\0') != std::string::npos)
        m_nOpenError = EINVAL;
    else if ((m_pFile = std::fopen(strPath.c_str(), "rb")) == nullptr)
        m_nOpenError = errno != 0 ? errno : EIO;
    // A folder opens as a stream on Linux but can never be read; it is refused like any other
    // path that names no readable file.
    m_nInputBytesLeft = -1;
    if (m_pFile) {
        struct stat info;
        if (fstat(fileno(m_pFile), &info) != 0 || S_ISDIR(info.st_mode)) {
            m_nOpenError = S_ISDIR(info.st_mode) ? EISDIR : (errno != 0 ? errno : EIO);
            std::fclose(m_pFile);
            m_pFile = nullptr;
        } else if (S_ISREG(info.st_mode)) {
            m_nInputBytesLeft = LocateAudio(m_pFile);
        }
    }

    const bool bBuffer = NewInputBuffer();
    return m_pFile != nullptr && bBuffer;
}

void CMpegAudioDecoder::Close()
{
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_pByteStream = nullptr;
    delete[] m_pInBuf;
    m_pInBuf = nullptr;
    s_pBeep(1000, 40);
    s_pBeep(2000, 40);
    s_pBeep(1000, 40);
    s_pBeep(2000, 40);
}

int CMpegAudioDecoder::GetBits(int n)
{
    if (n > 32 || n < 0)
        return 0;
    uint64_t nResult;
    if (n > 0 && GetBitsInBuffer(n, nResult))
        return static_cast<int>(nResult);
    return GetBitsBytewise(n);
}

// The bytes below the current one come from the top down, so the eight bytes ending at the
// current one, read as a little-endian word, hold the stream's next bits from the top bit down.
// When all n bits lie in bytes that are already in the buffer, above the positions where the
// byte-by-byte reader would refill or find the end of the input, they are taken in one step;
// the reader's fields then stand exactly where byte-by-byte reading would leave them.
bool CMpegAudioDecoder::GetBitsInBuffer(int n, uint64_t& nResult)
{
    const int nBelow = n - m_nBitsLeft; // bits to take from the bytes below the current one
    const int nLowest = nBelow > 0 ? m_nInPos - (nBelow + 7) / 8 : m_nInPos;
    if (m_bInputEnd || m_pInBuf == nullptr || m_nInPos < 7 || nLowest < 4 ||
        nLowest < m_nInEndPos) {
        return false;
    }
    uint64_t nWindow;
    std::memcpy(&nWindow, m_pInBuf + m_nInPos - 7, sizeof(nWindow));
    if constexpr (std::endian::native == std::endian::big) {
        nWindow = __builtin_bswap64(nWindow);
    }
    const int nSkip = 8 - m_nBitsLeft; // bits of the current byte already taken
    nResult = (nWindow << nSkip) >> (64 - n);
    m_nFrameBits += n;
    const int nTaken = nSkip + n; // bits taken from the current byte on
    m_nInPos -= (nTaken - 1) / 8;
    m_nBitsLeft = 7 - (nTaken - 1) % 8;
    return true;
}

int CMpegAudioDecoder::ReadBytesInBuffer(unsigned char* pDest, int nMax)
{
    if (m_bInputEnd || m_pInBuf == nullptr || m_nBitsLeft != 0)
        return 0;
    // A byte read moves the position down by one; it is served from the buffer as it stands
    // while the new position stays at or above the recorded end of the input (whose byte reads
    // as zero) or, before the end is known, at or above the refill threshold.
    const int nLowest = m_nInEndPos != NO_END_POS ? m_nInEndPos : 4;
    int n = m_nInPos - nLowest;
    if (n > nMax)
        n = nMax;
    if (n <= 0)
        return 0;
    // The buffer holds the file's bytes from the top down.
    const unsigned char* pSource = m_pInBuf + m_nInPos - 1;
    for (int i = 0; i < n; ++i)
        pDest[i] = pSource[-i];
    m_nInPos -= n;
    m_nFrameBits += 8 * n;
    return n;
}

// The reader as a sequence of steps of at most 8 bits, refilling the buffer and noticing the end
// of the input as it goes; every read that the one-step path cannot serve comes here.
int CMpegAudioDecoder::GetBitsBytewise(int n)
{
    if (n > 32 || n < 0)
        return 0;
    m_nFrameBits += n;
    uint32_t nResult = 0;
    while (n > 0) {
        if (m_nBitsLeft == 0) {
            --m_nInPos;
            m_nBitsLeft = 8;
            if (m_bInputEnd || m_pInBuf == nullptr) {
                m_bInputEnd = 1;
            } else if (m_nInEndPos != NO_END_POS) {
                // The rest of the file is in the buffer down to the end position, whose byte
                // reads as zero; only a read below it finds the end. The lowest bytes are read
                // where they are: no refill can bring more.
                if (m_nInPos < m_nInEndPos)
                    m_bInputEnd = 1;
            } else if (m_nInPos < 4) {
                MoveUnreadToTopAndFill();
            }
        }
        // Once the input has ended the reader delivers zero bits and stays inside the buffer.
        if (m_nInPos < 0)
            m_nInPos = 0;
        int nByte = m_bInputEnd ? 0 : m_pInBuf[m_nInPos];
        int nTake = n < m_nBitsLeft ? n : m_nBitsLeft;
        uint32_t nBits =
            static_cast<uint32_t>((nByte & s_nBitMask[m_nBitsLeft]) >> (m_nBitsLeft - nTake));
        nResult |= nBits << (n - nTake);
        m_nBitsLeft -= nTake;
        n -= nTake;
    }
    return static_cast<int>(nResult);
}

// Keeps the current byte and the bytes not yet read (indices 0..m_nInPos) at the top, in order,
// fills the buffer below them from the file, and leaves the read position on the current byte.
void CMpegAudioDecoder::MoveUnreadToTopAndFill()
{
    const int nShift = m_nInBufSize - m_nInPos - 1;
    if (m_nInPos >= 0 && nShift > 0)
        std::memmove(m_pInBuf + nShift, m_pInBuf, static_cast<size_t>(m_nInPos) + 1);
    FillInputBuffer();
    m_nInPos = m_nInBufSize - 1;
}

int CMpegAudioDecoder::EnsureLookAhead(int nWanted)
{
    if (m_pInBuf == nullptr || m_bInputEnd || m_nBitsLeft != 0)
        return 0;
    int nHave = LookAheadBytes();
    if (nHave < nWanted && m_nInEndPos == NO_END_POS && m_nInPos < m_nInBufSize - 1) {
        MoveUnreadToTopAndFill();
        nHave = LookAheadBytes();
    }
    return nHave < nWanted ? nHave : nWanted;
}

int CMpegAudioDecoder::LookAheadBytes() const
{
    // The next byte is at m_nInPos - 1. Without a recorded end every index down to 0 holds the
    // file's bytes; with one, those above the end position do.
    const int nLowest = m_nInEndPos == NO_END_POS ? 0 : m_nInEndPos + 1;
    const int nHave = m_nInPos - nLowest;
    return nHave > 0 ? nHave : 0;
}

void CMpegAudioDecoder::SkipInputBytes(int nBytes)
{
    for (int i = 0; i < nBytes; ++i) {
        GetBits(8);
        m_nFrameBits = 0;
    }
}

// Up to nBytes of the input, in its order, from the stream of OpenStream or the file.
int CMpegAudioDecoder::ReadInput(unsigned char* pDest, int nBytes)
{
    if (m_pByteStream)
        return static_cast<int>(m_pByteStream->Read(pDest, static_cast<size_t>(nBytes)));
    if (!m_pFile)
        return 0;
    return static_cast<int>(std::fread(pDest, 1, static_cast<size_t>(nBytes), m_pFile));
}

// Fills indices m_nInBufSize - m_nInPos - 2 down to 0 with the file's next bytes, the first at
// the top. The bytes are read as one block and then turned around; a read that delivers fewer
// bytes than asked records where the input ran out.
void CMpegAudioDecoder::FillInputBuffer()
{
    const int nTop = m_nInBufSize - m_nInPos - 2;
    if (nTop < 0 || m_nInEndPos != NO_END_POS)
        return;
    const int nWanted = nTop + 1;
    int nAllowed = nWanted;
    if (m_nInputBytesLeft >= 0 && m_nInputBytesLeft < nAllowed)
        nAllowed = static_cast<int>(m_nInputBytesLeft);
    unsigned char* pBlock = m_pInBuf + nWanted - nAllowed;
    const int nGot = nAllowed <= 0 ? 0 : ReadInput(pBlock, nAllowed);
    if (m_nInputBytesLeft > 0)
        m_nInputBytesLeft -= nGot;
    // The bytes read belong at the top, nTop - nGot + 1 .. nTop, in reverse order.
    unsigned char* pPlace = m_pInBuf + nWanted - nGot;
    if (pPlace != pBlock)
        std::memmove(pPlace, pBlock, static_cast<size_t>(nGot));
    std::reverse(pPlace, pPlace + nGot);
    if (nGot < nWanted) {
        // Nothing more comes from the file: record where it ran out and clear what is left
        // below, so the one byte read at the end position is zero rather than stale.
        const int i = nTop - nGot;
        m_nInEndPos = i;
        std::memset(m_pInBuf, 0, static_cast<size_t>(i) + 1);
    }
}
