// The Workspace Properties window: the access control, command locks and notification
// entries of one workspace.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>

#include "ks_acc_dialog.h"
#include "ks_md_item.h"
#include "ks_md_sheets.h"
#include "ks_not_dialog.h"

class ws_props_shell_c;
class Wsk_mgui_prompt_dialogs;

// The window's controller: the workspace shown, the category on show and its sheets.
class Wsk_gui_wsp {
public:
    enum Category { access = 0, locks = 1, notify = 2 };

    explicit Wsk_gui_wsp(ws_props_shell_c *window) : window(window) {}
    // Takes over the category of the installed controller.
    void init();
    // Loads the workspace the Workspace field names; false when it cannot.
    bool change_wsdir();
    bool check_wsname(const std::string &name);
    // Whether NAME is a workspace; if not, the error dialog says so and the lists are emptied.
    bool check_ws(const std::string &name);
    // Builds the sheet of CATEGORY for the loaded workspace and shows it.
    void change_category(int category);
    void change_category_access();
    void change_category_locks();
    void change_category_notify();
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

    bool loaded() const { return ws != nullptr; }

    ws_props_shell_c *window;
    bool initialised = false;
    std::string name;
    std::unique_ptr<Wsk_workspace> ws;
    int category = access;
    // The entry-editing objects, handed from sheet to sheet (they outlive the sheets).
    std::unique_ptr<Wsk_gui_md_ac_item> ac_item;
    std::unique_ptr<Wsk_gui_md_notif_item> notif_item;
    std::unique_ptr<Wsk_gui_md_access> access_sheet;
    std::unique_ptr<Wsk_gui_md_locks> locks_sheet;
    std::unique_ptr<Wsk_gui_md_notify> notify_sheet;

private:
    void apply_locks();
    // The sheet's file changed since it was read: nothing written, the footer says so.
    void changed_meanwhile(const Wsk_gui_metadata &sheet);
};

// The window's controller, or null; setting one deletes the one before.
Wsk_gui_wsp *get_global_wsp();
void set_global_wsp(std::unique_ptr<Wsk_gui_wsp> wsp);
// A new controller for WINDOW, which takes over the category of the one it replaces.
void init_main_panels(ws_props_shell_c *window);
// Opening from the main window (FROM_SELECTION) or the Load buttons.
void wsdir_button_notify(bool from_selection);

// The warning before locks are removed, made once.
class lock_delete_warning_dlg {
public:
    void create(Widget parent, XtAppContext app);
    // 0 for "Remove Lock(s)", 1 for "Cancel".
    int do_modal();
    bool created() const { return dialog != nullptr; }

    int answer = -1;

private:
    Widget parent = nullptr;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> dialog;
};

class ws_props_shell_c {
public:
    ws_props_shell_c();
    ~ws_props_shell_c();
    void create(Widget parent, const char *name = "ws_props_shell");
    void print_footer(const char *text);
    void clear_footer() { print_footer(""); }
    void issue_errdialog(const char *message);
    // Maps the form of CATEGORY and unmaps the other two.
    void front_layer(int category);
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
    lock_delete_warning_dlg lock_warning;

private:
    std::unique_ptr<class Wsk_mgui_dialogs> error_dialog_;
    std::unique_ptr<props_acc_shell_c> acc_dialog_;
    std::unique_ptr<props_not_shell_c> not_dialog_;
};

// The one window (null before the first opening).
ws_props_shell_c *ws_props_window();

// Options, Workspace...
void main_ws_btn_callback(Widget, XtPointer, XtPointer);
