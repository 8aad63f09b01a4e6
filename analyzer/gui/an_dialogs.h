// The ten dialogs of a main window, the handlers that show, hide and explain them, and the
// one message box for questions and error notes.
#ifndef FORGEBAY_AN_DIALOGS_H
#define FORGEBAY_AN_DIALOGS_H

#include <X11/Intrinsic.h>

struct Analyzer_window;

// Made once, under the first window's shell.
void create_mes_shell(Widget parent);
// The show, hide and help handlers of the window's dialogs.
void init_dialog_handlers(Analyzer_window* w);

// 1 when OK was pressed, 2 for Cancel; default 1 makes OK the default button, else Cancel.
int AskUser(Widget ignored, const char* message, const char* ok_label, const char* cancel_label,
            int default_button);
void warn_user(Widget ignored, const char* message, const char* button_label);
// The message box (tests read and press it).
Widget message_box();

#endif
