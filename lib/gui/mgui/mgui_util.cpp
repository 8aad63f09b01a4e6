/*
 * Turns named images, menus and lists of a Motif interface into simple calls on plain strings. The
 * three pixmap functions share one XPM reader, which colours an image from the widget it is meant
 * for and answers every failure with the unspecified pixmap, and the icon set-up builds on it.
 * Menu items are found by comparing label texts, and list entries are read as strings, so compound
 * strings are converted in one place. The busy cursor is state shared by the whole process:
 * setting it creates it, and restoring the normal cursor does nothing before that. List positions
 * count from 1, while the arrays behind them count from 0.
 */
#include "mgui_util.h"

#include <X11/cursorfont.h>
#include <X11/xpm.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GwCanvas.h"
#include "mgui_text.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {
enum class Xpm_kind { plain, background, cursor };

// BG counts only for the background kind; for the other kinds it is overwritten with the widget's
// own background, which is why their callers can pass 0. The caller owns the returned pixmap.
Pixmap read_xpm(const char *name, Widget widget, Xpm_kind kind, Pixel bg)
{
    Pixel fg = 0, own_bg = 0;
    wsk_get_fg_color(widget, &fg);
    wsk_get_bg_color(widget, &own_bg);
    if (kind != Xpm_kind::background)
        bg = own_bg;
    char locale_dir[WSK_PATH_MAX];
    wsk_get_locale_dir(locale_dir);
    std::string path = std::string(locale_dir) + "/graphics/" + name;

    // A null value makes Xpm match an entry by its symbolic name in the file and use the pixel
    // given here instead of the file's colour.
    XpmColorSymbol symbols[3] = {{const_cast<char *>("none"), nullptr, bg},
                                 {const_cast<char *>("BgColor"), nullptr, bg},
                                 {const_cast<char *>("FgColor"), nullptr, fg}};
    XpmAttributes attributes{};
    attributes.valuemask = XpmColorSymbols;
    attributes.colorsymbols = symbols;
    attributes.numsymbols = 3;
    // X builds cursors from pixmaps of depth 1 only. Without the XpmDepth bit in the mask the
    // depth field would be ignored and the screen's default depth used.
    if (kind == Xpm_kind::cursor) {
        attributes.valuemask |= XpmDepth;
        attributes.depth = 1;
    }
    Display *display = XtDisplay(widget);
    Window root = RootWindowOfScreen(XtScreen(widget));
    Pixmap pixmap = 0;
    int status = XpmReadFileToPixmap(display, root, const_cast<char *>(path.c_str()), &pixmap, nullptr, &attributes);
    XpmFreeAttributes(&attributes);
    if (status == XpmSuccess) {
        gw_dump_name_pixmap(pixmap, kind == Xpm_kind::background ? (std::string(name) + "+hilite").c_str() : name);
        return pixmap;
    }
    // A colour error is a warning that can come with a finished pixmap. As the caller gets only
    // the unspecified pixmap, it must be freed here or it would leak in the server.
    if (pixmap)
        XFreePixmap(display, pixmap);
    std::fputs(xpm_failure_message(status, path).c_str(), stderr);
    return XmUNSPECIFIED_PIXMAP;
}

// Returns a copy, because the array XtVaGetValues hands out belongs to the menu and can change
// while a caller destroys or adds children.
std::vector<Widget> children_of(Widget menu)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    return std::vector<Widget>(children, children + count);
}

std::string item_text(XmString item)
{
    return gui_xmstring_text(item);
}

// Both are set together by the first set_busy_cursor and kept for the rest of the process; a null
// display means that no cursor exists yet.
Display *busy_display = nullptr;
Cursor watch_cursor = 0;
}

std::string xpm_failure_message(int status, const std::string &path)
{
    switch (status) {
    case XpmColorError:
        return mgui_text(XPM_COLOR_ERROR);
    case XpmOpenFailed:
        return mgui_format(XPM_OPEN_FAILED, path.c_str());
    case XpmFileInvalid:
        return mgui_format(XPM_FILE_INVALID, path.c_str());
    case XpmNoMemory:
        return mgui_text(XPM_NO_MEMORY);
    case XpmColorFailed:
        return mgui_text(XPM_COLOR_FAILED);
    default:
        return "";
    }
}

// A string that yields no text under the default font list tag gives an empty result, just as a
// null one does. The toolkit's buffer is freed here, so callers own nothing.
std::string gui_xmstring_text(XmString s)
{
    if (!s)
        return "";
    char *text = nullptr;
    if (!XmStringGetLtoR(s, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &text) || !text)
        return "";
    std::string out(text);
    XtFree(text);
    return out;
}

std::string gui_label_text(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string text = gui_xmstring_text(s);
    // For labelString the toolkit hands out a copy, which the reader must free, unlike the item
    // arrays of a list.
    XmStringFree(s);
    return text;
}

Pixmap wsk_XPM2Pixmap(const char *name, Widget widget)
{
    return read_xpm(name, widget, Xpm_kind::plain, 0);
}

Pixmap wsk_XPM2Pixmap(const char *name, Widget widget, Pixel bg)
{
    return read_xpm(name, widget, Xpm_kind::background, bg);
}

Pixmap wsk_XPM2PixmapCursor(const char *name, Widget widget)
{
    return read_xpm(name, widget, Xpm_kind::cursor, 0);
}

bool wsk_set_icon(const char *name, Widget shell)
{
    Pixmap image = wsk_XPM2Pixmap(name, shell);
    if (image == XmUNSPECIFIED_PIXMAP)
        return false;
    Display *display = XtDisplay(shell);
    Screen *screen = XtScreen(shell);
    XSetWindowAttributes attributes{};
    // The server paints a window's background by itself, so the icon needs no expose handler. The
    // image is not scaled: a larger one is cut at 48x48, a smaller one repeats as tiles.
    attributes.background_pixmap = image;
    Window icon = XCreateWindow(display, RootWindowOfScreen(screen), 0, 0, 48, 48, 0, DefaultDepthOfScreen(screen),
                                CopyFromParent, CopyFromParent, CWBackPixmap, &attributes);
    XtVaSetValues(shell, XmNiconWindow, icon, nullptr);
    return true;
}

bool wsk_is_a_colorscreen(Display *display)
{
    // Judges by depth alone: 8 planes or more count as colour, so an 8-plane grey screen does too.
    return DefaultDepth(display, DefaultScreen(display)) > 7;
}

void wsk_get_fg_color(Widget widget, Pixel *pixel)
{
    // Only primitives and managers have a foreground.
    if (XtIsSubclass(widget, xmPrimitiveWidgetClass) || XtIsSubclass(widget, xmManagerWidgetClass))
        XtVaGetValues(widget, XmNforeground, pixel, nullptr);
    else
        *pixel = BlackPixelOfScreen(XtScreen(widget));
}

void wsk_get_bg_color(Widget widget, Pixel *pixel)
{
    XtVaGetValues(widget, XmNbackground, pixel, nullptr);
}

void Wsk_mgui_util::set_busy_cursor(Widget display_widget, Widget cover)
{
    if (!busy_display) {
        busy_display = XtDisplay(display_widget);
        watch_cursor = XCreateFontCursor(busy_display, XC_watch);
    }
    // A widget has no window until it is realized, and defining a cursor on window 0 would be an X
    // error.
    if (XtWindow(cover))
        XDefineCursor(busy_display, XtWindow(cover), watch_cursor);
    // The caller may start long work without going back to the event loop, so the request has to
    // leave the output buffer now.
    XFlush(busy_display);
}

void Wsk_mgui_util::set_normal_cursor(Widget widget)
{
    if (!busy_display || !XtWindow(widget))
        return;
    XUndefineCursor(busy_display, XtWindow(widget));
    XFlush(busy_display);
}

// Managing the widget as well means that one hidden until now appears, greyed; the counterpart
// below likewise shows what it enables.
void Wsk_mgui_util::gray_out_widget(Widget widget)
{
    XtSetSensitive(widget, False);
    XtManageChild(widget);
}

void Wsk_mgui_util::ungray_out_widget(Widget widget)
{
    XtSetSensitive(widget, True);
    XtManageChild(widget);
}

char *Wsk_mgui_util::get_nth_menu_item(Widget menu, int n)
{
    std::vector<Widget> children = children_of(menu);
    // N counts every child of the menu, whether or not it is a push button.
    if (n < 1 || static_cast<std::size_t>(n) > children.size())
        return nullptr;
    return XtNewString(gui_label_text(children[n - 1]).c_str());
}

void Wsk_mgui_util::remove_menu_item(Widget menu, const char *label)
{
    // Every child with this label goes, not just the first. Inside a callback Xt delays the actual
    // destruction until the event has been dispatched.
    for (Widget child : children_of(menu))
        if (gui_label_text(child) == label)
            XtDestroyWidget(child);
}

Widget Wsk_mgui_util::add_menu_item(Widget menu, const char *text, int value)
{
    // Removing first makes a repeated add replace the entry, and the new button joins at the end
    // of the menu. Its label comes from the widget name, as no labelString is given; VALUE travels
    // in userData and is read back by casting the pointer to long.
    remove_menu_item(menu, text);
    return XtVaCreateManagedWidget(text, xmPushButtonWidgetClass, menu, XmNuserData,
                                   reinterpret_cast<XtPointer>(static_cast<long>(value)), nullptr);
}

Widget Wsk_mgui_util::get_menu_item_widget(Widget menu, const char *label)
{
    for (Widget child : children_of(menu))
        if (gui_label_text(child) == label)
            return child;
    return nullptr;
}

// A binary search, so the list must already be in byte order of its names. With a=1, c=2, e=3, the
// name d goes right of c (lo 2), then left of e (hi 1), and is inserted at position 3. An empty
// list gives position 1.
void Wsk_mgui_util::add_to_list_alphabetical(Widget list, const char *item, const char *name)
{
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        std::string key = item_text(items[mid]);
        // The name ends at the last "=", so "a=b=1" has the name "a=b"; an entry without "=" is
        // compared whole.
        std::size_t eq = key.rfind('=');
        if (eq != std::string::npos)
            key.resize(eq);
        int order = key.compare(name);
        if (order == 0) {
            // The deletion changes the array behind items, so the loop must end here. Keeping lo
            // at mid puts the new entry where the old one stood.
            XmListDeletePos(list, mid + 1);
            lo = mid;
            break;
        }
        if (order > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    XmString s = XmStringCreateLocalized(const_cast<char *>(item));
    XmListAddItemUnselected(list, s, lo + 1);
    XmStringFree(s);
}

int Wsk_mgui_util::delete_selected_from_list(Widget list)
{
    int *positions = nullptr, count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count))
        return 0;
    std::sort(positions, positions + count);
    // Each deletion moves the later entries up by one, hence the ascending order and the minus i:
    // positions 2, 4, 5 are deleted as 2, 3, 3.
    for (int i = 0; i < count; ++i)
        XmListDeletePos(list, positions[i] - i);
    XtFree(reinterpret_cast<char *>(positions));
    return count;
}

// COUNT includes the named BUTTON, so exactly COUNT - 1 more widgets must follow it. Widths are
// all read before the first is set.
void Wsk_mgui_util::set_btn_size_to_max(int count, Widget button, ...)
{
    std::vector<Widget> buttons;
    va_list args;
    va_start(args, button);
    for (int i = 0; i < count; ++i)
        buttons.push_back(i == 0 ? button : va_arg(args, Widget));
    va_end(args);
    Dimension widest = 0;
    for (Widget b : buttons) {
        Dimension w = 0;
        XtVaGetValues(b, XmNwidth, &w, nullptr);
        widest = std::max(widest, w);
    }
    // A button that recomputed its size would give the width back to its manager's layout.
    for (Widget b : buttons)
        XtVaSetValues(b, XmNrecomputeSize, False, XmNwidth, widest, nullptr);
}

namespace {
std::vector<int> selected_positions(Widget list)
{
    int *positions = nullptr, count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count))
        return {};
    std::vector<int> out(positions, positions + count);
    XtFree(reinterpret_cast<char *>(positions));
    std::sort(out.begin(), out.end());
    return out;
}

// The item array stays the list's own and is not freed; the texts are copies that outlive later
// changes to the list.
std::vector<std::string> texts(Widget list, bool only_selected)
{
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, only_selected ? XmNselectedItems : XmNitems, &items,
                  only_selected ? XmNselectedItemCount : XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(item_text(items[i]));
    return out;
}

// Each word brings its own blank, so an empty buffer ends up as " a b". BUFFER must hold a
// terminated string beforehand, as the words go after its present end.
void append_words(char *buffer, const std::vector<std::string> &words)
{
    for (const std::string &w : words) {
        std::strcat(buffer, " ");
        std::strcat(buffer, w.c_str());
    }
}
}

bool Gui_scrolling_list::member_of(const char *text, int only_selected) const
{
    std::vector<std::string> all = texts(list, only_selected != 0);
    return std::find(all.begin(), all.end(), text) != all.end();
}

int Gui_scrolling_list::find_first_selection() const
{
    std::vector<int> sel = selected_positions(list);
    return sel.empty() ? 1 : sel.front();
}

// Without a selection the last position stands in, and an empty list gives 0.
int Gui_scrolling_list::find_last_selection() const
{
    std::vector<int> sel = selected_positions(list);
    if (!sel.empty())
        return sel.back();
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    return count;
}

void Gui_scrolling_list::add_item(const char *text, int select)
{
    if (!text)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    // Position 0 means the end of the list in both calls, so the selection hits the item just
    // added; False keeps the selection callbacks from running.
    XmListAddItemUnselected(list, s, 0);
    if (select)
        XmListSelectPos(list, 0, False);
    XmStringFree(s);
}

void Gui_scrolling_list::insert_near_selection(const char *text, Gui_scrolling_list_pos where)
{
    // With 2 and 4 selected among five items, the text goes in at 2 or at 5; with nothing
    // selected, at 1 or at 6, the two ends of the list.
    int position = where == GUI_BEFORE_SELECTION ? find_first_selection() : find_last_selection() + 1;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    XmListAddItemUnselected(list, s, position);
    XmStringFree(s);
}

void Gui_scrolling_list::delete_selection(int select_first)
{
    Wsk_mgui_util::delete_selected_from_list(list);
    // Counted after the deletion, which may have emptied the list and left no position 1 to
    // select.
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    if (select_first && count > 0)
        XmListSelectPos(list, 1, False);
}

void Gui_scrolling_list::delete_all() { XmListDeleteAllItems(list); }

void Gui_scrolling_list::append_selections_to_string(char *buffer) const
{
    append_words(buffer, texts(list, true));
}

void Gui_scrolling_list::append_contents_to_string(char *buffer) const
{
    append_words(buffer, texts(list, false));
}
