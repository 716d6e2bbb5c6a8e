// The view's command numbers, shared by the application's menus and the view's message map.
#pragma once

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

// Commands the desktop player adds beside those: transport controls.
constexpr unsigned ID_PAUSE = 32809;
constexpr unsigned ID_SEEK_BACK = 32810;
constexpr unsigned ID_SEEK_FORWARD = 32811;
constexpr unsigned ID_SEEK_BACK_MINUTE = 32812;
constexpr unsigned ID_SEEK_FORWARD_MINUTE = 32813;
constexpr unsigned ID_SEEK_START = 32814;
// The volume.
constexpr unsigned ID_VOLUME_UP = 32912;
constexpr unsigned ID_VOLUME_DOWN = 32913;
// The picture's delay against the sound.
constexpr unsigned ID_PICTURE_EARLIER = 32914;
constexpr unsigned ID_PICTURE_LATER = 32915;
