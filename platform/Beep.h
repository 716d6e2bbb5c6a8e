// Beep: one tone of a given frequency and length, returning when it has ended.
//
// Where the tone goes is replaceable: the program installs the output that suits its sound
// sink (ConfigurePlatformAudio does), and tests install a recorder. All calls come from the
// GUI thread, which waits while the tone plays.
#pragma once

#include <functional>

// Sounds nFrequency Hz (0 or less: a pause) for nDuration ms through the installed output.
// Has the shape of the decoder's beep hook, so it can be installed there.
void Beep(int nFrequency, int nDuration);

using BeepOutput = std::function<void(int nFrequency, int nDuration)>;
// Installs the output Beep uses and returns the one it replaces. The default is
// BeepAsSilence; an empty output makes Beep do nothing.
BeepOutput SetBeepOutput(BeepOutput fnOutput);

// A sine tone on the default SDL sound device; silence of the same length when there is none.
void BeepThroughSdl(int nFrequency, int nDuration);
// Waits for the tone's length without sounding anything.
void BeepAsSilence(int nFrequency, int nDuration);
// Returns at once.
void BeepWithoutWaiting(int nFrequency, int nDuration);
