// The entry-editing objects of the Workspace Properties window: what the Access Control
// Properties and Notification Entry dialogs show of one entry, and the edits made there
// before OK or Apply hands them to the sheet. The string-list helpers and the checks that
// need no display are in ks_md_item.cpp; the rest is in ks_acc_dialog.cpp and
// ks_not_dialog.cpp.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <vector>

#include "mgui_util.h"
#include "wsk_err.h"

class Wsk_access;
class Wsk_notify;
class Wsk_gui_md_access;
class Wsk_gui_md_notify;
class Wsk_strlist;
class props_acc_shell_c;
class props_not_shell_c;

// A dialog's callback: OP of the object that edits through the dialog DATA, when there is one.
template <class Dialog, auto Op> void ks_item_cb(Widget, XtPointer data, XtPointer)
{
    if (auto *item = static_cast<Dialog *>(data)->item)
        (item->*Op)();
}

class Wsk_gui_md_item {
public:
    Wsk_gui_md_item(Widget ws_label, Widget value_list, Widget name_field)
        : ws_label(ws_label), scroll(value_list), name_field(name_field)
    {
    }
    virtual ~Wsk_gui_md_item() = default;

    // TEXT goes before or after the element at POS (from 0); on an empty list it is appended,
    // and a position past the end inserts nothing.
    static void string_insert_near_selection(std::vector<std::string> &list, const std::string &text,
                                             Gui_scrolling_list_pos where, int pos);
    static void string_delete_selection(std::vector<std::string> &list, int pos);
    static void string_delete_all(std::vector<std::string> &list);

    // TEXT into LIST and the value list, before the first or after the last selected row
    // (first or last without a selection).
    void insert_near_selection(std::vector<std::string> &list, const std::string &text, Gui_scrolling_list_pos where);
    // The selected row and its element of LIST go; false when no row is selected.
    bool delete_selected(std::vector<std::string> &list);
    // The dialog's Specify widgets WIDGETS become sensitive or insensitive.
    static void set_specify_sensitive(const std::vector<Widget> &widgets, bool on);

    Widget ws_label;
    Gui_scrolling_list scroll;
    Widget name_field;  // null when the dialog has none
};

class Wsk_gui_md_ac_item : public Wsk_gui_md_item {
public:
    enum Scope { none = 0, all = 1, specify = 2, not_set = 3 };
    enum Type { user = 0, netgroup = 1 };

    // Makes the access entry dialog on first use.
    Wsk_gui_md_ac_item();
    ~Wsk_gui_md_ac_item() override;

    // The entry of ROW (from 0) of the window's list; an entry not found leaves the panel.
    Wsk_errp init_panel(int row);
    // The panel for a copy of ENTRY; the file is read first when it changed.
    Wsk_errp setup_panel(std::unique_ptr<Wsk_access> entry);
    void empty_panel();
    // The operation menu's choice (0 to 8, or selected_operations).
    void change_op(int op);
    // The listed values and the scope of ENTRY.
    int setup_scope_and_scroll(const Wsk_access &entry);
    void setup_scope(int new_scope);
    void setup_values(int new_scope);
    // A scope toggle that became set.
    void scope_val_changed(int new_scope);
    void save_specify_values();
    void toggle_specify_items(bool on);
    void insert_before(int type);
    void insert_after(int type);
    void insert_user(Gui_scrolling_list_pos where);
    void insert_netgroup(Gui_scrolling_list_pos where);
    void insert_before_selection(const std::string &value);
    void insert_after_selection(const std::string &value);
    // The value the name field gives, in OUT; false (after the error dialog) when it is refused.
    bool verify_user(std::string &out);
    bool verify_netgroup(std::string &out);
    // A user of another domain ("name@domain"), which the password database cannot know.
    static bool other_domain(const std::string &name);
    void clear_insert_textfield();
    void delete_selection();
    void delete_all();
    // OK and Apply: the panel's values into the in-memory entries.
    void apply();
    void reset();

    props_acc_shell_c &dialog;
    Wsk_gui_md_access *sheet = nullptr;
    int scope = not_set, prev_scope = not_set;
    int op = 9;
    // The values listed under Specify, and those kept while the scope is None or All.
    std::vector<std::string> values, saved;

private:
    // The values the scope gives the entry of OP, and its row redrawn.
    void apply_operation(int op);
    // The name field's text, or empty (the footer says why) when it cannot be one value.
    std::string typed_name();
    // Refuses VALUE when its granted or denied form is listed.
    bool already_listed(const std::string &granted, const std::string &shown);
};

class Wsk_gui_md_notif_item : public Wsk_gui_md_item {
public:
    enum Scope { all = 0, specify = 1, not_set = 2 };

    // Makes the Notification Entry dialog on first use.
    Wsk_gui_md_notif_item();
    ~Wsk_gui_md_notif_item() override;

    // The entry at POS (from 1) of the in-memory list; nothing past the end.
    Wsk_errp init_panel(int pos);
    // The panel for a copy of ENTRY, or an empty entry for null.
    Wsk_errp setup_panel(const Wsk_notify *entry);
    void empty_panel();
    static void setup_textfield(const char *text, Widget field);
    // The listed files and the scope of ENTRY.
    void setup_scope_and_scroll(const Wsk_notify *entry);
    void setup_scope(int new_scope);
    void setup_values(int new_scope);
    void scope_val_changed(int new_scope);
    void save_specify_values();
    void toggle_specify_items(bool on);
    void insert_before_selection(const std::string &file);
    void insert_after_selection(const std::string &file);
    // NAME (relative to the workspace) may join the files; the chooser's footer says why not.
    bool verify_file(const std::string &name);
    void chooser_left_footer(const std::string &text);
    // ENTRY has the panel's address and the same events (both sorted).
    bool notify_key_equal(Wsk_notify &entry) const;
    void delete_selection();
    void delete_all();
    // "Add to List...": the workspace's file chooser, made on first use.
    void add_files();
    // The chooser's Add: each chosen path below the workspace joins the files; 1 when every
    // one did.
    int add_chooser_notify(Wsk_strlist *paths);
    void apply();
    void reset();
    void cancel();

    props_not_shell_c &dialog;
    Wsk_gui_md_notify *sheet = nullptr;
    int scope = not_set, prev_scope = not_set;
    std::string address;
    std::vector<std::string> events;
    // The files listed under Specify, and those kept while the scope is All.
    std::vector<std::string> files, saved;
};
