// Beep: one tone of a given frequency and length.
//
// Where the tone goes is replaceable: the program installs the output that suits its sound
// sink (ConfigurePlatformAudio does), and tests install a recorder. All calls come from the
// GUI thread. The sound device's output queues the tone and returns at once, so the window goes
// on while a sequence sounds; the tones still sound one after another, in the order given.
#pragma once

#include <functional>

// Sounds nFrequency Hz (0 or less: a pause) for nDuration ms through the installed output.
// Has the shape of the decoder's beep hook, so it can be installed there.
void Beep(int nFrequency, int nDuration);

using BeepOutput = std::function<void(int nFrequency, int nDuration)>;
// Installs the output Beep uses and returns the one it replaces. The default is
// BeepAsSilence; an empty output makes Beep do nothing.
BeepOutput SetBeepOutput(BeepOutput fnOutput);

// The loudness of the tones from now on, 0 (silent) .. 1 (as made), for the outputs that sound
// them (the player gives the tones the gain of its music); 1 at start.
void SetBeepVolume(double dVolume);
double BeepVolume();

// Queues a sine tone, at the volume set now, for the default SDL sound device and returns at once;
// one thread plays the queued tones in order (silence of the same length when there is no device).
// SdlTones.h has the waiting for them and their end.
void BeepThroughSdl(int nFrequency, int nDuration);
// Lets the tone's length pass without sounding anything, on a thread of its own (one silence
// after another, as tones are), and returns at once.
void BeepAsSilence(int nFrequency, int nDuration);
// Returns at once.
void BeepWithoutWaiting(int nFrequency, int nDuration);
