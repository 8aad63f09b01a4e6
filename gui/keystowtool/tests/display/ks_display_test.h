// What the configuring GUI's display tests share: the main window on the test's display.
#pragma once
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "main_shell.h"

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

