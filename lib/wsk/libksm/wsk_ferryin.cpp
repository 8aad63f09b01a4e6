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
#include "wsk_trans_msgs.h"
#include "wsk_usage.h"

namespace {

const char *name_of(const Wsk_workspace *ws)
{
    const char *n = ws ? ws->wsname() : nullptr;
    return n ? n : "";
}

const char *base_cmd()
{
    const char *b = wsk_get_base_cmdname();
    return b ? b : "ferryin";
}

}  // namespace

void Wsk_ferryin::usage()
{
    std::fflush(stdout);
    std::fprintf(stderr, libksm_text(msg_usage), base_cmd(), wsk_ferryin_usage());
    std::exit(1);
}

Wsk_errp Wsk_ferryin::parse_args()
{
    const char *child_name = nullptr;
    opterr = 0;
    optind = 1;
    int c;
    // Options end at the first operand, and argv keeps its order (the history shows it).
    while ((c = ::getopt(argc_, argv_, "+nw:p:f:c:m:qvgCB")) != -1) {
        Wsk_errp err;
        if (c == 'C')
            force_conflicts_ = true;
        else if (!take_option(c, optarg, &child_name, &err))
            usage();
        if (err)
            return err;
    }
    first_operand_ = optind;
    if (Wsk_errp e = wsk_determine_default_ws(child_name, child_))
        return e;
    if (!has_operands() && flp_programs_.empty())
        parse_dasha_arg(child_.get());
    return nullptr;
}

Wsk_errp Wsk_ferryin::determine_workspaces()
{
    bool reparenting = false;
    if (!child_->exists()) {
        if (!dashp_given_)
            return wsk_make_err(2003, 0, libksm_text(msg_child_not_ws), name_of(child_.get()));
        if (!has_operands() && flp_programs_.empty())
            return wsk_make_err(2048, 0, "%s", libksm_text(msg_create_needs_files));
        child_created_ = true;
        if (!preview_) {
            if (Wsk_errp e = child_->create_ws())
                return e;
            if (Wsk_errp e = child_->set_parent(parent_.get()))
                return e;
            if (Wsk_errp e = parent_->add_child(child_.get()))
                return e;
        }
        child_root_empty_ = child_->root_is_empty();
    } else if (Wsk_errp e = take_parent(false, &reparenting)) {
        return e;
    }
    source_ = parent_.get();
    destination_ = child_.get();

    auto check = preview_ ? wsk_check_access_warning : wsk_check_access;
    if (Wsk_errp e = check("ferryin-from", parent_.get()))
        return e;
    if (!child_created_)
        if (Wsk_errp e = check("ferryin-to", child_.get()))
            return e;
    if (reparenting) {
        if (Wsk_errp e = check("workspace-reparent-to", parent_.get()))
            return e;
        if (Wsk_errp e = check("workspace-reparent", child_.get()))
            return e;
    }
    return nullptr;
}

bool Wsk_ferryin::should_block()
{
    blocks_.print_to_conflict_add_list(name_of(child_.get()));
    blocks_.print_from_conflict_add_list(name_of(parent_.get()));
    blocks_.print_to_conflict_remove_list(name_of(child_.get()));
    blocks_.print_from_conflict_remove_list(name_of(parent_.get()));
    if (!blocks_.print_duplicates())
        return false;
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, libksm_text(msg_ferryin_blocked), base_cmd());
    blocked_ = true;
    return true;
}

void Wsk_ferryin::checked_out_status(Wsk_ws_file *to, Wsk_ws_file *from)
{
    if (to->checked_out)
        blocks_.to_co.emplace_back(to->name());
    if (from->checked_out)
        blocks_.from_co.emplace_back(from->name());
}

bool Wsk_ferryin::report_problems(Wsk_file *f, bool print)
{
    bool problem = false;
    Wsk_ws_file &from = *f->from, &to = *f->to;
    if (!from.compatible_filetypes(&to)) {
        problem = true;
        if (print) {
            issue_warning(2606, 0, libksm_text(msg_cross_type_file), from.name(), from.filetype()->get_string(),
                          name_of(parent_.get()), to.filetype()->get_string(), name_of(child_.get()));
            count(st_cross_type);
        }
    }
    if (from.checked_out == 2 || from.checked_out == 4) {
        if (print)
            issue_warning(2624, 0, libksm_text(msg_checked_out_in_parent), from.name(), name_of(parent_.get()));
        else
            problem = true;
    }
    if (f->contents_state != Wsk_file::no_contents && (to.checked_out == 3 || to.checked_out == 4)) {
        problem = true;
        if (print) {
            issue_warning(2631, 0, libksm_text(msg_checked_out_in_child), to.name(), name_of(child_.get()));
            count(get_lentout_in_to_msg());
        }
    }
    if (from.unresolved) {
        problem = true;
        if (print) {
            issue_warning(2626, 0, libksm_text(msg_unresolved_file), from.name(), name_of(parent_.get()));
            count(get_unresolved_in_from_msg());
        }
    }
    if (to.unresolved) {
        problem = true;
        if (print) {
            issue_warning(2626, 0, libksm_text(msg_unresolved_file), to.name(), name_of(child_.get()));
            if (!from.unresolved)
                count(get_unresolved_in_from_msg());
        }
    }
    return problem;
}

const char *Wsk_ferryin::get_nofiles_to_do_msg() const { return libksm_text(msg_ferryin_nothing_to_do); }

const char *Wsk_ferryin::get_changes_contents_msg() const
{
    return libksm_text(preview_ ? msg_ferryin_would_contents : msg_ferryin_contents);
}

const char *Wsk_ferryin::get_changes_name_msg() const
{
    return libksm_text(preview_ ? msg_ferryin_would_names : msg_ferryin_names);
}

const char *Wsk_ferryin::get_no_files_done_msg() const { return libksm_text(msg_ferryin_nothing_done); }

void Wsk_ferryin::command()
{
    Wsk_errp err = transaction();
    if (err && !interrupted())
        err->print();
    if (err || interrupted() || counts_[st_contents_errors] > 0 || counts_[st_rename_errors] > 0)
        exit_status_ = 1;
    else
        exit_status_ = !preview_ && counts_[st_conflict] > 0 ? 4 : 0;  // a preview leaves none
    // After a signal the history entry ends with its note.
    if (locked_ && !interrupted() && child_ && child_->exists()) {
        wsk_test_kill_point("command-records");
        write_command_records(child_.get(), false);
        if (parent_ && parent_->exists() && !write_command_records(parent_.get(), true))
            exit_status_ = 1;
    }
    if (locked_ && !blocked_ && !interrupted())
        notification();
}

void Wsk_ferryin::setup_notification(const char *user)
{
    notify_subscribers(user, "ferryin-from", "ferryin-to");
}
