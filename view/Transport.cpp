// Transport controls beside the open and stop commands: holding the playback and letting it go
// on, the time played and the stream's length, and seeking.
#include "platform/FileNames.h"
#include "view/Resource.h"
#include "view/VirelmoView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The English line after a failed pause or restart, by the result; the program's own numbers.
QString PauseErrorLine(MMRESULT nCode)
{
    switch (nCode) {
    case MMSYSERR_INVALHANDLE:
        return QStringLiteral("V - Specified device handle is invalid - 142.");
    case MMSYSERR_NODRIVER:
        return QStringLiteral("V - No device driver is present - 143.");
    case MMSYSERR_NOMEM:
        return QStringLiteral("V - Unable to allocate or lock memory - 144.");
    default:
        return QString::fromUtf8("V - неизвестная ошибка -70.");
    }
}

} // namespace

void CVirelmoView::OnPause()
{
    if (!m_bPlaying || !m_hWaveOut)
        return;
    if (m_bPaused) {
        m_mmResult = waveOutRestart(m_hWaveOut);
        if (m_mmResult != MMSYSERR_NOERROR) {
            m_strMessage =
                QString::fromUtf8("Не удалось продолжить воспроизведение - waveOutRestart.\n\n") +
                PauseErrorLine(m_mmResult);
            AfxMessageBox(m_strMessage, MB_OK);
            return;
        }
        m_bPaused = false;
        // The frames decoded while held are drawn from here on.
        InvalidateView(false);
        if (m_pListener)
            m_pListener->OnPlaybackPaused(false);
        return;
    }
    m_mmResult = waveOutPause(m_hWaveOut);
    if (m_mmResult != MMSYSERR_NOERROR) {
        m_strMessage =
            QString::fromUtf8("Не удалось приостановить воспроизведение - waveOutPause.\n\n") +
            PauseErrorLine(m_mmResult);
        AfxMessageBox(m_strMessage, MB_OK);
        return;
    }
    m_bPaused = true;
    if (m_pListener)
        m_pListener->OnPlaybackPaused(true);
}

void CVirelmoView::OnUpdatePause(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bPlaying && m_hWaveOut != nullptr);
    pCmdUI->SetCheck(m_bPaused ? 1 : 0);
}

// ---- Time and seeking ----

namespace {

// The seek steps of the keys, in seconds.
constexpr double SEEK_STEP_SECONDS = 5.0;
constexpr double SEEK_LONG_STEP_SECONDS = 60.0;
// Bytes of the header walk done when a file is opened, and after each returned buffer: a long
// file's walk goes on beside the playback instead of holding up its start.
constexpr long long WALK_BYTES_AT_OPEN = 4 * 1024 * 1024;
constexpr long long WALK_BYTES_PER_BUFFER = 256 * 1024;

// m:ss, or h:mm:ss from an hour on.
QString FormatPlayTime(double dSeconds)
{
    const long long nSeconds = static_cast<long long>(std::max(0.0, dSeconds));
    const long long nHours = nSeconds / 3600;
    if (nHours > 0)
        return QString::asprintf("%lld:%02lld:%02lld", nHours, nSeconds / 60 % 60, nSeconds % 60);
    return QString::asprintf("%lld:%02lld", nSeconds / 60, nSeconds % 60);
}

} // namespace

void CVirelmoView::OpenStreamIndex()
{
    m_nPositionSamples = 0;
    m_pHeardFrames->Reset();
    m_heardTimer.stop();
    std::fill(std::begin(m_bBufferIdle), std::end(m_bBufferIdle), false);
    // A new playback: nothing joined, its end not offered yet, and the file plays whole until
    // its open says otherwise.
    ForgetJoin();
    m_bEndOffered = false;
    StartTrim(SGaplessTrim(), false, false);
    // A network stream has no length and no places to seek to.
    if (m_bStreamInput)
        m_pStreamIndex->Close();
    else
        OpenIndexOf(m_strPathName, m_pStreamIndex.get());
}

void CVirelmoView::OpenIndexOf(const QString& strPath, CMpegStreamIndex* pIndex)
{
    if (pIndex->Open(EncodeFileName(strPath).toStdString()))
        pIndex->Walk(WALK_BYTES_AT_OPEN);
}

void CVirelmoView::WalkStreamIndex()
{
    if (!m_pStreamIndex->IsComplete())
        m_pStreamIndex->Walk(WALK_BYTES_PER_BUFFER);
    if (m_join.bPending && !m_pJoinIndex->IsComplete())
        m_pJoinIndex->Walk(WALK_BYTES_PER_BUFFER);
}

double CVirelmoView::ElapsedSeconds() const
{
    if (m_waveFormat.nSamplesPerSec == 0)
        return 0.0;
    // The place heard, by the same clock as the picture.
    uint64_t nHeard = 0;
    if (!HeardBytes(&nHeard))
        nHeard = 0;
    // From the first sample of a file joined on, its own time.
    const long long nBase = IsJoinHeard(nHeard) ? m_join.nPositionSamples : m_nPositionSamples;
    const double dElapsed =
        static_cast<double>(std::max(0LL, nBase + static_cast<long long>(nHeard / 4))) /
        static_cast<double>(m_waveFormat.nSamplesPerSec);
    const double dTotal = TotalSeconds();
    return dTotal > 0.0 ? std::min(dElapsed, dTotal) : dElapsed;
}

double CVirelmoView::TotalSeconds() const
{
    uint64_t nHeard = 0;
    if (m_join.bPending && HeardBytes(&nHeard) && IsJoinHeard(nHeard))
        return m_pJoinIndex->Seconds();
    return m_pStreamIndex->Seconds();
}

QString CVirelmoView::PlayTimeText() const
{
    if (!IsDeviceOpen())
        return QString();
    // A stream has no length: the time played alone.
    if (m_bStreamInput)
        return FormatPlayTime(ElapsedSeconds());
    return FormatPlayTime(ElapsedSeconds()) + QStringLiteral(" / ") +
           FormatPlayTime(TotalSeconds());
}

bool CVirelmoView::CanSeek() const
{
    // A start held for its ReplayGain has nothing queued to give back yet.
    return m_bPlaying && m_hWaveOut != nullptr && !m_bStartHeld && m_pStreamIndex->FrameCount() > 0;
}

void CVirelmoView::SeekToSeconds(double dSeconds)
{
    if (!CanSeek())
        return;
    // The seek is in the file heard: a file joined and not heard yet is given up (its end will
    // be offered again), and the decoder goes back to the file heard.
    CheckJoinHeard();
    if (m_join.bPending && !ReturnToHeardFile())
        return;
    const SMpegFrameShape& shape = m_pStreamIndex->FirstFrame();
    const double dFrame = std::max(0.0, dSeconds) * shape.nSamplingRate / shape.nSamplesPerFrame;
    // The first frame that starts at the place or after it, so that the time shown after a
    // seek, that frame's start, is the one asked for.
    const long long nFrame =
        std::min(static_cast<long long>(std::ceil(dFrame - 1e-6)), m_pStreamIndex->FrameCount());
    // The frame's start is exact once walked: a seek beyond the walk so far walks on to it.
    m_pStreamIndex->WalkTo(nFrame);
    if (!m_decoder.SeekFrame(*m_pStreamIndex, nFrame))
        return;
    m_nPositionSamples = nFrame * shape.nSamplesPerFrame;
    m_bFormatChangePending = false; // the frame that waited for it is not played now
    // What the trim held back belongs to the old place; the start is not skipped after a seek.
    StartTrim(m_fileTrim, false, m_bFileJoinsNext);
    m_bEndOffered = false;
    ++m_nSeekCount;
    // The buffers in flight hold sound of the old place: the reset gives them back at once,
    // their frames are never drawn, and each return is refilled from the new place. Buffers the end
    // of the stream had taken out of the cycle go round again, empty, and are refilled on their
    // return.
    waveOutReset(m_hWaveOut);
    RestartHeardFrames();
    RequeueIdleBuffers();
    if (m_pListener)
        m_pListener->OnPlaybackSeeked(ElapsedSeconds());
}

void CVirelmoView::RequeueIdleBuffers()
{
    for (int k = 0; k < PCM_BUFFER_COUNT; ++k) {
        if (!m_bBufferIdle[k])
            continue;
        m_bBufferIdle[k] = false;
        FillHeader(k, 0);
        if (waveOutPrepareHeader(m_hWaveOut, &m_waveHdr[k], sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
            waveOutWrite(m_hWaveOut, &m_waveHdr[k], sizeof(WAVEHDR));
    }
}

void CVirelmoView::SeekBySeconds(double dSeconds)
{
    SeekToSeconds(ElapsedSeconds() + dSeconds);
}

void CVirelmoView::OnSeekBack()
{
    SeekBySeconds(-SEEK_STEP_SECONDS);
}

void CVirelmoView::OnSeekForward()
{
    SeekBySeconds(SEEK_STEP_SECONDS);
}

void CVirelmoView::OnSeekBackMinute()
{
    SeekBySeconds(-SEEK_LONG_STEP_SECONDS);
}

void CVirelmoView::OnSeekForwardMinute()
{
    SeekBySeconds(SEEK_LONG_STEP_SECONDS);
}

void CVirelmoView::OnSeekStart()
{
    SeekToSeconds(0.0);
}

void CVirelmoView::OnUpdateSeek(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSeek());
}
