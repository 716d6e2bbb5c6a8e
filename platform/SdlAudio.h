// The wave-out sink that plays on the real sound device through SDL2 audio.
#pragma once

#include "platform/WaveSink.h"

// The real sound device through SDL2 audio. Underruns play silence.
std::shared_ptr<CWaveSink> MakeSdlSink();
