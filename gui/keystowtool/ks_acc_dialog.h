// The Access Control Properties dialog: one operation's users and netgroups, edited in
// memory and handed to the access sheet by OK and Apply.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>
#include <vector>

class Ks_access_sheet;
class Wsk_mgui_dialogs;

// The nine operations: menu labels and the names in the file.
extern const char *const ks_op_labels[9];
extern const char *const ks_op_names[9];

class props_acc_shell_c {
public:
    enum Scope { none = 0, all = 1, specify = 2 };
    enum { selected_operations = 10 };

    // SHEET's entries are edited; ROWS is the window's list, redrawn for replaced entries.
    props_acc_shell_c(Widget parent, Widget rows);
    // The entries of SHEET (null: none) of the workspace WS_NAME, the panel emptied.
    void attach(Ks_access_sheet *sheet, const std::string &ws_name);
    // Opens the dialog on the entry of ROW (from 0) of the sheet.
    void open(int row);
    void close();
    bool is_open() const { return open_; }

    // Callbacks.
    void choose_operation(int op);
    void scope_changed(int scope);
    void insert(bool after);
    void delete_selection();
    void delete_all();
    void apply();
    void reset();

    Widget props_acc_shell = nullptr, props_acc_form = nullptr, props_acc_footer = nullptr;
    Widget props_acc_ws = nullptr, props_acc_opt1 = nullptr, props_acc_list = nullptr;
    Widget props_acc_none = nullptr, props_acc_all = nullptr, props_acc_specify = nullptr;
    Widget props_acc_name = nullptr, props_acc_user = nullptr, props_acc_netgrp = nullptr;
    Widget props_acc_granted = nullptr, props_acc_denied = nullptr;
    Widget op_buttons[11] = {};
    std::vector<Widget> specify_widgets;

private:
    void create(Widget parent);
    // The panel for the in-memory entry of OP.
    void setup_panel(int op);
    void setup_scope(int scope);
    void show_values();
    void print_footer(const char *text);
    void issue_errdialog(const std::string &text);
    // The entry's values as the scope gives them (null for All).
    void apply_operation(int op);

    Widget rows_;
    Ks_access_sheet *sheet_ = nullptr;
    bool open_ = false;
    int op_ = 9;
    int scope_ = 3;
    std::vector<std::string> values_, saved_;
    bool have_saved_ = false;
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
};
