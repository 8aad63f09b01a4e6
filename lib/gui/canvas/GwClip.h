// Clips a shared GC to a paint list for the length of one paint, and undoes it after.
#pragma once
#include <X11/Xlib.h>

#include "GwRect.h"

class GwClip {
public:
    GwClip(Display *display, GC gc, const GwRectList *list) : display(display), gc(gc)
    {
        if (list && list->count > 0) {
            XSetClipRectangles(display, gc, 0, 0, const_cast<XRectangle *>(list->rects), list->count, Unsorted);
            clipped = true;
        }
    }
    ~GwClip() { release(); }
    void release()
    {
        if (clipped)
            XSetClipMask(display, gc, None);
        clipped = false;
    }
    GwClip(const GwClip &) = delete;
    GwClip &operator=(const GwClip &) = delete;

private:
    Display *display;
    GC gc;
    bool clipped = false;
};
