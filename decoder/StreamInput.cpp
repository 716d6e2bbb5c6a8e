// A stream fed from outside as the decoder's input: the bytes come from a CByteStream instead of
// a file, and a frame is taken only once the stream holds enough of it.
#include "decoder/ByteStream.h"
#include "decoder/MpegAudioDecoder.h"

#include <cstdio>

bool CMpegAudioDecoder::OpenStream(CByteStream* pStream)
{
    StartNewStream();
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_nOpenError = 0;
    m_nInputBytesLeft = -1; // a stream has no trailing tag to leave out: it ends where it ends
    const bool bBuffer = NewInputBuffer();
    m_pByteStream = bBuffer ? pStream : nullptr;
    return bBuffer && pStream != nullptr;
}

bool CMpegAudioDecoder::InputIsWaiting() const
{
    // Until the stream has ended, a refill that finds it short would be taken for its end.
    return m_pByteStream != nullptr && !m_pByteStream->Ended() &&
           m_pByteStream->Available() < static_cast<size_t>(STREAM_RESERVE_BYTES);
}
