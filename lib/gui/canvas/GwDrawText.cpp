/*
 * Draws one string as a canvas object, measured either with an X font set or with a font
 * structure, depending on the canvas's hasFontSets. The setters store a value and let resetRect
 * turn string and font into the object's width and height, while resetGC fetches a GC with the
 * foreground and, for a font structure, the font. The constructors therefore choose the font
 * before calling either. Later paint fills the rectangle and places the text by the font measures.
 */
#include "GwDrawText.h"

#include "GwCanvas.h"
#include "GwClip.h"

// The base constructor has already taken the parent's canvas context, so getCanvas works here.
// Without a canvas no font is chosen and no GC is made, and paint then returns at once.
GwDrawText::GwDrawText(GwRectobj *parent) : GwRectobj(parent)
{
    selectable = 1;
    eventHandlerProc = GwRectobjEventHandlerDblClickDefault;
    if (GwCanvas *canvas = getCanvas()) {
        if (canvas->hasFontSets)
            fontSet = canvas->defaultFontSet;
        else
            fontStruct = canvas->defaultFontStruct;
    }
    resetGC();
}

GwDrawText::GwDrawText(GwRectobj *parent, const char *text) : GwDrawText(parent) { setString(text); }

GwDrawText::GwDrawText(GwRectobj *parent, XFontSet font_set, const char *text) : GwRectobj(parent)
{
    selectable = 1;
    eventHandlerProc = GwRectobjEventHandlerDblClickDefault;
    fontSet = font_set;
    resetGC();
    setString(text);
}

GwDrawText::GwDrawText(GwRectobj *parent, XFontStruct *font_struct, const char *text) : GwRectobj(parent)
{
    selectable = 1;
    eventHandlerProc = GwRectobjEventHandlerDblClickDefault;
    fontStruct = font_struct;
    resetGC();
    setString(text);
}

GwDrawText::~GwDrawText()
{
    if (gc)
        XtReleaseGC(getCanvas()->getDrawingArea(), gc);
}

bool GwDrawText::usesFontSets() const
{
    GwCanvas *canvas = getCanvas();
    return canvas && canvas->hasFontSets;
}

void GwDrawText::setString(const char *text)
{
    if (!text)
        return;
    GwSetBracket b(this);
    string = text;
    hasString = true;
    // Needed for a new string of the same size: the rectangle is then unchanged, and geometry
    // alone would record no damage.
    repaintPending = 1;
    resetRect();
}

void GwDrawText::setFontSet(XFontSet font_set)
{
    if (!font_set)
        return;
    GwSetBracket b(this);
    fontSet = font_set;
    resetRect();
}

void GwDrawText::setFontSetExtents(const XRectangle *extents)
{
    if (!extents)
        return;
    GwSetBracket b(this);
    // These extents also move the baseline in paint, and last until resetRect next measures with a
    // font set.
    fontSetExtents = *extents;
    rect.width = extents->width;
    rect.height = extents->height;
}

void GwDrawText::setFontStruct(XFontStruct *font_struct)
{
    if (!font_struct)
        return;
    GwSetBracket b(this);
    fontStruct = font_struct;
    resetRect();
    // The GC holds the font id, so it has to be fetched again for the new font.
    resetGC();
}

void GwDrawText::resetRect()
{
    if (usesFontSets()) {
        if (!fontSet)
            return;
        XRectangle ink, logical;
        XmbTextExtents(fontSet, string.c_str(), static_cast<int>(string.size()), &ink, &logical);
        // The logical box is relative to the text origin, and its y is normally negative: with y
        // -12 and rect.y 100, paint puts the baseline at 112.
        fontSetExtents = logical;
        rect.width = logical.width;
        rect.height = logical.height;
    } else if (fontStruct) {
        rect.width = static_cast<unsigned short>(XTextWidth(fontStruct, string.c_str(), static_cast<int>(string.size())));
        rect.height = static_cast<unsigned short>(fontStruct->ascent + fontStruct->descent);
    }
}

void GwDrawText::resetGC()
{
    GwCanvas *canvas = getCanvas();
    if (!canvas)
        return;
    if (gc)
        XtReleaseGC(canvas->getDrawingArea(), gc);
    XGCValues values;
    values.foreground = static_cast<unsigned long>(foreground);
    XtGCMask mask = GCForeground;
    if (fontStruct) {
        values.font = fontStruct->fid;
        mask |= GCFont;
    }
    gc = XtGetGC(canvas->getDrawingArea(), mask, &values);
}

void GwDrawText::paint(Drawable drawable, GwRectList *list)
{
    if (!gc)
        return;
    Display *display = canvasContext->display;
    GwClip clip(display, gc, list);
    const unsigned long fg = static_cast<unsigned long>(foreground), bg = static_cast<unsigned long>(background);
    // Selection is shown by swapping the two colours, for the box here and for the text below.
    XSetForeground(display, gc, selected ? fg : bg);
    XFillRectangle(display, drawable, gc, rect.x, rect.y, rect.width, rect.height);
    XSetForeground(display, gc, selected ? bg : fg);
    const int length = static_cast<int>(string.size());
    if (usesFontSets()) {
        if (fontSet)
            XmbDrawString(display, drawable, fontSet, gc, rect.x - fontSetExtents.x, rect.y - fontSetExtents.y,
                          string.c_str(), length);
    } else if (fontStruct) {
        XDrawString(display, drawable, gc, rect.x, rect.y + fontStruct->ascent, string.c_str(), length);
    }
    XSetForeground(display, gc, fg);
    clip.release();
    paintChildren(drawable, list);
}
