/*
 * Prepares the process for Xt resources and X errors, and loads two sets of font lists. The search
 * path has to be extended before Xt loads the application defaults, or it has no effect on them.
 * The handler reads the program name that gui_set_xerror_handler stored. Each font loader fills
 * the static slots returned by its accessor, so the slots are null until the loader has run.
 */
#include "mgui_resources.h"

#include <X11/Xproto.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "mgui_text.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {
// Shared by gui_set_xerror_handler, which sets it, and the handler, which Xlib calls without any
// client data.
std::string error_app_name;

Widget topmost(Widget w)
{
    while (XtParent(w))
        w = XtParent(w);
    return w;
}
}

void gui_set_resource_file_path()
{
    char locale_dir[WSK_PATH_MAX], absolute[WSK_PATH_MAX];
    wsk_get_locale_dir(locale_dir);
    std::string element = std::string(locale_dir) + "/app-defaults/%N%S";
    // If no absolute form can be made, the element is used as built.
    if (wsk_abspath(element.c_str(), absolute, sizeof absolute))
        element = absolute;
    // putenv keeps the string itself.
    static std::deque<std::string> assignments;
    const char *old = std::getenv("XFILESEARCHPATH");
    // The new element goes last, so directories already in the variable are searched first. A
    // deque does not move its elements on push_back, so strings handed to putenv by earlier calls
    // stay valid.
    assignments.push_back(old ? std::string("XFILESEARCHPATH=") + old + ":" + element
                              : "XFILESEARCHPATH=" + element);
    putenv(assignments.back().data());
}

void gui_set_xerror_handler(const char *app_name)
{
    error_app_name = app_name ? app_name : "";
    XSetErrorHandler(_X_error_handler);
}

// Xlib's default handler ends the program; returning from this one lets it continue, and Xlib
// ignores the value. A handler must not send requests to the server, and XGetErrorText sends none.
int _X_error_handler(Display *display, XErrorEvent *event)
{
    char text[1024];
    XGetErrorText(display, event->error_code, text, sizeof text);
    const char *app = error_app_name.c_str();
    std::fprintf(stderr, "%s:%s\n", app, text);
    // A failed GetGeometry request gets an additional explanation, with the program name filled in
    // three times.
    if (event->request_code == X_GetGeometry)
        std::fputs(mgui_format(XERR_COLORMAPS, app, app, app).c_str(), stderr);
    return 1;
}

XmFontList *gui_app_fonts()
{
    static XmFontList slots[GUI_FONT_SLOTS];
    return slots;
}

XmFontList *gui_chooser_fonts()
{
    static XmFontList slots[GUI_FONT_SLOTS];
    return slots;
}

// The first widget decides: later calls return at once, even for a widget under another top-level
// shell.
void load_app_fonts(Widget widget)
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    static char fixed[] = "fixed";
    static const char *names[GUI_FONT_SLOTS] = {"DataMonospacedFont", "DataProportionalFont",
                                                "ApplicationEmphasisFont", "ApplicationNormalFont"};
    XtResource resources[GUI_FONT_SLOTS];
    // Each offset is the slot's byte position in the array, so Xt stores the converted lists
    // straight into gui_app_fonts() in the order of names. A resource that is not set falls back
    // to the font "fixed".
    for (int i = 0; i < GUI_FONT_SLOTS; ++i)
        resources[i] = {const_cast<char *>(names[i]), const_cast<char *>(XmCFontList), const_cast<char *>(XmRFontList),
                        sizeof(XmFontList), static_cast<Cardinal>(i * sizeof(XmFontList)), const_cast<char *>(XmRString),
                        fixed};
    XtGetApplicationResources(topmost(widget), gui_app_fonts(), resources, GUI_FONT_SLOTS, nullptr, 0);
}

void load_chooser_fonts(Widget widget)
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    static const char *names[GUI_FONT_SLOTS] = {
        "-*-lucida-medium-r-normal-*-14-*-*-*-*-*-*-*", "-*-lucida-bold-r-normal-*-14-*-*-*-*-*-*-*",
        "-*-lucida-medium-r-normal-*-12-*-*-*-*-*-*-*", "-*-lucidatypewriter-medium-r-normal-*-12-*-*-*-*-*-*-*"};
    Widget top = topmost(widget);
    for (int i = 0; i < GUI_FONT_SLOTS; ++i) {
        // The size handed to the converter includes the terminating null.
        XrmValue from{static_cast<unsigned>(std::string(names[i]).size() + 1),
                      reinterpret_cast<XPointer>(const_cast<char *>(names[i]))};
        XmFontList list = nullptr;
        XrmValue to{sizeof list, reinterpret_cast<XPointer>(&list)};
        // A font that cannot be converted leaves its slot null, and the remaining ones are still
        // tried.
        if (XtConvertAndStore(top, XmRString, &from, XmRFontList, &to))
            gui_chooser_fonts()[i] = list;
    }
}
