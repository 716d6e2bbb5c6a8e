// Opening a file and the wave-out buffer cycle: the open command finds the first frame and opens
// the device with the view as its notification target; the device's open, done and close
// notifications then keep ten one-frame buffers going round until the stream ends or the stop
// command resets the device.
#include "platform/Beep.h"
#include "platform/FileNames.h"
#include "platform/StreamAddress.h"
#include "view/VirelmoView.h"

#include <QDeadlineTimer>
#include <QDir>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// How long opening a new file waits for the earlier device to report its close. The device
// reports it as soon as the close succeeds, so the limit only matters for a broken device.
constexpr int CLOSE_WAIT_MS = 5000;

// The English line that follows each wave-out error sentence, by the call that failed and its
// result; each carries the program's own error number. Codes a call cannot return have none.
struct SErrorLine
{
    MMRESULT nCode;
    const char* pszLine;
};

const SErrorLine s_openLines[] = {
    {MMSYSERR_BADDEVICEID, "V - Specified device identifier is out of range - 66."},
    {MMSYSERR_ALLOCATED, "V - Specified resource is already allocated - 65."},
    {MMSYSERR_NODRIVER, "V - No device driver is present - 67."},
    {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 68."},
    {WAVERR_BADFORMAT, "V - Attempted to open with an unsupported waveform-audio format - 69."},
};
const SErrorLine s_prepareLines[] = {
    {MMSYSERR_INVALHANDLE, "V - Specified device handle is invalid - 113."},
    {MMSYSERR_NODRIVER, "V - No device driver is present - 114."},
    {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 115."},
};
const SErrorLine s_writeLines[] = {
    {MMSYSERR_INVALHANDLE, "V - Specified device handle is invalid - 137."},
    {MMSYSERR_NODRIVER, "V - No device driver is present - 138."},
    {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 139."},
    {WAVERR_UNPREPARED,
     "V - The buffer pointed to by the pwh parameter hasn't been prepared - 140."},
};
const SErrorLine s_closeLines[] = {
    {MMSYSERR_INVALHANDLE, "V - Specified device handle is invalid - 123."},
    {MMSYSERR_NODRIVER, "V - No device driver is present - 124."},
    {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 125."},
    {WAVERR_STILLPLAYING, "V - There are still buffers in the queue - 126."},
};
const SErrorLine s_unprepareLines[] = {
    {MMSYSERR_INVALHANDLE, "Specified device handle is invalid."},
    {MMSYSERR_NODRIVER, "No device driver is present."},
    {MMSYSERR_NOMEM, "Unable to allocate or lock memory."},
    {WAVERR_STILLPLAYING, "The data block pointed to by the pwh parameter is still in the queue."},
};

// The line for nCode, or pszOther (may be null: nothing) when the table has none.
template <size_t N>
QString ErrorLine(const SErrorLine (&lines)[N], MMRESULT nCode, const char* pszOther = nullptr)
{
    for (const SErrorLine& line : lines) {
        if (line.nCode == nCode)
            return QString::fromUtf8(line.pszLine);
    }
    return pszOther ? QString::fromUtf8(pszOther) : QString();
}

// The closing signal: a pause, then two rising runs of short tones.
void BeepDeviceClosed()
{
    Beep(0, 500);
    for (int nRun = 0; nRun < 2; ++nRun) {
        for (int nFrequency = 1000; nFrequency <= 5000; nFrequency += 1000)
            Beep(nFrequency, 40);
    }
}

} // namespace

void CVirelmoView::OnOpenMp3File()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, 0, QString::fromUtf8(MPEG_OPEN_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    if (m_pListener && m_pListener->OnFileChosen(dlg.GetPathName()))
        return;
    OpenFile(dlg.GetPathName());
}

SOpenResult CVirelmoView::OpenFile(const QString& strPath, SOpenOptions options)
{
    // A playback still running owns the PCM block and the headers, and its notifications are
    // still on their way: end it before anything of it is replaced.
    if (!CloseEarlierDevice()) {
        return OpenFailed(
            EOpenOutcome::DeviceRefused, options.bQuiet,
            QString::fromUtf8("Звуковое устройство не закрылось, новый файл не открыт.\n\n"
                              "V - The device of the playback before did not close - 141."));
    }

    EndStreamInput();

    m_strPathName = strPath;
    m_bFileChosen = 1;
    m_bReportsNoMpegAudio = !options.bQuiet;
    // A stream's open is told once it has buffered and found its first frame (or failed).
    if (ClassifyAddress(strPath) != EAddressKind::LOCAL_PATH)
        return OpenChosenStream(options);
    SOpenResult result = OpenChosenFile(options);
    if (m_pListener)
        m_pListener->OnFileOpened(m_strPathName, result);
    return result;
}

SOpenResult CVirelmoView::OpenChosenFile(SOpenOptions options)
{
    if (options.bFreshStream)
        m_decoder.ResetStreamState();
    m_decoder.Close();
    const QString strRefusal = OpenDecoderInput(m_strPathName);
    if (!strRefusal.isEmpty()) {
        const SOpenResult failed = CannotOpenResult(m_strPathName, strRefusal);
        return OpenFailed(failed.eOutcome, options.bQuiet, failed.strText, failed.strCaption);
    }

    // The stream's length and the places of its frames, for the time shown and for seeking;
    // the end is held back when another file is to join it.
    OpenStreamIndex();
    StartTrim(m_pStreamIndex->GaplessTrim(), false, options.bJoinsNext);

    // The first frame that decodes stays in the decoder's PCM buffer; it is played first, from
    // the last buffer, once the device reports that it is open.
    m_strStatus.clear();
    int nResult;
    do {
        nResult = m_decoder.DecodeFrame();
    } while (nResult != CMpegAudioDecoder::FRAME_DECODED && !m_decoder.m_nStreamEnd);
    m_bFirstFrameFound = nResult == CMpegAudioDecoder::FRAME_DECODED;
    return OpenDeviceForFirstFrame(options);
}

QString CVirelmoView::OpenDecoderInput(const QString& strPath)
{
    // Only a regular file is opened: a named pipe would hold the window until something writes
    // to it, and a device such as /dev/zero never ends.
    const QByteArray path = EncodeFileName(strPath);
    QString strRefusal = InputFileRefusal(path);
    if (strRefusal.isEmpty() && !m_decoder.Open(path.toStdString()))
        strRefusal = m_decoder.m_nOpenError != 0
                         ? QString::fromLocal8Bit(std::strerror(m_decoder.m_nOpenError))
                         : QStringLiteral("The file cannot be read");
    return strRefusal;
}

SOpenResult CVirelmoView::CannotOpenResult(const QString& strPath, const QString& strReason)
{
    // The box gives the path and why.
    return {
        EOpenOutcome::CannotOpen, QString::fromUtf8("Не удалось открыть входной битстрим"),
        QStringLiteral("%1\n\nV - %2 - 171.").arg(QDir::toNativeSeparators(strPath), strReason)};
}

SOpenResult CVirelmoView::OpenDeviceForFirstFrame(SOpenOptions options)
{
    m_strStatus =
        QString::fromUtf8(m_decoder.m_nStreamEnd ? "Входной битстрим пуст." : "Фрейм OK.");

    const int nRate = m_decoder.GetSamplingRate();
    m_strMessage = QString::asprintf(
        " Bitrate = %i   Каналов = %i   Частота ЦАП= %i   Верхняя полоса частот = %i",
        m_decoder.GetBitrate(), m_decoder.m_nChannels, nRate, m_decoder.m_nSbLimit);
    m_strStatus += m_strMessage;

    m_bFormatChangePending = false;
    if (!AllocatePcmBlock()) {
        return OpenFailed(EOpenOutcome::DeviceRefused, options.bQuiet,
                          QString::fromUtf8("Не хватила оперативной памяти - 27."));
    }

    m_bPlaying = true;
    if (waveOutGetNumDevs() == 0) {
        m_bPlaying = false;
        return OpenFailed(
            EOpenOutcome::DeviceRefused, options.bQuiet,
            QString::fromUtf8("Нет ни одного свободного устройства воспроизведения звука - 41."));
    }

    m_mmResult = OpenDeviceAtRate(nRate);
    if (m_mmResult != MMSYSERR_NOERROR && !m_bFirstFrameFound) {
        // Without a frame the format comes from whatever the search last took for a header,
        // which the device may well refuse; the file, not the device, is what the user needs
        // to hear about.
        m_hWaveOut = nullptr;
        m_bPlaying = false;
        m_strMessage = NoMpegAudioText();
        return OpenFailed(EOpenOutcome::NoMpegAudio, options.bQuiet, m_strMessage);
    }
    if (m_mmResult != MMSYSERR_NOERROR) {
        m_hWaveOut = nullptr;
        m_strMessage = DeviceOpenFailureText(m_mmResult);
        m_bPlaying = false;
        return OpenFailed(EOpenOutcome::DeviceRefused, options.bQuiet, m_strMessage);
    }

    // The first frame waits for the file's ReplayGain, when asked to.
    ForgetHeldStart();
    m_bGainAwaited = m_bAwaitReplayGain && m_bFirstFrameFound;
    OnResetLevels();
    InvalidateView(true);
    // Without a frame the device closes again at once; the box, if any, comes then.
    if (!m_bFirstFrameFound)
        return {EOpenOutcome::NoMpegAudio, AfxGetAppTitle(), NoMpegAudioText()};
    return {EOpenOutcome::Playing, QString(), QString()};
}

SOpenResult CVirelmoView::OpenFailed(EOpenOutcome eOutcome, bool bQuiet, const QString& strText,
                                     const QString& strCaption)
{
    if (!bQuiet) {
        if (strCaption.isEmpty())
            AfxMessageBox(strText, MB_OK);
        else
            MessageBox(this, strText, strCaption, MB_OK);
    }
    return {eOutcome, strCaption.isEmpty() ? AfxGetAppTitle() : strCaption, strText};
}

void CVirelmoView::OnStopPlayback()
{
    // A stream stops reading at once; one still buffering has no device to close.
    if (StopStreamInput())
        return;
    // The reset hands every queued buffer back; those returns arrive with m_bPlaying false and
    // are ignored, and the close notification that follows frees the block.
    waveOutReset(m_hWaveOut);
    RestartHeardFrames();
    ForgetHeldStart();
    ForgetJoin();
    m_bPlaying = false;
    m_bPaused = false;
    m_mmResult = waveOutClose(m_hWaveOut);
    if (m_mmResult != MMSYSERR_NOERROR) {
        m_strMessage = QString::fromUtf8("Не удалось закрыть ЦАП - waveOutClose.\n\n") +
                       ErrorLine(s_closeLines, m_mmResult);
        AfxMessageBox(m_strMessage, MB_OK);
    }
}

void CVirelmoView::OnUpdateStopPlayback(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bPlaying);
}

void CVirelmoView::OnWomOpen()
{
    // A playback stopped before its device reported open has nothing to queue.
    if (!m_bPlaying)
        return;
    // The file's ReplayGain is still being read: the first frame waits for it.
    if (m_bGainAwaited) {
        m_bStartHeld = true;
        m_gainWaitTimer.start(REPLAYGAIN_WAIT_MS);
        return;
    }

    // Buffer 9 carries the first frame; the nine empty ones come back at once, and each return
    // decodes the next frame, so the device soon holds ten frames.
    m_nBuffersRefusedInRow = 0;
    bool bPrepareFailed = false;
    for (int k = 0; k < PCM_BUFFER_COUNT; ++k) {
        const DWORD nBytes =
            k == PCM_BUFFER_COUNT - 1 && m_bFirstFrameFound ? CopyFrameToBuffer(k) : 0;
        FillHeader(k, nBytes);
        m_mmResult = waveOutPrepareHeader(m_hWaveOut, &m_waveHdr[k], sizeof(WAVEHDR));
        if (m_mmResult != MMSYSERR_NOERROR) {
            bPrepareFailed = true;
            const MMRESULT nPrepareResult = m_mmResult;
            for (int j = k - 1; j >= 0; --j)
                waveOutUnprepareHeader(m_hWaveOut, &m_waveHdr[j], sizeof(WAVEHDR));
            m_strMessage = QString::fromUtf8("Не удалось приготовить waveOutPrepareHeader.\n\n") +
                           ErrorLine(s_prepareLines, nPrepareResult);
            AfxMessageBox(m_strMessage, MB_OK);
            m_mmResult = waveOutClose(m_hWaveOut);
            if (m_mmResult != MMSYSERR_NOERROR) {
                m_strMessage = QString::fromUtf8("Не удалось закрыть ЦАП - waveOutClose.\n\n") +
                               ErrorLine(s_closeLines, m_mmResult);
                AfxMessageBox(m_strMessage, MB_OK);
            }
            break;
        }
    }

    // After a failed prepare no write can succeed, and each says so; otherwise a device that
    // refuses buffer after buffer stops the playback.
    for (int k = 0; k < PCM_BUFFER_COUNT; ++k) {
        m_mmResult = waveOutWrite(m_hWaveOut, &m_waveHdr[k], sizeof(WAVEHDR));
        if (m_mmResult == MMSYSERR_NOERROR) {
            m_nBuffersRefusedInRow = 0;
        } else {
            if (!bPrepareFailed && BufferRefused())
                return;
            m_strMessage =
                QString::fromUtf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n") +
                ErrorLine(s_writeLines, m_mmResult);
            AfxMessageBox(m_strMessage, MB_OK);
        }
    }

    m_strStatus.clear();
    InvalidateView(true);
}

void CVirelmoView::BuildBufferStatus()
{
    const SBufferStatus status{m_decoder.GetBitrate(), m_decoder.m_nChannels,
                               m_decoder.GetSamplingRate(), m_decoder.m_nSbLimit,
                               m_decoder.m_nSamples};
    if (status != m_bufferStatus || m_strBufferStatus.isNull()) {
        m_bufferStatus = status;
        m_strBufferStatus = QString::asprintf("Bitrate=%i. ", status.nBitrate);
        m_strBufferStatus += QString::asprintf("Каналов=%i. ЦАП=%i. Полос=%i. ", status.nChannels,
                                               status.nSamplingRate, status.nSbLimit);
        m_strBufferMessage = QString::asprintf("Отсчетов = %i. ", status.nSamples);
        m_strBufferStatus += m_strBufferMessage;
    }
    // Appended to the emptied status, the kept text is shared rather than copied.
    m_strStatus += m_strBufferStatus;
    m_strMessage = m_strBufferMessage;
}

void CVirelmoView::OnWomDone(WAVEHDR* pHeader)
{
    if (!m_bPlaying || m_bDeviceClosing)
        return;
    // Only our own headers come back; each names its buffer in dwUser.
    if (!pHeader || pHeader->dwUser >= PCM_BUFFER_COUNT || pHeader != &m_waveHdr[pHeader->dwUser])
        return;
    const int k = static_cast<int>(pHeader->dwUser);
    WalkStreamIndex();
    // A device that failed for good gives its buffers back unplayed.
    if (StopOnLastingFault())
        return;

    m_mmResult = waveOutUnprepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR));
    if (m_mmResult != MMSYSERR_NOERROR) {
        // The buffer drops out of the cycle.
        if (BufferRefused())
            return;
        const QString strText =
            QString::fromUtf8("Не удалось снять с приготовления WaveHeader Out.\n\n") +
            ErrorLine(s_unprepareLines, m_mmResult);
        MessageBox(this, strText, QString::fromUtf8("Ошибка на звуковой плате"), MB_OK);
    } else {
        m_strStatus.clear();
        // A file joined becomes the file playing once it is heard.
        CheckJoinHeard();
        // A frame at another rate than the device's waits in the decoder, and nothing more is
        // decoded, until this device has played what it holds and closed; a device at the new
        // rate then opens with that frame (FormatChange.cpp).
        int nResult =
            m_bFormatChangePending ? CMpegAudioDecoder::FRAME_DECODED : m_decoder.DecodeFrame();
        // A stream that has too few bytes for the next frame holds the buffer until it has
        // refilled.
        if (!m_bFormatChangePending && m_bStreamInput && HoldBufferForStream(k, nResult))
            return;
        // At the end of a file the next one of a queue may join it: its first frame takes this
        // buffer. Files tried and not joined leave the end as it was.
        const bool bFileEnded = m_decoder.m_nStreamEnd && !m_bFormatChangePending;
        // A file joined that ends before it is heard (shorter than the sound on its way) is the
        // file playing from now on, so that the next can join it.
        if (bFileEnded && m_join.bPending)
            CompleteJoin();
        const bool bJoined = bFileEnded && OfferJoin();
        if (bJoined)
            nResult = CMpegAudioDecoder::FRAME_DECODED;
        if (!m_bFormatChangePending && IsFormatChange(nResult))
            m_bFormatChangePending = true;
        const bool bEnded =
            (bFileEnded && !bJoined) || m_decoder.m_nStreamEnd || m_bFormatChangePending;
        // The end held back for a join that did not come is played after all, before the close.
        const DWORD nHeldBytes = bEnded ? CopyHeldEnd(k) : 0;
        if (bEnded && nHeldBytes == 0) {
            // The frame during which the input ended is not played. The device refuses to
            // close while other buffers are queued; each of them tries again on its return,
            // and the last one closes it.
            // After a seek the buffers given back by the reset may still be on their way when
            // the first of them finds the end and the close succeeds; they are not handled.
            if (waveOutClose(m_hWaveOut) == MMSYSERR_NOERROR)
                m_bDeviceClosing = true;
            m_bBufferIdle[k] = true;
        } else {
            DWORD nBytes = nHeldBytes;
            if (!bEnded) {
                BuildBufferStatus();
                // A frame that did not decode goes round as an empty buffer and comes straight
                // back for the next one.
                nBytes = nResult == CMpegAudioDecoder::FRAME_DECODED ? CopyFrameToBuffer(k) : 0;
            }
            if (!RequeueBuffer(k, nBytes))
                return;
        }
    }

    // While held, the picture stands still: buffers that were on their way back when the
    // pause came are refilled, but nothing is drawn from them until the playback goes on.
    // Otherwise the picture moves on when the next frame is heard, which for the paced sinks
    // is as a rule the moment a buffer comes back; drawn from the decoder or one frame per
    // paint, it moves on with every buffer.
    if (m_bPaused)
        return;
    uint64_t nNextByte = 0;
    if (m_bPictureFromDecoder) {
        InvalidateView(false);
    } else if (m_bPaintAfterEachNotification) {
        // One paint per frame: none once every frame queued has been drawn.
        if (m_pHeardFrames->NextFirstByte(&nNextByte))
            InvalidateView(false);
    } else {
        ScheduleHeardPaint(true);
    }
}

bool CVirelmoView::RequeueBuffer(int k, DWORD nBytes)
{
    WAVEHDR* pHeader = &m_waveHdr[k];
    FillHeader(k, nBytes);
    m_mmResult = waveOutPrepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR));
    const bool bPrepared = m_mmResult == MMSYSERR_NOERROR;
    if (!bPrepared) {
        if (BufferRefused())
            return false;
        m_strMessage = QString::fromUtf8("Не удалось приготовить waveOutPrepareHeader.\n\n") +
                       ErrorLine(s_prepareLines, m_mmResult);
        AfxMessageBox(m_strMessage, MB_OK);
    }
    m_mmResult = waveOutWrite(m_hWaveOut, pHeader, sizeof(WAVEHDR));
    if (m_mmResult == MMSYSERR_NOERROR) {
        m_nBuffersRefusedInRow = 0;
    } else {
        // A failed prepare has counted this buffer already.
        if (bPrepared && BufferRefused())
            return false;
        m_strMessage =
            QString::fromUtf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n") +
            ErrorLine(s_writeLines, m_mmResult);
        AfxMessageBox(m_strMessage, MB_OK);
    }
    return true;
}

void CVirelmoView::OnWomClose()
{
    // The stop command clears m_bPlaying before it closes; the end of the stream leaves it set.
    const bool bStreamEnded = m_bPlaying;
    const uint64_t nPlayedBytes = m_pHeardFrames->QueuedBytes();
    FreePcmBlock();
    m_hWaveOut = nullptr;
    // What the device held and had not played is never heard.
    RestartHeardFrames();
    ForgetHeldStart();
    m_bPaused = false;
    m_bDeviceClosing = false;
    // A file joined that the device closed before it was heard: after a stop it never will be;
    // at the end, everything before it has been heard, and it comes next (a device at its
    // rate, or the file after it).
    if (bStreamEnded && m_join.bPending)
        CompleteJoin();
    ForgetJoin();
    // The stream goes on at another rate: a device at that rate takes over, as between the
    // files of a queue, but without the closing signal.
    if (m_bFormatChangePending && m_bPlaying && ContinueAtNewRate(nPlayedBytes))
        return;
    m_bFormatChangePending = false;
    m_bPlaying = false;
    // Another file may follow; the closing signal then waits for the end of all of them.
    if (m_pListener && m_pListener->OnDeviceClosed(bStreamEnded))
        return;
    // A file that ran to its end without one frame to play holds no MPEG audio: the status
    // text alone is easy to miss, so the user is told in a box.
    if (bStreamEnded && !m_bFirstFrameFound && m_bReportsNoMpegAudio) {
        m_strMessage = NoMpegAudioText();
        AfxMessageBox(m_strMessage, MB_OK);
    }
    FinishPlayback();
}

void CVirelmoView::FinishPlayback()
{
    BeepDeviceClosed();
    if (m_pListener)
        m_pListener->OnPlaybackFinished();
}

// What the user is told of a file when it holds no MPEG audio.
QString CVirelmoView::NoMpegAudioText(const QString& strPath)
{
    return QString::fromUtf8("В файле %1 не найден звук MPEG.\n\n"
                             "V - No MPEG audio was found in the file - 145.")
        .arg(QDir::toNativeSeparators(strPath));
}

// Copies the decoder's current frame into buffer k (as the trim leaves it, where the file has
// one), keeps its lines for the picture, and returns the byte count.
DWORD CVirelmoView::CopyFrameToBuffer(int k)
{
    const int nPairs = std::clamp(m_decoder.m_nSamples, 0, PCM_BUFFER_BYTES / 4);
    if (m_pTrimmer)
        return CopyTrimmedFrame(k, nPairs);
    const DWORD nBytes = 4 * static_cast<DWORD>(nPairs);
    std::memcpy(m_pPcmBuf[k], m_decoder.m_pcmBuffer, nBytes);
    ApplyPcmGain(m_pPcmBuf[k], 2 * nPairs, m_nGain);
    if (nBytes > 0)
        KeepFrameLines(nBytes);
    return nBytes;
}

void CVirelmoView::FillHeader(int k, DWORD nBytes)
{
    WAVEHDR& header = m_waveHdr[k];
    header.lpData = reinterpret_cast<LPSTR>(m_pPcmBuf[k]);
    header.dwBufferLength = nBytes;
    header.dwBytesRecorded = 0;
    header.dwUser = static_cast<DWORD_PTR>(k);
    header.dwFlags = 0;
    header.dwLoops = 0;
    header.lpNext = nullptr;
    header.reserved = 0;
}

bool CVirelmoView::AllocatePcmBlock()
{
    FreePcmBlock();
    m_pPcmBlock = new (std::nothrow) short[PCM_BLOCK_BYTES / sizeof(short)];
    if (!m_pPcmBlock)
        return false;
    std::memset(m_pPcmBlock, 0, PCM_BLOCK_BYTES);
    for (int k = 0; k < PCM_BUFFER_COUNT; ++k)
        m_pPcmBuf[k] = m_pPcmBlock + k * (PCM_BUFFER_BYTES / sizeof(short));
    return true;
}

MMRESULT CVirelmoView::OpenDeviceAtRate(int nRate)
{
    // Always two channels: the decoder copies a single channel to the right.
    m_waveFormat.wFormatTag = WAVE_FORMAT_PCM;
    m_waveFormat.nChannels = 2;
    m_waveFormat.nSamplesPerSec = static_cast<DWORD>(nRate);
    m_waveFormat.nAvgBytesPerSec = 4 * static_cast<DWORD>(nRate);
    m_waveFormat.nBlockAlign = 4;
    m_waveFormat.wBitsPerSample = 16;
    m_waveFormat.cbSize = 0;
    return waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &m_waveFormat, this, 0, CALLBACK_WINDOW);
}

QString CVirelmoView::DeviceOpenFailureText(MMRESULT nResult)
{
    return QString::fromUtf8("Не удалось открыть звуковое устройство - 68.\n\n") +
           ErrorLine(s_openLines, nResult, "V - неизвестная ошибка -70.");
}

void CVirelmoView::FreePcmBlock()
{
    delete[] m_pPcmBlock;
    m_pPcmBlock = nullptr;
    for (short*& pBuffer : m_pPcmBuf)
        pBuffer = nullptr;
}

// Stops a playback that is still running, as the stop command does, and delivers the device's
// notifications until its close has been handled, so that nothing of the earlier device reaches
// the buffers of the next one. False when the device would not close.
bool CVirelmoView::CloseEarlierDevice()
{
    if (!m_hWaveOut)
        return true;

    MMRESULT nResult;
    if (m_bDeviceClosing) {
        // The stream has ended and its close has succeeded: the close notification is on its
        // way, and a stop now would only be refused as closing a device that has gone.
        nResult = MMSYSERR_NOERROR;
    } else if (m_bPlaying) {
        OnStopPlayback();
        nResult = m_mmResult;
    } else {
        // Stopped already: either its close is on its way, and closing again finds the handle
        // gone, or an earlier close failed and this one tries again.
        waveOutReset(m_hWaveOut);
        nResult = waveOutClose(m_hWaveOut);
    }

    if (nResult == MMSYSERR_NOERROR || nResult == MMSYSERR_INVALHANDLE) {
        const QDeadlineTimer deadline(CLOSE_WAIT_MS);
        while (m_hWaveOut && !deadline.hasExpired())
            WaveOutWaitForNotifications(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return !m_hWaveOut;
}
