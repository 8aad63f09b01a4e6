// The Workspace Properties window: the access control, command locks and notification
// entries of one workspace.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>

#include "ks_acc_dialog.h"
#include "ks_md_sheets.h"
#include "ks_not_dialog.h"

class ws_props_shell_c;

// The window's controller: the workspace shown, the category on show and its sheets.
class Wsk_gui_wsp {
public:
    enum Category { access = 0, locks = 1, notify = 2 };

    explicit Wsk_gui_wsp(ws_props_shell_c *window) : window_(window) {}
    // Takes over the category of the controller it replaces.
    void init(int category);
    // Loads the workspace the Workspace field names; false when it cannot.
    bool change_wsdir();
    // Builds the sheet of CATEGORY for the loaded workspace and shows it.
    void change_category(int category);
    void clear_scroll_lists();
    // Applies the category on show.
    void apply();
    void reset();
    void delete_lock();
    void delete_notify();
    // Edit... and a double click in the access list.
    void edit_access();
    // Edit Entry... (a double click in the notification list) and Create Entry...
    void edit_notify(bool create);

    int category() const { return category_; }
    bool loaded() const { return ws_ != nullptr; }

private:
    bool check_wsname(const std::string &name);
    void show_rows(Widget list, const Wsk_gui_metadata *sheet);
    void apply_locks();
    // The sheet's file changed since it was read: nothing written, the footer says so.
    void changed_meanwhile(const Wsk_gui_metadata &sheet);

    ws_props_shell_c *window_;
    bool initialised_ = false;
    std::string name_;
    std::unique_ptr<Wsk_workspace> ws_;
    int category_ = access;
    std::unique_ptr<Ks_access_sheet> access_;
    std::unique_ptr<Ks_locks_sheet> locks_;
    std::unique_ptr<Ks_notify_sheet> notify_;
};

class ws_props_shell_c {
public:
    void create(Widget parent, const char *name = "ws_props_shell");
    void print_footer(const char *text);
    void clear_footer() { print_footer(""); }
    void issue_errdialog(const char *message);
    // Maps the form of CATEGORY and unmaps the other two.
    void front_layer(int category);
    // Opening from the main window (FROM_SELECTION) or the Load buttons.
    void wsdir_button_notify(bool from_selection);
    // Asks the lock removal warning; true for "Remove Lock(s)".
    bool confirm_lock_removal();
    void close();
    // The Access Control Properties dialog, made on first use.
    props_acc_shell_c &acc_dialog();
    bool has_acc_dialog() const { return acc_dialog_ != nullptr; }
    props_not_shell_c &not_dialog();
    bool has_not_dialog() const { return not_dialog_ != nullptr; }

    Widget ws_props_shell = nullptr, ws_props_form = nullptr, ws_props_footer = nullptr, ws_props_dialog = nullptr;
    Widget ws_props_ws = nullptr, ws_dotdot = nullptr, ws_props_opt = nullptr;
    Widget category_buttons[3] = {};
    Widget forms[3] = {};
    Widget ws_props_list1 = nullptr, ws_props_list2 = nullptr, ws_props_list3 = nullptr;
    Widget ws_props_edit_btn1 = nullptr, ws_props_entry_btn = nullptr, ws_props_create_btn = nullptr;
    Widget ws_props_delete_btn2 = nullptr;
    std::unique_ptr<Wsk_gui_wsp> controller;

private:
    std::unique_ptr<class Wsk_mgui_dialogs> error_dialog_;
    std::unique_ptr<class Wsk_mgui_prompt_dialogs> lock_warning_;
    std::unique_ptr<props_acc_shell_c> acc_dialog_;
    std::unique_ptr<props_not_shell_c> not_dialog_;
};

// Options, Workspace...
void main_ws_btn_callback(Widget, XtPointer, XtPointer);
