// CWinApp: the framework's application object. The frame routes a command that neither the view,
// the document nor the frame handles to it; the program's application class adds its commands.
// Exactly one exists while the program runs.
#pragma once

#include "platform/WinTypes.h"

class CWinApp
{
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Runs the application's handler of command nID; false when it has none.
    virtual bool OnCmdMsg(UINT /*nID*/) { return false; }
    // True when the application handles command nID.
    virtual bool HandlesCommand(UINT /*nID*/) const { return false; }
};

// The application object, or null when there is none.
CWinApp* AfxGetApp();
