// The process and X server preparation for the desktop help library: font path, help and
// message search paths, the help resources and the help-print program.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <vector>

#include "DwHelp.h"

namespace {
bool is_directory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Requires execute permission for owner, group and others alike: mode 0755 passes, 0744 does not.
bool is_executable_file(const std::string &path)
{
    struct stat st;
    const mode_t all_x = S_IXUSR | S_IXGRP | S_IXOTH;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & all_x) == all_x;
}

std::string message_locale()
{
    // A null locale argument only queries the current setting and changes nothing.
    const char *l = std::setlocale(LC_MESSAGES, nullptr);
    return l ? l : "C";
}

// Takes the text before the first colon as the host. ":0" gives an empty host and is local;
// "box:0.1" is local only if uname reports exactly "box".
bool display_is_local(Display *display)
{
    std::string name = DisplayString(display);
    std::string host = name.substr(0, name.find(':'));
    struct utsname u;
    return host.empty() || (::uname(&u) == 0 && host == u.nodename);
}

void add_font_path(Display *display, const std::string &run_dir)
{
    // The directories are looked up on this machine's file system, so they mean something only to
    // an X server running on it.
    if (!display_is_local(display))
        return;
    const std::vector<std::string> bases = {"/usr/dt/config/xfonts/", "/opt/KTRXdt/config/xfonts/",
                                            run_dir + "/../../dt/config/xfonts/"};
    auto find = [&](const std::string &locale) -> std::string {
        for (const std::string &d : bases)
            if (is_directory(d) && is_directory(d + locale))
                return d;
        return {};
    };
    const std::string locale = message_locale();
    // The message locale is tried in all the base directories before "C" is tried in any of them.
    std::string dir = find(locale);
    if (dir.empty() && locale != "C")
        dir = find("C");
    if (dir.empty())
        return;
    int count = 0;
    char **path = XGetFontPath(display, &count);
    std::vector<char *> elements(path, path + count);
    bool present = false;
    for (char *e : elements)
        present = present || dir == e;
    // XSetFontPath replaces the whole path, so the existing elements are sent again with the new
    // one at the end. They point into the list from XGetFontPath, which must therefore be freed
    // last.
    if (!present) {
        elements.push_back(const_cast<char *>(dir.c_str()));
        XSetFontPath(display, elements.data(), static_cast<int>(elements.size()));
    }
    XFreeFontPath(path);
}

// NAME=<old value>:<added> (the old part only when NAME is set); the text stays in the environment.
void extend_variable(const char *name, const std::string &added)
{
    // With the variable set to "/a", adding "/b" gives "/a:/b", so directories the user had set
    // are searched first.
    std::string assignment = std::string(name) + "=";
    if (const char *old = std::getenv(name))
        assignment += std::string(old) + ":";
    assignment += added;
    ::putenv(::strdup(assignment.c_str()));
}

void set_search_paths(const std::string &r)
{
    extend_variable("DTHELPUSERSEARCHPATH",
                    r + "/../lib/locale/%L/LC_MESSAGES/%H.sdl:" + r + "/../lib/help/%H.sdl:" +
                        "/usr/dt/appconfig/help/%L/%H.sdl:/opt/KTRXdt/appconfig/help/%L/%H.sdl:" + r +
                        "/../../dt/appconfig/help/%L/%H.sdl:" + r + "/../lib/locale/C/LC_MESSAGES/%H.sdl:" + r +
                        "/../../dt/appconfig/help/C/%H.sdl:/usr/dt/appconfig/help/C/%H.sdl:" +
                        "/opt/KTRXdt/appconfig/help/C/%H.sdl:");
    extend_variable("DTLCXSEARCHPATH", "/usr/dt/config/svc:/opt/KTRXdt/config/svc");
    // Keeps a repeated call from appending the same NLSPATH entries again.
    static bool nlspath_done = false;
    if (!nlspath_done) {
        nlspath_done = true;
        extend_variable("NLSPATH", "/usr/dt/lib/nls/msg/%L/%N:" + r + "/../../dt/lib/nls/msg/%L/%N:" +
                                       "/usr/dt/lib/nls/msg/C/%N:" + r + "/../../dt/lib/nls/msg/C/%N");
    }
}

// Returns 0 when a help-print program is available or configured, else one of the HELP_INIT codes.
int prepare_resources(Display *display, const std::string &r)
{
    XrmDatabase db = XtDatabase(display);
    if (!db)
        return HELP_INIT_NO_DATABASE;
    // Merges just the first of the three files that exists and reports whether there was one. The
    // False argument lets resources already in the database win over those in the file.
    auto merge_first = [&](const std::string &locale) {
        for (const std::string &f : {"/usr/dt/app-defaults/" + locale + "/Dt",
                                     "/opt/KTRXdt/app-defaults/" + locale + "/Dt",
                                     r + "/../../dt/app-defaults/" + locale + "/Dt"}) {
            struct stat st;
            if (::stat(f.c_str(), &st) == 0) {
                XrmCombineFileDatabase(f.c_str(), &db, False);
                return true;
            }
        }
        return false;
    };
    const std::string locale = message_locale();
    if (!merge_first(locale) && locale != "C")
        merge_first("C");
    char *type = nullptr;
    XrmValue value;
    // A program in the standard place or an existing helpPrint resource settles the matter, so a
    // user's own choice is not overwritten below.
    if (is_executable_file("/usr/dt/bin/dthelpprint") ||
        XrmGetResource(db, "helpPrint", "HelpPrint", &type, &value))
        return 0;
    for (const std::string &p : {std::string("/opt/KTRXdt/bin/dthelpprint"), r + "/../../dt/bin/dthelpprint"}) {
        if (is_executable_file(p)) {
            // The leading asterisk is a loose binding, so the resource applies at any depth of the
            // widget tree.
            XrmPutLineResource(&db, ("*helpPrint:" + p).c_str());
            return 0;
        }
    }
    return HELP_INIT_NO_PRINT_PROGRAM;
}
}

// Does its work at most once per process; later calls return 0 at once. Without a widget or a run
// directory it changes nothing and also returns 0. Font path and search paths are set before the
// resources, so they stay in effect even when an error code is returned.
int InitGlasshall(Widget widget, const char *run_dir)
{
    static bool done = false;
    if (done)
        return 0;
    done = true;
    if (!widget || !run_dir || !*run_dir)
        return 0;
    const std::string r = run_dir;
    // XtDisplayOfObject also accepts objects that have no window of their own, such as gadgets.
    Display *display = XtDisplayOfObject(widget);
    add_font_path(display, r);
    set_search_paths(r);
    return prepare_resources(display, r);
}
