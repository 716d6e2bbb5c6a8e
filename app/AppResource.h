// Resource numbers that only the application uses: string-table entries of the framework, the
// status bar's indicator panes and the ids of the frame's bars. The command ids shared with the
// view's message map are in Resource.h.
#pragma once

#include "Resource.h"

// Framework strings.
constexpr unsigned AFX_IDS_APP_TITLE = 57344;   // the application title
constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345; // the status bar's idle text

// Status bar indicator panes (the four used and the two further standard ones).
constexpr unsigned ID_SEPARATOR = 0;
constexpr unsigned ID_INDICATOR_EXT = 59136;
constexpr unsigned ID_INDICATOR_OVR = 59140;
constexpr unsigned ID_INDICATOR_REC = 59141;

// The frame's bars carry the same ids as the commands that show and hide them.
constexpr unsigned AFX_IDW_TOOLBAR = ID_VIEW_TOOLBAR;
constexpr unsigned AFX_IDW_STATUS_BAR = ID_VIEW_STATUS_BAR;
