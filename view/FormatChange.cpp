// A stream whose sampling rate changes in the middle (files joined together, a broadcast that
// switched): every frame must play on a device opened at its own rate, never at the first
// frame's. The device is always opened for two channels, so a change of the channel count alone
// needs no new device.
#include "view/VirelmoView.h"

#include <QString>

bool CVirelmoView::IsFormatChange(int nResult) const
{
    return nResult == CMpegAudioDecoder::FRAME_DECODED && !m_decoder.m_nStreamEnd && m_hWaveOut &&
           m_decoder.GetSamplingRate() > 0 &&
           static_cast<DWORD>(m_decoder.GetSamplingRate()) != m_waveFormat.nSamplesPerSec;
}

// After the device of the old rate has played everything and closed: opens one at the rate of
// the frame waiting in the decoder, which its open notification queues first, as the open
// command's first frame. The place played to carries over. False (with the box that says why)
// when no device can be had; playback then ends as at the end of the stream.
bool CVirelmoView::ContinueAtNewRate(uint64_t nPlayedBytes)
{
    m_bFormatChangePending = false;
    const DWORD nOldRate = m_waveFormat.nSamplesPerSec;
    const int nRate = m_decoder.GetSamplingRate();
    // Counted in the new rate's samples, so that the time shown goes on from where it was.
    const long long nPlayed = m_nPositionSamples + static_cast<long long>(nPlayedBytes / 4);
    m_nPositionSamples =
        nOldRate > 0 ? static_cast<long long>(static_cast<double>(nPlayed) * nRate / nOldRate)
                     : nPlayed;
    if (!AllocatePcmBlock()) {
        AfxMessageBox(QString::fromUtf8("Не хватила оперативной памяти - 27."), MB_OK);
        return false;
    }
    m_mmResult = OpenDeviceAtRate(nRate);
    if (m_mmResult != MMSYSERR_NOERROR) {
        m_hWaveOut = nullptr;
        FreePcmBlock();
        m_strMessage = DeviceOpenFailureText(m_mmResult);
        AfxMessageBox(m_strMessage, MB_OK);
        return false;
    }
    // The colour and level tables follow the new rate, as for a new file.
    OnResetLevels();
    return true;
}
