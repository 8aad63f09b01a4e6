// Texts of the GUI library from its catalogue "libmgui" (built-in defaults when it is missing).
#pragma once
#include <string>

#include "mgui_msgs.h"

const char *mgui_text(mgui_name number);
// The catalogue text NUMBER formatted with ARGS (printf style).
std::string mgui_format(mgui_name number, ...);
