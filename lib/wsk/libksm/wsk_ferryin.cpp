/*
 * Drives a transaction whose source is the parent and whose destination is the child, as overrides
 * of Wsk_transaction. Option parsing settles child_, first_operand_ and, with -p, parent_;
 * determine_workspaces relies on all three when it creates the child or takes the recorded parent,
 * and then sets source_ and destination_. report_problems holds back single files, while
 * should_block can stop the whole run. At the end command turns the failures and counted conflicts
 * into the exit status, which ferryout reads when it runs this program.
 */
#include "wsk_ferryin.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_access.h"
#include "wsk_links.h"
#include "wsk_notify.h"
#include "wsk_path.h"
#include "wsk_usage.h"

const Wsk_transaction::Command_texts &Wsk_ferryin::texts() const
{
    // Built once and returned by reference, so it has to be static. The entries are positional: a
    // new text must go in at the place its field has in Command_texts.
    static const Command_texts t{"ferryin",
                                 wsk_ferryin_usage,
                                 KSM_USAGE,
                                 KSM_FERRYIN_NOTHING_TO_DO,
                                 KSM_FERRYIN_WOULD_CONTENTS,
                                 KSM_FERRYIN_CONTENTS,
                                 KSM_FERRYIN_WOULD_NAMES,
                                 KSM_FERRYIN_NAMES,
                                 KSM_FERRYIN_NOTHING_DONE};
    return t;
}

Wsk_errp Wsk_ferryin::parse_args()
{
    const char *child_name = nullptr;
    if (Wsk_errp e = take_options("+nw:p:f:c:m:qvgCB", 'C', &force_conflicts_, &child_name))
        return e;
    // optind points past the options only once take_options has returned. has_operands() compares
    // this index with argc_, so it must be set before the test below and before
    // determine_workspaces.
    first_operand_ = optind;
    if (Wsk_errp e = wsk_determine_default_ws(child_name, child_))
        return e;
    if (!has_operands() && flp_programs_.empty())
        parse_dasha_arg(child_.get());
    return nullptr;
}

Wsk_errp Wsk_ferryin::parse_dashp_arg(const char *name)
{
    if (Wsk_errp e = Wsk_transaction::parse_dashp_arg(name))
        return e;
    if (parent_->exists())
        return nullptr;
    // The parent and its flag are dropped together, because determine_workspaces takes
    // dashp_given_ as proof that parent_ can serve as the source of a new child.
    parent_.reset();
    dashp_given_ = false;
    return wsk_make_err(WSK_E_DASHP_NOT_WORKSPACE, 0, libksm_text(KSM_DASHP_NOT_WS), name);
}

Wsk_errp Wsk_ferryin::determine_workspaces()
{
    bool reparenting = false;
    if (!child_->exists()) {
        if (!dashp_given_)
            return wsk_make_err(WSK_E_CHILD_NOT_WORKSPACE, 0, libksm_text(KSM_CHILD_NOT_WS), name_of(child_.get()));
        if (!has_operands() && flp_programs_.empty())
            return wsk_make_err(WSK_E_CREATE_NEEDS_FILES, 0, "%s", libksm_text(KSM_CREATE_NEEDS_FILES));
        // Set in a preview too, although nothing is made then: the access check and the repair of
        // the parent's link below must both treat the child as new.
        child_created_ = true;
        if (!preview_) {
            // The child appears with its parent link; the parent's link follows.
            if (Wsk_errp e = child_->create_ws(parent_.get()))
                return e;
            if (Wsk_errp e = parent_->add_child(child_.get()))
                return e;
        }
        child_root_empty_ = child_->root_is_empty();
    } else if (Wsk_errp e = take_parent(false, {KSM_NO_PARENT, KSM_PARENT_NOT_WS, KSM_PARENT_NOT_MOUNTED, KSM_DASHP_DIFFERS}, &reparenting)) {
        return e;
    }
    source_ = parent_.get();
    destination_ = child_.get();

    // Only a child that existed before is checked under "ferryin-to"; for one this run creates,
    // null is passed in place of that name.
    if (Wsk_errp e = check_transaction_access("ferryin-from", child_created_ ? nullptr : "ferryin-to", reparenting))
        return e;
    // A child whose making was cut short before its parent named it is named now.
    if (!child_created_ && !preview_ && !reparenting && !parent_->names_child(child_.get()))
        if (Wsk_errp e = parent_->add_child(child_.get()))
            e->print();
    return nullptr;
}

// The four conflict lists only inform, since ferryin can merge the files they name. Duplicates
// alone stop the run, so the result of print_duplicates decides.
bool Wsk_ferryin::should_block()
{
    blocks_.print_to_conflict_add_list(name_of(child_.get()));
    blocks_.print_from_conflict_add_list(name_of(parent_.get()));
    blocks_.print_to_conflict_remove_list(name_of(child_.get()));
    blocks_.print_from_conflict_remove_list(name_of(parent_.get()));
    if (!blocks_.print_duplicates())
        return false;
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, libksm_text(KSM_FERRYIN_BLOCKED), base_cmd());
    blocked_ = true;
    return true;
}

// Any nonzero checkout state is listed here, on either side; ferryout's version picks out
// particular states.
void Wsk_ferryin::checked_out_status(Wsk_ws_file *to, Wsk_ws_file *from)
{
    if (to->checked_out)
        blocks_.add_to_co_list(to->name());
    if (from->checked_out)
        blocks_.add_from_co_list(from->name());
}

// Returns whether F must be left alone. All tests run even after one has failed, so a single call
// with PRINT set can issue several warnings for the same file.
bool Wsk_ferryin::report_problems(Wsk_file *f, bool print)
{
    bool problem = false;
    Wsk_ws_file &from = *f->from, &to = *f->to;
    if (!from.compatible_filetypes(&to)) {
        problem = true;
        if (print) {
            issue_warning(WSK_E_CROSS_TYPE_FILE, 0, libksm_text(KSM_CROSS_TYPE_FILE), from.name(),
                          from.filetype()->get_string(), name_of(parent_.get()), to.filetype()->get_string(),
                          name_of(child_.get()));
            count(st_cross_type);
        }
    }
    // The answer depends on PRINT here: the printing call warns but does not hold the file back
    // for this reason, while the silent call reports a problem. The two calls can therefore differ
    // for the same file.
    if (from.checked_out == 2 || from.checked_out == 4) {
        if (print)
            issue_warning(WSK_E_CHECKED_OUT_IN_PARENT, 0, libksm_text(KSM_CHECKED_OUT_IN_PARENT), from.name(),
                          name_of(parent_.get()));
        else
            problem = true;
    }
    // A checkout in the child matters only when the contents would change. With state 3, a file
    // that is merely renamed passes, while one to be updated is held back.
    if (f->contents_state != Wsk_file::no_contents && (to.checked_out == 3 || to.checked_out == 4)) {
        problem = true;
        if (print) {
            issue_warning(WSK_E_CHECKED_OUT_IN_CHILD, 0, libksm_text(KSM_CHECKED_OUT_IN_CHILD), to.name(),
                          name_of(child_.get()));
            count(get_lentout_in_to_msg());
        }
    }
    if (from.unresolved) {
        problem = true;
        if (print) {
            issue_warning(WSK_E_UNRESOLVED_FILE, 0, libksm_text(KSM_UNRESOLVED_FILE), from.name(),
                          name_of(parent_.get()));
            count(get_unresolved_in_from_msg());
        }
    }
    if (to.unresolved) {
        problem = true;
        if (print) {
            issue_warning(WSK_E_UNRESOLVED_FILE, 0, libksm_text(KSM_UNRESOLVED_FILE), to.name(), name_of(child_.get()));
            // A file unresolved on both sides gets two warnings but is counted once, by the
            // parent's branch above.
            if (!from.unresolved)
                count(get_unresolved_in_from_msg());
        }
    }
    return problem;
}

void Wsk_ferryin::command()
{
    // A failure outranks conflicts: a run with one failed file and two conflicts exits with 1, the
    // same run without the failure with 4.
    if (run_failed())
        exit_status_ = 1;
    else
        exit_status_ = counts_[st_conflict] > 0 ? 4 : 0;  // a preview: conflicts it would make
    finish_command(child_.get(), parent_.get());
}

std::vector<Wsk_transaction::Notified_event> Wsk_ferryin::notified_events() const
{
    return transaction_events("ferryin-from", "ferryin-to");
}
