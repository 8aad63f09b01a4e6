// The widget library's message catalogue "libDwWidgets", in sets by widget.
#pragma once
#include <nl_types.h>

#include "dw_msgs.h"

// Opens the catalogue (through NLSPATH) unless it is open; the handle stays -1 on failure.
void libDwWidgetsInit();
// Closes it; the handle is -1 afterwards.
void libDwWidgetsFini();
nl_catd GetDwWidgetsCat();
// Text SET/NUMBER: the open catalogue's, else the built-in default.
const char *DwCatText(int set, int number);
