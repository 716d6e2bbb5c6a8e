// The program's resources: the string table (the document template string, the application
// title, the idle text, the indicator texts and every command's prompt and tooltip; the
// program's own commands in Russian, the framework's in English), menu 128 (the framework's
// English popups, then the Russian popups of the view's commands), accelerator table 128 and
// toolbar 128.
#pragma once

#include "framework/Resources.h"

const CResourceTables& AppResources();
// The string with resource number nID in the program's string table; empty when there is none.
QString LoadString(unsigned nID);
