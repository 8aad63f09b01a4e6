// Counters and seams for the canvas library's own tests; programs leave them alone.
#pragma once
#include <X11/Xlib.h>
#include <vector>

struct GwTestHook {
    int flushes = 0;        // flushRepaint calls that painted
    int paints = 0;         // canvas paints (flushes and exposes)
    int negotiations = 0;   // geometryManage calls that asked a parent
    int treeLayouts = 0;    // tidy-tree layouts
    std::vector<std::vector<XRectangle>> paintLists;  // the list of every canvas paint
    bool refusePixmap = false;   // the off-screen pixmap is refused as by the server
    bool noFontSets = false;     // the program's font-set look-up answers no
    void reset() { *this = GwTestHook{}; }
};

GwTestHook &gwTestHook();
