// The picture's clock: the lines of every frame queued on the device are kept with its place in
// the device's count of bytes, and each paint draws the frame whose first sample is being heard
// (moved by the user's picture delay), so that a drum hit lights the picture when it sounds,
// not when it was decoded nine buffers ahead of the sound.
#include "view/VirelmoView.h"

#include <algorithm>
#include <cmath>

std::chrono::steady_clock::time_point CVirelmoView::ClockNow() const
{
    return m_fnClockNow ? m_fnClockNow() : std::chrono::steady_clock::now();
}

bool CVirelmoView::HeardBytes(uint64_t* pnBytes) const
{
    if (!m_hWaveOut)
        return false;
    const auto tPicture = ClockNow() - std::chrono::milliseconds(m_nPictureDelayMs);
    return WaveOutGetHeardBytes(m_hWaveOut, tPicture, pnBytes) == MMSYSERR_NOERROR;
}

void CVirelmoView::KeepFrameLines(DWORD nBytes, uint64_t nLeadBytes)
{
    const uint64_t nFirstByte = m_pHeardFrames->QueuedBytes() + nLeadBytes;
    m_pHeardFrames->Add(m_decoder, nBytes,
                        DecodedPositionSamples() + static_cast<long long>(nFirstByte / 4),
                        nLeadBytes);
}

void CVirelmoView::RestartHeardFrames()
{
    m_pHeardFrames->Restart();
    m_heardTimer.stop();
}

CVirelmoView::SPaintedFrame CVirelmoView::PaintedFrameOf(const SFrameLines& frame)
{
    SPaintedFrame painted;
    painted.nFrame = frame.nFrame;
    painted.dStreamSeconds = frame.nSamplingRate > 0
                                 ? static_cast<double>(frame.nStreamSample) / frame.nSamplingRate
                                 : 0.0;
    return painted;
}

bool CVirelmoView::PickPictureLines()
{
    const SFrameLines* pFrame = nullptr;
    uint64_t nHeard = 0;
    if (m_bPictureFromDecoder) {
        pFrame = nullptr;
    } else if (m_bPaintAfterEachNotification) {
        pFrame = m_pHeardFrames->PickNext();
    } else if (HeardBytes(&nHeard)) {
        pFrame = m_pHeardFrames->PickHeard(nHeard);
        // Nothing of the file heard yet, and no picture before it: nothing to draw until the
        // first frame sounds (the timer asks for that paint).
        if (!pFrame) {
            m_paintedFrame = SPaintedFrame();
            ScheduleHeardPaint(false);
            return false;
        }
    } else {
        pFrame = m_pHeardFrames->Picked();
    }

    if (pFrame) {
        m_pPictureLines = pFrame->dSpectrum;
        m_nPictureGranules = pFrame->nGranules;
        m_nPictureChannels = pFrame->nChannels;
        m_paintedFrame = PaintedFrameOf(*pFrame);
    } else {
        m_pPictureLines = m_decoder.m_dSpectrum;
        m_nPictureGranules = m_decoder.m_nSpectrumGranules;
        m_nPictureChannels = m_decoder.m_nSpectrumChannels;
        m_paintedFrame = SPaintedFrame();
        // Drawn as decoded, the lines are those of the frame queued last.
        if (const SFrameLines* pNewest = m_bPictureFromDecoder ? m_pHeardFrames->Newest() : nullptr)
            m_paintedFrame = PaintedFrameOf(*pNewest);
    }
    ScheduleHeardPaint(false);
    return true;
}

void CVirelmoView::ScheduleHeardPaint(bool bPaintNow)
{
    if (m_bPictureFromDecoder || m_bPaintAfterEachNotification || m_bPaused || !m_hWaveOut)
        return;
    uint64_t nNextByte = 0;
    uint64_t nHeard = 0;
    if (!m_pHeardFrames->NextFirstByte(&nNextByte) || !HeardBytes(&nHeard))
        return; // the next frame queued asks again
    if (nHeard > nNextByte) {
        if (bPaintNow)
            InvalidateView(false);
        else
            m_heardTimer.start(0);
        return;
    }
    std::chrono::steady_clock::time_point tHeard;
    if (WaveOutGetHeardTime(m_hWaveOut, nNextByte, &tHeard) != MMSYSERR_NOERROR)
        return;
    const auto tPicture = tHeard + std::chrono::milliseconds(m_nPictureDelayMs);
    const auto nWaitUs =
        std::chrono::duration_cast<std::chrono::microseconds>(tPicture - ClockNow()).count();
    // A moment already past that the device has not reached (it is waiting for sound) is
    // looked at again shortly. The timer waits a little past the moment: with the paced
    // outputs a buffer comes back just then and its paint comes first (and sets the timer for
    // the frame after), so that the timer costs no wake of its own.
    constexpr long long RETRY_MS = 10;
    constexpr long long GRACE_MS = 2;
    const long long nWaitMs = nWaitUs > 0 ? (nWaitUs + 999) / 1000 + GRACE_MS : RETRY_MS;
    m_heardTimer.start(static_cast<int>(std::min<long long>(nWaitMs, 1000)));
}

void CVirelmoView::SetPictureDelayMs(int nMs)
{
    m_nPictureDelayMs = std::clamp(nMs, -MAX_PICTURE_DELAY_MS, MAX_PICTURE_DELAY_MS);
    ScheduleHeardPaint(false);
}

QString CVirelmoView::PictureDelayText() const
{
    return QString::fromUtf8("Сдвиг картинки: %1%2 мс")
        .arg(m_nPictureDelayMs > 0 ? QStringLiteral("+") : QString())
        .arg(m_nPictureDelayMs);
}

void CVirelmoView::OnPictureEarlier()
{
    SetPictureDelayMs(m_nPictureDelayMs - PICTURE_DELAY_STEP_MS);
    SetStatusBarText(PictureDelayText());
}

void CVirelmoView::OnPictureLater()
{
    SetPictureDelayMs(m_nPictureDelayMs + PICTURE_DELAY_STEP_MS);
    SetStatusBarText(PictureDelayText());
}
