/*
 * Drives an outside merge tool over the session bus for the file the resolve pane is on. A Load
 * either goes straight out or first starts a tool, in which case it waits for that tool's Started
 * notice and is then sent. The reply to the Load and the later notices move a shared set of flags
 * along: one marks the outstanding Load, others the tool's state, and wd_procid names the peer
 * whose notices count. A Saved notice leads to the commit of the file; a Quitted, or the end of
 * the process, clears the state so that a later Load can begin afresh.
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
    // The order matches arguments 0 to 3 of the notice; arguments 4 and 5 are the two flags that
    // receive reads, hence the count of 6.
    const std::string *expected[] = {&file.ancestor_tmp(), &file.child_tmp(), &file.parent_tmp(), &file.merged_tmp()};
    if (tv_message_args_count(m) != 6)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool null = false;
        const std::string name = arg_or_empty(m, i, null);
        // A null argument passes only at index 0 and only when the file has no ancestor. A name
        // that is present must equal a non-empty expected one, so an empty expected name never
        // matches an empty argument.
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

void Ks_merge_link::rt_send_load_msg()
{
    // The flag is set before anything is sent, so whoever wants a Load sent again must clear it
    // first, as the Started branch of receive does.
    if (send_load_message || !resolve_file)
        return;
    send_load_message = true;
    ks_resolve_status(ks_printf(tr("Merging %s"), resolve_file->relname()), true);
    // With reuse_weavediff on, no tool is started here: the Load goes to the bus, and only a reply
    // that nobody handles it makes load_msg_callback start one.
    if (!started_weavediff && !rt_settings().reuse_weavediff && !weavediff_running && !was_load) {
        was_load = true;
        rt_start_weavediff();
        return;
    }
    if (Wsk_errp err =
            resolve_send_tv_load_msg(0, *resolve_file, wd_procid, rt_settings().autosave, load_msg_callback)) {
        merge_ended();
        rt_issue_error(std::move(err));
    }
}

void Ks_merge_link::rt_start_weavediff()
{
    char path[WSK_PATH_MAX];
    Wsk_errp err = wsk_find_executable("weavediff", path);
    // It stays -1 when the lookup fails, so a missing program and a failed start end in the same
    // branch below.
    pid_t pid = -1;
    // A tool started before is forgotten already.
    tool_pid = 0;
    if (!err) {
        const std::string procid = my_procid;
        pid = gui_start_unwaited(
            XtWidgetToApplicationContext(get_gui()->main_window()->main_shell),
            [&path, &procid] {
                execl(path, path, "-T", procid.c_str(), static_cast<char *>(nullptr));
                // Reached only when execl fails; _exit ends the child without running the exit
                // handlers it inherited from the GUI.
                _exit(127);
            },
            [](pid_t tool, int) { ks_merge_link().tool_ended(tool); });
    }
    if (pid < 0) {
        // Left set, this would keep the next rt_send_load_msg from trying to start a tool again.
        was_load = false;
        merge_ended();
        rt_issue_error(cannot_start());
        return;
    }
    tool_pid = pid;
    awaiting_start = true;
    weavediff_exited_ok = false;
}

void Ks_merge_link::tool_ended(pid_t pid)
{
    // A tool that said Quitted is forgotten already.
    if (pid != tool_pid || weavediff_exited_ok)
        return;
    // Taken now because merge_ended clears the flag.
    const bool loading = send_load_message;
    forget_tool();
    merge_ended();
    if (loading)
        rt_issue_error(cannot_start());
}

void Ks_merge_link::merge_ended()
{
    send_load_message = false;
    ks_resolve_status("", false);
    ks_resolve_merge_ended();
}

void Ks_merge_link::forget_tool()
{
    // tool_pid and weavediff_exited_ok are left alone: tool_ended still needs both to tell whether
    // the process that ended has already said Quitted.
    started_weavediff = weavediff_running = was_load = awaiting_start = false;
    wd_procid.clear();
}

Tv_callback_action Ks_merge_link::load_msg_callback(Tv_message *m, Tv_pattern *)
{
    Ks_merge_link &link = ks_merge_link();
    rt_normal_cursor();
    // The Load stays outstanding after this reply; a Loaded, Saved or Quitted from the tool clears
    // it.
    if (tv_message_state(m) == TV_HANDLED) {
        // A tool that was running already took it: the notices come from there.
        if (link.wd_procid.empty()) {
            Tv_string handler(tv_message_handler(m));
            if (handler)
                link.wd_procid = handler.get();
        }
        return TV_CALLBACK_PROCESSED;
    }
    const int status = tv_message_status(m);
    // While a started tool has yet to say Started, the same status counts as a failure, so a
    // second tool is not launched beside it.
    if (status == TV_FAILED_NO_HANDLER && !link.awaiting_start) {
        // Nobody took it (no tool, or the one known is gone): start one, the Load follows its Started.
        link.forget_tool();
        link.was_load = true;
        link.rt_start_weavediff();
        return TV_CALLBACK_PROCESSED;
    }
    link.send_load_message = false;
    // Status 3022 ends the outstanding Load but leaves the status line and the pane's copies as
    // they are.
    if (status != 3022) {
        ks_resolve_status(cannot_start(), false);
        ks_resolve_merge_ended();
    }
    return TV_CALLBACK_PROCESSED;
}

void Ks_merge_link::footer(const char *text, int flag)
{
    if (weavediff_running && !wd_procid.empty())
        resolve_send_tv_footer_msg(wd_procid, text, flag);
}

void Ks_merge_link::unload()
{
    if (!wd_procid.empty())
        resolve_send_tv_unload_msg(wd_procid);
}

void Ks_merge_link::quit()
{
    // A tool that was found running already gets no Quit, since started_weavediff is set only by
    // the Started of our own.
    if (started_weavediff && !wd_procid.empty())
        resolve_send_tv_quit_msg(wd_procid);
}

bool Ks_merge_link::from_tool(Tv_message *m) const
{
    // sender_of gives an empty string for a missing sender, which would equal an empty wd_procid;
    // the first test rules that out.
    return !wd_procid.empty() && sender_of(m) == wd_procid;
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
        // Going by descent from tool_pid ties the Started to the process launched here, and
        // awaiting_start lets just one be taken.
        if (awaiting_start && wsk_pid_descends_from(tv_message_sender_pid(m), tool_pid)) {
            awaiting_start = false;
            started_weavediff = true;
            wd_procid = sender_of(m);
            // rt_send_load_msg returns at once while this is set; with started_weavediff now true,
            // it sends the Load instead of starting another tool.
            send_load_message = false;
            rt_send_load_msg();
        }
    } else if (op == tv_op_loaded) {
        if (from_tool(m)) {
            weavediff_running = true;
            send_load_message = false;
            ks_resolve_status("", false);
        }
    } else if (op == tv_op_saved) {
        if (from_tool(m) && resolve_file && names_file(m, *resolve_file)) {
            int parent = 0, child = 0;
            tv_message_arg_ival(m, 4, &parent);
            tv_message_arg_ival(m, 5, &child);
            send_load_message = false;
            rt_commit_file(parent != 0, child != 0);
        }
    } else if (op == tv_op_quitted) {
        if (from_tool(m)) {
            weavediff_exited_ok = true;
            forget_tool();
            merge_ended();
        }
    } else {
        tv_message_reject(m);  // a notice of an operation this program does not take
    }
    // No branch above returns early, so the message is destroyed on each path.
    tv_message_destroy(m);
}
