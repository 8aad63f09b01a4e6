// The Help menus of the build GUI's windows: the one configuration of their Help buttons, with
// each window's list of help on items.
#pragma once
#include <X11/Intrinsic.h>

#include <cstddef>

// A widget of the window and its topic in the help volume.
struct HelpItem {
    const char *widget;
    const char *topic;
};

// The program's version line.
extern const char buildscopeVersion[];

// Help services on SHELL, then HELP configured with the window's ITEMS; Demos starts the viewer.
void configureWindowHelp(Widget shell, Widget help, const HelpItem *items, std::size_t count);
