/*
 * Registers the newest CWinApp for AfxGetApp until that object is destroyed.
 */
#include "framework/WinApp.h"

namespace {

CWinApp* s_pApp = nullptr;

} // namespace

CWinApp* AfxGetApp()
{
    return s_pApp;
}

CWinApp::CWinApp()
{
    s_pApp = this;
}

CWinApp::~CWinApp()
{
    if (s_pApp == this)
        s_pApp = nullptr;
}
