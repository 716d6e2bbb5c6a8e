// The menu, accelerator and toolbar resources.
#include "MenuResource.h"

#include "AppResource.h"

namespace {

// Short names for the entry kinds let each row of the menu table read like a resource script line;
// the unnamed namespace keeps such general words out of other sources.
constexpr EMenuEntry POPUP = EMenuEntry::Popup;
constexpr EMenuEntry ITEM = EMenuEntry::Item;
constexpr EMenuEntry SEPARATOR = EMenuEntry::Separator;
constexpr EMenuEntry END = EMenuEntry::End;

// Nesting rests on order alone, so each POPUP needs its own END. In "Яркость-контрастность" the
// depth goes 1, 2 for the first level popup, back to 1 at its END, 2 and 1 again for the second,
// and 0 at the last END; a dropped END would put the following popups inside this one.
const SMenuEntry s_mainMenu[] = {
    {POPUP, 0, "&File"},
    {ITEM, ID_FILE_NEW, "&New\tCtrl+N"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_APP_EXIT, "E&xit"},
    {END, 0, nullptr},

    {POPUP, 0, "&View"},
    {ITEM, ID_VIEW_TOOLBAR, "&Toolbar"},
    {ITEM, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {END, 0, nullptr},

    {POPUP, 0, "&Help"},
    {ITEM, ID_APP_ABOUT, "&About Virelmo..."},
    {END, 0, nullptr},

    {POPUP, 0, "Действия"},
    {ITEM, ID_OPEN_MP3, "Открыть МР3 файл"},
    {ITEM, ID_STOP_PLAYBACK, "Стоп воспроизведения"},
    {END, 0, nullptr},

    {POPUP, 0, "Яркость-контрастность"},
    {POPUP, 0, "Верхий уровень"},
    {ITEM, ID_UPPER_LEVEL_UP, "Поднять на 10 дБ"},
    {ITEM, ID_UPPER_LEVEL_DOWN, "Снизить на 10 дБ"},
    {END, 0, nullptr},
    {POPUP, 0, "Нижний уровень"},
    {ITEM, ID_LOWER_LEVEL_UP, "Поднять на 10 дБ"},
    {ITEM, ID_LOWER_LEVEL_DOWN, "Снизить на 10 дБ"},
    {END, 0, nullptr},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_RESET_LEVELS, "Сброс"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_BACKGROUND_COLOUR, "Цвет фона"},
    {END, 0, nullptr},

    {POPUP, 0, "Вид"},
    {ITEM, ID_SMALL_WINDOW, "Маленький"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_SONOGRAM, "Сонограмма"},
    {ITEM, ID_VIEW_BONFIRE, "Костер"},
    {ITEM, ID_VIEW_BONFIRE_SONOGRAM, "Костер + сонограмма"},
    {ITEM, ID_VIEW_SMALL_BONFIRE, "Костер малый"},
    {ITEM, ID_VIEW_SMALL_BONFIRE_TEXTILE, "Костер малый + сонограмма текстиль"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_ROLLING_WAVES, "Волны-перекаты"},
    {ITEM, ID_VIEW_FENCES, "Между заборами"},
    {ITEM, ID_VIEW_BETWEEN_SONOGRAMS, "Между сонограммами"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_RANDOM, "Случайный выбор вида"},
    {END, 0, nullptr},
};

// Each row binds one key, so a command with two keys has two rows, as undo has. The "Ctrl+N" in
// the menu text is a separate string: a changed key must be changed in both tables.
const SAccelerator s_accelerators[] = {
    {"Ctrl+N", ID_FILE_NEW},    {"Ctrl+O", ID_FILE_OPEN},        {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+Z", ID_EDIT_UNDO},   {"Alt+Backspace", ID_EDIT_UNDO}, {"Ctrl+X", ID_EDIT_CUT},
    {"Shift+Del", ID_EDIT_CUT}, {"Ctrl+C", ID_EDIT_COPY},        {"Ctrl+Ins", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},  {"Shift+Ins", ID_EDIT_PASTE},    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

// Position picks the picture: ID_STOP_PLAYBACK is image 1 and ID_UPPER_LEVEL_UP image 2, as
// separators are not counted. A button put in between shifts the image of every later one, while
// separators can move freely.
const unsigned s_toolBar[] = {
    ID_OPEN_MP3,     ID_SEPARATOR,          ID_STOP_PLAYBACK,
    ID_SEPARATOR,    ID_UPPER_LEVEL_UP,     ID_UPPER_LEVEL_DOWN,
    ID_SEPARATOR,    ID_LOWER_LEVEL_UP,     ID_LOWER_LEVEL_DOWN,
    ID_SEPARATOR,    ID_RESET_LEVELS,       ID_SEPARATOR,
    ID_SMALL_WINDOW, ID_SEPARATOR,          ID_BACKGROUND_COLOUR,
    ID_SEPARATOR,    ID_VIEW_SONOGRAM,      ID_SEPARATOR,
    ID_VIEW_BONFIRE, ID_SEPARATOR,          ID_VIEW_BONFIRE_SONOGRAM,
    ID_SEPARATOR,    ID_VIEW_SMALL_BONFIRE, ID_SEPARATOR,
    ID_VIEW_FENCES,  ID_SEPARATOR,          ID_VIEW_BETWEEN_SONOGRAMS,
    ID_SEPARATOR,    ID_VIEW_ROLLING_WAVES, ID_SEPARATOR,
    ID_VIEW_RANDOM,
};

} // namespace

// The span takes its length from the array, so the table needs no closing row, and it stays valid
// for the whole run because the array is static.
std::span<const SMenuEntry> MainMenuResource()
{
    return s_mainMenu;
}

std::span<const SAccelerator> AcceleratorResource()
{
    return s_accelerators;
}

// The size counts separators too: 31 entries for 17 buttons, so an index into the span is no image
// number.
std::span<const unsigned> ToolBarResource()
{
    return s_toolBar;
}
