// A program's resources as data, in the form of a resource script: the string table, the main
// menu, the accelerator table and the toolbar. The framework reads them through CResourceTables;
// the program defines the tables. A frame builds its menu bar, its key bindings and its toolbar
// from them, and a command's string holds its status-bar prompt and its tooltip written as
// "prompt\ntooltip".
#pragma once

#include <QString>

#include <span>

struct SStringEntry
{
    unsigned nID;
    const char* pszText; // UTF-8
};

enum class EMenuEntry
{
    Popup,     // opens a popup with pszText; its entries follow up to the matching End
    Item,      // a command item
    Separator, // a separator line
    End        // closes the innermost open popup
};

struct SMenuEntry
{
    EMenuEntry eKind;
    unsigned nID;        // the command of an Item, 0 otherwise
    const char* pszText; // UTF-8; "&" marks the mnemonic, "\t" starts the shortcut text
};

struct SAccelerator
{
    const char* pszKey; // in QKeySequence's portable form, for example "Ctrl+N"
    unsigned nID;
};

// The parts of a document template string, by index.
enum class EDocString
{
    WindowTitle = 0,
    DocName = 1,
    FileNewName = 2,
    FilterName = 3,
    FilterExt = 4,
    RegFileTypeId = 5,
    RegFileTypeName = 6
};

class CResourceTables
{
public:
    // Toolbar: button command ids in order, ID_SEPARATOR (0) between the groups; button n (not
    // counting separators) shows image n of the toolbar bitmap.
    constexpr CResourceTables(std::span<const SStringEntry> strings,
                              std::span<const SMenuEntry> menu,
                              std::span<const SAccelerator> accelerators,
                              std::span<const unsigned> toolBar)
        : m_strings(strings), m_menu(menu), m_accelerators(accelerators), m_toolBar(toolBar)
    {}

    // The string with resource number nID; empty when there is none.
    QString LoadString(unsigned nID) const;
    // The two halves of a command's string: the status-bar prompt and the tooltip. Both are
    // empty for a command without a string; a string without "\n" is a prompt with no tooltip.
    QString CommandPrompt(unsigned nID) const;
    QString CommandToolTip(unsigned nID) const;
    // Part eIndex of the document template string with resource number nIDResource.
    QString GetDocString(unsigned nIDResource, EDocString eIndex) const;

    std::span<const SMenuEntry> Menu() const { return m_menu; }
    std::span<const SAccelerator> Accelerators() const { return m_accelerators; }
    std::span<const unsigned> ToolBar() const { return m_toolBar; }

private:
    std::span<const SStringEntry> m_strings;
    std::span<const SMenuEntry> m_menu;
    std::span<const SAccelerator> m_accelerators;
    std::span<const unsigned> m_toolBar;
};

// The title a document gets until it has a file: the framework's "Untitled".
QString UntitledTitle();
