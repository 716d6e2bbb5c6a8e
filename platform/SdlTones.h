// The tones of Beep on the SDL sound device (BeepThroughSdl, declared in Beep.h, queues them):
// waiting for them and ending the thread that plays them.
#pragma once

// Waits until every tone queued through BeepThroughSdl has sounded and the device it used is
// closed again, at most nLimitMs. Returns true when there were tones to wait for (so that a
// device that could not be opened beside them may open now).
bool WaitForSdlTones(int nLimitMs = 5000);
// Lets the queued tones sound and ends the thread that plays them; at exit, before SDL goes.
void FinishSdlTones();
