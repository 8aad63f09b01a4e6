// ws_rewind: undoes the last ferryin or ferryout that changed a workspace. The source is the
// workspace's backup area (Keystow_wsdata/backup/files, seen as a workspace of its own), the
// destination the workspace: saved files come back, files listed in backup/new go, renames
// are turned back. The area is left as it was, so a second undo restores the same again.
//
// Files changed since that transaction (s-file, p-file or an edited clear file neither as
// it left them nor as the area has them) make it refuse before any change, unless -f. So do,
// even with -f, a backup area that lost its records and a file listed in backup/new that the
// transaction did not leave there.
//
// Exit status: 0 done (or nothing to do), 1 failed (decisions or actions included), 4
// conflicts counted.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "wsk_transaction.h"

class Wsk_undo : public Wsk_transaction {
public:
    Wsk_undo(int argc, char **argv);

    void command() override;
    void checked_out_status(Wsk_ws_file *, Wsk_ws_file *) override {}
    Wsk_errp decide(Wsk_file *f) override { return f->determine_undo_state(this); }
    int execute_action(Wsk_file *f) override { return f->execute_undo_action(this); }
    bool was_created(const char *name) const override { return created_.count(name) != 0; }
    bool takes_left_clear_files() const override { return true; }

    // A metadata-file entry with an action joins the files.
    void add_md_file(std::unique_ptr<Wsk_file> f);
    Wsk_workspace *backup_area() const { return area_.get(); }

protected:
    Wsk_errp parse_args() override;
    Wsk_errp determine_workspaces() override;
    Wsk_errp determine_files() override;
    bool should_block() override;
    const Command_texts &texts() const override;
    bool report_problems(Wsk_file *, bool) override { return false; }
    std::vector<Notified_event> notified_events() const override;
    void setup_notification(const char *user) override;
    // "Workspace: " and the workspace (an undo has no parent line: its parent is unset).
    void print_child_ws() override;
    // The actions, then the directories the undone transaction made that are empty again go.
    Wsk_errp execute_actions() override;

    void end_backup_record() override;

private:
    // Refuses (naming each file) when files changed since the transaction being undone, or
    // when a killed transaction left the area to an earlier one; -f undoes all the same.
    Wsk_errp check_later_work();

    bool force_ = false;
    bool refused_ = false;
    bool undoes_interrupted_ = false;  // the area is that of a transaction that was killed

    std::unique_ptr<Wsk_workspace> workspace_, area_;
    std::vector<std::string> created_order_;
    std::set<std::string> created_;
};
