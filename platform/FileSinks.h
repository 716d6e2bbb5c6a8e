// The wave-out sinks that need no sound card: null (discards) and wav:PATH (a WAV file).
#pragma once

#include "platform/WaveSink.h"

#include <QString>

// Discards the bytes; paced in real time, or with bFast as fast as buffers come.
std::shared_ptr<CWaveSink> MakeNullSink(bool bFast);
// Writes exactly the bytes of the played buffers to a WAV file of the stream's format, made at
// the first open and finished at every close; the devices opened after it continue the same
// file, so that files played one after the other land in it one after the other. A later device
// of another format fails its open with WAVERR_BADFORMAT (a WAV file has one format). One device
// at a time: a second open fails with MMSYSERR_ALLOCATED. A file that cannot be made fails the
// open with MMSYSERR_ERROR.
std::shared_ptr<CWaveSink> MakeWavSink(const QString& strPath, bool bFast);
// True once a sink has failed to write its output (the reason went to stderr), so that a run
// that writes a file can end with a failure status.
bool WaveSinkHasFailed();
