// Shells of the build GUI: typed paths made clean and absolute, the registry of top-level
// shells and their "not allowed" cursor, window states, placement, icons and waiting until a
// dialog shows.
#pragma once
#include <X11/Intrinsic.h>

// New malloc string: PATH expanded, made absolute against $PWD and canonicalised; a copy of
// PATH when the expansion fails.
char *normalizePath(const char *path);
// New malloc string: normalizePath, then the absolute path through links; null for null or
// when that cannot be made. A result under this host's /net/<node>/ loses that prefix (keeping
// its last slash) when that directory is on the device of "/".
char *normalizeToAbsPath(const char *path);
// 1 when PATH names a directory, else 0.
int isDirectory(const char *path);

// The widget itself or its nearest ancestor that is a window-manager shell; null for null.
Widget getTopShell(Widget widget);
// The registry, newest first; a shell that is destroyed leaves it by itself.
void registerTopLevelShell(Widget shell);
void unregisterTopLevelShell(Widget shell);
// Calls FUNCTION on every registered shell, then flushes the display.
void forAllShells(void (*function)(Widget));
// The 16x16 "not allowed" cursor (hot spot 0, 0) on a realized widget's window, or none.
void setNoNoCursor(Widget widget);
void unsetNoNoCursor(Widget widget);

// Realized with a viewable window.
Boolean isMapped(Widget widget);
// The window's WM_STATE says iconic.
Boolean widgetIsIconified(Widget widget);
// 2 iconified, 1 mapped, 0 otherwise or null.
int shellShowing(Widget shell);
// Iconifies a mapped realized shell and sets its "iconic" resource.
void minimizeShell(Widget shell);
// Maps a realized shell that is iconified and not viewable.
void maximizeShell(Widget shell);
// The window-manager frame's root position and the shell's size: 1, or 0 without a window.
int shellRectangle(Widget shell, XRectangle *rectangle);
// Moves the widget's parent so that the widget is centred on its screen.
void centerDialogOnScreen(Widget widget);
// Processes events until the widget's shell is viewable (or the widget is destroyed), then
// updates the display of its top-level shell.
void ForceWindowUpdate(Widget widget);
// The icon window of SHELL from the "bitmaps" file NAME.icon along XFILESEARCHPATH (an XPM
// picture, "BgColor" the shell's background); nothing when it is missing or unreadable.
void setIcon(Widget shell, const char *name);
