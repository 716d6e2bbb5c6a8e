// The program's resource numbers: its resources, the view's commands it carries in its menus,
// and the framework's standard numbers it uses beside them.
#pragma once

#include "FrameworkResource.h"
#include "Resource.h"

constexpr unsigned IDR_MAINFRAME = 128; // menu, toolbar, accelerators, icon, document strings
constexpr unsigned IDD_ABOUTBOX = 100;
