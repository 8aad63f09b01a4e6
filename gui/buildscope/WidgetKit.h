// Small Motif helpers of the build GUI's windows: labels, push buttons and menu cascades made
// with their texts, and a label's text set.
#pragma once
#include <Xm/Xm.h>

Widget makeLabel(Widget parent, const char *name, const char *text);
Widget makePushButton(Widget parent, const char *name, const char *text, XtCallbackProc proc, void *data);
// A cascade NAME in MENUBAR with a new pull-down MENU_NAME: the pull-down.
Widget makeCascade(Widget menubar, const char *name, const char *menuName, const char *text);
void setLabelText(Widget label, const char *text);
