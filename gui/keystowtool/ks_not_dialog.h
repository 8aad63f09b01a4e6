// The Notification Entry dialog: one entry's mail address, events and files, handed to the
// notification sheet by OK and Apply.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>
#include <vector>

class Ks_notify_sheet;
class Wsk_notify;
class Wsk_strlist;
class WSSfileChooser;

class props_not_shell_c {
public:
    enum Scope { all = 0, specify = 1 };

    // ROWS is the window's list, redrawn when an entry is stored.
    props_not_shell_c(Widget parent, Widget rows);
    ~props_not_shell_c();
    // The entries of SHEET (null: none) of the workspace WS_NAME, the panel emptied.
    void attach(Ks_notify_sheet *sheet, const std::string &ws_name);
    // Opens the dialog on the entry of ROW (from 0), or on an empty entry for -1.
    void open(int row);
    void close();
    bool is_open() const { return open_; }

    void scope_changed(int scope);
    // "Add to List...": the workspace's file chooser, made on first use.
    void add_files();
    // The chooser's Add: each chosen path below the workspace joins the files; 1 when every
    // one did.
    int add_chosen(Wsk_strlist *paths);
    void delete_selection();
    void delete_all();
    void apply();
    void reset();

    Widget props_not_shell = nullptr, props_not_form = nullptr, props_not_footer = nullptr, props_not_ws = nullptr;
    Widget props_not_mailto = nullptr, props_not_all = nullptr, props_not_specify = nullptr;
    Widget props_not_list = nullptr;
    // The event toggles by slot (the order of the operations).
    Widget events[9] = {};
    std::vector<Widget> specify_widgets;

private:
    void create(Widget parent);
    void setup_panel(const Wsk_notify *entry);
    void setup_scope(int scope);
    void show_files();
    void print_footer(const char *text);

    Widget rows_;
    Ks_notify_sheet *sheet_ = nullptr;
    std::string root_;
    std::unique_ptr<WSSfileChooser> chooser_;
    bool open_ = false;
    // The entry last loaded or added, which Reset brings back (none: an empty panel).
    std::unique_ptr<Wsk_notify> current_;
    int scope_ = all;
    std::vector<std::string> files_, saved_;
};
