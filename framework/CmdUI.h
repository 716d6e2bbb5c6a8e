// The command-update object handed to update handlers: a handler sets the enabled state and
// the check mark of every menu item and toolbar button that carries the command.
#pragma once

#include "platform/WinTypes.h"

class CCmdUI
{
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE) = 0;
    virtual void SetCheck(int nCheck = 1) = 0;

    UINT m_nID = 0;
};

// Records what an update handler set, for callers that apply it themselves (a view checks
// whether one of its commands is enabled before running it).
class CRecordingCmdUI : public CCmdUI
{
public:
    explicit CRecordingCmdUI(UINT nID = 0) { m_nID = nID; }
    void Enable(BOOL bOn = TRUE) override { m_bEnabled = bOn != FALSE; }
    void SetCheck(int nCheck = 1) override { m_nCheck = nCheck; }

    bool m_bEnabled = true;
    int m_nCheck = 0;
};
