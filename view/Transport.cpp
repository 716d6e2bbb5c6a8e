// Transport controls beside the open and stop commands: holding the playback and letting it go
// on.
#include "Resource.h"
#include "VirelmoView.h"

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
}

void CVirelmoView::OnUpdatePause(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bPlaying && m_hWaveOut != nullptr);
    pCmdUI->SetCheck(m_bPaused ? 1 : 0);
}
