// ferryout: copies a child workspace's changes (the source) up into its parent (the
// destination). It never merges in the parent: when the parent holds changes the child has
// not taken, or files in the way are checked out or unresolved, it is blocked, names the
// ferryin that must come first (runs it with -b) and keeps the comment in ferryout.cmt.
//
// Exit status: 0 done, 1 failed, 2 blocked, 3 blocked and the needed ferryin was run,
// 4 blocked and that ferryin left conflicts.
#pragma once
#include <string>

#include "wsk_transaction.h"

class Wsk_ferryout : public Wsk_transaction {
public:
    Wsk_ferryout(int argc, char **argv);
    ~Wsk_ferryout() override;

    void command() override;
    void checked_out_status(Wsk_ws_file *to, Wsk_ws_file *from) override;
    int get_new_in_to_msg() const override { return st_exists_in_parent_only; }
    int get_chgd_in_to_only_msg() const override { return st_changed_in_parent_only; }
    int get_name_chgd_in_to_only_msg() const override { return st_renamed_in_parent_only; }

protected:
    Wsk_errp parse_args() override;
    Wsk_errp determine_workspaces() override;
    Wsk_errp propagate() override;
    bool should_block() override;
    const Command_texts &texts() const override;
    bool report_problems(Wsk_file *, bool) override { return false; }
    std::vector<Notified_event> notified_events() const override;

private:
    // Names (or with -b runs) the ferryin of the parent's changed, renamed and new files.
    Wsk_errp ferryin();
    // The comment from standard input (asked for on a terminal).
    void read_comment();
    void save_comments();

    bool run_ferryin_ = false;
    std::string child_arg_;  // the child as the user named it
    int start_dir_fd_ = -1;
    std::string start_dir_;  // kept when directories cannot be changed by descriptor
};
