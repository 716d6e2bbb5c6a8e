// The sound output chosen on the command line, and installing it.
#pragma once

#include <QString>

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
bool ParseAudioSink(const QString& strOutput, SAudioOptions* pOptions, QString* pError);
// Installs the sink the options name and the matching Beep output: an SDL tone with the SDL
// sink, silence of the tone's length with the others, no waiting at all in fast mode.
void ConfigurePlatformAudio(const SAudioOptions& options);
