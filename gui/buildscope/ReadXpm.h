// Icons of the build GUI's windows.
#pragma once
#include <X11/Intrinsic.h>

// NAME.xpm as a pixmap of the default screen with "BgColor" and "FgColor" the widget's
// background and foreground and, WITH_HIGHLIGHT, "HiliteColor" HIGHLIGHT; 0 when the file
// cannot be read. The caller owns the pixmap.
Pixmap readXPMFile(const char *name, Widget widget, char withHighlight, unsigned long highlight);

// The 15 by 10 placeholder of the jobs window's legend (white, black and the symbolic colour
// "uptodate"), made once per process on WIDGET's screen; XmUNSPECIFIED_PIXMAP when it cannot
// be made.
Pixmap placeholderPixmap(Widget widget);
