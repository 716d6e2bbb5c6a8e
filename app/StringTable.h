// The application's string table: the document template string, the application title, the
// idle text, the indicator texts and, for every command, its status-bar prompt and its tooltip
// written as "prompt\ntooltip". Own commands are Russian, the framework's English.
#pragma once

#include <QString>

// The string with resource number nID; empty when there is none.
QString LoadString(unsigned nID);

// The two halves of a command's string: the status-bar prompt and the tooltip. Both are empty
// for a command without a string; a string without "\n" is a prompt with no tooltip.
QString CommandPrompt(unsigned nID);
QString CommandToolTip(unsigned nID);

// The parts of the document template string (resource 128), by index.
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
QString GetDocString(EDocString eIndex);

// The title a document gets until it has a file: the framework's "Untitled".
QString UntitledTitle();
