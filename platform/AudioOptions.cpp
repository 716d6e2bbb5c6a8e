// The sound output named on the command line: sdl, null or wav:PATH.
#include "platform/AudioOptions.h"
#include "platform/Beep.h"
#include "platform/FileSinks.h"
#include "platform/SdlAudio.h"

bool ParseAudioSink(const QString& strOutput, SAudioOptions* pOptions, QString* pError)
{
    if (strOutput == QLatin1String("sdl")) {
        pOptions->eSink = EAudioSink::Sdl;
        // An earlier wav choice may have left a path here; clearing it keeps a path only alongside
        // the Wav sink.
        pOptions->strWavPath.clear();
        return true;
    }
    if (strOutput == QLatin1String("null")) {
        pOptions->eSink = EAudioSink::Null;
        pOptions->strWavPath.clear();
        return true;
    }
    if (strOutput.startsWith(QLatin1String("wav:"))) {
        // Skips the four characters of the prefix, so "wav:out.wav" gives "out.wav"; further
        // colons stay in the path.
        const QString strPath = strOutput.mid(4);
        // This check comes before pOptions is written, so a failed parse leaves the earlier choice
        // intact.
        if (strPath.isEmpty()) {
            *pError = QStringLiteral("the wav sound output needs a file: wav:PATH");
            return false;
        }
        pOptions->eSink = EAudioSink::Wav;
        pOptions->strWavPath = strPath;
        return true;
    }
    *pError =
        QStringLiteral("unknown sound output \"%1\" (use sdl, null or wav:PATH)").arg(strOutput);
    return false;
}

void ConfigurePlatformAudio(const SAudioOptions& options)
{
    switch (options.eSink) {
    case EAudioSink::Sdl:
        WaveOutSetSink(MakeSdlSink());
        break;
    case EAudioSink::Wav:
        WaveOutSetSink(MakeWavSink(options.strWavPath, options.bFast));
        break;
    case EAudioSink::Null:
        WaveOutSetSink(MakeNullSink(options.bFast));
        break;
    }
    // Fast mode is tested first, so it drops the wait for tones even with the SDL sink, whose
    // maker takes no bFast.
    if (options.bFast)
        SetBeepOutput(BeepWithoutWaiting);
    else if (options.eSink == EAudioSink::Sdl)
        SetBeepOutput(BeepThroughSdl);
    else
        SetBeepOutput(BeepAsSilence);
}
