// resolve and the merge tool: starting it, loading the current file into it, following its
// notices, and the check-in comment dialog lentout while it shows a file.
#include <libintl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libksm_cat.h"
#include "rs_program.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_resolve_tv.h"
#include "wsk_startup.h"

namespace {

// Opens the Talvex connection and joins the default session; both have to succeed before connected
// is set. The process id string from tv_open is kept because start_tool hands it to weavediff with
// -T. On failure Rs_bus is unchanged.
bool connect_bus()
{
    Rs_bus &b = rs_prog().bus;
    Tv_string procid(tv_open());
    if (!procid)
        return false;
    Tv_string session(tv_default_session());
    if (!session || tv_session_join(session.get()) != TV_OK) {
        tv_close();
        return false;
    }
    b.procid = procid.get();
    b.connected = true;
    return true;
}

// Drops what is known about the tool after it quits, a request finds no handler or the broker is
// lost. The connection flag is left to the caller.
void forget_tool()
{
    Rs_bus &b = rs_prog().bus;
    b.tool.clear();
    b.awaiting_start = b.runs = b.shows = false;
    // WNOHANG keeps resolve from blocking on a tool that is still running. tool_pid is cleared
    // only once waitpid has collected that process.
    if (b.tool_pid > 0 && waitpid(b.tool_pid, nullptr, WNOHANG) == b.tool_pid)
        b.tool_pid = 0;
}

// Launches weavediff in the background without giving it a file. The Load goes out from on_notice
// when the Started notice arrives.
Wsk_errp start_tool()
{
    Rs_bus &b = rs_prog().bus;
    std::printf("%s", gettext("Invoking weavediff...\n"));
    std::fflush(stdout);
    char path[1024];
    if (Wsk_errp e = wsk_find_executable("weavediff", path))
        return e;
    std::vector<char *> argv = {path, const_cast<char *>("-T"), b.procid.data(), nullptr};
    pid_t pid = -1;
    if (Wsk_errp e = wsk_execute_cmd_bg(path, argv.data(), &pid))
        return e;
    // Set only after a successful launch: on_notice checks senders against tool_pid, and while
    // awaiting_start is set rs_weavediff sends and starts nothing.
    b.tool_pid = pid;
    b.awaiting_start = true;
    return nullptr;
}

// Needs a current file. The tool id may still be empty under reuse_weavediff; on_returned then
// learns from the returned Load who handled it.
Wsk_errp send_load()
{
    Rs_program &p = rs_prog();
    return resolve_send_tv_load_msg(0, *p.file, p.bus.tool, p.rc.autosave, nullptr);
}

std::string arg_or_empty(Tv_message *m, int n, bool *null)
{
    Tv_string v(tv_message_arg_val(m, n));
    *null = !v;
    return v ? v.get() : "";
}

// A Saved notice counts only when it names the current file's temporary files.
bool names_current_file(Tv_message *m)
{
    const Wsk_resolve &f = *rs_prog().file;
    const std::string *expected[] = {&f.ancestor_tmp(), &f.child_tmp(), &f.parent_tmp(), &f.merged_tmp()};
    for (int i = 0; i < 4; ++i) {
        bool null = false;
        std::string name = arg_or_empty(m, i, &null);
        // A null argument matches only in position 0, and only if the ancestor name is empty; any
        // other must equal a non-empty name. So null, /tmp/c, /tmp/p, /tmp/m can match a file
        // without an ancestor, but a null child cannot.
        bool same = null ? i == 0 && expected[i]->empty() : !expected[i]->empty() && name == *expected[i];
        if (!same)
            return false;
    }
    return true;
}

// Turns a Saved notice into the subcommand a user would have typed: accept p, accept c, or commit
// if neither side was chosen.
void on_saved(Tv_message *m)
{
    Rs_program &p = rs_prog();
    if (!p.file || !names_current_file(m))
        return;
    std::unique_ptr<Wsk_resolve> saved;
    int parent_chosen = 0, child_chosen = 0;
    Wsk_errp err = resolve_get_tv_save_msg(m, p.ws.get(), saved, &parent_chosen, &child_chosen);
    // Comes before the error check so that it also covers a result returned together with an
    // error.
    if (saved)
        saved->disown_tmpfiles();  // they are the current file's
    if (err) {
        rs_report(std::move(err));
        return;
    }
    std::string side = parent_chosen ? "p" : "c";
    char *argv[] = {const_cast<char *>("accept"), side.data(), nullptr};
    if (parent_chosen || child_chosen) {
        rs_report(rs_accept(&rs_commands[0], 2, argv));
    } else {
        // An argument count of 1 makes rs_commit take the merged temporary file, whose name has
        // just been matched.
        Wsk_cmdvect *commit = wsk_cmdvect_find(rs_commands, "commit");
        char *commit_argv[] = {const_cast<char *>("commit"), nullptr};
        rs_report(commit->handler(commit, 1, commit_argv));
    }
    rs_bus_unload();
    // The subcommand may have finished the last file, so p.file is tested again before the next
    // Load.
    if (p.file)
        rs_report(rs_weavediff(nullptr, 0, nullptr));
}

// A notice for us: Started from the tool we started while we wait for it, the others only
// from the tool we talk to.
void on_notice(Tv_message *m, const std::string &op)
{
    Rs_program &p = rs_prog();
    Rs_bus &b = p.bus;
    Tv_string sender(tv_message_sender(m));
    std::string from = sender ? sender.get() : "";
    if (op == tv_op_started) {
        // Tested by descent, so a tool running below the launched process is recognised too. A
        // Started from an unrelated weavediff is ignored.
        if (b.awaiting_start && wsk_pid_descends_from(tv_message_sender_pid(m), b.tool_pid)) {
            b.tool = from;
            b.awaiting_start = false;
            b.runs = true;
            if (p.file)
                rs_report(send_load());
        }
        return;
    }
    // The empty test matters: a notice without a sender would otherwise equal an unknown tool.
    if (b.tool.empty() || from != b.tool)
        return;
    if (op == tv_op_loaded)
        b.shows = true;
    else if (op == tv_op_saved)
        on_saved(m);
    else if (op == tv_op_quitted)
        forget_tool();
}

// A request of ours coming back.
void on_returned(Tv_message *m, const std::string &op)
{
    Rs_program &p = rs_prog();
    Rs_bus &b = p.bus;
    Tv_state state = tv_message_state(m);
    // Nobody took the request, so the remembered tool is dropped. Under reuse_weavediff a Load
    // leads to a new tool, whose Started notice makes on_notice send the file again.
    if (state == TV_FAILED && tv_message_status(m) == TV_FAILED_NO_HANDLER) {
        forget_tool();
        if (op == tv_op_load && p.rc.reuse_weavediff && p.file)
            rs_report(start_tool());
    } else if (state == TV_HANDLED && op == tv_op_load && b.tool.empty()) {
        // The Load went out with no known tool and a running one took it. Keeping its id lets its
        // later notices pass the sender test in on_notice.
        Tv_string handler(tv_message_handler(m));
        if (handler) {
            b.tool = handler.get();
            b.runs = true;
        }
    }
}

// Turns each '\'' into one apostrophe: it'\''s becomes it's, replaced at index 2, with the search
// resuming at 3 behind the new apostrophe.
std::string undo_lentout_quoting(std::string text)
{
    static const std::string quoted = "'\\''";
    for (std::size_t at = 0; (at = text.find(quoted, at)) != std::string::npos; ++at)
        text.replace(at, quoted.size(), "'");
    return text;
}

}  // namespace

void rs_bus_receive()
{
    Rs_bus &b = rs_prog().bus;
    Tv_message *m = tv_message_receive();
    if (!m) {
        // A null message alone is no failure; only an error code carried in the pointer means the
        // connection is lost.
        if (tv_pointer_error(m) != TV_OK) {
            // The broker is gone.
            tv_close();
            b.connected = false;
            forget_tool();
        }
        return;
    }
    b.last_event = true;
    Tv_string op(tv_message_op(m));
    std::string name = op ? op.get() : "";
    if (!name.empty()) {
        if (tv_message_class(m) == TV_NOTICE)
            on_notice(m, name);
        else if (tv_message_state(m) != TV_SENT)
            on_returned(m, name);
    }
    // Comes last because the handlers read from m, and on_saved may run a whole commit while doing
    // so.
    tv_message_destroy(m);
}

void rs_bus_quit()
{
    Rs_bus &b = rs_prog().bus;
    if (b.connected && b.runs && !b.tool.empty())
        resolve_send_tv_quit_msg(b.tool);
}

// Leaves b.shows as it is; rs_skip relies on that to decide whether the next file should be loaded
// too.
void rs_bus_unload()
{
    Rs_bus &b = rs_prog().bus;
    if (b.connected && !b.tool.empty())
        resolve_send_tv_unload_msg(b.tool);
}

void rs_progress(const char *text, int flag)
{
    Rs_bus &b = rs_prog().bus;
    if (b.connected && b.shows && !b.tool.empty()) {
        resolve_send_tv_footer_msg(b.tool, text, flag);
        return;
    }
    std::printf("%s\n", text);
    std::fflush(stdout);
}

Wsk_errp rs_weavediff(Wsk_cmdvect *, int, char **)
{
    Rs_program &p = rs_prog();
    Rs_bus &b = p.bus;
    if (!b.connected && !connect_bus()) {
        wsk_issue_warning(WSK_E_NO_TALVEX, 0,
                          gettext("Since a Talvex connection can't be established, weavediff can't be run"));
        b.impossible = true;
        return nullptr;
    }
    if (b.impossible)
        return wsk_make_err(WSK_E_NO_DISPLAY, 0,
                            gettext("Must have DISPLAY environment variable set to invoke weavediff"));
    if (!rs_checked_out_ok())
        return nullptr;
    if (!p.file->has_ancestor()) {
        std::printf("%s", gettext("Notice: No common ancestor delta\n"));
        std::fflush(stdout);
    }
    if (b.awaiting_start)
        return nullptr;  // the Load follows the tool's Started
    // If no tool is known but reuse_weavediff is on, the Load is sent anyway; when it comes back
    // without a handler, on_returned starts a tool.
    if (b.runs || b.shows || p.rc.reuse_weavediff)
        return send_load();
    return start_tool();
}

int rs_lentout(bool with_true, std::string *comment)
{
    Rs_program &p = rs_prog();
    char dir[] = "/tmp/kstw.XXXXXX";
    if (!mkdtemp(dir)) {
        rs_report(wsk_make_err(WSK_E_STAT, errno, libksm_text(KSM_RESOLVE_TMPNAME), dir));
        return -1;
    }
    std::string file = std::string(dir) + "/comment";
    rs_bus_unload();
    rs_progress(gettext("Checking file status..."), 1);
    std::string path = p.run_dir + "/../etc/lentout";
    std::string only_one = p.count_at_start == 1 ? "1" : "0";
    std::vector<std::string> words = {path, p.file->relname(), file, only_one};
    if (with_true)
        words.push_back("TRUE");
    std::vector<char *> argv;
    // Taken by reference, since argv points into the strings themselves. words must not grow after
    // this loop, or those pointers would dangle.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    int rc = -1;
    Wsk_errp err = wsk_execute_cmd_with_rc(path.c_str(), argv.data(), &rc);
    // Ok of the three-button form answers 2; OK of the one-button form writes and answers 0.
    const bool written = rc == 2 || (with_true && rc == 0);
    if (written && comment) {
        std::ifstream in(file);
        if (!in) {
            err = wsk_make_err(WSK_E_NO_CHECKIN_COMMENT, 0,
                               gettext("Can't open file \"%s\" so can't get comments for check in"), file.c_str());
            rc = -1;
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            *comment = undo_lentout_quoting(s).substr(0, 2047);
        }
    } else if (rc != 0 && rc != 2 && rc != 3) {
        if (!err)
            err = wsk_make_err(WSK_E_COMMAND_FAILED, 0, gettext("\"%s\" failed"), path.c_str());
        rc = -1;
    }
    if (rc == -1)
        rs_report(std::move(err));
    // The file has to go first, because rmdir removes only empty directories.
    wsk_remove_output(file.c_str());
    rmdir(dir);
    return rc;
}
