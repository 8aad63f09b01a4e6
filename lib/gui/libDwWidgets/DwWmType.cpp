/*
 * Recognises the window manager by marker properties on the root window and chooses the
 * app-defaults directories to match. Detection uses a connection of its own, so it works before
 * the program has opened one.
 */
#include "DwWmType.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int detect()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return DW_WM_NO_DISPLAY;
    int count = 0;
    Atom *atoms = XListProperties(display, DefaultRootWindow(display), &count);
    int type = DW_WM_OTHER;
    bool motif = false;
    // Stops at the first decisive property. The Motif marker is merely noted, since a more
    // specific one may follow it in the list.
    for (int i = 0; i < count && type == DW_WM_OTHER; ++i) {
        char *name = XGetAtomName(display, atoms[i]);
        if (!name)
            continue;
        if (std::strcmp(name, "_DT_SM_WINDOW_INFO") == 0)
            type = DW_WM_DESKTOP;
        else if (std::strcmp(name, "_ORREL_WM_PROTOCOLS") == 0)
            type = DW_WM_ORREL;
        else if (std::strcmp(name, "_MOTIF_WM_INFO") == 0)
            motif = true;
        XFree(name);
    }
    if (atoms)
        XFree(atoms);
    XCloseDisplay(display);
    return type == DW_WM_OTHER && motif ? DW_WM_MOTIF : type;
}
}

int DwGetWindowMgrType()
{
    static const int type = detect();
    return type;
}

void DwSetResourceFilePath(const char *dir)
{
    const char *sub = DwGetWindowMgrType() == DW_WM_DESKTOP ? "CDE" : "non-CDE";
    const std::string d = dir ? dir : "";
    // The % parts are left for Xt to fill in when it searches. An existing path stays in front, so
    // its files are found first.
    const std::string added = d + "/../lib/locale/%L/app-defaults/" + sub + "/%N%S:" + d +
                              "/../lib/locale/C/app-defaults/" + sub + "/%N%S";
    const char *old = std::getenv("XFILESEARCHPATH");
    ::setenv("XFILESEARCHPATH", old ? (std::string(old) + ":" + added).c_str() : added.c_str(), 1);
}
