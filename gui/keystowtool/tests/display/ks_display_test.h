// What the configuring GUI's display tests share: a directory of a real path under /tmp, the
// main window on the test's display, and a label's text.
#pragma once
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <climits>
#include <cstdlib>
#include <string>

#include "main_shell.h"
#include "mgui_util.h"

// A new directory under /tmp, its path with no symbolic link; empty when none could be made.
inline std::string ks_test_dir(const char *name)
{
    std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
    char real[PATH_MAX];
    if (!mkdtemp(&pattern[0]) || !realpath(pattern.c_str(), real))
        return "";
    return real;
}

// The main window made and realized on the display; display is null when none opens.
struct Ks_test_window {
    Ks_test_window()
    {
        XtToolkitInitialize();
        XtAppContext app = XtCreateApplicationContext();
        int argc = 1;
        char name[] = "keystowtool";
        char *argv[] = {name, nullptr};
        display = XtOpenDisplay(app, nullptr, name, "XKeystow", nullptr, 0, &argc, argv);
        if (!display)
            return;
        window.create(display, "keystowtool", argc, argv);
        XtRealizeWidget(window.main_shell);
    }

    Display *display = nullptr;
    main_shell_c window;
};

inline std::string ks_label_text(Widget label)
{
    XmString s = nullptr;
    XtVaGetValues(label, XmNlabelString, &s, nullptr);
    std::string text = gui_xmstring_text(s);
    XmStringFree(s);
    return text;
}
