// The framework's own resource numbers: its standard commands, its string-table entries, the
// status bar's indicator panes and the ids of a frame's bars. The program's own commands and
// resources are numbered in its own headers.
#pragma once

// Standard commands.
constexpr unsigned ID_FILE_NEW = 57600;
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_FILE_SAVE = 57603;
constexpr unsigned ID_EDIT_CUT = 57635;
constexpr unsigned ID_EDIT_COPY = 57634;
constexpr unsigned ID_EDIT_PASTE = 57637;
constexpr unsigned ID_EDIT_UNDO = 57643;
constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned ID_NEXT_PANE = 57680;
constexpr unsigned ID_PREV_PANE = 57681;
constexpr unsigned ID_VIEW_TOOLBAR = 59392;
constexpr unsigned ID_VIEW_STATUS_BAR = 59393;

// Framework strings.
constexpr unsigned AFX_IDS_APP_TITLE = 57344;   // the application title
constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345; // the status bar's idle text

// Status bar indicator panes (the four used and the two further standard ones).
constexpr unsigned ID_SEPARATOR = 0;
constexpr unsigned ID_INDICATOR_EXT = 59136;
constexpr unsigned ID_INDICATOR_CAPS = 59137;
constexpr unsigned ID_INDICATOR_NUM = 59138;
constexpr unsigned ID_INDICATOR_SCRL = 59139;
constexpr unsigned ID_INDICATOR_OVR = 59140;
constexpr unsigned ID_INDICATOR_REC = 59141;

// A frame's bars carry the same ids as the commands that show and hide them.
constexpr unsigned AFX_IDW_TOOLBAR = ID_VIEW_TOOLBAR;
constexpr unsigned AFX_IDW_STATUS_BAR = ID_VIEW_STATUS_BAR;
