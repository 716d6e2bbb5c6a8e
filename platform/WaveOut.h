// The wave-out device: queue PCM buffers to a sound sink and get each one back, in order, as a
// notification on the GUI thread.
//
// A program opens the device with a window (any QObject) as the callback target. The device then
// posts MM_WOM_OPEN, one MM_WOM_DONE per written buffer (carrying its WAVEHDR) and, after a
// successful close, MM_WOM_CLOSE to that target; they arrive as CWaveOutMessage events on the
// thread that runs the target's event loop, in the order they were posted. Without a running
// event loop (tests), WaveOutDeliverNotifications and WaveOutWaitForNotifications deliver them.
//
// A written buffer counts as queued from waveOutWrite until its done notification has been
// delivered to the target, or until waveOutReset. So a program that handles a returned buffer
// may unprepare it at once, and a close attempted while other returns are still on their way is
// refused with WAVERR_STILLPLAYING; the close attempted on the last return succeeds.
//
// Only the sink's own thread touches a queued buffer's bytes (lpData, dwBufferLength); the
// program must leave them alone until the buffer comes back. Header flags are changed only on
// the program's thread. All wave-out calls are made on the target's thread.
#pragma once

#include "platform/WinTypes.h"

#include <QEvent>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>

struct WAVEFORMATEX
{
    WORD wFormatTag;      // WAVE_FORMAT_PCM
    WORD nChannels;       // 1 or 2
    DWORD nSamplesPerSec; // sampling rate in Hz
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign; // bytes per sample frame: nChannels * wBitsPerSample / 8
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR
{
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops; // loops are not played: every buffer plays once
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;
using LPHWAVEOUT = HWAVEOUT*;
using MMRESULT = UINT;

constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1; // the sink failed (for example the WAV file cannot be made)
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4; // the device is in use or would not open
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr DWORD CALLBACK_WINDOW = 0x00010000;

constexpr UINT MM_WOM_OPEN = 955;
constexpr UINT MM_WOM_CLOSE = 956;
constexpr UINT MM_WOM_DONE = 957;

// The interface has C linkage, as the system's own has; tests can wrap single calls at link
// time (the fault-injecting sink makes them fail on purpose).
extern "C" {

// Number of devices the configured sink offers: 1, or 0 when it cannot work (no sound device).
UINT waveOutGetNumDevs();

// Opens device uDeviceID (WAVE_MAPPER or 0) for the PCM format *pwfx, reporting to hwndCallback
// (fdwOpen must be CALLBACK_WINDOW). Fails with WAVERR_BADFORMAT for a rate of 0 or a format
// other than 8- or 16-bit PCM with one or two channels and consistent block and byte rates.
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, HWND hwndCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
// WAVERR_STILLPLAYING while the buffer is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
// Queues a prepared buffer (WAVERR_UNPREPARED otherwise). A zero-length buffer takes no play
// time: it comes back as soon as nothing is queued ahead of it.
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
// Holds the output where it is: the queued buffers stay queued and none comes back until
// waveOutRestart. Pausing a paused device, like restarting a running one, changes nothing.
MMRESULT waveOutPause(HWAVEOUT hwo);
// Goes on playing from where waveOutPause held the output.
MMRESULT waveOutRestart(HWAVEOUT hwo);
// Stops playing and gives every queued buffer back (done notifications follow, in order). A
// paused device stays paused.
MMRESULT waveOutReset(HWAVEOUT hwo);
// Closes the device (the close notification follows), or refuses with WAVERR_STILLPLAYING.
MMRESULT waveOutClose(HWAVEOUT hwo);

} // extern "C"

// Lasting faults of an open device, which no retry mends. A device with one plays nothing more:
// every buffer it holds comes back (done notifications follow) and every later waveOutWrite
// fails with MMSYSERR_NODRIVER; it still resets and closes as usual.
enum class EWaveOutFault
{
    None,
    DeviceLost,   // the sound device has gone (unplugged, or its driver stopped it)
    OutputFailed, // the output cannot be written (a WAV file on a full disk)
    Stalled,      // the device has taken nothing from its queue for its sink's stall limit
};

// The lasting fault of open device hwo, EWaveOutFault::None while it works (and for a handle
// that is not open). pstrReason (may be null) receives the system's words for it, if any.
EWaveOutFault WaveOutGetFault(HWAVEOUT hwo, QString* pstrReason = nullptr);

// What is heard on open device hwo. Bytes are counted from its open or its last waveOutReset, in
// the order they were written (empty buffers count nothing). *pnBytes receives how many of them
// have begun to be heard by time t, as the sink reports it: the null and WAV sinks from their
// pacing (in fast mode a byte is heard once consumed), SDL from its callbacks and the output's
// latency. MMSYSERR_INVALHANDLE for a handle that is not open.
MMRESULT WaveOutGetHeardBytes(HWAVEOUT hwo, std::chrono::steady_clock::time_point t,
                              uint64_t* pnBytes);
// The time byte nByte (counted as above) is heard; for bytes not yet given to the sink, an
// estimate as if they followed what it has without a gap.
MMRESULT WaveOutGetHeardTime(HWAVEOUT hwo, uint64_t nByte,
                             std::chrono::steady_clock::time_point* ptHeard);

// A wave-out notification as it reaches the target's event(): the message (MM_WOM_*), wParam
// the device handle, lParam the returned WAVEHDR* for MM_WOM_DONE and 0 otherwise.
class CWaveOutMessage : public QEvent
{
public:
    CWaveOutMessage(UINT nMessage, HWAVEOUT hWaveOut, WAVEHDR* pHeader, DWORD_PTR dwInstance);
    static QEvent::Type EventType();

    UINT Message() const { return m_nMessage; }
    HWAVEOUT Handle() const { return m_hWaveOut; }
    WAVEHDR* Header() const { return m_pHeader; }
    DWORD_PTR Instance() const { return m_dwInstance; }
    WPARAM WParam() const { return reinterpret_cast<WPARAM>(m_hWaveOut); }
    LPARAM LParam() const { return reinterpret_cast<LPARAM>(m_pHeader); }

    // A message made with new takes one of a fixed set of places, and the heap only while all
    // of them are taken: a returned buffer, one per frame, then costs no allocation. Any thread
    // may make one and any thread delete it.
    static void* operator new(std::size_t nBytes);
    static void operator delete(void* p) noexcept;

private:
    UINT m_nMessage;
    HWAVEOUT m_hWaveOut;
    WAVEHDR* m_pHeader;
    DWORD_PTR m_dwInstance;
};

// Delivers every wave-out notification posted so far for targets on the calling thread, as a
// running event loop would. Returns how many were delivered.
int WaveOutDeliverNotifications();
// Waits until some notification is posted (at most nTimeoutMs), then delivers all that are
// there. Returns how many were delivered; 0 when none came in time.
int WaveOutWaitForNotifications(int nTimeoutMs);
// Whether a wave-out notification has been posted and not yet delivered: a target that is
// handling one can see that more are on their way.
bool WaveOutNotificationsPending();
