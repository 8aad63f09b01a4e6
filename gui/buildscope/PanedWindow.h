// DwPanedWindow: panes stacked vertically or horizontally with a separator and a sash between
// neighbours; dragging a sash (or its keys) moves the boundary within the panes' minimum and
// maximum sizes (constraint resources paneMinimum, paneMaximum, skipAdjust, allowResize,
// positionIndex).
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwPanedWindowWidgetClass;

Widget DwCreatePanedWindow(Widget parent, const char *name, ArgList args, Cardinal count);
