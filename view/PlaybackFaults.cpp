// Faults of the sound device that no retry mends: the device has gone, its output cannot be
// written, it has stopped taking buffers, or it refuses them one after the other. Each stops the
// playback as the stop command does and says why in one box, instead of a box for every buffer
// and a device left open with nothing to play.
#include "view/VirelmoView.h"

namespace {

// A returned buffer that cannot go round again costs its frame; this many in a row mean the
// device will take none.
constexpr int BUFFERS_REFUSED_TO_STOP = 2;

QString LastingFaultText(EWaveOutFault eFault, const QString& strReason)
{
    switch (eFault) {
    case EWaveOutFault::DeviceLost:
        return QString::fromUtf8("Звуковое устройство отключено, воспроизведение остановлено.\n\n"
                                 "V - The sound device has been removed - 146.");
    case EWaveOutFault::OutputFailed:
        return QString::fromUtf8("Не удалось записать звук, воспроизведение остановлено.\n\n"
                                 "V - %1 - 147.")
            .arg(strReason.isEmpty() ? QStringLiteral("The sound output cannot be written")
                                     : strReason);
    case EWaveOutFault::Stalled:
    default:
        return QString::fromUtf8(
            "Звуковое устройство перестало принимать звук, воспроизведение остановлено.\n\n"
            "V - The sound device has taken nothing for several seconds - 148.");
    }
}

} // namespace

// Stops the playback when the device reports a lasting fault; false when it reports none.
bool CVirelmoView::StopOnLastingFault()
{
    QString strReason;
    const EWaveOutFault eFault = WaveOutGetFault(m_hWaveOut, &strReason);
    if (eFault == EWaveOutFault::None)
        return false;
    StopForFault(LastingFaultText(eFault, strReason));
    return true;
}

// Counts a buffer that could not be queued again. True when that stopped the playback: the
// device has a lasting fault, or it refused the buffer before as well.
bool CVirelmoView::BufferRefused()
{
    if (StopOnLastingFault())
        return true;
    if (++m_nBuffersRefusedInRow < BUFFERS_REFUSED_TO_STOP)
        return false;
    StopForFault(QString::fromUtf8(
        "Звуковое устройство не принимает буферы, воспроизведение остановлено.\n\n"
        "V - The sound device refuses every buffer - 149."));
    return true;
}

// Stops first, so that no buffer returned while the box is up is handled, then shows the box.
void CVirelmoView::StopForFault(const QString& strText)
{
    OnStopPlayback();
    m_strMessage = strText;
    AfxMessageBox(m_strMessage, MB_OK);
}
