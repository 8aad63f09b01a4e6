/*
 * Turns XPM pictures into pixmaps, one kind read from a file on each call and owned by the caller,
 * the other built in, made once and shared by its callers.
 */
#include "ReadXpm.h"

#include <Xm/Xm.h>
#include <X11/xpm.h>
#include <string>

Pixmap readXPMFile(const char *name, Widget widget, char withHighlight, unsigned long highlight)
{
    Pixel background = 0, foreground = 0;
    XtVaGetValues(widget, XmNbackground, &background, XmNforeground, &foreground, nullptr);
    // A null value makes Xpm match by symbol name and take the given pixel, so no colour is looked
    // up for these.
    XpmColorSymbol symbols[] = {{const_cast<char *>("BgColor"), nullptr, background},
                                {const_cast<char *>("FgColor"), nullptr, foreground},
                                {const_cast<char *>("HiliteColor"), nullptr, highlight}};
    XpmAttributes attributes{};
    attributes.valuemask = XpmColorSymbols;
    attributes.colorsymbols = symbols;
    // The highlight entry is last, so a count of 2 leaves it out and the file's own colour for
    // that symbol applies.
    attributes.numsymbols = withHighlight ? 3 : 2;
    Display *display = XtDisplay(widget);
    std::string file = std::string(name) + ".xpm";
    Pixmap pixmap = 0;
    if (XpmReadFileToPixmap(display, RootWindow(display, DefaultScreen(display)), const_cast<char *>(file.c_str()),
                            &pixmap, nullptr, &attributes) != XpmSuccess)
        return 0;
    return pixmap;
}

Pixmap placeholderPixmap(Widget widget)
{
    static const char *const picture[] = {
        "15 10 3 1",       "  c white", ". c black", "X c #00c000 s uptodate",
        "...............", ".XXXXXXXXXXXXX.", ".XXXXXXXXXXXXX.", ".XX         XX.", ".XX         XX.",
        ".XX         XX.", ".XX         XX.", ".XXXXXXXXXXXXX.", ".XXXXXXXXXXXXX.", "...............",
    };
    static Pixmap made = 0;
    static bool tried = false;
    // A failure is remembered too: later calls return XmUNSPECIFIED_PIXMAP without another
    // attempt. The pixmap is shared, so a caller must not free it.
    if (!tried) {
        tried = true;
        XpmAttributes attributes{};
        attributes.valuemask = XpmCloseness;
        // Lets Xpm settle for a similar colour when the colormap has no free cell for the exact
        // one.
        attributes.closeness = 40000;
        Display *display = XtDisplay(widget);
        if (XpmCreatePixmapFromData(display, RootWindowOfScreen(XtScreen(widget)), const_cast<char **>(picture), &made,
                                    nullptr, &attributes) != XpmSuccess)
            made = XmUNSPECIFIED_PIXMAP;
    }
    return made;
}
