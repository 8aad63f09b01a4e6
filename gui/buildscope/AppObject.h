// The process-wide objects of the build GUI: the application object, its main window, the
// application context and display, the application shell, and the hooks into an integrating
// environment, which this program runs without.
#pragma once
#include <X11/Intrinsic.h>

#include "xd_widget.h"

struct Bs_gui;
class Bs_build_output_window;
class Tool;

void set_bs_gui(Bs_gui *gui);
Bs_gui *get_bs_gui();
void set_bow(Bs_build_output_window *window);
Bs_build_output_window *get_bow();

// Created by the first call.
XtAppContext getAppContext();
void setDisplay(Display *display);
Display *getDisplay();

// The application shell, titled "Forgebay Building", that holds the main window.
class app_shell_c : public xd_XtWidget_c {
public:
    // A null CLASS_NAME is "XBuildScope".
    void create(Display *display, const char *name, int argc, char **argv, const char *class_name);
};
extern app_shell_c *app_shell;

// An editor server given to the editor link at start; none by default.
extern const char *ServerOverride;

// No integrating environment: no tool, and its main window is never shown.
Tool *getIXETool();
void showIXEWindow();
// The code-management environment is always present.
int crewline_environ();
