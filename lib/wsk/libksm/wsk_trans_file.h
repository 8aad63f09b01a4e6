// One file of a transaction: its views in the source (from) and the destination (to), the
// decision taken for it and the outcome of its action.
//
// The decision compares the two s-files: first their heads byte for byte (identical up to the
// end of the newest delta entry means unchanged), else an analysis run of the s-file merge
// (compare only) that tells which side changed, which was renamed and which is in conflict.
// On the way it fills the transaction's blocking lists and brings both conflicts files in line
// with what the s-files record.
#pragma once
#include <list>
#include <memory>
#include <string>

#include "wsk_err.h"
#include "wsk_sfilemeld.h"
#include "wsk_ws_file.h"

class Wsk_smart_copy;

class Wsk_transaction;

class Wsk_file {
public:
    enum Contents { no_contents = 0, create = 1, update = 2, conflict = 3, remove = 4, restore = 5 };
    enum Name { no_name = 0, rename = 1, rename_conflict = 2, restore_name = 3 };
    enum Quick { quick_not_done = 0, quick_same = 1, quick_differs = 2 };

    Wsk_file(std::unique_ptr<Wsk_ws_file> from_view, std::unique_ptr<Wsk_ws_file> to_view);
    virtual ~Wsk_file();
    Wsk_file(const Wsk_file &) = delete;
    Wsk_file &operator=(const Wsk_file &) = delete;

    // Copies of both views, the pre-rename name, the states and the bits but to_unresolved;
    // no merge, no errors.
    std::unique_ptr<Wsk_file> copy() const;
    // 1 when both pairs of views compare equal and so do the two states and cross_type.
    int compare(const Wsk_file *other) const;
    // "From: " and "To: " with each present view's dump, then five lines of bits and the
    // pre-rename name, on standard output.
    void print() const;

    // --- decisions ---
    Wsk_errp determine_prop_state(Wsk_transaction *t);
    Wsk_errp sfilemeld_quick_check(Wsk_transaction *t);
    Wsk_errp check_for_rename_candidate(Wsk_transaction *t);
    Wsk_errp determine_contents_state(Wsk_transaction *t);
    Wsk_errp determine_name_state(Wsk_transaction *t);
    bool has_action() const;
    // The undo's decision: the source is the backup area, the destination the workspace.
    // Restore what the area saved, remove what the undone transaction created, give a file
    // renamed since its saving its old name back.
    virtual Wsk_errp determine_undo_state(Wsk_transaction *t);

    // --- actions ---
    // 1 when the action failed (its errors stay in contents_err and name_err).
    int execute_prop_action(Wsk_transaction *t);
    Wsk_errp prop_from_new(Wsk_transaction *t);
    Wsk_errp prop_from_chg(Wsk_transaction *t);
    Wsk_errp prop_both_chg(Wsk_transaction *t);
    Wsk_errp prop_nh_automerge(Wsk_transaction *t);
    Wsk_errp prop_update_name(Wsk_transaction *t) { return rename_file(t); }
    Wsk_errp prop_conflict_name(Wsk_transaction *t);
    Wsk_errp rename_file(Wsk_transaction *t);
    // 1 when the undo action failed (as execute_prop_action).
    int execute_undo_action(Wsk_transaction *t);
    virtual Wsk_errp undo_remove(Wsk_transaction *t);
    virtual Wsk_errp undo_restore(Wsk_transaction *t);
    Wsk_errp undo_restore_name(Wsk_transaction *t) { return rename_file(t); }
    // Saves the destination's s-file (with p-file and clear file when checked out) and its
    // name-table records in the backup area, once per transaction.
    Wsk_errp make_backup(Wsk_transaction *t);

    // Keeps the analysis merge aside (rename matching splits a file) and gives it back.
    std::unique_ptr<Wsk_sfilemeld> take_merge() { return std::move(merge_); }
    void put_merge(std::unique_ptr<Wsk_sfilemeld> m) { merge_ = std::move(m); }

    std::string pre_rename_name;  // empty: none
    std::unique_ptr<Wsk_ws_file> from;
    std::unique_ptr<Wsk_ws_file> to;
    int quick = quick_not_done;
    int contents_state = no_contents;
    int name_state = no_name;
    // (the flags together: a record per file)
    bool cross_type = false;
    bool backed_up = false;
    bool no_common_ancestor = false;
    bool rename_candidate = false;
    bool rename_matched = false;
    bool smids_may_change = false;
    bool to_unresolved = false;
    bool nh_automerge = false;
    Wsk_errp contents_err;
    Wsk_errp name_err;
    // The source's s-file as the decision of a create read it (or a rewrite ahead that found
    // none needed), for the copy (null: read again).
    std::unique_ptr<Wsk_smart_copy> source_read;
    // The name-history rewrite of a create's source made ahead of its action
    // (Wsk_sources_ahead) from source_read or its own read: its error, else the new bytes; or,
    // UNCHANGED, the source checked and found to need none.
    struct Rewritten_ahead {
        Wsk_errp err;
        std::string written;
        bool unchanged = false;
    };
    std::unique_ptr<Rewritten_ahead> rewritten_ahead;

private:
    // Runs the analysis merge once per decision (CHECK_CONFLICTS when it is first made).
    Wsk_errp analyse(Wsk_transaction *t, bool check_conflicts);
    void update_conflicts_entry(Wsk_transaction *t, Wsk_ws_file *view, bool source);
    // The merge in update mode into the destination s-file; SmIDs that change move in the
    // destination's name table.
    Wsk_errp run_update_merge(Wsk_transaction *t, unsigned flags, unsigned flags2);
    std::unique_ptr<Wsk_sfilemeld> merge_;
};

// Names taken in the destination are skipped by appending ".1" (x, x.1, x.1.1, ...); *SUFFIX
// receives what was appended. Error 2051 for a path prefix that is not a directory.
Wsk_errp find_free_name(const char *path, std::string *suffix);

// Beside a transaction's actions: the creates whose source s-file lacks its name in its name
// history have it rewritten, as their actions would, each under its z-file lock, ahead of
// the actions on a few threads (each SCCS directory on one). An action waits for its
// file's result and takes it (same lines, same errors); a create not rewritten ahead is left
// to its action. Only for many such creates; none for a preview. A source the decision did not
// keep is read on the thread. The threads keep at most a few hundred files and a few MiB of
// bytes ahead of the actions; the end stops them after the file each is at.
class Wsk_sources_ahead {
public:
    Wsk_sources_ahead(Wsk_transaction *t, const std::list<std::unique_ptr<Wsk_file>> &files);
    ~Wsk_sources_ahead();
    Wsk_sources_ahead(const Wsk_sources_ahead &) = delete;
    Wsk_sources_ahead &operator=(const Wsk_sources_ahead &) = delete;
    // Waits until a thread has rewritten F's source or found it needs none, while one runs.
    void wait_for(const Wsk_file *f);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
