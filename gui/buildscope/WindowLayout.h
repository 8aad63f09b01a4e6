// The build GUI's window layout: where the build window and the jobs window open, and whether
// they start iconic. Kept in a session file as "build.buildOutput" and "build.graph".
#pragma once
#include <X11/Intrinsic.h>

class Session;

struct WindowLayout {
    XRectangle frame;  // the build window; an x of -1: none
    XRectangle graph;  // the jobs window
    int frameShowing;  // 2: starts iconic
    int graphShowing;
};

extern WindowLayout buildToolState;
extern const WindowLayout buildFactorySettings;

// "buildOutput" and "graph" take a rectangle (x -1 when it does not parse), "frameShowing"
// and "graphShowing" a number; other names are ignored.
void loadLayoutParameter(WindowLayout &layout, const char *name, const char *value);
// The two rectangles that are present.
void saveLayout(Session &session, const WindowLayout &layout);
// Before SHELL is realized: the place and size of GEOMETRY (when present), iconic for SHOWING 2.
void placeShell(Widget shell, const XRectangle &geometry, int showing);
