// The program's main, shared by the player and the screenshot tool: chooses Qt's offscreen
// platform when there is no display, reads the command line, starts the application and runs
// its event loop.
#pragma once

#include <functional>

class CVirelmoApp;

// fnWhenDone, if given, runs once an --exit-when-done run is complete, just before the program
// quits; bForceExitWhenDone acts as if --exit-when-done had been given.
int RunVirelmo(int argc, char** argv, const std::function<void(CVirelmoApp&)>& fnWhenDone = {},
               bool bForceExitWhenDone = false);
