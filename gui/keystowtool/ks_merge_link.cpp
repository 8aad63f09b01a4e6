/*
 * Carries one merge at a time between the resolve pane and the weavediff tool, by messages.
 * send_load either sends the Load to a tool or starts one first; in that case the tool's Started
 * notice makes the pane send its Load again, now to the procid just learned. Loaded, Saved and
 * Quitted are acted on only when their sender is that procid. send_load_message_ holds back a
 * second Load until a notice, a failed reply or the end of the tool clears it, so a new way out of
 * a merge has to reset it too.
 */
#include "ks_merge_link.h"

#include <libintl.h>
#include <unistd.h>

#include "ks_gui.h"
#include "ks_resolve_pane.h"
#include "ks_text.h"
#include "mgui_children.h"
#include "wsk_exec.h"
#include "wsk_resolve.h"
#include "wsk_resolve_tv.h"
#include "wsk_startup.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

const char *cannot_start() { return tr("Couldn't start Merging window."); }

std::string sender_of(Tv_message *m)
{
    Tv_string s(tv_message_sender(m));
    return s ? s.get() : "";
}

std::string arg_or_empty(Tv_message *m, int n, bool &null)
{
    Tv_string v(tv_message_arg_val(m, n));
    null = !v;
    return v ? v.get() : "";
}

// A Saved notice names FILE's four temporary files: ancestor (null without one), child, parent, merged.
bool names_file(Tv_message *m, const Wsk_resolve &file)
{
    const std::string *expected[] = {&file.ancestor_tmp(), &file.child_tmp(), &file.parent_tmp(), &file.merged_tmp()};
    if (tv_message_args_count(m) != 6)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool null = false;
        const std::string name = arg_or_empty(m, i, null);
        // Null passes only as argument 0 of a file without an ancestor copy; a name that is given
        // must equal a non-empty expected one. With an empty ancestor_tmp(), null is accepted and
        // a string, even an empty one, is refused.
        if (null ? !(i == 0 && expected[i]->empty()) : expected[i]->empty() || name != *expected[i])
            return false;
    }
    return true;
}

}  // namespace

Ks_merge_link &ks_merge_link()
{
    static Ks_merge_link link;
    return link;
}

void Ks_merge_link::send_load(const Wsk_resolve &file, int autosave, bool reuse)
{
    if (send_load_message_)
        return;
    send_load_message_ = true;
    ks_resolve_status(ks_printf(tr("Merging %s"), file.relname()), true);
    // A tool is started here only when none is known and REUSE is false. With REUSE the Load goes
    // out even while wd_procid_ is empty, and a no-handler reply then makes load_reply start a
    // tool.
    if (!started_weavediff_ && !reuse && !weavediff_running_ && !was_load_) {
        was_load_ = true;
        start_tool();
        return;
    }
    if (Wsk_errp err = resolve_send_tv_load_msg(0, file, wd_procid_, autosave, load_reply)) {
        merge_ended();
        ks_resolve_error(err->message());
    }
}

void Ks_merge_link::start_tool()
{
    char path[WSK_PATH_MAX];
    Wsk_errp err = wsk_find_executable("weavediff", path);
    pid_t pid = -1;
    if (!err) {
        const std::string procid = my_procid_;
        pid = gui_start_unwaited(
            XtWidgetToApplicationContext(get_gui()->main_window()->main_shell),
            [&path, &procid] {
                execl(path, path, "-T", procid.c_str(), static_cast<char *>(nullptr));
                // Reached only when execl fails; _exit skips the exit handlers and stdio buffers
                // the child inherited from the GUI process.
                _exit(127);
            },
            [](pid_t tool, int) { ks_merge_link().tool_ended(tool); });
    }
    if (pid < 0) {
        // Without this reset the next send_load would send a message instead of trying to start
        // the tool again.
        was_load_ = false;
        merge_ended();
        ks_resolve_error(cannot_start());
        return;
    }
    tool_pid_ = pid;
    awaiting_start_ = true;
}

void Ks_merge_link::tool_ended(pid_t pid)
{
    // A tool that said Quitted is forgotten already.
    if (pid != tool_pid_ || !(awaiting_start_ || started_weavediff_))
        return;
    // Read first, because merge_ended clears the flag that tells whether a Load was waiting.
    const bool loading = send_load_message_;
    forget_tool();
    merge_ended();
    if (loading)
        ks_resolve_error(cannot_start());
}

void Ks_merge_link::merge_ended()
{
    send_load_message_ = false;
    ks_resolve_status("", false);
    ks_resolve_merge_ended();
}

void Ks_merge_link::forget_tool()
{
    started_weavediff_ = weavediff_running_ = was_load_ = awaiting_start_ = false;
    wd_procid_.clear();
}

Tv_callback_action Ks_merge_link::load_reply(Tv_message *m, Tv_pattern *)
{
    Ks_merge_link &link = ks_merge_link();
    ks_resolve_cursor(false);
    if (tv_message_state(m) == TV_HANDLED) {
        // A tool that was running already took it: the notices come from there.
        if (link.wd_procid_.empty()) {
            Tv_string handler(tv_message_handler(m));
            if (handler)
                link.wd_procid_ = handler.get();
        }
        // The Load stays outstanding: this reply only means that a tool accepted it, and the
        // Loaded notice clears the flag.
        return TV_CALLBACK_PROCESSED;
    }
    const int status = tv_message_status(m);
    if (status == TV_FAILED_NO_HANDLER && !link.awaiting_start_) {
        // Nobody took it (no tool, or the one known is gone): start one, the Load follows its Started.
        link.forget_tool();
        link.was_load_ = true;
        link.start_tool();
        return TV_CALLBACK_PROCESSED;
    }
    link.send_load_message_ = false;
    if (status != 3022) {
        ks_resolve_status(cannot_start(), false);
        ks_resolve_merge_ended();
    }
    return TV_CALLBACK_PROCESSED;
}

void Ks_merge_link::footer(const char *text, int flag)
{
    if (weavediff_running_ && !wd_procid_.empty())
        resolve_send_tv_footer_msg(wd_procid_, text, flag);
}

void Ks_merge_link::unload()
{
    if (!wd_procid_.empty())
        resolve_send_tv_unload_msg(wd_procid_);
}

void Ks_merge_link::quit()
{
    if (started_weavediff_ && !wd_procid_.empty())
        resolve_send_tv_quit_msg(wd_procid_);
}

bool Ks_merge_link::from_tool(Tv_message *m) const
{
    return !wd_procid_.empty() && sender_of(m) == wd_procid_;
}

void Ks_merge_link::receive(Tv_message *m)
{
    Tv_string op_text(tv_message_op(m));
    const std::string op = op_text ? op_text.get() : "";
    if (tv_message_class(m) == TV_REQUEST) {
        // Nothing is handled here; our own requests coming back without a callback are dropped.
        if (tv_message_state(m) == TV_SENT)
            tv_message_reject(m);
    } else if (op == tv_op_started) {
        // The sender may be a descendant of the forked process, as when the executable is a
        // wrapper around the real tool, so ancestry is tested and not the bare pid.
        if (awaiting_start_ && wsk_pid_descends_from(tv_message_sender_pid(m), tool_pid_)) {
            awaiting_start_ = false;
            started_weavediff_ = true;
            wd_procid_ = sender_of(m);
            // Must come before ks_resolve_send_load, as send_load returns at once while the flag
            // is set.
            send_load_message_ = false;
            ks_resolve_send_load();
        }
    } else if (op == tv_op_loaded) {
        if (from_tool(m)) {
            weavediff_running_ = true;
            send_load_message_ = false;
            ks_resolve_status("", false);
        }
    } else if (op == tv_op_saved) {
        const Wsk_resolve *file = ks_resolve_current();
        // The names tie the notice to the current file, so a Saved about another file changes
        // nothing.
        if (from_tool(m) && file && names_file(m, *file)) {
            int parent = 0, child = 0;
            tv_message_arg_ival(m, 4, &parent);
            tv_message_arg_ival(m, 5, &child);
            send_load_message_ = false;
            ks_resolve_saved(parent != 0, child != 0);
        }
    } else if (op == tv_op_quitted) {
        if (from_tool(m)) {
            // With the state flags cleared, the watch's later tool_ended returns early and a
            // normal quit is not reported as a failure.
            forget_tool();
            merge_ended();
        }
    } else {
        tv_message_reject(m);  // a notice of an operation this program does not take
    }
    tv_message_destroy(m);
}
