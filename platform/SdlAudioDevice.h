// Opening and closing SDL sound devices from more than one thread (the sound sink on the GUI
// thread, the tones on their own).
//
// SDL's audio subsystem is initialised for as long as something uses it (each open device, each
// device count) and shut down when nothing does, so the driver is chosen afresh (SDL_AUDIODRIVER
// included) the next time. SDL counts those uses without a lock of its own, so every start and
// end of a use, and every open and close, goes through these functions, one at a time.
#pragma once

#include <SDL.h>

// Starts a use of the audio subsystem; false (with SDL's reason in SDL_GetError) when it
// cannot start.
bool AcquireSdlAudio();
void ReleaseSdlAudio();

// Opens the default output device with the subsystem held for it. 0 when that fails, with
// SDL's reason in SDL_GetError; nothing stays held then.
SDL_AudioDeviceID OpenSdlAudioDevice(const SDL_AudioSpec& want, SDL_AudioSpec* pHave,
                                     int nAllowedChanges);
// Closes a device OpenSdlAudioDevice opened (waiting for a running callback to end) and ends
// the use it held.
void CloseSdlAudioDevice(SDL_AudioDeviceID device);
