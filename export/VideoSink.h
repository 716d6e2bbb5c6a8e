// CVideoSink: the wave-out sink of a video render. Each device opened on it plays its buffers
// as fast as they come, on a thread of its own, into the sound track of a CVideoEncoder, one
// file's sound after the other; and it tells where each device's sound begins in that track,
// so that the picture of a frame can be put at the moment the frame is heard.
//
// The first device opened gives the track its rate and opens the video file; a later device
// of another rate fails its open with WAVERR_BADFORMAT (the track has one rate), as it would
// on the WAV output. One device at a time.
#pragma once

#include "export/VideoEncoder.h"
#include "platform/WaveSink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CVideoSink : public CWaveSink, public std::enable_shared_from_this<CVideoSink>
{
public:
    // settings gives everything but the sample rate, which the first device gives. The sink
    // and each device's stream share the encoder, so a device still open when the render is
    // given up plays into it safely until it closes.
    CVideoSink(std::shared_ptr<CVideoEncoder> pEncoder, const SVideoSettings& settings);

    // Replaces the settings (the pictures' size) before the first device opens.
    void SetSettings(const SVideoSettings& settings) { m_settings = settings; }

    UINT DeviceCount() override { return 1; }
    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override;

    // Sample pairs of the track taken so far, and where the sound of the device opened last
    // begins in it. The program's thread may read the device's start once the open has
    // succeeded: a device opens after the one before it has played everything.
    int64_t TrackSamples() const { return m_nTrackSamples; }
    int64_t DeviceStart() const { return m_nDeviceStart; }
    // The track's rate; 0 before the first device.
    int SampleRate() const { return m_nSampleRate; }
    // The reason the first device could not open the video file; empty when it could.
    QString OpenFailure() const;

    // Called on a device's thread for each buffer of sound it takes.
    void TakeSound(const int16_t* pPairs, int nPairs);
    // Called when a device's thread has ended.
    void StreamEnded() { m_bInUse = false; }

private:
    std::shared_ptr<CVideoEncoder> m_pEncoder;
    SVideoSettings m_settings;
    std::atomic<int> m_nSampleRate{0};
    std::atomic<bool> m_bInUse{false};
    std::atomic<int64_t> m_nTrackSamples{0};
    std::atomic<int64_t> m_nDeviceStart{0};
    mutable std::mutex m_mutex; // guards m_strOpenFailure
    QString m_strOpenFailure;
};
