// What sits behind the wave-out device: a sink that consumes the queued buffers.
//
// The device keeps the buffers in a CWaveOutQueue; a sink's stream takes the bytes out of it,
// either by pulling (the SDL callback copies what the sound card asks for) or by playing one
// buffer at a time on its own thread (the null and WAV sinks, paced in real time or, in fast
// mode, as fast as they are written). One sink is installed for the whole program and makes a
// stream for every device opened. The sinks themselves are made in SdlAudio.h and FileSinks.h.
#pragma once

#include "platform/WaveOut.h"

#include <memory>

class CWaveOutQueue;

// One open device's consumer. Destroying it stops it: after that it touches no buffer.
class CWaveStream
{
public:
    virtual ~CWaveStream() = default;
    // Stops consuming and finishes the output (the WAV sink writes its sizes). False when the
    // output could not be finished; the reason has been reported on stderr.
    virtual bool Finish() = 0;
    // Holds (true) or resumes (false) the output; the queue itself stops handing out bytes, so
    // a stream needs this only to hold a device of its own.
    virtual void Pause(bool /*bPaused*/) {}
    // Asked a few times a second on the program's thread: a lasting fault the stream has found
    // in its device (one it cannot report through its queue), or EWaveOutFault::None.
    virtual EWaveOutFault CheckFault() { return EWaveOutFault::None; }
};

class CWaveSink
{
public:
    virtual ~CWaveSink() = default;
    // 1 when the sink can play, 0 when it cannot (waveOutGetNumDevs).
    virtual UINT DeviceCount() = 0;
    // Starts consuming pQueue in the given (already checked) format.
    virtual MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                           std::unique_ptr<CWaveStream>* ppStream) = 0;
    // How long a running device may hold buffers without taking anything from them before it
    // counts as stalled (EWaveOutFault::Stalled), in milliseconds. A sound card takes a little
    // every few tens of milliseconds, so five seconds of nothing means it will not go on.
    virtual int StallLimitMs() { return 5000; }
};

// Installs the sink that every later waveOutOpen uses (null: the default SDL sink).
void WaveOutSetSink(std::shared_ptr<CWaveSink> pSink);
std::shared_ptr<CWaveSink> WaveOutGetSink();
