// The display of a GUI unit test: the toolkit, an application context and the display of
// $DISPLAY under revlens's class.
#pragma once
#include <X11/Intrinsic.h>

inline Display *rl_open_display(XtAppContext &app)
{
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 1;
    char name[] = "revlens";
    char *argv[] = {name, nullptr};
    return XtOpenDisplay(app, nullptr, name, "XRevlens", nullptr, 0, &argc, argv);
}
