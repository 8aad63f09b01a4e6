// What the Workspace Properties window shows of a workspace's metadata files, without a
// display: the freshness of a file as read, the rows of the access-control, locks and
// notification lists with the entry behind each row, and the writes back.
#pragma once
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include <X11/Intrinsic.h>

#include "wsk_access.h"
#include "wsk_cmdlock.h"
#include "wsk_notify.h"

class Wsk_gui_md_ac_item;
class Wsk_gui_md_notif_item;

// The nine operations of access control, which are also the nine notification events: the
// menu labels and the names in the files, in table order.
extern const char *const ks_op_labels[9];
extern const char *const ks_op_names[9];

// A file as stat shows it: modification time in nanoseconds, size and inode.
struct Ks_md_stamp {
    bool exists = false;
    long long sec = 0, nsec = 0;
    off_t size = 0;
    ino_t ino = 0;
    dev_t dev = 0;

    static Ks_md_stamp of(const std::string &path);
    bool operator==(const Ks_md_stamp &o) const
    {
        return exists == o.exists && sec == o.sec && nsec == o.nsec && size == o.size && ino == o.ino && dev == o.dev;
    }
};

// The base of the three sheets: which file a sheet shows, how it was when last read, and the
// list widget of the window that the sheet fills (null without a display).
class Wsk_gui_metadata {
public:
    Wsk_gui_metadata(std::string path, Widget list_widget) : path_(std::move(path)), list_widget(list_widget) {}
    virtual ~Wsk_gui_metadata() = default;

    const std::string &path() const { return path_; }
    // Whether the file is still as it was last read successfully; one that is missing now and
    // was missing then counts as unchanged (what was added in memory stays).
    bool metadata_is_valid() const { return read_ && Ks_md_stamp::of(path_) == stamp_; }
    // Called after a read that succeeded (and after a write).
    void set_mtime_from_file()
    {
        stamp_ = Ks_md_stamp::of(path_);
        read_ = true;
    }
    // The rows of the list, top to bottom.
    const std::vector<std::string> &rows() const { return rows_; }

protected:
    // Under the metadata lock of MD: writes LIST when the file is still as read (a missing
    // file is made first), else nothing and *CHANGED becomes true.
    Wsk_errp write_if_unchanged(Wsk_metadata &md, Wsk_list *list, bool *changed);

    std::string path_;
    Ks_md_stamp stamp_;
    bool read_ = false;
    std::vector<std::string> rows_;

public:
    Widget list_widget;
};

// TEXT padded with blanks to 30 characters, or followed by one blank when it has 30 or more.
std::string ks_md_column(const char *text);

// The Access Control category. Its entry-editing object (not owned) is handed from sheet to
// sheet by the window; the widget members are in ks_md_sheets_x.cpp.
class Wsk_gui_md_access : public Wsk_gui_metadata {
public:
    enum { no_op = 9, selected_operations = 10 };

    // Error of the library when WS has no access_control object. ITEM (may be null) edits the
    // entries of the new sheet.
    static std::unique_ptr<Wsk_gui_md_access> make(Wsk_workspace *ws, Widget list_widget, Wsk_gui_md_ac_item *item,
                                                   Wsk_errp *err);
    ~Wsk_gui_md_access() override;

    // The operation of the first menu label equal to TEXT ignoring case, else no_op.
    static int acl_op_to_op(const char *text);
    // The file's name of operation OP (0 to 8).
    static const char *op_to_acl_op(int op);
    // The first entry whose operation is TEXT, or null.
    Wsk_access *access_from_op_string(const char *text) const;
    // The operation of ROW's (from 0) first word; no_op outside the list or for a word that
    // is none of the nine.
    int get_op(int row) const;

    // Reads the file again unless it is unchanged; the rows follow the entries. *REREAD (when
    // given) says whether a list already read was replaced.
    Wsk_errp get_file(bool *reread = nullptr);
    Wsk_errp set_defaults(bool *changed);
    // The entry of ROW (from 0), or null.
    const Wsk_access *entry_of_row(int row) const;
    // The first entry of OPERATION gets VALUES (null: none) and keeps its comments; the row
    // of that entry (from 0), or -1 when no entry has OPERATION.
    int replace_values(const char *operation, const Wsk_strlist *values);
    // The operation, padded, then each value and a blank, up to a lone "-".
    static std::string build_line(const Wsk_access &entry);
    Wsk_accesslist *list() const { return list_.get(); }
    Wsk_workspace *workspace() const { return ws_; }

    // The window's side: the list drawn from the file, Edit... writable or not, the entry
    // dialog emptied for this workspace, and the access form on show.
    Wsk_errp setup_scroll();
    void setup_category();
    void front_this_layer();
    void clear_scroll_lists();
    bool is_op_selected(int row) const;
    // ROW counts from 1; a selected row stays selected.
    void replace_scroll_line(int row, const Wsk_access &entry);
    void add_to_selection(int row);

    // The operation the entry dialog works on: 0 to 8, no_op, or selected_operations.
    int current_op = no_op;
    Wsk_gui_md_ac_item *ac_item;

private:
    Wsk_gui_md_access(Wsk_workspace *ws, std::unique_ptr<Wsk_md_access> md, Widget list_widget,
                      Wsk_gui_md_ac_item *item);
    Wsk_workspace *ws_;
    std::unique_ptr<Wsk_md_access> md_;
    Wsk_list_ptr<Wsk_accesslist> list_;
};

class Wsk_gui_md_locks : public Wsk_gui_metadata {
public:
    static std::unique_ptr<Wsk_gui_md_locks> make(Wsk_workspace *ws, Widget list_widget, Wsk_errp *err);

    // Reads the file again unless it is unchanged; a re-read forgets the marks.
    Wsk_errp get_file();
    // "%-5s  %-22s  %-5d  %-14s  %-14s    %10ld": type, command word, pid, host, user, time.
    static std::string build_line(const Wsk_cmdlock &lock);
    // Moves the lock of ROW (from 0) to the marked ones and drops its row.
    void mark_deleted(int row);
    int marked_count() const { return marked_ ? marked_->count() : 0; }
    // Releases the marked locks in order, stopping at the first failure. A lock whose command
    // still runs on this host stays marked and is counted in *RUNNING.
    Wsk_errp really_delete(int *running);

    // The window's side (ks_md_sheets_x.cpp).
    Wsk_errp setup_main_scroll();
    void setup_category();
    void front_this_layer();
    void clear_scroll_list();

private:
    Wsk_gui_md_locks(Wsk_workspace *ws, std::unique_ptr<Wsk_md_locks> md, Widget list_widget);
    Wsk_workspace *ws_;
    std::unique_ptr<Wsk_md_locks> md_;
    Wsk_list_ptr<Wsk_cmdlocklist> list_, marked_;
};

// Whether the command of LOCK still runs on this host.
bool ks_lock_command_running(const Wsk_cmdlock &lock);

// The Notification category; like the access sheet, its entry-editing object is not owned.
class Wsk_gui_md_notify : public Wsk_gui_metadata {
public:
    static std::unique_ptr<Wsk_gui_md_notify> make(Wsk_workspace *ws, Widget list_widget,
                                                   Wsk_gui_md_notif_item *item, Wsk_errp *err);
    ~Wsk_gui_md_notify() override;

    // The slot (0 to 8) of the first event label equal to EVENT ignoring case; -1 for none.
    static int slot_num_from_events_str(const char *event);

    // Reads the file again unless it is unchanged; *REREAD (when given) says whether it was.
    Wsk_errp get_file(bool *reread = nullptr);
    // The address, padded, then each event and a blank; empty for an entry without address.
    static std::string build_line(const Wsk_notify &entry);
    // The entry of ROW (from 0), or null.
    Wsk_notify *entry_of_row(int row) const;
    // Removes the entry of ROW and its row.
    void delete_notify(int row);
    // ENTRY replaces the entry of ROW (from 0), keeping its comments.
    void replace_entry(int row, std::unique_ptr<Wsk_notify> entry);
    // ENTRY, without comments, is appended and becomes the current entry.
    void create_entry(std::unique_ptr<Wsk_notify> entry);
    Wsk_errp set_defaults(bool *changed);
    Wsk_notifylist *list() const { return list_.get(); }
    Wsk_workspace *workspace() const { return ws_; }

    // The window's side (ks_md_sheets_x.cpp).
    Wsk_errp setup_scroll();
    void setup_category();
    void front_this_layer();
    // The window's list and the entry dialog's file list.
    void clear_scroll_lists();
    // ROW counts from 1.
    void replace_scroll_line(int row, const Wsk_notify &entry);
    static bool no_textfield_value(Widget field);
    // No event toggle of the entry dialog is set.
    bool no_events_selected() const;
    // The set event toggles, in slot order, become the entry-editing object's events.
    void set_eventlist_from_setting();

    // A copy of the entry last loaded into the dialog or last added (null: none).
    std::unique_ptr<Wsk_notify> current_entry;
    Wsk_gui_md_notif_item *notif_item;

private:
    Wsk_gui_md_notify(Wsk_workspace *ws, std::unique_ptr<Wsk_md_notify> md, Widget list_widget,
                      Wsk_gui_md_notif_item *item);
    void build_rows();
    Wsk_workspace *ws_;
    std::unique_ptr<Wsk_md_notify> md_;
    Wsk_list_ptr<Wsk_notifylist> list_;
    std::vector<Wsk_listelem *> row_entries_;
};

// Whether NAME can stand as one access-control value: not empty and free of the separators
// colon, comma, blank and tab, which would split it into several values.
bool ks_access_name_ok(const std::string &name);
// The same for a notification address: not empty, no white space, not beginning with "#"
// (a comment) or "-" (a mailer option).
bool ks_mail_address_ok(const std::string &address);

// Whether the user may write the file at PATH, or create it in its directory when it is
// missing; nothing is made.
bool ks_md_writable(const std::string &path);
