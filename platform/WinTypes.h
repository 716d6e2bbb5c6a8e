// The plain Windows-style types that the view's code is written in: fixed-size integers under
// their Windows names, BOOL with TRUE and FALSE, and HWND, which here is the Qt object that
// receives a window's notifications.
#pragma once

#include <cstdint>

class QObject;

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPSTR = char*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A window as a notification target: the object whose event() receives what is sent to it.
// It must live on the thread that runs its event loop (the GUI thread).
using HWND = QObject*;
