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

// What the Help menus of the two windows' forms differ in.
struct FormHelp {
    const char *tasksLabel;
    const char *tasksTopic;
    const char *releaseNotesLabel;  // null: the button's own
    const HelpItem *items;
    std::size_t count;
};

// The Help button of a window's form as the form makes it: its entries, volume "ixe-help", and
// "Web Updates..." opening the web update window.
void configureFormHelp(Widget help, const FormHelp &form);

// Help services on SHELL, then HELP configured with the window's ITEMS; Demos starts the viewer.
// It comes after configureFormHelp, and what both set is this one's.
void configureWindowHelp(Widget shell, Widget help, const HelpItem *items, std::size_t count);
