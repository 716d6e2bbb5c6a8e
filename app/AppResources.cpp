// The program's resources as data: the string table, menu 128, accelerator table 128 and
// toolbar 128.
#include "app/AppResources.h"

#include "app/AppResource.h"

namespace {

// Strings and commands are looked up by the same numbers, so a command finds its text under its
// own ID. In a command's row the part before the line break is the prompt and the part after it
// the tooltip; both must be edited together where they are alike. The first row is a list of seven
// fields told apart by position: its empty fields have to stay, or the later ones would move up.
// Amounts such as 5 seconds or 3 dB are only words here and set nothing; the menu labels repeat
// them.
const SStringEntry s_strings[] = {
    {IDR_MAINFRAME, "Virelmo\n\nVirelmo\n\n\nVirelmo.Document\nVirelmo.Document"},
    {AFX_IDS_APP_TITLE, "Virelmo"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},

    // The framework's prompts for its own commands.
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},

    // Indicator panes.
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},

    // The view's commands: both halves are the same text.
    {ID_OPEN_MP3, "Открыть новый звуковой МР3 файл\nОткрыть новый звуковой МР3 файл"},
    {ID_STOP_PLAYBACK, "Закрыть воспроизводящий файл\nЗакрыть воспроизводящий файл"},
    {ID_UPPER_LEVEL_UP,
     "Поднять верхний уровень визуализации\nПоднять верхний уровень визуализации"},
    {ID_UPPER_LEVEL_DOWN,
     "Опустить верхний уровень визуализации\nОпустить верхний уровень визуализации"},
    {ID_LOWER_LEVEL_UP, "Поднять нижний уровень визуализации\nПоднять нижний уровень визуализации"},
    {ID_LOWER_LEVEL_DOWN,
     "Опустить нижний уровень визуализации\nОпустить нижний уровень визуализации"},
    {ID_RESET_LEVELS,
     "Сбросить настройку уровней визуализации\nСбросить настройку уровней визуализации"},
    {ID_SMALL_WINDOW, "Маленькое окошко\nМаленькое окошко"},
    {ID_BACKGROUND_COLOUR, "Изменить цвет заднего плана\nИзменить цвет заднего плана"},
    {ID_VIEW_SONOGRAM, "Стерео сонограмма\nСтерео сонограмма"},
    {ID_VIEW_BONFIRE, "Костёр\nКостёр"},
    {ID_VIEW_BONFIRE_SONOGRAM, "Костёр с сонограммой\nКостёр с сонограммой"},
    {ID_VIEW_SMALL_BONFIRE, "Костёр малый\nКостёр малый"},
    {ID_VIEW_SMALL_BONFIRE_TEXTILE,
     "Ксотёр малый с сонограммой \"текстиль\"\nКсотёр малый с сонограммой \"текстиль\""},
    {ID_VIEW_ROLLING_WAVES, "Волны-перекаты\nВолны-перекаты"},
    {ID_VIEW_FENCES, "Между заборами\nМежду заборами"},
    {ID_VIEW_BETWEEN_SONOGRAMS, "Между сонограммами\nМежду сонограммами"},
    {ID_VIEW_RANDOM,
     "Случайный выбор вида по звуковому событию\nСлучайный выбор вида по звуковому событию"},

    // The transport commands the desktop player adds.
    {ID_PAUSE, "Приостановить или продолжить воспроизведение\nПриостановить или продолжить "
               "воспроизведение"},
    {ID_SEEK_BACK, "Перемотать назад на 5 секунд\nПеремотать назад на 5 секунд"},
    {ID_SEEK_FORWARD, "Перемотать вперёд на 5 секунд\nПеремотать вперёд на 5 секунд"},
    {ID_SEEK_BACK_MINUTE, "Перемотать назад на минуту\nПеремотать назад на минуту"},
    {ID_SEEK_FORWARD_MINUTE, "Перемотать вперёд на минуту\nПеремотать вперёд на минуту"},
    {ID_SEEK_START, "Вернуться к началу файла\nВернуться к началу файла"},
    {ID_PLAY, "Воспроизвести текущий файл очереди\nВоспроизвести текущий файл очереди"},
    // The queue of files.
    {ID_OPEN_MP3_FILES, "Открыть несколько звуковых МР3 файлов и проиграть их по очереди\n"
                        "Открыть несколько звуковых МР3 файлов и проиграть их по очереди"},
    {ID_NEXT_FILE, "Перейти к следующему файлу очереди\nПерейти к следующему файлу очереди"},
    {ID_OPEN_STREAM, "Открыть поток интернет-радио по адресу http или https\nОткрыть поток "
                     "интернет-радио по адресу http или https"},
    {ID_PREVIOUS_FILE,
     "Вернуться к предыдущему файлу очереди\nВернуться к предыдущему файлу очереди"},

    // The volume.
    {ID_VOLUME_UP, "Увеличить громкость на 3 дБ\nУвеличить громкость на 3 дБ"},
    {ID_VOLUME_DOWN, "Уменьшить громкость на 3 дБ\nУменьшить громкость на 3 дБ"},
    {ID_SHUFFLE, "Играть очередь в случайном порядке\nИграть очередь в случайном порядке"},
    {ID_REPEAT_QUEUE, "Начинать очередь снова после последнего файла\nНачинать очередь снова "
                      "после последнего файла"},
    {ID_REPEAT_FILE, "Играть файл снова, когда он кончится\nИграть файл снова, когда он "
                     "кончится"},
    {ID_VIEW_QUEUE, "Показать или скрыть окно очереди\nПоказать или скрыть окно очереди"},
    {ID_MUTE, "Выключить звук или вернуть прежнюю громкость\nВыключить звук или вернуть прежнюю "
              "громкость"},
    // ReplayGain.
    {ID_REPLAYGAIN_OFF, "Воспроизводить без выравнивания громкости ReplayGain\nВоспроизводить "
                        "без выравнивания громкости ReplayGain"},
    {ID_REPLAYGAIN_TRACK, "Выравнивать громкость каждого файла по ReplayGain\nВыравнивать "
                          "громкость каждого файла по ReplayGain"},
    {ID_REPLAYGAIN_ALBUM, "Выравнивать громкость альбома по ReplayGain\nВыравнивать громкость "
                          "альбома по ReplayGain"},
    // The picture against the sound.
    {ID_PICTURE_EARLIER, "Показывать картинку на 10 мс раньше звука\nПоказывать картинку на 10 мс "
                         "раньше звука"},
    {ID_PICTURE_LATER, "Показывать картинку на 10 мс позже звука\nПоказывать картинку на 10 мс "
                       "позже звука"},
};

// Short names for the entry kinds, so that the rows of the menu table line up and its nesting can
// be read down the first column. A popup row has a label but no command, hence the 0 in its number
// column.
constexpr EMenuEntry POPUP = EMenuEntry::Popup;
constexpr EMenuEntry ITEM = EMenuEntry::Item;
// A separator row carries neither a command nor a label, so its other two columns are 0 and null.
constexpr EMenuEntry SEPARATOR = EMenuEntry::Separator;
// Closes the popup opened last and still open. The table is a flat list, so this row is the only
// sign of where a popup ends: one left out would pull the popups after it inside, and one too many
// would close a level early.
constexpr EMenuEntry END = EMenuEntry::End;

// The menu tree written in reading order. A popup inside another needs its own end row: from
// "Яркость-контрастность" the depth runs 1, 2 for the upper level, back to 1, 2 for the lower
// level, back to 1, and 0 at its last end row. The text after the tab is only the key shown beside
// the item; the key itself is bound in s_accelerators, and the two can differ. The pause item
// shows Space, which is bound to ID_PLAY_OR_PAUSE, and the item showing "Shift+-" is reached
// through "Shift+_". A changed key therefore has to be changed in both tables.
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
    {ITEM, ID_PAUSE, "Пауза\tSpace"},
    {ITEM, ID_PLAY, "Воспроизвести"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_SEEK_BACK, "Назад на 5 с\tLeft"},
    {ITEM, ID_SEEK_FORWARD, "Вперёд на 5 с\tRight"},
    {ITEM, ID_SEEK_BACK_MINUTE, "Назад на минуту\tPgDown"},
    {ITEM, ID_SEEK_FORWARD_MINUTE, "Вперёд на минуту\tPgUp"},
    {ITEM, ID_SEEK_START, "В начало\tHome"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_OPEN_MP3_FILES, "Открыть несколько МР3 файлов"},
    {ITEM, ID_OPEN_STREAM, "Открыть адрес потока"},
    {ITEM, ID_NEXT_FILE, "Следующий файл\tN"},
    {ITEM, ID_PREVIOUS_FILE, "Предыдущий файл\tP"},
    {ITEM, ID_SHUFFLE, "Перемешать"},
    {ITEM, ID_REPEAT_QUEUE, "Повторять очередь"},
    {ITEM, ID_REPEAT_FILE, "Повторять файл"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VOLUME_UP, "Громче на 3 дБ\tUp"},
    {ITEM, ID_VOLUME_DOWN, "Тише на 3 дБ\tDown"},
    {ITEM, ID_MUTE, "Без звука\tM"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_REPLAYGAIN_OFF, "ReplayGain выключен"},
    {ITEM, ID_REPLAYGAIN_TRACK, "ReplayGain по файлу"},
    {ITEM, ID_REPLAYGAIN_ALBUM, "ReplayGain по альбому"},
    {END, 0, nullptr},

    {POPUP, 0, "Яркость-контрастность"},
    {POPUP, 0, "Верхий уровень"},
    {ITEM, ID_UPPER_LEVEL_UP, "Поднять на 10 дБ\t+"},
    {ITEM, ID_UPPER_LEVEL_DOWN, "Снизить на 10 дБ\t-"},
    {END, 0, nullptr},
    {POPUP, 0, "Нижний уровень"},
    {ITEM, ID_LOWER_LEVEL_UP, "Поднять на 10 дБ\tShift++"},
    {ITEM, ID_LOWER_LEVEL_DOWN, "Снизить на 10 дБ\tShift+-"},
    {END, 0, nullptr},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_RESET_LEVELS, "Сброс"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_BACKGROUND_COLOUR, "Цвет фона\tB"},
    {END, 0, nullptr},

    {POPUP, 0, "Вид"},
    {ITEM, ID_SMALL_WINDOW, "Маленький"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_SONOGRAM, "Сонограмма\t1"},
    {ITEM, ID_VIEW_BONFIRE, "Костер\t2"},
    {ITEM, ID_VIEW_BONFIRE_SONOGRAM, "Костер + сонограмма\t3"},
    {ITEM, ID_VIEW_SMALL_BONFIRE, "Костер малый\t4"},
    {ITEM, ID_VIEW_SMALL_BONFIRE_TEXTILE, "Костер малый + сонограмма текстиль"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_ROLLING_WAVES, "Волны-перекаты\t5"},
    {ITEM, ID_VIEW_FENCES, "Между заборами\t6"},
    {ITEM, ID_VIEW_BETWEEN_SONOGRAMS, "Между сонограммами\t7"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_RANDOM, "Случайный выбор вида\t0"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_PICTURE_EARLIER, "Картинка раньше на 10 мс\t["},
    {ITEM, ID_PICTURE_LATER, "Картинка позже на 10 мс\t]"},
    {SEPARATOR, 0, nullptr},
    {ITEM, ID_VIEW_QUEUE, "Очередь\tQ"},
    {END, 0, nullptr},
};

// Each row binds one key to one command. A command may have several keys, as undo has Ctrl+Z and
// Alt+Backspace, but a key should stand here once, since a second row would make it ambiguous.
// Plain letters and their Ctrl forms are separate keys: N goes to the next file, Ctrl+N makes a
// new document. The keys do not depend on the menu: Ctrl+O and Ctrl+S have no item there, and
// ID_PLAY_OR_PAUSE appears in neither the menu nor the toolbar, so Space is its only way in from
// these tables.
const SAccelerator s_accelerators[] = {
    {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+O", ID_FILE_OPEN},
    {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"Ctrl+X", ID_EDIT_CUT},
    {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+Ins", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Shift+Ins", ID_EDIT_PASTE},
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},

    // Keys for the picture, beside the table's own. The digits follow the modes' order in the
    // "Вид" menu (the item without a mode of its own has none); 0 hands the choice to the sound.
    // The level keys: the plus key ("=" where plus needs Shift, as on US keyboards; the
    // keypad's too) and the minus key for the upper level, the same keys with Shift for the
    // lower one. Shift with the plus key arrives as Shift and "+" on every layout, Shift with the
    // minus key as Shift and "_".
    {"1", ID_VIEW_SONOGRAM},
    {"2", ID_VIEW_BONFIRE},
    {"3", ID_VIEW_BONFIRE_SONOGRAM},
    {"4", ID_VIEW_SMALL_BONFIRE},
    {"5", ID_VIEW_ROLLING_WAVES},
    {"6", ID_VIEW_FENCES},
    {"7", ID_VIEW_BETWEEN_SONOGRAMS},
    {"0", ID_VIEW_RANDOM},
    {"+", ID_UPPER_LEVEL_UP},
    {"=", ID_UPPER_LEVEL_UP},
    {"-", ID_UPPER_LEVEL_DOWN},
    {"Shift++", ID_LOWER_LEVEL_UP},
    {"Shift+_", ID_LOWER_LEVEL_DOWN},
    {"B", ID_BACKGROUND_COLOUR},

    // The transport keys.
    {"Space", ID_PLAY_OR_PAUSE},
    {"Left", ID_SEEK_BACK},
    {"Right", ID_SEEK_FORWARD},
    {"PgDown", ID_SEEK_BACK_MINUTE},
    {"PgUp", ID_SEEK_FORWARD_MINUTE},
    {"Home", ID_SEEK_START},
    // The queue.
    {"M", ID_MUTE},
    {"Q", ID_VIEW_QUEUE},
    {"N", ID_NEXT_FILE},
    {"P", ID_PREVIOUS_FILE},
    // The volume.
    {"Up", ID_VOLUME_UP},
    {"Down", ID_VOLUME_DOWN},
    // The picture's delay against the sound.
    {"[", ID_PICTURE_EARLIER},
    {"]", ID_PICTURE_LATER},
};

// The buttons in their order on the bar, with ID_SEPARATOR for a gap; play, stop and pause stand
// together as one group, as do the two keys of each level pair. A row holds only a command number,
// so a button's prompt and tooltip come from the row with that number in s_strings, and a new
// button needs one there too. The views do not follow the menu or the digit keys: rolling waves
// comes after the two "between" views, so the buttons match keys 1, 2, 3, 4, 6, 7, 5 and 0.
const unsigned s_toolBar[] = {
    ID_OPEN_MP3,
    ID_SEPARATOR,
    ID_PLAY,
    ID_STOP_PLAYBACK,
    ID_PAUSE,
    ID_SEPARATOR,
    ID_UPPER_LEVEL_UP,
    ID_UPPER_LEVEL_DOWN,
    ID_SEPARATOR,
    ID_LOWER_LEVEL_UP,
    ID_LOWER_LEVEL_DOWN,
    ID_SEPARATOR,
    ID_RESET_LEVELS,
    ID_SEPARATOR,
    ID_SMALL_WINDOW,
    ID_SEPARATOR,
    ID_BACKGROUND_COLOUR,
    ID_SEPARATOR,
    ID_VIEW_SONOGRAM,
    ID_SEPARATOR,
    ID_VIEW_BONFIRE,
    ID_SEPARATOR,
    ID_VIEW_BONFIRE_SONOGRAM,
    ID_SEPARATOR,
    ID_VIEW_SMALL_BONFIRE,
    ID_SEPARATOR,
    ID_VIEW_FENCES,
    ID_SEPARATOR,
    ID_VIEW_BETWEEN_SONOGRAMS,
    ID_SEPARATOR,
    ID_VIEW_ROLLING_WAVES,
    ID_SEPARATOR,
    ID_VIEW_RANDOM,
};

} // namespace

// Gives access to the four tables above, which are private to this source, as one read-only object
// shared by all callers.
const CResourceTables& AppResources()
{
    // Being constexpr, the object is built at compile time, so it is ready even for code that runs
    // before main and needs no locking on first use. It also means the constructor must stay
    // usable in constant expressions and the tables must have static storage. No row counts are
    // passed here, so adding a row to a table needs no change on this line.
    static constexpr CResourceTables s_resources(s_strings, s_mainMenu, s_accelerators, s_toolBar);
    return s_resources;
}

QString LoadString(unsigned nID)
{
    // The call goes through the object to reach the member function; without it the name would
    // mean this function, which would call itself without end. The text is handed on as the table
    // object returns it: a command's prompt and tooltip are not separated here.
    return AppResources().LoadString(nID);
}
