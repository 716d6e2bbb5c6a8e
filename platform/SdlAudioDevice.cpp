// SDL's audio subsystem and devices, started and ended one at a time.
#include "platform/SdlAudioDevice.h"

#include <mutex>

namespace {

// Constant-initialised, so it is there for whatever runs first and last (the tones' thread is
// ended by a static's destructor at exit).
std::mutex s_sdlAudioMutex;

std::mutex& SdlAudioMutex()
{
    return s_sdlAudioMutex;
}

bool AcquireLocked()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

bool AcquireSdlAudio()
{
    std::lock_guard<std::mutex> lock(SdlAudioMutex());
    return AcquireLocked();
}

void ReleaseSdlAudio()
{
    std::lock_guard<std::mutex> lock(SdlAudioMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID OpenSdlAudioDevice(const SDL_AudioSpec& want, SDL_AudioSpec* pHave,
                                     int nAllowedChanges)
{
    std::lock_guard<std::mutex> lock(SdlAudioMutex());
    if (!AcquireLocked())
        return 0;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, pHave, nAllowedChanges);
    if (device == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

void CloseSdlAudioDevice(SDL_AudioDeviceID device)
{
    if (device == 0)
        return;
    std::lock_guard<std::mutex> lock(SdlAudioMutex());
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
