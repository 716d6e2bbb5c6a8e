// The wave-out interface wrapped at link time (-Wl,--wrap=waveOut...): every call of a test
// program, and of the view it drives, first asks the installed sink for a planned fault and
// otherwise goes on to the real call. Compiled into each test program that links the Qt test
// support, so that the wrapped names are always defined where the linker looks for them.
#include "FaultInjectingSink.h"
#include "platform/WaveOut.h"

#include <memory>

namespace {

// The fault the installed sink plans for eCall, or MMSYSERR_NOERROR when there is none (also
// when the installed sink does not inject faults).
MMRESULT PlannedFault(EWaveOutCall eCall)
{
    auto pSink = std::dynamic_pointer_cast<CFaultInjectingSink>(WaveOutGetSink());
    return pSink ? pSink->TakeFault(eCall) : MMSYSERR_NOERROR;
}

} // namespace

// The linker's names for the real calls and for their wrappers.
extern "C" {
MMRESULT __real_waveOutOpen(LPHWAVEOUT, UINT, const WAVEFORMATEX*, HWND, DWORD_PTR, DWORD);
MMRESULT __real_waveOutPrepareHeader(HWAVEOUT, LPWAVEHDR, UINT);
MMRESULT __real_waveOutUnprepareHeader(HWAVEOUT, LPWAVEHDR, UINT);
MMRESULT __real_waveOutWrite(HWAVEOUT, LPWAVEHDR, UINT);
MMRESULT __real_waveOutPause(HWAVEOUT);
MMRESULT __real_waveOutRestart(HWAVEOUT);
MMRESULT __real_waveOutReset(HWAVEOUT);
MMRESULT __real_waveOutClose(HWAVEOUT);

MMRESULT __wrap_waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx,
                            HWND hwndCallback, DWORD_PTR dwInstance, DWORD fdwOpen)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::Open);
    return nFault != MMSYSERR_NOERROR
               ? nFault
               : __real_waveOutOpen(phwo, uDeviceID, pwfx, hwndCallback, dwInstance, fdwOpen);
}

MMRESULT __wrap_waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::PrepareHeader);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutPrepareHeader(hwo, pwh, cbwh);
}

MMRESULT __wrap_waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::UnprepareHeader);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutUnprepareHeader(hwo, pwh, cbwh);
}

MMRESULT __wrap_waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::Write);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutWrite(hwo, pwh, cbwh);
}

MMRESULT __wrap_waveOutPause(HWAVEOUT hwo)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::Pause);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutPause(hwo);
}

MMRESULT __wrap_waveOutRestart(HWAVEOUT hwo)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::Restart);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutRestart(hwo);
}

MMRESULT __wrap_waveOutReset(HWAVEOUT hwo)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::Reset);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutReset(hwo);
}

MMRESULT __wrap_waveOutClose(HWAVEOUT hwo)
{
    const MMRESULT nFault = PlannedFault(EWaveOutCall::Close);
    return nFault != MMSYSERR_NOERROR ? nFault : __real_waveOutClose(hwo);
}
} // extern "C"
