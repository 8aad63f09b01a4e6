// Resolving one file that a ferryin left in conflict: the child's, parent's and ancestor's
// texts are extracted into temporary files beside the clear file (each name the clear file's
// path and a nine-character suffix, made with mkstemp), and the conflict ends by accepting a
// side or checking in a merged result. Every SCCS command runs from an argument vector.
#pragma once
#include <memory>
#include <string>

#include "wsk_err.h"
#include "wsk_list.h"

class Wsk_workspace;
class Wsk_ws_file;
class Wsk_conflict;
class Wsk_md_history;

class Wsk_resolve {
public:
    // Progress text (finished message, flag 1) before long steps.
    using Callback = void (*)(const char *text, int flag);

    Wsk_resolve();
    ~Wsk_resolve();
    Wsk_resolve(const Wsk_resolve &) = delete;
    Wsk_resolve &operator=(const Wsk_resolve &) = delete;

    // Prepares FILE (relative to WS's root, or absolute) of the conflicts list: reads the
    // conflict record, makes the temporary names and exports them. A record without a child
    // SID means the conflict is gone: the file leaves the conflicts file and *RESOLVED is 1.
    Wsk_errp set_names(const char *file, Wsk_workspace *ws, int *resolved);
    // The same for temporary files that exist already (ANCESTOR may be null).
    Wsk_errp set_names(const char *file, const char *ancestor, const char *child, const char *parent,
                       const char *merged, Wsk_workspace *ws);

    Wsk_errp materialize_tmpfiles(int *resolved);
    // Nothing for a checked-out file; error 2062 for a writable clear file without p-file.
    Wsk_errp materialize_child(int *resolved);
    Wsk_errp materialize_parent();
    Wsk_errp materialize_ancestor();

    // The p-file exists.
    bool is_lentout() const;
    // The leaf of the branch holding SID (checked for form first).
    Wsk_errp find_leaf(const std::string &sid, std::string &leaf);

    Wsk_errp change_default_sid();
    Wsk_errp checkout();
    Wsk_errp uncheckout();
    // COMMENT goes to delta as it is, as one argument.
    Wsk_errp checkin(const char *comment, Callback cb);

    Wsk_errp accept_parent(Callback cb);
    Wsk_errp accept_child(bool do_checkin, Callback cb);
    Wsk_errp commit_merge(bool do_checkin, Callback cb);
    std::string accept_child_def_comment() const;
    std::string merge_def_comment() const;

    // Logs "ACTION: relname" into HISTORY (when given), drops the file from the conflicts
    // file, removes the temporary files and clears the record in the s-file.
    Wsk_errp clean_up(Wsk_md_history *history, const char *action);
    void remove_tmpfiles();
    // Leaves the temporary files to another object naming them: this one removes nothing.
    void disown_tmpfiles() { have_tmpnames_ = false; }

    Wsk_errp print_child_history();
    Wsk_errp print_parent_history();
    void setenvs() const;

    const std::string &path() const { return path_; }
    const char *relname() const { return path_.c_str() + relname_offset_; }
    const std::string &sfile() const { return sfile_; }
    const std::string &parent_tmp() const { return parent_tmp_; }
    const std::string &child_tmp() const { return child_tmp_; }
    const std::string &merged_tmp() const { return merged_tmp_; }
    // Empty without an ancestor.
    const std::string &ancestor_tmp() const { return ancestor_tmp_; }
    bool has_ancestor() const;
    // The record read last names a child delta.
    bool in_conflict() const;
    Wsk_conflict *conflict() const { return conflict_.get(); }
    Wsk_workspace *workspace() const { return workspace_; }

private:
    // The clear file's path (FILE relative to WS's root, or absolute) and its SCCS names.
    // Errors 2006 and 2633 for a name that is no file of WS: above its root, in its metadata,
    // or through a symbolic link.
    Wsk_errp set_path(const char *file, Wsk_workspace *ws);
    Wsk_errp read_conflict();
    Wsk_errp make_tmpnames();
    Wsk_errp get_into(const std::string &sid, const std::string &out);
    // Runs the SCCS command ARGS in the clear file's directory, standard output on OUT_FD as
    // run_argv takes it. A failed one is judged for a full disk (full_disk_or), and what it
    // left goes: its dead z-file, its half-written x-file, a d-file it made.
    Wsk_errp run_in_dir(std::initializer_list<std::string> args, int out_fd = -1) const;
    // ERR, a failed SCCS command, becomes (printed first) error 1008 with ENOSPC or EROFS when
    // the file system it wrote on has no room left for a copy of the s-file and its lock.
    Wsk_errp full_disk_or(Wsk_errp err) const;
    Wsk_errp sccs_admin_clear_default() const;
    Wsk_errp rename_into_clear(const std::string &from, int msg);
    Wsk_errp print_history(const std::string &sid);
    // Keystow_wsdata/resolving names the file while resolve has it checked out for a check-in:
    // a run killed then leaves it, and the next run gives the checkout up and starts the file
    // again.
    std::string checkout_mark() const;
    void take_back_killed_checkout();

    std::string path_;
    std::size_t relname_offset_ = 0;
    std::string dir_;
    std::string sfile_;
    std::string pfile_;
    std::string parent_tmp_, ancestor_tmp_, merged_tmp_, child_tmp_;
    std::unique_ptr<Wsk_ws_file> ws_file;
    std::unique_ptr<Wsk_conflict> conflict_;
    Wsk_workspace *workspace_ = nullptr;
    bool materialized_ = false;
    bool have_tmpnames_ = false;
};

// The workspace's conflicts, sorted; null (after ERRFN got the error) for a missing
// workspace or a read error, null for none.
Wsk_strlist_ptr resolve_get_conflicts(Wsk_workspace *ws, void (*errfn)(Wsk_errp));
