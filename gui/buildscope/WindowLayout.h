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

// Places new windows in a cascade: each one 50 pixels right of and below the one before, back
// to the screen's edge on an axis where the widget would no longer fit.
class WindowCascade {
public:
    // The next place, as a point of WIDGET's window; true.
    bool place(Widget widget, short *x, short *y);

private:
    int screenWidth_ = 0, screenHeight_ = 0;
    int x_ = 0, y_ = 0;
};
