// The workspace handle. A workspace is a directory whose root holds the metadata directory
// Keystow_wsdata. A Wsk_workspace resolves the name a user gives into
//   wsname    the root as given, or its physical path (symbolic links resolved) when the
//             directory exists
//   absname   the absolute path (given by the caller, else wsk_abspath of wsname)
//   netpath   host:path from the mount table; the form that compare() uses
//   netname   the name stored in parent and children files: the automounter-independent
//             path when there is one, else netpath
// and makes the objects of its metadata files. The handle re-reads the file system for every
// question; only the creator, the default file-list program and the emptiness of the root
// are remembered.
//
// Ownership: every get_*/new_* out-parameter receives a new object owned by the caller.
// Errors are returned as Wsk_errp (null on success); warnings are printed at once.
//
// The members are defined in three modules: names and place here (wsk_workspace.cpp),
// parent and children links in wsk_links.cpp (classes in wsk_links.h), access control in
// wsk_access.cpp (wsk_access.h). Command locks, history, conflicts, notification and the
// creation, deletion and moving of workspaces are added as members by their own modules.
// Metadata writers use Wsk_metadata's operations, or a Wsk_md_lock_guard around a
// read-modify-write; set_writelocked/set_not_real are for the command-lock and
// not_real_warning callers.
//
// Adding a metadata file kind: give the class a constructor (Wsk_workspace *, const char
// *md_dir), declare a factory here and define it beside the class, in one line:
//     Wsk_errp Wsk_workspace::get_md_locks(std::unique_ptr<Wsk_md_locks> &out) { return make_md(out); }
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_list.h"
#include "wsk_path.h"

#define WSK_METADATA_DIR "Keystow_wsdata"

class Wsk_md_parent;
class Wsk_md_nqrparent;
class Wsk_md_children;
class Wsk_md_access;
class Wsk_wslist;
class Wsk_accesslist;
class Wsk_md_notify;
class Wsk_notifylist;
class Wsk_md_locks;
class Wsk_cmdlock;
class Wsk_cmdlocklist;
class Wsk_md_history;
class Wsk_md_cmdlog;
class Wsk_cmdlog;
class Wsk_md_args;
class Wsk_md_backupnew;
class Wsk_md_conflicts;
class Wsk_md_nametable;
class Wsk_md_nt_editlog;
class Wsk_delete_hold;

// A move cut short by a kill: its old and new roots; arrived when the new root is a whole
// workspace that records the move (the old name is then only what is left of it).
struct Wsk_move_leftover {
    std::string from, to;
    bool arrived = false;
};

class Wsk_workspace {
public:
    // Every name unset, the ordinary options (set_ws_options).
    Wsk_workspace();
    // The same, then set_name(NAME, null); its error goes to *ERR when given.
    explicit Wsk_workspace(const char *name, Wsk_errp *err = nullptr);
    Wsk_workspace(const Wsk_workspace &) = delete;
    Wsk_workspace &operator=(const Wsk_workspace &) = delete;
    virtual ~Wsk_workspace();

    // True when the last command lock taken through this object was a write lock.
    virtual bool is_writelocked() const;
    // The object of the file that records WS's parent (WS null: this workspace): the parent
    // file here, the nqrparent file for an older-environment workspace.
    virtual Wsk_errp new_md_parent(Wsk_workspace *ws, std::unique_ptr<Wsk_md_parent> &out);

    // --- names ---
    // Resolves every name from NAME; ABSNAME (when given) is taken as the absolute name.
    // Errors 1039 (current directory), 2049 (no network name), 2050 (no absolute name).
    Wsk_errp set_name(const char *name, const char *absname = nullptr);
    void set_netname(const char *name);
    void set_netpath(const char *name);
    // A workspace on a host that cannot be reached: wsname and netname are NAME as written,
    // no absolute name.
    void set_unreachable(const char *name);
    void set_def_flp(const char *name);
    void set_sccs_dir(const char *name);
    void set_pre_dir(const char *name);
    // File-list program "def.dir.flp", SCCS directory "SCCS", no prefix.
    void set_ws_options();
    // Older environment: "nqr.dir.flp", no SCCS directory, prefix "../Shared_Source/working".
    void set_nqr_options();
    void determine_metadata_dir();

    // Null when unset.
    const char *wsname() const { return cstr(wsname_); }
    const char *absname() const { return cstr(absname_); }
    const char *netname() const { return cstr(netname_); }
    const char *netpath() const { return cstr(netpath_); }
    const char *metadata_dir() const { return cstr(metadata_dir_); }
    const char *def_flp_simplename() const { return cstr(def_flp_simplename_); }
    const char *sccs_dir() const { return cstr(sccs_dir_); }
    const char *pre_dir() const { return cstr(pre_dir_); }

    // The first of wsname, netname, absname that begins with "/", else absname.
    const char *get_absname() const;
    // "<absolute name>/Keystow_wsdata" into BUF (WSK_PATH_MAX bytes); error 2078 without an
    // absolute name.
    Wsk_errp get_full_metadata_dir(char *buf) const;
    // Login name of the owner of the root directory (remembered); null when unknown.
    const char *get_creator();
    // Full path of the default file-list program (wsk_find_executable), else its simple
    // name; null when the workspace has none.
    const char *get_def_flp();

    // A plain Wsk_workspace with copies of the names and the emptiness bits.
    std::unique_ptr<Wsk_workspace> copy() const;
    // 1 for the same object or equal netpath (both unset counts as equal), else 0.
    int compare(const Wsk_workspace *other) const;
    void print() const;

    // --- existence and place ---
    // True when the names are set and the metadata directory exists, unless the tree is the
    // old side of a move that has arrived (moved_away).
    bool exists() const;
    // For a workspace that does not exist: error 2041 when nothing is there, warning 2610
    // and the not_real mark for a plain directory or file. A not_real workspace takes no
    // metadata writes (links, locks, records) and grants every access.
    Wsk_errp not_real_warning();
    bool is_not_real() const { return flags_ & not_real; }
    void set_not_real(bool on) { set_flag(not_real, on); }
    void set_writelocked(bool on) { set_flag(writelocked, on); }
    // True when the root holds no "s." file and no directory but Keystow_wsdata (a missing
    // workspace counts as empty, an unreadable root as not empty); remembered.
    bool root_is_empty();
    // True when PATH is the root or lies below it (tested against absname, then wsname and
    // netname when absolute); RELNAME (WSK_PATH_MAX bytes, optional) gets the part below the
    // root, "." for the root itself.
    bool is_under_ws(const char *path, char *relname = nullptr) const;
    // True when PATH (absolute inside the workspace, or relative to the root) lies in DIR, a
    // directory relative to the root ("." holds everything).
    bool is_under_dir(const char *dir, const char *path) const;

    // --- metadata files (one object per use, owned by the caller) ---
    // Each computes get_full_metadata_dir (its error is returned) and makes the object.
    Wsk_errp get_md_parent(std::unique_ptr<Wsk_md_parent> &out);        // wsk_links.h
    Wsk_errp get_md_nqrparent(std::unique_ptr<Wsk_md_nqrparent> &out);  // wsk_links.h
    Wsk_errp get_md_children(std::unique_ptr<Wsk_md_children> &out);    // wsk_links.h
    Wsk_errp get_md_access(std::unique_ptr<Wsk_md_access> &out);        // wsk_access.h

    template <class T> Wsk_errp make_md(std::unique_ptr<T> &out)
    {
        char dir[WSK_PATH_MAX];
        if (Wsk_errp e = get_full_metadata_dir(dir))
            return e;
        out = std::make_unique<T>(this, dir);
        return nullptr;
    }

    // --- parent and children links (wsk_links.cpp) ---
    // *OUT becomes a copy of the parent (the parent file's first entry, else the nqrparent
    // file's), or null when there is none or the workspace does not exist.
    Wsk_errp get_parent(std::unique_ptr<Wsk_workspace> &out);
    // The same without the nqrparent file.
    Wsk_errp get_wsk_parent(std::unique_ptr<Wsk_workspace> &out);
    // A new list of the children (empty when the workspace does not exist).
    Wsk_errp get_children(Wsk_list_ptr<Wsk_wslist> &out);
    // Error 2078 (EINVAL) when the netname cannot stand as a line of a parent or children
    // file: those files read "#" as a comment, a trailing backslash as a continuation and
    // cut blanks around a name, and a newline would split it.
    Wsk_errp check_link_name() const;
    // Records PARENT in the parent file (adds its netname). Nothing when either is not_real;
    // errors 2016 (this workspace missing), 2063 (one root inside the other), 2078 (a name
    // check_link_name refuses). Callers
    // remove_parent first: a second parent line would be added, and only the first counts.
    Wsk_errp set_parent(Wsk_workspace *parent);
    // Records CHILD in the children file. Nothing when either is not_real; errors 2016, 2078.
    Wsk_errp add_child(Wsk_workspace *child);
    // True when the children file names CHILD in any form (or cannot be read).
    bool names_child(const Wsk_workspace *child);
    // Removes the parent file, or the nqrparent file when there is no parent file.
    Wsk_errp remove_parent();
    // Removes CHILD's netname from the children file; a plain path that was not found is
    // tried again in its host:path form.
    Wsk_errp remove_child(Wsk_workspace *child);
    // Moves this workspace under NEW_PARENT (null: no parent). Order: old parent's children
    // file, new parent's children file, own parent file; a failure undoes the earlier steps.
    // With FORCE, failures to read the old parent, to leave its children file and to remove
    // the parent file are ignored. Errors 2018 (itself), 2063 (nested).
    Wsk_errp reparent(Wsk_workspace *new_parent, bool force);
    // Two blanks per DEPTH level, then the name (an older-environment branch is looked up
    // with ypmatch and printed as "NQR environment <name>@<host>" when that works).
    void print_wsname(int depth) const;
    Wsk_errp print_parent(bool recursive, int depth);
    Wsk_errp print_children(bool recursive, int depth);

    // --- access control (wsk_access.cpp) ---
    // *OUT: null when the workspace does not exist, else the file's entries (an empty list
    // for a missing file).
    Wsk_errp get_accesslist(Wsk_list_ptr<Wsk_accesslist> &out);
    // *GRANTED becomes 1 when USER may perform OPERATION here: a not_real workspace, an empty
    // or missing file and an operation without values grant; an operation without an entry
    // takes its built-in default (error 2034 when it has none).
    Wsk_errp access_granted(const char *operation, const char *user, int *granted);
    // Prints "<operation>   <blanks to column 29><values joined by :>" per entry; 2035 when
    // the workspace does not exist.
    Wsk_errp print_accesslist();

    // --- notification (wsk_notify.cpp) and event mail (wsk_mail.cpp) ---
    Wsk_errp get_md_notify(std::unique_ptr<Wsk_md_notify> &out);
    // *OUT: the notification entries (empty when the workspace does not exist), only those
    // subscribed to EVENT when one is given.
    Wsk_errp get_notifications(const char *event, Wsk_list_ptr<Wsk_notifylist> &out);
    Wsk_errp print_notifications();
    // Mails every entry of LIST: headers, EVENT_TEXT, "User:", PADDING blanks, the sender.
    // Failures are printed as warnings.
    void send_event_mail(Wsk_notifylist *list, const char *event_text, int padding);

    // --- command locks (wsk_cmdlock.cpp) ---
    Wsk_errp get_md_locks(std::unique_ptr<Wsk_md_locks> &out);
    Wsk_errp get_locks(Wsk_list_ptr<Wsk_cmdlocklist> &out);
    // TYPE 1 read, 2 write. Nothing for a not_real workspace (*OUT untouched); else the
    // lock line is added under the locks file's lock, or error 2021 lists the holders.
    Wsk_errp obtain_lock(int type, std::unique_ptr<Wsk_cmdlock> &out);
    Wsk_errp remove_stale_locks(Wsk_md_locks &md, Wsk_list_ptr<Wsk_cmdlocklist> &locks);
    // Deletes LOCK's line (the caller deletes the object).
    Wsk_errp release_lock(Wsk_cmdlock *lock);
    // Deletes the NUMBER-th line (1-based); nothing beyond the list.
    Wsk_errp release_lock(int number);
    // "<n>) <description>" per lock; *COUNT (when given) the number of locks.
    Wsk_errp print_locks(int *count);

    // --- history (wsk_history.cpp) ---
    Wsk_errp get_md_history(std::unique_ptr<Wsk_md_history> &out);
    Wsk_errp get_md_cmdlog(std::unique_ptr<Wsk_md_cmdlog> &out);
    // Finishes LOG with STATUS and appends it; nothing for a not_real workspace; write
    // errors are dropped.
    void write_cmdlog(Wsk_cmdlog *log, int status);
    Wsk_errp print_history();

    // --- args, backup list, conflicts (wsk_smallmd.cpp) ---
    Wsk_errp get_md_args(std::unique_ptr<Wsk_md_args> &out);
    Wsk_errp get_md_backupnew(std::unique_ptr<Wsk_md_backupnew> &out);
    Wsk_errp get_md_conflicts(std::unique_ptr<Wsk_md_conflicts> &out);

    // --- name table and its edit log (wsk_nametable.cpp) ---
    Wsk_errp get_md_nametable(std::unique_ptr<Wsk_md_nametable> &out);
    Wsk_errp get_md_nt_editlog(std::unique_ptr<Wsk_md_nt_editlog> &out);
    Wsk_errp get_conflicts(Wsk_list_ptr<Wsk_strlist> &out);
    Wsk_errp add_conflict(const char *name);
    Wsk_errp remove_conflict(const char *name);

    // --- creating, deleting, moving (wsk_wslife.cpp) ---
    // Errors 2015, 2063, 2078 (a name check_link_name refuses); makes the root and
    // Keystow_wsdata (0777 less the user's mask) with the default access-control and
    // notification files and, given PARENT, the parent link. Keystow_wsdata appears whole
    // (made aside and renamed into place): a kill leaves no workspace, only what
    // unfinished_creation finds.
    Wsk_errp create_ws(Wsk_workspace *parent = nullptr);
    // True when this name is no workspace but holds what a creation cut short left.
    bool unfinished_creation() const;
    // Removes that, and the root when nothing else is there.
    Wsk_errp drop_unfinished_creation();
    // Takes what a deletion holds (wsk_wslife.h); error 2021 when commands hold the workspace.
    Wsk_errp lock_for_delete(Wsk_delete_hold &hold);
    // Takes the hold itself, then deletes.
    Wsk_errp delete_ws(bool metadata_only);
    // With HOLD taken by lock_for_delete: unlinks parent and children, removes the tree
    // (Keystow_wsdata last) or only Keystow_wsdata, mails the workspace-delete subscribers.
    // HOLD is given back on every way out. Errors 2016, 2098.
    Wsk_errp delete_ws(bool metadata_only, Wsk_delete_hold &hold);
    // Renames the tree to DEST, or copies it across file systems, relinks parent and
    // children, removes the old tree, mails the workspace-move subscribers. Errors 2016,
    // 2015, 2078 (DEST's name refused by check_link_name), 2097, 1018, 1013, 2035.
    Wsk_errp move_ws(Wsk_workspace *dest);
    // True when this name is either end of a move that a kill cut short: OUT receives its old
    // and new roots and whether the new root is a whole workspace recording it (arrived).
    // Not arrived, the old tree is still the workspace. DEST_HINT (or null) is a new root to
    // look at as well, since after a rename nothing of the move is left at the old name.
    bool unfinished_move(const char *dest_hint, Wsk_move_leftover &out);
    // The old side of such a move while both trees hold metadata: no workspace any more.
    bool moved_away() const;
    // Ends that move: this tree stops being a workspace, parent and children are relinked to
    // DEST, this tree is removed. A rerun of the move and delete -f come here.
    Wsk_errp finish_move(Wsk_workspace *dest);
    // Error 2099: this tree is what is left of the move to TO.
    Wsk_errp leftover_error(const std::string &to) const;

protected:
    static const char *cstr(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

private:
    static constexpr unsigned not_real = 1, writelocked = 2, empty_known = 4, root_empty = 8;
    void set_flag(unsigned bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    Wsk_errp get_parent_from(bool with_nqr, std::unique_ptr<Wsk_workspace> &out);
    // Points each of FOLLOWERS' parent file at DEST, warning of those that cannot be.
    void relink_children(Wsk_workspace *dest, const std::vector<Wsk_workspace *> &followers);

    std::string wsname_;
    std::string absname_;
    std::string netname_;
    std::string netpath_;
    std::string metadata_dir_;
    std::string def_flp_simplename_;
    std::string def_flp_cmdname;
    std::string sccs_dir_;
    std::string pre_dir_;
    std::string creator_;
    unsigned flags_ = 0;
};

// A list whose data are objects of class T with copy() (returning a unique_ptr), compare(),
// print(). create_data makes a new T.
template <class T, class Derived> class Wsk_typed_list : public Wsk_list {
public:
    Wsk_list *new_list() const override { return new Derived; }
    void *create_data() const override { return new T; }
    void *copy_data(const void *d) const override { return d ? static_cast<const T *>(d)->copy().release() : nullptr; }
    void delete_data(void *d) const override { delete static_cast<T *>(d); }
    void print_data(const void *d) const override
    {
        if (d)
            static_cast<const T *>(d)->print();
    }
    int compare_datas(const void *a, const void *b) const override
    {
        if (!a || !b)
            return a == b;
        return static_cast<const T *>(a)->compare(static_cast<const T *>(b));
    }
    static T *item(const Wsk_listelem *e) { return static_cast<T *>(e->data); }
};

class Wsk_wslist : public Wsk_typed_list<Wsk_workspace, Wsk_wslist> {};

// Sets OUT (WSK_PATH_MAX bytes) to the innermost workspace root holding PATH ("" when none;
// "/" is never a root); the result has "." and ".." removed and is in automounter form when
// it has one.
void wsk_find_containing_ws(char *out, const char *path);
// The workspace a command works on: NAME, else KEYSTOW_WS, else the workspace holding the
// current directory; error 2001 when none applies. The workspace need not exist.
Wsk_errp wsk_determine_default_ws(const char *name, std::unique_ptr<Wsk_workspace> &out);
