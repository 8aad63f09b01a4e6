// The window of the check-in dialog: the file's name, an explanation, the comment text and
// the buttons Ok, Skip (or OK) and Cancel in a template message box.
#pragma once
#include <X11/Intrinsic.h>

#include "xd_widget.h"

class checkin_shell_c : public xd_XtWidget_c {
public:
    virtual void create(Display *display, const char *name, int argc, char **argv, const char *app_class);

    Widget application_shell = nullptr;
    Widget label1 = nullptr, label2 = nullptr, label3 = nullptr;
    Widget text_window = nullptr, text = nullptr;
    Widget ok = nullptr, skip_or_ok = nullptr, cancel = nullptr;
    Widget message_box = nullptr;

    // TEXT (lines split at newlines) as W's label.
    static void set_label(Widget w, const char *text);

    // The button callbacks; each ends the process.
    static void checkin_ok_callback(Widget, XtPointer, XtPointer);
    static void checkin_skip_or_ok_callback(Widget, XtPointer, XtPointer);
    static void checkin_cancel_callback(Widget, XtPointer, XtPointer);
};

extern checkin_shell_c *checkin_shell;
