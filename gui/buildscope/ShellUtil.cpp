/*
 * Serves the GUI's windows with path clean-up, a registry of top-level shells, and queries and
 * changes of a shell's state, place, cursor and icon. Shells enter the registry by
 * registerTopLevelShell and leave it by request or when destroyed; forAllShells runs a function
 * such as setNoNoCursor over them. Window calls first check that the widget is realized where it
 * may not be, since an unrealized one has no X window. The path functions return malloc'd strings
 * that the caller frees.
 */
#include "ShellUtil.h"

#include <Xm/XmP.h>
#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/xpm.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <vector>

#include "expand_path.h"
#include "ut_support.h"
#include "wsk_path.h"

namespace {
constexpr int path_size = 1024;

char *copy(const std::string &s) { return ::strdup(s.c_str()); }

// This host's directory under /net ("/net/<node>/") and whether it lies on the device of "/";
// found once.
struct NetPrefix {
    std::string text;
    bool sameDevice = false;
};
const NetPrefix &net_prefix()
{
    static const NetPrefix prefix = [] {
        NetPrefix p;
        struct utsname u;
        if (::uname(&u) != 0)
            return p;
        p.text = std::string("/net/") + u.nodename + "/";
        struct stat root, net;
        // Equal devices show that the /net path leads back to this host's own root file system, so
        // the prefix can be dropped. If either stat fails the prefix is kept.
        p.sameDevice = ::stat("/", &root) == 0 && ::stat(p.text.c_str(), &net) == 0 && root.st_dev == net.st_dev;
        return p;
    }();
    return prefix;
}

std::vector<Widget> &shells()
{
    static std::vector<Widget> list;
    return list;
}

// Keeps a destroyed widget out of the list that forAllShells walks.
void shell_destroyed(Widget shell, XtPointer, XtPointer) { unregisterTopLevelShell(shell); }

// Rows of 2 bytes, least significant bit leftmost.
const unsigned char nono_shape[] = {0x00, 0x00, 0xc0, 0x03, 0xf0, 0x0f, 0xf8, 0x1f, 0xfc, 0x3f, 0xfc, 0x3f,
                                    0xfe, 0x7f, 0x02, 0x40, 0x02, 0x40, 0xfe, 0x7f, 0xfc, 0x3f, 0xfc, 0x3f,
                                    0xf8, 0x1f, 0xf0, 0x0f, 0xc0, 0x03, 0x00, 0x00};
const unsigned char nono_mask[] = {0xc0, 0x03, 0xf0, 0x0f, 0xf8, 0x1f, 0xfc, 0x3f, 0xfe, 0x7f, 0xfe, 0x7f,
                                   0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0x7f, 0xfe, 0x7f,
                                   0xfc, 0x3f, 0xf8, 0x1f, 0xf0, 0x0f, 0xc0, 0x03};

// Made on the first call and kept for the life of the process, for the display of that call.
Cursor nono_cursor(Display *display)
{
    static Cursor cursor = None;
    if (cursor == None) {
        Window root = DefaultRootWindow(display);
        Pixmap shape = XCreateBitmapFromData(display, root, reinterpret_cast<const char *>(nono_shape), 16, 16);
        Pixmap mask = XCreateBitmapFromData(display, root, reinterpret_cast<const char *>(nono_mask), 16, 16);
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xffff;
        cursor = XCreatePixmapCursor(display, shape, mask, &black, &white, 0, 0);
        // The server keeps what the cursor needs, so both bitmaps can go at once.
        XFreePixmap(display, shape);
        XFreePixmap(display, mask);
    }
    return cursor;
}

// The WM_STATE of a window: its state, or -1 without one.
long wm_state(Display *display, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, "WM_STATE", False);
    long state = -1;
    if (XGetWindowProperty(display, window, property, 0, 2, False, property, &type, &format, &count, &after, &data) ==
            Success &&
        data && count >= 1 && format == 32)
        state = reinterpret_cast<long *>(data)[0];
    if (data)
        XFree(data);
    return state;
}

void note_destroyed(Widget, XtPointer flag, XtPointer) { *static_cast<bool *>(flag) = true; }

// IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped one
// does not count.
bool viewable(Widget widget)
{
    XWindowAttributes a;
    return XGetWindowAttributes(XtDisplay(widget), XtWindow(widget), &a) && a.map_state == IsViewable;
}
}

char *normalizePath(const char *path)
{
    char expanded[path_size];
    // A path that cannot be expanded comes back as it was given.
    if (expand_path(path, expanded, sizeof expanded) != 0)
        return copy(path);
    std::string absolute = expanded;
    if (absolute.empty() || absolute[0] != '/') {
        // With PWD "/w", "a" becomes "/w/a"; without PWD it becomes "/a".
        const char *pwd = std::getenv("PWD");
        absolute = std::string(pwd ? pwd : "") + "/" + absolute;
    }
    char canonical[path_size];
    // canonicalizePath is given no buffer size, so a path of 1024 characters or more is returned
    // absolute but not canonical.
    if (absolute.size() >= sizeof canonical)
        return copy(absolute);
    return copy(canonicalizePath(absolute.c_str(), canonical));
}

char *normalizeToAbsPath(const char *path)
{
    if (!path)
        return nullptr;
    char *normal = normalizePath(path);
    char absolute[path_size];
    const bool made = wsk_abspath(normal, absolute, sizeof absolute) != nullptr;
    std::free(normal);
    if (!made)
        return nullptr;
    std::string result = absolute;
    const NetPrefix &net = net_prefix();
    // Drops the prefix but keeps its last slash: on node "build1", "/net/build1/home/x" loses 11
    // characters and becomes "/home/x". The bare "/net/build1/" is left alone.
    if (net.sameDevice && result.size() > net.text.size() && result.compare(0, net.text.size(), net.text) == 0)
        result.erase(0, net.text.size() - 1);
    return copy(result);
}

int isDirectory(const char *path)
{
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

Widget getTopShell(Widget widget)
{
    // Dialog shells are window-manager shells too, so a widget in a dialog gets the dialog's
    // shell. Menu shells are not and are passed by. Null if no such shell is found.
    while (widget && !XtIsWMShell(widget))
        widget = XtParent(widget);
    return widget;
}

void registerTopLevelShell(Widget shell)
{
    std::vector<Widget> &list = shells();
    // A second registration is ignored, so a shell has one entry and one destroy callback. The
    // newest shell goes to the front.
    if (std::find(list.begin(), list.end(), shell) != list.end())
        return;
    list.insert(list.begin(), shell);
    XtAddCallback(shell, XtNdestroyCallback, shell_destroyed, nullptr);
}

void unregisterTopLevelShell(Widget shell)
{
    std::vector<Widget> &list = shells();
    auto found = std::find(list.begin(), list.end(), shell);
    if (found == list.end())
        return;
    list.erase(found);
    // Taken off with the entry, so that registering the shell again does not leave two callbacks.
    XtRemoveCallback(shell, XtNdestroyCallback, shell_destroyed, nullptr);
}

void forAllShells(void (*function)(Widget))
{
    const std::vector<Widget> list = shells();  // FUNCTION may change the registry
    for (Widget shell : list)
        function(shell);
    // Sends the queued requests now, so a cursor change shows even if the program does not return
    // to its event loop soon.
    if (!list.empty())
        XFlush(XtDisplay(list.front()));
}

void setNoNoCursor(Widget widget)
{
    if (widget && XtIsRealized(widget))
        XDefineCursor(XtDisplay(widget), XtWindow(widget), nono_cursor(XtDisplay(widget)));
}

void unsetNoNoCursor(Widget widget)
{
    if (widget && XtIsRealized(widget))
        XUndefineCursor(XtDisplay(widget), XtWindow(widget));
}

Boolean isMapped(Widget widget) { return widget && XtIsRealized(widget) && viewable(widget); }

Boolean widgetIsIconified(Widget widget)
{
    // The window manager puts WM_STATE on top-level windows, so this is meaningful for a shell and
    // false for an inner widget.
    return widget && XtIsRealized(widget) && wm_state(XtDisplay(widget), XtWindow(widget)) == IconicState;
}

int shellShowing(Widget shell)
{
    // Asked first, so an iconified shell gives 2 whatever its map state.
    if (widgetIsIconified(shell))
        return 2;
    return isMapped(shell) ? 1 : 0;
}

void minimizeShell(Widget shell)
{
    if (!shell || !XtIsRealized(shell))
        return;
    if (isMapped(shell))
        XIconifyWindow(XtDisplay(shell), XtWindow(shell), XScreenNumberOfScreen(XtScreen(shell)));
    // Set even when the shell was not viewable and no iconify request was sent.
    XtVaSetValues(shell, XtNiconic, True, nullptr);
}

// Brings an iconified shell back without changing its size: by the X window-manager conventions,
// mapping an iconic window returns it to the normal state.
void maximizeShell(Widget shell)
{
    if (shell && XtIsRealized(shell) && widgetIsIconified(shell) && !viewable(shell))
        XMapWindow(XtDisplay(shell), XtWindow(shell));
}

// The position is that of the outermost window, the size that of the shell without its frame. A
// 400 by 300 shell in a frame at 100,50 gives {100,50,400,300}. On a result of 0 the rectangle is
// unchanged.
int shellRectangle(Widget shell, XRectangle *rectangle)
{
    if (!shell || !XtIsRealized(shell))
        return 0;
    Display *display = XtDisplay(shell);
    Window window = XtWindow(shell), root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // Up to the window just below the root: the window manager's frame, if there is one.
    for (Window w = window;; w = parent) {
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return 0;
        // Xlib allocates the child list on each query, though only the parent is wanted here.
        if (children)
            XFree(children);
        if (parent == root || parent == None) {
            window = w;
            break;
        }
    }
    int x = 0, y = 0;
    unsigned int width, height, border, depth;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth))
        return 0;
    *rectangle = {static_cast<short>(x), static_cast<short>(y), XtWidth(shell), XtHeight(shell)};
    return 1;
}

void centerDialogOnScreen(Widget widget)
{
    Screen *screen = XtScreen(widget);
    // Moves the parent, so WIDGET must be the direct child of its shell and already have its size.
    // On a screen 1280 wide, a dialog 400 wide goes to x = 640 - 200 = 440.
    XtVaSetValues(XtParent(widget), XtNx, static_cast<Position>(WidthOfScreen(screen) / 2 - XtWidth(widget) / 2),
                  XtNy, static_cast<Position>(HeightOfScreen(screen) / 2 - XtHeight(widget) / 2), nullptr);
}

// Dispatches events until the widget's shell is viewable, then has Motif handle the pending
// exposures, so the window is drawn before long work starts. Any callback may run meanwhile, even
// one that destroys the widget.
void ForceWindowUpdate(Widget widget)
{
    Widget shell = widget;
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    // The root of the widget tree, which for a dialog is the application's main shell.
    Widget top = shell;
    while (top && XtParent(top))
        top = XtParent(top);
    if (!shell || !top || !XtIsRealized(shell) || !XtIsRealized(top))
        return;
    bool destroyed = false;
    // The dispatched events may destroy the widget, and this flag is the only way to learn of it.
    XtAddCallback(widget, XtNdestroyCallback, note_destroyed, &destroyed);
    Display *display = XtDisplay(top);
    XtAppContext app = XtWidgetToApplicationContext(top);
    XWindowAttributes a;
    while (!destroyed && XGetWindowAttributes(display, XtWindow(shell), &a) && a.map_state != IsViewable) {
        XWindowAttributes topAttributes;
        if (XGetWindowAttributes(display, XtWindow(top), &topAttributes) && topAttributes.map_state != IsViewable)
            break;  // the top-level window is not showing: nothing to wait for
        XEvent event;
        XtAppNextEvent(app, &event);
        XtDispatchEvent(&event);
    }
    if (!destroyed) {
        // The flag is a local variable, so the callback must not stay on a widget that lives on.
        XtRemoveCallback(widget, XtNdestroyCallback, note_destroyed, &destroyed);
        XmUpdateDisplay(top);
    }
}

void setIcon(Widget shell, const char *name)
{
    Display *display = XtDisplay(shell);
    const char *search = std::getenv("XFILESEARCHPATH");
    // Xt puts "bitmaps", NAME and ".icon" into the patterns of the search path. With no file found
    // the shell keeps its icon.
    String file = XtResolvePathname(display, const_cast<char *>("bitmaps"), const_cast<char *>(name),
                                    const_cast<char *>(".icon"), const_cast<char *>(search), nullptr, 0, nullptr);
    if (!file)
        return;
    Pixel background = 0;
    XtVaGetValues(shell, XtNbackground, &background, nullptr);
    // Parts of the picture drawn in "BgColor" take the shell's background.
    XpmColorSymbol symbol{const_cast<char *>("BgColor"), nullptr, background};
    XpmAttributes attributes{};
    attributes.valuemask = XpmColorSymbols;
    attributes.colorsymbols = &symbol;
    attributes.numsymbols = 1;
    Pixmap picture = None;
    const Window root = RootWindowOfScreen(XtScreen(shell));
    const int status = XpmReadFileToPixmap(display, root, file, &picture, nullptr, &attributes);
    XtFree(file);
    if (status != XpmSuccess || !picture)
        return;
    XSetWindowAttributes w{};
    // As the window's background the picture is repainted by the server, so the icon needs no
    // expose handler.
    w.background_pixmap = picture;
    Window icon = XCreateWindow(display, root, 0, 0, 48, 48, 0, DefaultDepthOfScreen(XtScreen(shell)), InputOutput,
                                CopyFromParent, CWBackPixmap, &w);
    XtVaSetValues(shell, XtNiconWindow, icon, nullptr);
}
