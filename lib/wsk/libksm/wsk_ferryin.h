// ferryin: brings the changes of a parent workspace (the source) into a child (the
// destination), which it creates when it does not exist yet. With -n it only shows what it
// would do.
#pragma once
#include "wsk_transaction.h"

class Wsk_ferryin : public Wsk_transaction {
public:
    using Wsk_transaction::Wsk_transaction;

    void command() override;
    void checked_out_status(Wsk_ws_file *to, Wsk_ws_file *from) override;
    int get_new_in_to_msg() const override { return st_exists_in_child_only; }
    int get_chgd_in_to_only_msg() const override { return st_changed_in_child_only; }
    int get_unresolved_in_from_msg() const override { return st_unresolved_in_parent; }
    int get_lentout_in_from_msg() const override { return st_checked_out_in_parent; }
    int get_lentout_in_to_msg() const override { return st_checked_out_in_child; }
    int get_name_chgd_in_to_only_msg() const override { return st_renamed_in_child_only; }

protected:
    Wsk_errp parse_args() override;
    // The base form, then error 2610 when the named workspace does not exist.
    Wsk_errp parse_dashp_arg(const char *name) override;
    Wsk_errp determine_workspaces() override;
    bool should_block() override;
    const Command_texts &texts() const override;
    bool report_problems(Wsk_file *f, bool print) override;
    std::vector<Notified_event> notified_events() const override;

private:
    bool has_operands() const { return first_operand_ < argc_; }
};
