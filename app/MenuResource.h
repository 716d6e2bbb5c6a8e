// Menu 128, accelerator table 128 and toolbar 128 as data, in the form of a resource script:
// the frame builds its menu bar, its key bindings and its toolbar from these tables.
#pragma once

#include <span>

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

// Menu 128: the framework's English popups, then the Russian popups of the view's commands.
std::span<const SMenuEntry> MainMenuResource();

struct SAccelerator
{
    const char* pszKey; // in QKeySequence's portable form, for example "Ctrl+N"
    unsigned nID;
};

// Accelerator table 128.
std::span<const SAccelerator> AcceleratorResource();

// Toolbar 128: button command ids in order, ID_SEPARATOR (0) between the groups. Button n (not
// counting separators) shows image n of the toolbar bitmap.
std::span<const unsigned> ToolBarResource();
