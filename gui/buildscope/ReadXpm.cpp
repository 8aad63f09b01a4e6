#include "ReadXpm.h"

#include <Xm/Xm.h>
#include <X11/xpm.h>
#include <string>

Pixmap readXPMFile(const char *name, Widget widget, char withHighlight, unsigned long highlight)
{
    Pixel background = 0, foreground = 0;
    XtVaGetValues(widget, XmNbackground, &background, XmNforeground, &foreground, nullptr);
    XpmColorSymbol symbols[] = {{const_cast<char *>("BgColor"), nullptr, background},
                                {const_cast<char *>("FgColor"), nullptr, foreground},
                                {const_cast<char *>("HiliteColor"), nullptr, highlight}};
    XpmAttributes attributes{};
    attributes.valuemask = XpmColorSymbols;
    attributes.colorsymbols = symbols;
    attributes.numsymbols = withHighlight ? 3 : 2;
    Display *display = XtDisplay(widget);
    std::string file = std::string(name) + ".xpm";
    Pixmap pixmap = 0;
    if (XpmReadFileToPixmap(display, RootWindow(display, DefaultScreen(display)), const_cast<char *>(file.c_str()),
                            &pixmap, nullptr, &attributes) != XpmSuccess)
        return 0;
    return pixmap;
}
