// The program's resource numbers: its resources, the view's commands it carries in its menus,
// and the framework's standard numbers it uses beside them.
#pragma once

#include "framework/FrameworkResource.h"
#include "view/Resource.h"

constexpr unsigned IDR_MAINFRAME = 128; // menu, toolbar, accelerators, icon, document strings
constexpr unsigned IDD_ABOUTBOX = 100;

// The main frame's own commands: the queue of files.
constexpr unsigned ID_OPEN_MP3_FILES = 32909; // the open dialog with several files
constexpr unsigned ID_NEXT_FILE = 32910;
constexpr unsigned ID_PREVIOUS_FILE = 32911;
// Play the queue's current file again (after Stop or the end); the Space key runs it while
// nothing plays and the pause command while something does.
constexpr unsigned ID_PLAY = 32930;
constexpr unsigned ID_PLAY_OR_PAUSE = 32931;
// Ask for the address of a stream (internet radio) and play it.
constexpr unsigned ID_OPEN_STREAM = 32950;
// Sound off, and back at the volume it had.
constexpr unsigned ID_MUTE = 32932;
// The queue window, shown or hidden.
constexpr unsigned ID_VIEW_QUEUE = 32933;
// The order of play: shuffled, the queue repeated, the file repeated (checked while on).
constexpr unsigned ID_SHUFFLE = 32934;
constexpr unsigned ID_REPEAT_QUEUE = 32935;
constexpr unsigned ID_REPEAT_FILE = 32936;
// The ReplayGain mode: off, each file's own gain, the album's gain.
constexpr unsigned ID_REPLAYGAIN_OFF = 32960;
constexpr unsigned ID_REPLAYGAIN_TRACK = 32961;
constexpr unsigned ID_REPLAYGAIN_ALBUM = 32962;
