/*
 * Loads, saves and applies the positions of the build GUI's windows. Session values go by name
 * into a WindowLayout, buildToolState holds the current one, and placeShell puts a rectangle on a
 * shell. An x of -1 marks a missing rectangle all the way through: loading sets it, while saving
 * and placing skip it. WindowCascade is separate and hands out staggered positions from its own
 * counters.
 */
#include "WindowLayout.h"

#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <cstdlib>
#include <cstring>

#include "AppObject.h"
#include "Session.h"

namespace {
const char *const tool_name = "build";

void loadRectangle(XRectangle &rectangle, const char *value)
{
    if (parseRectangle(value, &rectangle) != 0)
        rectangle.x = -1;
}
}

// Rectangles are x, y, width, height: the build window opens at 600,50 and is 500 wide and 325
// high.
const WindowLayout buildFactorySettings = {{600, 50, 500, 325}, {600, 125, 450, 450}, 0, 0};
WindowLayout buildToolState = buildFactorySettings;

void loadLayoutParameter(WindowLayout &layout, const char *name, const char *value)
{
    if (std::strcmp(name, "buildOutput") == 0)
        loadRectangle(layout.frame, value);
    else if (std::strcmp(name, "graph") == 0)
        loadRectangle(layout.graph, value);
    else if (std::strcmp(name, "frameShowing") == 0)
        layout.frameShowing = std::atoi(value);
    else if (std::strcmp(name, "graphShowing") == 0)
        layout.graphShowing = std::atoi(value);
}

void saveLayout(Session &session, const WindowLayout &layout)
{
    if (layout.frame.x != -1)
        session.saveParameter(tool_name, "buildOutput", formatRectangle(layout.frame).c_str());
    if (layout.graph.x != -1)
        session.saveParameter(tool_name, "graph", formatRectangle(layout.graph).c_str());
    // Only an integrating environment shows the windows again at its start.
    if (getIXETool()) {
        // Zero is not written, so a window that was not showing leaves no entry.
        if (layout.frameShowing)
            session.saveInteger(tool_name, "frameShowing", layout.frameShowing);
        if (layout.graphShowing)
            session.saveInteger(tool_name, "graphShowing", layout.graphShowing);
    }
}

void placeShell(Widget shell, const XRectangle &geometry, int showing)
{
    if (showing == 2)
        XtVaSetValues(shell, XtNiconic, True, XtNinitialState, IconicState, nullptr);
    if (geometry.x != -1)
        XtVaSetValues(shell, XtNx, geometry.x, XtNy, geometry.y, XtNwidth, geometry.width, XtNheight,
                      geometry.height, nullptr);
}

bool WindowCascade::place(Widget widget, short *x, short *y)
{
    if (screenWidth_ == 0) {
        screenWidth_ = WidthOfScreen(XtScreen(widget));
        screenHeight_ = HeightOfScreen(XtScreen(widget));
    }
    Dimension width = 0, height = 0;
    XtVaGetValues(widget, XtNwidth, &width, XtNheight, &height, nullptr);
    // The axes wrap independently. On a screen 1280 wide a widget of 500 still fits at x 750
    // (1250), but at 800 it would need 1300, so x returns to 0 while y goes on.
    if (width + x_ > screenWidth_)
        x_ = 0;
    if (height + y_ > screenHeight_)
        y_ = 0;
    Display *display = XtDisplay(widget);
    int toX = x_, toY = y_;
    Window child;
    // The counters are in root window coordinates; a realized widget gets them translated to its
    // own window, an unrealized one gets them as they are.
    if (XtIsRealized(widget))
        XTranslateCoordinates(display, RootWindowOfScreen(XtScreen(widget)), XtWindow(widget), x_, y_, &toX, &toY,
                              &child);
    *x = static_cast<short>(toX);
    *y = static_cast<short>(toY);
    x_ += 50;
    y_ += 50;
    return true;
}
