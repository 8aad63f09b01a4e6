/*
 * Shows a pixmap at the object's rectangle and marks it while selected. The image setters store
 * the pixmap with its depth and take the object's size from it, asking the X server when the
 * caller gives no size. The highlight setters store only a pixmap and a depth, so the image alone
 * decides the size. paint then uses each stored depth to choose how that pixmap is copied.
 */
#include "GwDrawImage.h"

#include "GwCanvas.h"
#include "GwClip.h"

void GwGetPixmapGeometry(Pixmap pixmap, Display *display, int *x, int *y, unsigned *width, unsigned *height,
                         unsigned *depth, unsigned *border)
{
    // The locals receive every value, so a caller may pass null for those it does not want, and
    // they start at zero.
    Window root;
    int gx = 0, gy = 0;
    unsigned gw = 0, gh = 0, gb = 0, gd = 0;
    XGetGeometry(display, pixmap, &root, &gx, &gy, &gw, &gh, &gb, &gd);
    if (x) *x = gx;
    if (y) *y = gy;
    if (width) *width = gw;
    if (height) *height = gh;
    if (depth) *depth = gd;
    if (border) *border = gb;
}

GwDrawImage::GwDrawImage(GwRectobj *parent) : GwRectobj(parent)
{
    selectable = 1;
    eventHandlerProc = GwRectobjEventHandlerDblClickDefault;
}

GwDrawImage::GwDrawImage(GwRectobj *parent, Pixmap pixmap) : GwDrawImage(parent) { setImage(pixmap); }

GwDrawImage::GwDrawImage(GwRectobj *parent, Pixmap pixmap, Pixmap hilite) : GwDrawImage(parent)
{
    GwSetBracket b(this);
    setImage(pixmap);
    setHiliteImage(hilite);
}

GwDrawImage::GwDrawImage(GwRectobj *parent, Pixmap pixmap, Pixmap hilite, int width, int height, int depth)
    : GwDrawImage(parent)
{
    GwSetBracket b(this);
    setImage(pixmap, width, height, depth);
    setHiliteImage(hilite, width, height, depth);
}

void GwDrawImage::getGeometry(Pixmap pixmap, int *x, int *y, unsigned *width, unsigned *height, unsigned *depth,
                              unsigned *border) const
{
    GwGetPixmapGeometry(pixmap, canvasContext->display, x, y, width, height, depth, border);
}

void GwDrawImage::setImage(Pixmap pixmap)
{
    // Tested here as well as in the longer form, which saves a round trip to the server for a
    // pixmap already set.
    if (pixmap == image)
        return;
    unsigned width = 0, height = 0, depth = 0;
    if (pixmap)
        getGeometry(pixmap, nullptr, nullptr, &width, &height, &depth, nullptr);
    setImage(pixmap, static_cast<int>(width), static_cast<int>(height), static_cast<int>(depth));
}

// The given size is used unchecked and becomes the size of the object. Passing the pixmap already
// set changes nothing, not even the size.
void GwDrawImage::setImage(Pixmap pixmap, int width, int height, int depth)
{
    if (pixmap == image)
        return;
    GwSetBracket b(this);
    rect.width = static_cast<unsigned short>(width);
    rect.height = static_cast<unsigned short>(height);
    imageDepth = depth;
    image = pixmap;
    calculateRepaintRect(nullptr, 0);
}

void GwDrawImage::setHiliteImage(Pixmap pixmap)
{
    if (pixmap == hiliteImage)
        return;
    unsigned depth = 0;
    if (pixmap)
        getGeometry(pixmap, nullptr, nullptr, nullptr, nullptr, &depth, nullptr);
    setHiliteImage(pixmap, 0, 0, static_cast<int>(depth));
}

// Width and height are ignored: renderImage copies the area of rect for the highlight too.
void GwDrawImage::setHiliteImage(Pixmap pixmap, int, int, int depth)
{
    if (pixmap == hiliteImage)
        return;
    GwSetBracket b(this);
    hiliteDepth = depth;
    hiliteImage = pixmap;
    calculateRepaintRect(nullptr, 0);
}

// A pixmap of depth 1 is drawn through its single plane, set bits in the foreground and clear bits
// in the background colour. XCopyArea needs equal depths, so any other pixmap must match the
// drawable.
void GwDrawImage::renderImage(int pixmap_depth, Display *display, Drawable drawable, GC gc, Pixmap pixmap) const
{
    if (pixmap_depth == 1)
        XCopyPlane(display, pixmap, drawable, gc, 0, 0, rect.width, rect.height, rect.x, rect.y, 1);
    else
        XCopyArea(display, pixmap, drawable, gc, 0, 0, rect.width, rect.height, rect.x, rect.y);
}

void GwDrawImage::paint(Drawable drawable, GwRectList *list)
{
    GwCanvas *canvas = getCanvas();
    Display *display = canvasContext->display;
    XGCValues values;
    values.foreground = static_cast<unsigned long>(foreground);
    values.background = static_cast<unsigned long>(background);
    GC gc = XtGetGC(canvas->getDrawingArea(), GCForeground | GCBackground, &values);
    GwClip clip(display, gc, list);
    if (image)
        renderImage(imageDepth, display, drawable, gc, image);
    // The highlight is drawn over the image, not in its place. Without a highlight pixmap a frame
    // is drawn; XDrawRectangle covers one pixel more than the width it is given, so the 1 taken
    // off keeps the frame inside rect.
    if (selected) {
        if (hiliteImage)
            renderImage(hiliteDepth, display, drawable, gc, hiliteImage);
        else
            XDrawRectangle(display, drawable, gc, rect.x, rect.y, rect.width - 1, rect.height - 1);
    }
    // XtGetGC hands out a shared GC, so the clip must be gone before the GC is released; the
    // destructor of clip would run too late, after the children are painted.
    clip.release();
    XtReleaseGC(canvas->getDrawingArea(), gc);
    paintChildren(drawable, list);
}
