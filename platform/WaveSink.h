// What sits behind the wave-out device: a sink that consumes the queued buffers.
//
// The device keeps the buffers in a CWaveOutQueue; a sink's stream takes the bytes out of it,
// either by pulling (the SDL callback copies what the sound card asks for) or by playing one
// buffer at a time on its own thread (the null and WAV sinks, paced in real time or, in fast
// mode, as fast as they are written). One sink is installed for the whole program and makes a
// stream for every device opened.
#pragma once

#include "WaveOut.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The buffers written to one open device and not yet consumed, shared by the program's thread
// (which writes and resets) and the sink's thread (which consumes). Each buffer consumed or
// reset is handed to the return function, in queue order; it posts the done notification.
class CWaveOutQueue
{
public:
    using ReturnFunction = std::function<void(WAVEHDR*)>;

    explicit CWaveOutQueue(ReturnFunction fnReturn);
    CWaveOutQueue(const CWaveOutQueue&) = delete;
    CWaveOutQueue& operator=(const CWaveOutQueue&) = delete;

    // Appends a buffer. A zero-length buffer with nothing ahead of it is returned at once.
    void Push(WAVEHDR* pHeader);
    // Returns every buffer still queued, in order, and forgets any partly played one.
    void ReturnAll();

    // Pull consumption: copies up to nBytes from the head of the queue into pDest, returning
    // each buffer as it is used up. Returns the number of bytes copied (fewer on underrun).
    size_t Read(void* pDest, size_t nBytes);

    // Paced consumption: waits for a buffer at the head of the queue and for its play time,
    // nBytesPerSecond (0: no waiting) counted from the end of the buffer before it; then hands
    // its bytes to fnConsume and returns it. Returns false once Stop has been called.
    bool PlayNext(uint32_t nBytesPerSecond,
                  const std::function<void(const char* pData, size_t nBytes)>& fnConsume);
    // Makes PlayNext return false from now on (and wakes it).
    void Stop();

private:
    void ReturnFinishedLocked();

    ReturnFunction m_fnReturn;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WAVEHDR*> m_queue;
    size_t m_nHeadOffset = 0;   // bytes of the head buffer already read
    uint64_t m_nResetCount = 0; // changes with every ReturnAll, so a waiting PlayNext notices
    bool m_bStopped = false;
    bool m_bClockRunning = false;
    std::chrono::steady_clock::time_point m_tPlayedUntil;
};

// One open device's consumer. Destroying it stops it: after that it touches no buffer.
class CWaveStream
{
public:
    virtual ~CWaveStream() = default;
    // Stops consuming and finishes the output (the WAV sink writes its sizes). False when the
    // output could not be finished; the reason has been reported on stderr.
    virtual bool Finish() = 0;
};

// The calls of the wave-out interface, for sinks that make them fail on purpose.
enum class EWaveOutCall
{
    Open,
    PrepareHeader,
    UnprepareHeader,
    Write,
    Reset,
    Close
};

class CWaveSink
{
public:
    virtual ~CWaveSink() = default;
    // 1 when the sink can play, 0 when it cannot (waveOutGetNumDevs).
    virtual UINT DeviceCount() = 0;
    // Consulted first in every call; any result but MMSYSERR_NOERROR makes the call fail with it.
    virtual MMRESULT CheckCall(EWaveOutCall /*eCall*/) { return MMSYSERR_NOERROR; }
    // Starts consuming pQueue in the given (already checked) format.
    virtual MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                           std::unique_ptr<CWaveStream>* ppStream) = 0;
};

// Installs the sink that every later waveOutOpen uses (null: the default SDL sink).
void WaveOutSetSink(std::shared_ptr<CWaveSink> pSink);
std::shared_ptr<CWaveSink> WaveOutGetSink();

// The real sound device through SDL2 audio. Underruns play silence.
std::shared_ptr<CWaveSink> MakeSdlSink();
// Discards the bytes; paced in real time, or with bFast as fast as buffers come.
std::shared_ptr<CWaveSink> MakeNullSink(bool bFast);
// Writes exactly the bytes of the played buffers to a WAV file of the stream's format, made at
// open and finished at close. One device at a time: a second open fails with
// MMSYSERR_ALLOCATED. A file that cannot be made fails the open with MMSYSERR_ERROR.
std::shared_ptr<CWaveSink> MakeWavSink(const QString& strPath, bool bFast);
// True once a sink has failed to write its output (the reason went to stderr), so that a run
// that writes a file can end with a failure status.
bool WaveSinkHasFailed();

// A sink for tests: makes chosen calls fail with chosen codes, can report no device, and can
// stall (never consume, so buffers stay queued until reset); otherwise passes to an inner sink.
class CFaultInjectingSink : public CWaveSink
{
public:
    explicit CFaultInjectingSink(std::shared_ptr<CWaveSink> pInner = MakeNullSink(true));

    // The next nCount calls of eCall fail with nResult; nCount < 0 means every call from now on.
    void FailCall(EWaveOutCall eCall, MMRESULT nResult, int nCount = 1);
    void ClearFaults();
    // nDevices < 0 reports what the inner sink reports.
    void SetDeviceCount(int nDevices);
    // Devices opened while stalled consume nothing.
    void SetStalled(bool bStalled);

    UINT DeviceCount() override;
    MMRESULT CheckCall(EWaveOutCall eCall) override;
    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override;

private:
    struct SFault
    {
        EWaveOutCall eCall;
        MMRESULT nResult;
        int nCount;
    };
    std::shared_ptr<CWaveSink> m_pInner;
    std::mutex m_mutex;
    std::deque<SFault> m_faults;
    int m_nDeviceCount = -1;
    bool m_bStalled = false;
};

// The sound output chosen on the command line.
enum class EAudioSink
{
    Sdl,
    Wav,
    Null
};

struct SAudioOptions
{
    EAudioSink eSink = EAudioSink::Sdl;
    QString strWavPath;
    bool bFast = false; // sinks consume as fast as possible; Beep does not wait
};

// Reads "sdl", "null" or "wav:PATH" into pOptions (other fields unchanged). On anything else
// returns false with a one-line explanation in *pError.
bool ParseAudioSink(const QString& strSpec, SAudioOptions* pOptions, QString* pError);
// Installs the sink the options name and the matching Beep output: an SDL tone with the SDL
// sink, silence of the tone's length with the others, no waiting at all in fast mode.
void ConfigurePlatformAudio(const SAudioOptions& options);
