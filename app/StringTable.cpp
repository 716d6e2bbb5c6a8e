// The string table as data: resource number and UTF-8 text.
#include "StringTable.h"

#include "AppResource.h"

#include <QStringList>

namespace {

// A text is one to seven fields split by "\n": titles and indicators use one, commands two
// (prompt, tooltip), the template string seven. The pointers refer to string literals, which live
// as long as the program.
struct SStringEntry
{
    unsigned nID;
    const char* pszText;
};

// Searched from the top, so with a repeated number only the first entry is ever found. Empty
// fields still need their "\n": the template string splits into "Virelmo", "", "Virelmo", "", "",
// "Virelmo.Document", "Virelmo.Document", and dropping one newline would shift all later fields
// against EDocString.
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
};

} // namespace

// A linear scan of s_strings; the other lookups here build on it and inherit its empty result for
// an unknown number.
QString LoadString(unsigned nID)
{
    for (const SStringEntry& entry : s_strings) {
        // The Russian texts take several bytes a letter, so they must be decoded as UTF-8, and the
        // compiler has to keep the literals in that encoding.
        if (entry.nID == nID)
            return QString::fromUtf8(entry.pszText);
    }
    return QString();
}

QString CommandPrompt(unsigned nID)
{
    // Field 0 is all before the first "\n": ID_FILE_NEW gives "Create a new document". Without a
    // newline the whole text is returned.
    return LoadString(nID).section(QLatin1Char('\n'), 0, 0);
}

QString CommandToolTip(unsigned nID)
{
    // Field 1 for ID_FILE_NEW is "New". "Ready" has no field 1, so section() returns an empty
    // string.
    return LoadString(nID).section(QLatin1Char('\n'), 1, 1);
}

QString GetDocString(EDocString eIndex)
{
    // The enumerator's value is the field index, used as both start and end to pick a single
    // field. Empty fields are counted: FileNewName (2) gives "Virelmo", DocName (1) gives "".
    // Reordering EDocString would break this.
    return LoadString(IDR_MAINFRAME)
        .section(QLatin1Char('\n'), static_cast<int>(eIndex), static_cast<int>(eIndex));
}

QString UntitledTitle()
{
    return QStringLiteral("Untitled");
}
