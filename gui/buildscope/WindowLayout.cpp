#include "WindowLayout.h"

#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <cstdlib>
#include <cstring>

#include "Session.h"

namespace {
const char *const tool_name = "build";

void loadRectangle(XRectangle &rectangle, const char *value)
{
    if (parseRectangle(value, &rectangle) != 0)
        rectangle.x = -1;
}
}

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
}

void placeShell(Widget shell, const XRectangle &geometry, int showing)
{
    if (showing == 2)
        XtVaSetValues(shell, XtNiconic, True, XtNinitialState, IconicState, nullptr);
    if (geometry.x != -1)
        XtVaSetValues(shell, XtNx, geometry.x, XtNy, geometry.y, XtNwidth, geometry.width, XtNheight,
                      geometry.height, nullptr);
}
