// Utilities of the code-management GUIs: pixmaps from XPM files of the localized graphics
// directory, colours, the busy cursor, sensitivity, menu items and list widgets.
#pragma once
#include <Xm/Xm.h>
#include <string>

// XmUNSPECIFIED_PIXMAP (2) when the file cannot be read.
Pixmap wsk_XPM2Pixmap(const char *name, Widget widget);
// The same with BG for the colours "none" and "BgColor" (the highlight images); named with
// "+hilite" in the test dump.
Pixmap wsk_XPM2Pixmap(const char *name, Widget widget, Pixel bg);
Pixmap wsk_XPM2PixmapCursor(const char *name, Widget widget);
// A 48x48 icon window showing the image NAME for SHELL; false (and nothing made) when the
// image cannot be read.
// What a failed read with the Xpm STATUS prints (nothing for statuses without a text); every
// failure, the colour-error warning (1) included, yields the unspecified pixmap.
std::string xpm_failure_message(int status, const std::string &path);
bool wsk_set_icon(const char *name, Widget shell);
bool wsk_is_a_colorscreen(Display *display);
void wsk_get_fg_color(Widget widget, Pixel *pixel);
void wsk_get_bg_color(Widget widget, Pixel *pixel);

class Wsk_mgui_util {
public:
    // The watch cursor (made on first use) on COVER's window.
    static void set_busy_cursor(Widget display_widget, Widget cover);
    static void set_normal_cursor(Widget widget);
    static void gray_out_widget(Widget widget);
    static void ungray_out_widget(Widget widget);

    // Label of the N-th (from 1) child of MENU (XtFree it); null when there is none.
    static char *get_nth_menu_item(Widget menu, int n);
    static void remove_menu_item(Widget menu, const char *label);
    static Widget add_menu_item(Widget menu, const char *text, int value);
    static Widget get_menu_item_widget(Widget menu, const char *label);

    // Inserts ITEM ("name=value") into a list sorted by name, replacing an entry of NAME.
    static void add_to_list_alphabetical(Widget list, const char *item, const char *name);
    static int delete_selected_from_list(Widget list);
    // Gives every button the width of the widest, and keeps it (no size recomputed from labels).
    static void set_btn_size_to_max(int count, Widget button, ...);
};

enum Gui_scrolling_list_pos { GUI_BEFORE_SELECTION = 0, GUI_AFTER_SELECTION = 1 };

// Drives a Motif scrolled list; positions from 1.
class Gui_scrolling_list {
public:
    explicit Gui_scrolling_list(Widget list_widget) : list(list_widget) {}

    bool member_of(const char *text, int only_selected) const;
    int find_first_selection() const;
    int find_last_selection() const;
    void add_item(const char *text, int select);
    void insert_near_selection(const char *text, Gui_scrolling_list_pos where);
    void delete_selection(int select_first);
    void delete_all();
    // Appends a blank and the text of each selected item (each item).
    void append_selections_to_string(char *buffer) const;
    void append_contents_to_string(char *buffer) const;

    Widget list;
};

// The text of a compound string (default character set); empty for none.
std::string gui_xmstring_text(XmString s);
// The text of a label or button's labelString.
std::string gui_label_text(Widget w);
