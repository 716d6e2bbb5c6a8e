// Playing a network stream: the reader fills a bounded store that the decoder reads; the device
// opens once a few seconds of sound are in it, and a store that runs dry holds the returned
// buffers until it has refilled, so a slow network gives a pause rather than stuttering.
#include "platform/StreamAddress.h"
#include "view/VirelmoView.h"

#include <algorithm>

namespace {

// The store: room for about half a minute of a 128 kbit/s stream. Made once, with the first
// stream.
constexpr size_t STREAM_STORE_BYTES = 512 * 1024;
// Seconds of sound buffered before the start and after the store ran dry.
constexpr int STREAM_BUFFER_SECONDS = 3;
// The bitrate assumed until the stream's own is known, kbit/s.
constexpr int STREAM_DEFAULT_KBITS = 128;
// Bytes a stream may pass without a frame: served as MPEG audio, and as something else.
constexpr long long STREAM_MAX_BYTES_WITHOUT_FRAME = 1024 * 1024;
constexpr long long STREAM_MAX_BYTES_WITHOUT_FRAME_OTHER_TYPE = 64 * 1024;

} // namespace

void CVirelmoView::MakeStreamReader()
{
    if (m_pStreamStore)
        return;
    m_pStreamStore = std::make_unique<CByteStream>(STREAM_STORE_BYTES);
    m_pNetStream = std::make_unique<CNetworkStream>(m_pStreamStore.get());
    connect(m_pNetStream.get(), &CNetworkStream::BytesArrived, this, &CVirelmoView::OnStreamBytes);
    connect(m_pNetStream.get(), &CNetworkStream::Finished, this, &CVirelmoView::OnStreamFinished);
    connect(m_pNetStream.get(), &CNetworkStream::Reconnecting, this,
            &CVirelmoView::OnStreamReconnecting);
    connect(m_pNetStream.get(), &CNetworkStream::StreamTitleChanged, this,
            &CVirelmoView::OnStreamTitle);
}

void CVirelmoView::EndStreamInput()
{
    if (!m_bStreamInput)
        return;
    m_pNetStream->Stop();
    m_bStreamInput = false;
    m_bStreamStarting = false;
    m_bStreamRefilling = false;
    // A stream still buffering has no device whose close would end its playback.
    if (!m_hWaveOut)
        m_bPlaying = false;
}

SOpenResult CVirelmoView::OpenChosenStream(SOpenOptions options)
{
    const QUrl url = StreamUrlOf(m_strPathName);
    if (!url.isValid()) {
        SOpenResult result = OpenFailed(EOpenOutcome::CannotOpen, options.bQuiet,
                                        UnsupportedAddressText(m_strPathName));
        if (m_pListener)
            m_pListener->OnFileOpened(m_strPathName, result);
        return result;
    }
    if (options.bFreshStream)
        m_decoder.ResetStreamState();
    m_decoder.Close();
    MakeStreamReader();
    m_strGivenStreamTitle = m_strNextStreamTitle;
    m_strNextStreamTitle.clear();
    m_streamOptions = options;
    m_bFirstFrameFound = false;
    m_pNetStream->Start(url);
    m_decoder.OpenStream(m_pStreamStore.get());
    m_bStreamInput = true;
    m_bStreamStarting = true;
    m_bStreamRefilling = false;
    m_nStreamReadAtFrame = 0;
    OpenStreamIndex();
    // Playing from here on, as far as the stop command is concerned.
    m_bPlaying = true;
    m_strStatus = QString::fromUtf8("Буферизация: 0 %");
    ShowStreamLine(m_strStatus);
    return {EOpenOutcome::Playing, QString(), QString()};
}

QString CVirelmoView::StreamTitle() const
{
    return m_bStreamInput && m_pNetStream ? m_pNetStream->StreamTitle() : QString();
}

QString CVirelmoView::StreamStation() const
{
    return m_bStreamInput && m_pNetStream ? m_pNetStream->StationName() : QString();
}

QString CVirelmoView::StreamTitleLine() const
{
    if (!m_bStreamInput)
        return QString();
    if (const QString strTitle = StreamTitle(); !strTitle.isEmpty())
        return strTitle;
    return m_strGivenStreamTitle.isEmpty() ? StreamStation() : m_strGivenStreamTitle;
}

void CVirelmoView::SetStreamTimers(CWaitTimers& timers)
{
    MakeStreamReader();
    m_pNetStream->SetWaitTimers(timers);
}

size_t CVirelmoView::StreamTargetBytes() const
{
    int nKbits = m_bFirstFrameFound ? m_decoder.GetBitrate() : 0;
    if (nKbits <= 0 && m_pNetStream)
        nKbits = m_pNetStream->AnnouncedBitrate();
    if (nKbits <= 0)
        nKbits = STREAM_DEFAULT_KBITS;
    const size_t nBytes = static_cast<size_t>(nKbits) * 1000 / 8 * STREAM_BUFFER_SECONDS;
    // Never below what a frame needs, never beyond half the store.
    return std::clamp(nBytes, static_cast<size_t>(2 * CMpegAudioDecoder::STREAM_RESERVE_BYTES),
                      m_pStreamStore->Capacity() / 2);
}

void CVirelmoView::ShowStreamLine(const QString& strLine)
{
    SetStatusBarText(strLine);
    if (m_fnStreamLine)
        m_fnStreamLine(strLine);
}

void CVirelmoView::OnStreamBytes()
{
    if (!m_bStreamInput)
        return;
    if (m_bStreamStarting && m_pNetStream->State() == CNetworkStream::EState::PLAYLIST) {
        TakeStreamPlaylist();
        return;
    }
    const size_t nTarget = StreamTargetBytes();
    const size_t nHave = m_pStreamStore->Available();
    const bool bReady = nHave >= nTarget || m_pStreamStore->Ended();
    if (!bReady && (m_bStreamStarting || m_bStreamRefilling)) {
        const int nPercent = static_cast<int>(100 * nHave / nTarget);
        ShowStreamLine(QString::fromUtf8("Буферизация: %1 %").arg(nPercent));
    }
    if (m_bStreamStarting && bReady) {
        TryStartStream();
    } else if (m_bStreamRefilling && bReady) {
        m_bStreamRefilling = false;
        ShowStreamLine(StreamTitleLine());
        RequeueIdleBuffers();
    }
}

void CVirelmoView::OnStreamFinished()
{
    // A stream that failed while it played says why; its sound plays to the end of what came.
    if (!m_bStreamInput || m_bStreamStarting || !m_bPlaying ||
        m_pNetStream->State() != CNetworkStream::EState::FAILED)
        return;
    if (m_streamOptions.bQuiet)
        ShowStreamLine(m_pNetStream->ErrorText().section(QLatin1Char('\n'), 0, 0));
    else
        AfxMessageBox(m_pNetStream->ErrorText(), MB_OK);
}

void CVirelmoView::TryStartStream()
{
    // The first frame, as the open command finds it; the store has a few seconds' worth.
    int nResult;
    do {
        nResult = m_decoder.DecodeFrame();
    } while (nResult != CMpegAudioDecoder::FRAME_DECODED &&
             nResult != CMpegAudioDecoder::FRAME_NEED_INPUT && !m_decoder.m_nStreamEnd);
    const long long nPassed = m_pStreamStore->BytesRead();
    const long long nMaxWithoutFrame = m_pNetStream->ContentTypeMayBeMpeg()
                                           ? STREAM_MAX_BYTES_WITHOUT_FRAME
                                           : STREAM_MAX_BYTES_WITHOUT_FRAME_OTHER_TYPE;
    if (nResult == CMpegAudioDecoder::FRAME_NEED_INPUT && nPassed < nMaxWithoutFrame)
        return; // more is on its way
    if (nResult != CMpegAudioDecoder::FRAME_DECODED) {
        // Nothing to play: the network's own fault, or no MPEG audio in what came.
        if (m_pNetStream->State() == CNetworkStream::EState::FAILED)
            FailStreamStart(
                {EOpenOutcome::CannotOpen, AfxGetAppTitle(), m_pNetStream->ErrorText()});
        else
            FailStreamStart({EOpenOutcome::NoMpegAudio, AfxGetAppTitle(), NoMpegAudioText()});
        return;
    }
    m_bStreamStarting = false;
    m_bFirstFrameFound = true;
    m_nStreamReadAtFrame = nPassed;
    ShowStreamLine(StreamTitleLine());
    const SOpenResult result = OpenDeviceForFirstFrame(m_streamOptions);
    if (m_pListener)
        m_pListener->OnFileOpened(m_strPathName, result);
    if (!m_hWaveOut) {
        // The device refused, and its box has said so.
        m_pNetStream->Stop();
        m_bPlaying = false;
        if (!(m_pListener && m_pListener->OnDeviceClosed(false)))
            FinishPlayback();
    }
}

void CVirelmoView::TakeStreamPlaylist()
{
    const SFetchedPlaylist playlist{m_pNetStream->PlaylistText(), m_pNetStream->AnswerUrl(),
                                    m_pNetStream->ContentType()};
    m_pNetStream->Stop();
    m_bStreamStarting = false;
    m_bPlaying = false;
    // The listener may open another file or stream before it returns.
    QString strRefusal;
    if (m_pListener && m_pListener->OnStreamPlaylist(m_strPathName, playlist, &strRefusal))
        return;
    if (strRefusal.isEmpty())
        strRefusal = QString::fromUtf8("Поток %1 не открыт: по адресу список, а не звук.\n\n"
                                       "V - The address gives a playlist, not sound - 181.")
                         .arg(m_pNetStream->Url().toString(QUrl::RemoveUserInfo));
    FailStreamStart({EOpenOutcome::CannotOpen, AfxGetAppTitle(), strRefusal});
}

void CVirelmoView::FailStreamStart(const SOpenResult& result)
{
    m_pNetStream->Stop();
    m_bStreamStarting = false;
    m_bPlaying = false;
    if (!m_streamOptions.bQuiet)
        AfxMessageBox(result.strText, MB_OK);
    if (m_pListener)
        m_pListener->OnFileOpened(m_strPathName, result);
    // A queue goes on with its next entry.
    if (m_pListener && m_pListener->OnDeviceClosed(true))
        return;
    FinishPlayback();
}

void CVirelmoView::OnStreamReconnecting(int nTry, int nWaitMs)
{
    if (!m_bStreamInput)
        return;
    ShowStreamLine(QString::fromUtf8("Соединение потеряно, повтор через %1 с (попытка %2 из %3)")
                       .arg((nWaitMs + 999) / 1000)
                       .arg(nTry)
                       .arg(m_pNetStream->Limits().nMaxReconnects));
}

void CVirelmoView::OnStreamTitle()
{
    if (!m_bStreamInput)
        return;
    if (!IsStreamBuffering())
        ShowStreamLine(StreamTitleLine());
    if (m_pListener)
        m_pListener->OnStreamTitleChanged();
}

bool CVirelmoView::HoldBufferForStream(int k, int nResult)
{
    if (nResult == CMpegAudioDecoder::FRAME_DECODED) {
        m_nStreamReadAtFrame = m_pStreamStore->BytesRead();
        return false;
    }
    bool bHold = nResult == CMpegAudioDecoder::FRAME_NEED_INPUT;
    if (m_decoder.m_nStreamEnd && !m_pStreamStore->Ended()) {
        // The decoder passed over more than the store held without finding a frame; the
        // stream goes on, so its frames are looked for afresh in what comes next. A stream that
        // brings no frame for long is ended.
        if (m_pStreamStore->BytesRead() - m_nStreamReadAtFrame > STREAM_MAX_BYTES_WITHOUT_FRAME)
            m_pNetStream->Stop();
        else
            m_decoder.OpenStream(m_pStreamStore.get());
        bHold = true;
    }
    if (!bHold)
        return false;
    m_bBufferIdle[k] = true;
    if (!m_bStreamRefilling) {
        m_bStreamRefilling = true;
        ShowStreamLine(
            QString::fromUtf8("Буферизация: %1 %")
                .arg(static_cast<int>(100 * m_pStreamStore->Available() / StreamTargetBytes())));
    }
    // The store may have ended meanwhile: then nothing more will come to wake the buffers.
    if (m_pStreamStore->Ended())
        OnStreamBytes();
    return true;
}

bool CVirelmoView::StopStreamInput()
{
    if (!m_bStreamInput)
        return false;
    m_pNetStream->Stop();
    m_bStreamStarting = false;
    m_bStreamRefilling = false;
    if (m_hWaveOut)
        return false; // the device is stopped as for a file
    m_bPlaying = false;
    if (!(m_pListener && m_pListener->OnDeviceClosed(false)))
        FinishPlayback();
    return true;
}
