// Loading workspaces from the Load Workspaces chooser of the File menu.
#pragma once
#include <X11/Intrinsic.h>

class Wsk_workspace;

// Draws WS on the canvas; whether it is drawn now.
bool gui_stubs_load_ws(Wsk_workspace *ws);

// File, Load Workspaces...: makes the chooser on first use (showing the current directory),
// reloads its directory later, and shows it.
void main_load_ws_btn_callback(Widget, XtPointer, XtPointer);

// What the workspace choosers share: PROC in place of W's activate callbacks, and their Help
// (the button and the dialog's help request).
void ks_replace_activate_callback(Widget w, XtCallbackProc proc, XtPointer data = nullptr);
void ks_chooser_help_callback(Widget w, XtPointer, XtPointer);
