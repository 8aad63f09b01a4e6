// Notification: who is mailed when something happens to a workspace. The metadata file
// "notification" (version 1) holds one entry per line,
//     <address> <event> ...
// optionally followed directly by a file list
//     BEGIN
//     <file or directory relative to the root>   (one word per line; "." is dropped)
//     END
// A missing list, or one holding nothing but ".", means the whole workspace.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "wsk_metadata.h"
#include "wsk_workspace.h"

class Wsk_notify {
public:
    Wsk_notify() = default;
    Wsk_notify(const Wsk_notify &) = delete;
    Wsk_notify &operator=(const Wsk_notify &) = delete;

    // Stores a copy of LIST (null: none).
    void set_cmtlist(const Wsk_strlist *list);
    void set_emailaddr(const char *addr);
    void add_event(const char *event);
    // Adds NAME to the file list, creating it on the first name.
    void add_file(const char *name);

    std::unique_ptr<Wsk_notify> copy() const;
    // 1 when the addresses, the event lists and the file lists are equal.
    int compare(const Wsk_notify *other) const;
    // 1 when the addresses are equal and the event lists hold the same names (both sorted
    // in place first).
    int key_equal(Wsk_notify *other);
    // Comments, "<address>\t", "<event> " each, newline, "\t<file>\n" each, on stdout.
    void print() const;
    bool has_event(const char *event) const;

    const Wsk_strlist *comments() const { return comments_.get(); }  // null when none
    const char *address() const { return address_ ? address_->c_str() : nullptr; }
    Wsk_strlist *events() const { return events_.get(); }  // null when none
    Wsk_strlist *files() const { return files_.get(); }    // null: the whole workspace

private:
    Wsk_strlist_ptr comments_;
    std::optional<std::string> address_;
    Wsk_strlist_ptr events_;
    Wsk_strlist_ptr files_;
};

class Wsk_notifylist : public Wsk_typed_list<Wsk_notify, Wsk_notifylist> {
public:
    // Destroys every entry whose event list does not hold EVENT.
    void get_event(const char *event);
};

// One logical line of the notification file while it is read, with its preceding comments.
class Wsk_notifyline {
public:
    Wsk_notifyline();
    Wsk_notifyline(const Wsk_notifyline &) = delete;
    Wsk_notifyline &operator=(const Wsk_notifyline &) = delete;

    void set_line(const char *line);
    // A copy of LIST, or none for null.
    void set_preceding_comments(const Wsk_strlist *list);
    const char *get_line() const { return line_.c_str(); }
    const Wsk_strlist *get_preceding_comments() const { return comments_.get(); }
    // 1 plus the number of preceding comment lines.
    int get_no_of_lines() const;
    int compare(const Wsk_notifyline *other) const;
    std::unique_ptr<Wsk_notifyline> copy() const;
    void print() const;

private:
    std::string line_;
    Wsk_strlist_ptr comments_;
};

class Wsk_notifyline_list : public Wsk_typed_list<Wsk_notifyline, Wsk_notifyline_list> {};

class Wsk_md_notify : public Wsk_metadata {
public:
    Wsk_md_notify(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "notification", 1) {}

    // Appends Wsk_notify entries to LIST (a Wsk_notifylist). Errors 2067, 2052, 2053, 2054,
    // 2066 name the file and line; the entries read before the error stay in LIST.
    Wsk_errp get_contents(Wsk_list *list) override;
    // An empty list writes the template alone; otherwise a first entry without comments
    // gets the template as its comment.
    Wsk_errp put_contents(Wsk_list *list) override;
    // A Wsk_notifyline with copies of LINE and COMMENTS.
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override;
    std::string format_comment(const void *entry) override;
    std::string format_entry(const void *entry) override;

    // Writes a new file: version line and the two template texts.
    Wsk_errp create_default_file();
    // The two template texts, filled in.
    static std::string create_default_string1();
    static std::string create_default_string2();
    // True when LIST's first entry has no comment lines.
    static bool first_entry_no_comment(Wsk_list *list);
    // Gives LIST's first entry the two template texts as its comment.
    static void first_entry_insert_default(Wsk_list *list);
};

// The nine event names, in the template's order.
extern const char *const wsk_notify_events[9];
