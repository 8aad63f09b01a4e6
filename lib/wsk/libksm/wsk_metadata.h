// Base of every metadata file in a workspace's Keystow_wsdata directory, and the file lock.
//
// File format: the first line is "VERSION <n>"; every later line is one entry. When read
// through get_contents, a line ending in a backslash continues on the next line, text from
// the first "#" on is a comment, and blank lines are comments; the comments gathered since
// the last entry are handed to parse with the next entry. Physical lines are read in pieces
// of at most 1,023 characters.
//
// A file kind is a class derived from Wsk_metadata that says
//   - how a line becomes an entry (parse; the base keeps a malloc'd copy of the line, so a
//     base-class file reads as a Wsk_strlist),
//   - how an entry becomes text again (format_comment, format_entry; only needed when the
//     kind is rewritten whole with put_contents),
//   - how an older version is converted (conversion; the base refuses with 2047),
//   - its name and version (constructor arguments).
// Its objects are made by the workspace's factories (Wsk_workspace::get_md_*), one object per
// use; the caller owns it. A new kind only needs a constructor taking (workspace, metadata
// directory) and a factory on Wsk_workspace built with Wsk_workspace::make_md.
//
// Writing:
//   put_contents   whole rewrite through "<path>.tmp" and rename; the file must exist
//   add_line       append one line unless an equal line is present (creates the file);
//                  a line holding a newline is refused (2078, EINVAL)
//   append_vector  append lines without looking for duplicates (creates the file)
//   delete_line    drop every line equal to the given one, through "<path>.tmp" (in place
//                  when the disk has no room for it)
// Every operation takes the file's lock for its duration. A caller that reads, changes and
// writes as one step brackets the steps with lock()/unlock(); the operations nest inside.
//
// Modes: a file made by these operations gets 0666 less the user's saved mask (umask_get);
// a rewrite (put_contents, delete_line) keeps the permission bits of the file it replaces.
//
// The lock is the symbolic link "<path>.lock", whose target records the holder as
// "<host>:<pid>:<serial>". A lock of a process of this host is broken at once when that
// process is gone and never while it lives; any other lock (another host, or no recorded
// holder) is broken once it is 15 seconds old by the file server's clock. unlock removes the
// link only while it still names the holder that took it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_list.h"

class Wsk_workspace;

class Wsk_metadata {
public:
    // PATH becomes "<md_dir>/<name>".
    Wsk_metadata(Wsk_workspace *workspace, const char *md_dir, const char *name, int version);
    Wsk_metadata(const Wsk_metadata &) = delete;
    Wsk_metadata &operator=(const Wsk_metadata &) = delete;
    // Closes an open stream; a lock still held stays on disk.
    virtual ~Wsk_metadata();

    // Reads the file and appends every entry that parse returns to LIST (add_new_data). A
    // missing file is no error and leaves LIST unchanged. Errors: those of open, 2027 for a
    // continuation on the last line, parse's own, the close error.
    virtual Wsk_errp get_contents(Wsk_list *list);
    // Rewrites the whole file from LIST (null: nothing): version line, then for each entry
    // format_comment and format_entry. Errors 2702 (no file), 1017, 1018, write errors.
    virtual Wsk_errp put_contents(Wsk_list *list);
    // The version line and LINES through "<path>.tmp" renamed over the file (made when
    // missing); the caller holds the lock.
    Wsk_errp replace_lines(const std::vector<const char *> &lines);
    // Appends LINE and a newline unless an equal line is present; a missing file is created
    // with its version line. Null or empty: nothing.
    virtual Wsk_errp add_line(const char *line);
    // One logical line (comments cut off) to *ENTRY (null: no entry). COMMENTS holds the
    // comment lines gathered since the last entry; they are cleared after the call, so keep
    // copies. The base stores a malloc'd copy of LINE and ignores the comments.
    virtual Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments);
    // Called by the version check for a file older than the class; file_version() holds the
    // file's version. The base gives error 2047.
    virtual Wsk_errp conversion();
    // Appends COUNT lines (null elements skipped), each with a newline; creates the file.
    virtual Wsk_errp append_sized_vector(const char *const *lines, int count);
    // The same for a null-terminated vector.
    virtual Wsk_errp append_vector(const char *const *lines);
    // Text written ahead of / for ENTRY by put_contents, newlines included; "" writes nothing.
    // The base texts say that the class must provide its own.
    virtual std::string format_comment(const void *entry);
    virtual std::string format_entry(const void *entry);

    // Removes every line equal to LINE (version line aside); *FOUND (when given) becomes 1
    // when a line went, else 0. With nothing removed the file is not touched. Null or empty
    // LINE: nothing, *FOUND unchanged.
    Wsk_errp delete_line(const char *line, int *found);
    // Unlinks the file; a missing file is no error (1019 otherwise).
    Wsk_errp remove();
    bool exists() const;
    // "<metadata dir name>/<name>" into BUF (WSK_PATH_MAX bytes): the name below the root.
    char *get_relname(char *buf) const;

    // Nesting lock: the first lock() takes the link, the matching last unlock() removes it.
    Wsk_errp lock();
    void unlock();

    // MODE "r"/"r+": an existing file is opened and its version checked; a missing file
    // leaves stream() null (no error). "w": emptied or created, version line written. "a":
    // created when missing, version checked (an empty file gets the version line),
    // positioned at the end. Errors 1001, 1017, 1025 and those of the version check.
    Wsk_errp open(const char *mode);
    Wsk_errp close();
    Wsk_errp write_vernum();
    Wsk_errp write_vernum(FILE *stream, const char *filename);
    // Reads and checks the first line of the open stream; an empty file opened for writing
    // is given the class's version line.
    Wsk_errp check_vernum();
    // 2008 without "VERSION" and a blank, conversion() for an older file, 2046 for a newer.
    Wsk_errp check_vernum_string(const char *line);

    const char *path() const { return path_.c_str(); }
    const char *name() const { return name_.c_str(); }
    Wsk_workspace *workspace() const { return workspace_; }
    int version() const { return version_; }
    int file_version() const { return file_version_; }
    int lock_count() const { return lock_count_; }
    FILE *stream() const { return stream_; }

protected:
    // Mode for a new file: 0666 less the user's saved mask (umask_get, and wsk_child_umask).
    static int create_mode();
    // Writes TEXT to the open stream (error names the file).
    Wsk_errp write_text(const std::string &text);

    std::string path_;
    std::string name_;
    Wsk_workspace *workspace_;
    int version_;
    int file_version_ = -1;
    int lock_count_ = 0;
    FILE *stream_ = nullptr;

private:
    // delete_line without a temporary file: the kept lines are written over the file, which
    // is cut to their length (used when the disk has no room for the copy).
    Wsk_errp delete_line_in_place(const char *line);

    bool read_only_ = false;
    std::string holder_;  // the lock link's target while we hold it
};

// Holds OBJ's lock for a scope: check error() after construction.
class Wsk_md_lock_guard {
public:
    explicit Wsk_md_lock_guard(Wsk_metadata &obj) : obj_(obj), err_(obj.lock()), locked_(!err_) {}
    ~Wsk_md_lock_guard()
    {
        if (locked_)
            obj_.unlock();
    }
    Wsk_md_lock_guard(const Wsk_md_lock_guard &) = delete;
    Wsk_md_lock_guard &operator=(const Wsk_md_lock_guard &) = delete;
    Wsk_errp error() { return std::move(err_); }
    bool failed() const { return !locked_; }

private:
    Wsk_metadata &obj_;
    Wsk_errp err_;
    bool locked_;
};

// True when OBJ's file can be opened for appending (a missing file is created with its
// version line); the open's error is dropped.
bool ok_for_write(Wsk_metadata *obj);

// Takes the lock LOCKNAME for TARGET (TARGET only names the file in messages): creates the
// symbolic link LOCKNAME whose target is this process's holder text, waiting while another
// holder is live (see the top of this file; STALE_SECONDS <= 0 means 15). *HOLDER (when
// given) receives the text written. Errors 1014 (TARGET), 1015, 1016.
Wsk_errp wsk_file_lock(const char *target, const char *lockname, int stale_seconds,
                       std::string *holder = nullptr);
// Removes LOCKNAME when its target is HOLDER; true when it did.
bool wsk_file_unlock(const char *lockname, const std::string &holder);

// While one lives, a lock's wait ends at any signal noted since the outermost signal note
// began, not only at one noted during the wait (a command that ends at every signal: a signal
// that came just before the wait began must not leave it waiting for a live holder).
class Wsk_lock_wait_ends_at_any_signal {
public:
    Wsk_lock_wait_ends_at_any_signal();
    ~Wsk_lock_wait_ends_at_any_signal();
    Wsk_lock_wait_ends_at_any_signal(const Wsk_lock_wait_ends_at_any_signal &) = delete;
    Wsk_lock_wait_ends_at_any_signal &operator=(const Wsk_lock_wait_ends_at_any_signal &) = delete;

private:
    bool before_;
};

// The wait between two looks at a live lock (default: 50 ms). Tests replace it;
// null restores the default.
using Wsk_lock_wait_fn = void (*)(const char *lockname);
void wsk_file_lock_set_wait(Wsk_lock_wait_fn fn);
