// The Tool Properties dialog: the Configuring, Ferryin/Ferryout and Resolve categories of the
// tool properties, applied to the running program and saved to the users' files.
#pragma once
#include <Xm/Xm.h>

#include <string>

class Wsk_gui_props;

class ks_props_shell_c {
public:
    enum Category { configuring = 0, transactions = 1, resolve = 2 };

    void create(Widget parent, const char *name = "ks_props_shell");
    // Manages the dialog and pops it up on the category last shown.
    void open();

    // Copies one category's widgets into the properties (and the canvas); false on failure.
    bool apply_nav_props();
    void apply_trans_props();
    void apply_resolve_props();
    // Applies the current category and saves it.
    bool set_default_props();
    // The stored values into one category's widgets, or into all three.
    void reset_category(int category);
    void reset_nav_props();
    void reset_trans_props();
    void reset_resolve_props();
    void reset();
    // The directory field made absolute into PATH; true when it names a directory.
    bool validate_curr_dir(std::string &path) const;

    void print_footer(const char *text);
    void clear_footer() { print_footer(""); }

    Widget ks_props_shell = nullptr, ks_props_dialog = nullptr, ks_props_label11 = nullptr;
    Widget ks_props_dialog2 = nullptr, ks_props_opt = nullptr;
    Widget ks_props_ks_btn = nullptr, ks_props_ibob_btn = nullptr, ks_props_res_btn = nullptr;
    Widget forms[3] = {};
    Widget ks_props_dir = nullptr, ks_props_ws = nullptr, ks_props_cws = nullptr, ks_props_show = nullptr;
    Widget ks_props_vertical = nullptr, ks_props_hor = nullptr, ks_props_full = nullptr, ks_props_short = nullptr;
    Widget ks_props_load = nullptr, ks_props_display = nullptr, ks_props_ib_update = nullptr;
    Widget ks_props_startwd = nullptr, ks_props_advance = nullptr, ks_props_prompt = nullptr;
    Widget ks_props_usewd = nullptr, ks_props_save = nullptr;

    // The category on show; it outlives closing the dialog.
    static int category;
    void show_category(int chosen);

private:
    bool set_default_nav_props();
    bool set_default_trans_props();
    bool set_default_resolve_props();
    bool store();
};

// The one Tool Properties dialog, made on first use on the main window.
ks_props_shell_c *create_props_shell();
// Options, Configuring...
void main_ks_btn_callback(Widget, XtPointer, XtPointer);
