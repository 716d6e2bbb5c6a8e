// Command and resource numbers shared by the application's menus and the view's message map.
#pragma once

// Framework commands.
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
constexpr unsigned ID_INDICATOR_CAPS = 59137;
constexpr unsigned ID_INDICATOR_NUM = 59138;
constexpr unsigned ID_INDICATOR_SCRL = 59139;

// The view's own commands.
constexpr unsigned ID_OPEN_MP3 = 32773;
constexpr unsigned ID_STOP_PLAYBACK = 32777;
constexpr unsigned ID_UPPER_LEVEL_UP = 32779;
constexpr unsigned ID_UPPER_LEVEL_DOWN = 32780;
constexpr unsigned ID_LOWER_LEVEL_UP = 32781;
constexpr unsigned ID_LOWER_LEVEL_DOWN = 32782;
constexpr unsigned ID_RESET_LEVELS = 32785;
constexpr unsigned ID_SMALL_WINDOW = 32787;
constexpr unsigned ID_BACKGROUND_COLOUR = 32789;
constexpr unsigned ID_VIEW_SONOGRAM = 32790;
constexpr unsigned ID_VIEW_BONFIRE = 32791;
constexpr unsigned ID_VIEW_BONFIRE_SONOGRAM = 32792;
constexpr unsigned ID_VIEW_SMALL_BONFIRE = 32796;
constexpr unsigned ID_VIEW_SMALL_BONFIRE_TEXTILE = 32797;
constexpr unsigned ID_VIEW_ROLLING_WAVES = 32801;
constexpr unsigned ID_VIEW_FENCES = 32803;
constexpr unsigned ID_VIEW_BETWEEN_SONOGRAMS = 32804;
constexpr unsigned ID_VIEW_RANDOM = 32808;

// Resources.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_ABOUTBOX = 100;
