/*
 * Keeps the pointers that the parts of the build GUI share behind plain set and get functions, and
 * creates the top-level shell. The pointers start null and nothing here frees them, so a setter
 * must run before its getter is of use.
 */
#include "AppObject.h"

#include <Xm/Xm.h>
#include <libintl.h>

namespace {
Bs_gui *the_gui = nullptr;
Bs_build_output_window *the_bow = nullptr;
Display *the_display = nullptr;
}  // namespace

app_shell_c *app_shell = nullptr;
const char *ServerOverride = nullptr;

void set_bs_gui(Bs_gui *gui) { the_gui = gui; }
Bs_gui *get_bs_gui() { return the_gui; }
void set_bow(Bs_build_output_window *window) { the_bow = window; }
Bs_build_output_window *get_bow() { return the_bow; }

XtAppContext getAppContext()
{
    // A local static keeps later calls on the same context. XtToolkitInitialize must have run
    // before the first one.
    static const XtAppContext context = XtCreateApplicationContext();
    return context;
}

void setDisplay(Display *display) { the_display = display; }
Display *getDisplay() { return the_display; }

void app_shell_c::create(Display *display, const char *name, int argc, char **argv, const char *class_name)
{
    widget = XtVaAppCreateShell(name, class_name ? class_name : "XBuildScope", applicationShellWidgetClass, display,
                                XmNallowShellResize, True, XmNargc, argc, XmNargv, argv, XmNtitle,
                                gettext("Forgebay Building"), nullptr);
}

Tool *getIXETool() { return nullptr; }
void showIXEWindow() {}
int crewline_environ() { return 1; }
