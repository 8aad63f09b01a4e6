/*
 * Carries out check out, check in, uncheckout, edit and show differences on the files selected in
 * the base window. The three SCCS state changes share one path: selected_entries resolves the
 * selection, full_sfile makes sure the history is read, the command runs, after_command reports it
 * and rereads the entry, and finish refreshes the list and compares the counts with the number
 * selected. Editors run as child processes whose end is handled later by a callback. Progress goes
 * to the footer, command results to the output window.
 */
#include "rlCommands.h"

#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "props.h"
#include "rlBaseWin.h"
#include "rlDialogs.h"
#include "rlFileList.h"
#include "rlHistory.h"
#include "rlMergeGui.h"
#include "rlOutput.h"
#include "rlUtil.h"
#include "mgui_children.h"
#include "wsk_exec.h"

namespace {
constexpr std::size_t comment_limit = 1024;

const char *tr(const char *text) { return dgettext("revlens", text); }

// The first snprintf only measures, and its count leaves out the terminator, hence the + 1.
// "Invoking %s..." with vi measures 14 and gets a buffer of 15. FMT must hold exactly one %s.
std::string format(const char *fmt, const std::string &arg)
{
    std::vector<char> buf(std::snprintf(nullptr, 0, fmt, arg.c_str()) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, arg.c_str());
    return buf.data();
}

std::string progress(const char *fmt, int done, int n)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, tr(fmt), done, n);
    return buf;
}

std::string last_component(const std::string &path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void info_popup(const char *message)
{
    get_basewin().info_dialog->show_dialog(tr(message), XmDIALOG_FULL_APPLICATION_MODAL);
}

// The selected entries in selection order (a path no loaded directory holds is left out).
std::vector<Stfile *> selected_entries()
{
    std::vector<Stfile *> out;
    // The pointers stay owned by the loaded directories, so no directory may be freed or rescanned
    // while a command walks them.
    for (const auto &path : get_filelist().selected_paths())
        if (Stfile *e = get_loaded_dirs().find_file(path))
            out.push_back(e);
    return out;
}

Sfile &full_sfile(Stfile &e)
{
    // An Sfile without a tree is replaced by one read with its history, which ends any reference
    // taken to the old one.
    if (!e.sfile || !e.sfile->tree())
        e.sfile = std::make_unique<Sfile>(e.path, Sfile::read_history);
    return *e.sfile;
}

// Reports a command that ran for ENTRY and shows the entry's new state.
void after_command(Stfile &e, const Sccs_cmd &c)
{
    get_output_popup().report_cmd(c);
    // This destroys the Sfile the caller ran the command on. A reference from full_sfile must not
    // be used afterwards, while the result C is a separate object and stays valid.
    e.sfile = std::make_unique<Sfile>(e.path, Sfile::read_history);
    // With the other listing methods the command can change whether the entry belongs in the list
    // at all, so finish updates the whole list once at the end.
    if (get_props().list_method == List_method::all)
        get_filelist().update_file(e);
    if (RL_history_shows(e.path))
        get_history_popup().update_graph();
}

// The end of check out, check in and uncheckout; ALL_WINDOWS: the history window leaves its busy
// state too.
void finish(const char *progress_fmt, int done, int accounted, int n, void (*error_popup)(),
            bool all_windows = false)
{
    RL_basewin_obj &w = get_basewin();
    if (get_props().list_method != List_method::all)
        get_filelist().update_list();
    // ACCOUNTED is what was done or passed over on purpose; a shortfall against N means that at
    // least one file failed or was in the wrong state.
    if (accounted != n)
        error_popup();
    w.update_commands_menu();
    if (all_windows)
        busy_all_windows(false, progress(progress_fmt, done, n).c_str());
    else
        w.busy(false, progress(progress_fmt, done, n).c_str());
}

void RL_basewin_checkin_callback(Widget, XtPointer button, XtPointer)
{
    // The client data tells which button was pressed: with chk_dlg_in_btn the dialog is hidden
    // after the check-in, whatever its result; otherwise it stays open.
    RL_basewin_checkin_apply();
    RL_checkin_obj &dialog = get_checkin_popup();
    if (static_cast<Widget>(button) == dialog.chk_dlg_in_btn)
        dialog.hide();
}

const char *const editor_failed =
    "There was a problem bringing up\nthe editor. Make sure that \"Other: \"\n value in the properties "
    "sheet, or\nthe value of REVLENS_EDITOR_CMD represents\na valid command.";

std::string cut_comment(const std::string &text) { return cut_at_char(text, comment_limit); }
}  // namespace

RL_checkin_obj &get_checkin_popup()
{
    static std::unique_ptr<RL_checkin_obj> RL_Checkin;
    if (!RL_Checkin)
        RL_Checkin = std::make_unique<RL_checkin_obj>(get_basewin().top_shell, getApplicationContext(), RL_basewin_checkin_callback);
    return *RL_Checkin;
}

void RL_bring_up_editor(const std::string &path, bool remove_after)
{
    const std::string &editor = get_props().editor_cmd;
    // The editor command is left unquoted so that the shell splits it and it may carry options;
    // only the path is escaped.
    const std::string line = editor + " " + shell_escape(path);
    const std::string invoking = format(tr("Invoking %s..."), editor);
    RL_basewin_obj &w = get_basewin();
    w.setLeftFooter(invoking.c_str());
    // A copy revlens made goes once the editor has ended; an editor that fails (or cannot be
    // found by the shell) is reported when it ends.
    auto ended = [path, remove_after](pid_t, int status) {
        // The captures are copies because this runs when the editor ends, after the function has
        // returned.
        if (remove_after)
            ::unlink(path.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        get_basewin().setLeftFooter("");
        info_popup(editor_failed);
    };
    const mode_t mask = wsk_child_umask();
    const pid_t pid = gui_start_unwaited(
        getApplicationContext(),
        [&line, mask] {
            ::umask(mask);
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        },
        ended);
    // When no child could be started, the same handler runs with a made-up wait status. The exit
    // code sits in the second byte, so 127 << 8 = 32512 reads as a normal exit with code 127, the
    // shell's code for a command not found, and leads to the popup and the removal of a temporary
    // copy.
    if (pid < 0)
        ended(pid, 127 << 8);
}

void notification_popup()
{
    info_popup("There was an error checking\nin one or more files. To see\nthe command output, select\n"
               "View->Command Output\nin Revlens pane.");
}

void file_not_checked_out_message(const std::string &path)
{
    get_output_popup().report_error(format(tr("File '%s' already checked in\n"), path));
}

// Only opens the comment dialog; RL_basewin_checkin_apply reads the selection again, so it may
// have changed in between.
void RL_basewin_check_in()
{
    RL_basewin_obj &w = get_basewin();
    if (get_filelist().selected_count() == 0) {
        w.setLeftFooter(tr("You must select a file or files..."));
        return;
    }
    w.setLeftFooter(tr("Enter your comments in a popup..."));
    RL_basewin_show_checkin_popup();
}

void RL_basewin_checkout_files(bool edit)
{
    RL_basewin_obj &w = get_basewin();
    const auto entries = selected_entries();
    const int n = static_cast<int>(entries.size());
    busy_all_windows(true, tr(n == 0 ? "You must select a file..." : "Checking out selected files..."));
    int done = 0, dirs = 0;
    for (Stfile *e : entries) {
        if (e->is_dir) {
            ++dirs;
            w.setLeftFooter(tr("You can not check out a directory"));
            continue;
        }
        Sfile &s = full_sfile(*e);
        // A p-file means the file is checked out already, so it counts as done without a command.
        if (s.pfile_present()) {
            ++done;
        } else {
            Sccs_cmd c = s.check_out();
            after_command(*e, c);
            done += c.ret_stat == 0;
            if (edit)
                RL_bring_up_editor(e->path);
        }
        w.setLeftFooter(progress("%d of %d checked out", done, n).c_str());
    }
    // Directories are accounted for without being done. With 4 selected, 1 directory, 1 already
    // checked out, 1 successful and 1 failed command, DONE is 2 and 3 are accounted for, so the
    // popup appears.
    finish(
        "%d of %d checked out", done, done + dirs, n,
        [] {
            info_popup("There was an error checking\nout one or more files. To see\nthe command output, select\n"
                       "View->Command Output.");
        },
        true);
}

void RL_basewin_edit_file()
{
    RL_basewin_obj &w = get_basewin();
    const auto entries = selected_entries();
    w.setLeftFooter(entries.empty() ? tr("You must select a file...") : "");
    for (Stfile *e : entries) {
        if (e->is_dir)
            w.setLeftFooter(tr("You can not edit a directory"));
        else
            RL_bring_up_editor(e->path);
    }
    w.busy(false);
}

void RL_basewin_show_checkin_popup() { get_checkin_popup().show(); }

void RL_basewin_checkin_apply()
{
    RL_basewin_obj &w = get_basewin();
    RL_checkin_obj &dialog = get_checkin_popup();
    const auto entries = selected_entries();
    const int n = static_cast<int>(entries.size());
    if (n == 0) {
        dialog.error_dialog->show_dialog(tr("You must select file(s) from the Revlens Window"),
                                         XmDIALOG_FULL_APPLICATION_MODAL);
        return;
    }
    dialog.busy(true);
    const std::string comment = cut_comment(dialog.comment());
    w.busy(true, tr("Checking in selected files..."));
    int done = 0, dirs = 0;
    for (Stfile *e : entries) {
        if (e->is_dir) {
            ++dirs;
            w.setLeftFooter(tr("You can not check in a directory"));
            continue;
        }
        Sfile &s = full_sfile(*e);
        if (s.pfile_present()) {
            Sccs_cmd c = s.check_in("", comment);
            after_command(*e, c);
            done += c.ret_stat == 0;
        } else {
            // Unlike in check out, a file in the wrong state is not counted as done here, so
            // finish brings up the popup that points to the command output.
            file_not_checked_out_message(e->path);
        }
        w.setLeftFooter(progress("%d of %d checked in", done, n).c_str());
    }
    dialog.busy(false);
    finish("%d of %d checked in", done, done + dirs, n, notification_popup);
}

void RL_basewin_uncheckout()
{
    RL_basewin_obj &w = get_basewin();
    const auto entries = selected_entries();
    const int n = static_cast<int>(entries.size());
    w.busy(true, tr(n == 0 ? "You must select a file..." : "Unchecking out selected files..."));
    int done = 0, dirs = 0, skipped = 0;
    bool ask = true;
    for (Stfile *e : entries) {
        if (e->is_dir) {
            ++dirs;
            w.setLeftFooter(tr("You can not uncheckout a directory"));
            continue;
        }
        Sfile &s = full_sfile(*e);
        if (!s.pfile_present()) {
            ++done;
            continue;
        }
        if (ask && s.uncheckout_loses_work()) {
            RL_quest_dialog &q = *w.question_dialog;
            // The argument is true while more than one file, this one included, is unaccounted
            // for. With 5 selected, 2 done and 1 directory, 2 remain and the value is true.
            q.set_buttons(n - done - dirs - skipped > 1);
            const std::string message =
                format(tr("Your changes to the checked out file\n\"%s\" will be lost.\nDo you want to Uncheckout the file?"),
                       last_component(e->path));
            const int answer = q.show_dialog(message.c_str(), XmDIALOG_FULL_APPLICATION_MODAL);
            q.set_buttons(false);
            // A refusal counts as skipped, which finish receives as accounted for, so it does not
            // raise the error popup.
            if (answer == RL_quest_dialog::no) {
                ++skipped;
                continue;
            }
            // Any answer other than these three ends the whole command; files handled before it
            // stay as they are.
            if (answer != RL_quest_dialog::yes && answer != RL_quest_dialog::yes_to_all) {
                w.busy(false);
                return;
            }
            ask = answer == RL_quest_dialog::yes;
        }
        Sccs_cmd c = s.uncheckout();
        after_command(*e, c);
        done += c.ret_stat == 0;
        w.setLeftFooter(progress("%d of %d Unlentout", done, n).c_str());
    }
    finish("%d of %d Unlentout", done, done + dirs + skipped, n, [] {
        info_popup("There was an error unchecking\nout one or more files. To see\n the command output, select \n"
                   " View->Command Output.");
    });
}

void RL_basewin_latest_diffs()
{
    RL_basewin_obj &w = get_basewin();
    const auto entries = selected_entries();
    if (entries.empty()) {
        w.setLeftFooter(tr("You must select a file..."));
        return;
    }
    const char *text = tr("Starting Merging window to display diffs...");
    for (Stfile *e : entries) {
        busy_all_windows(true, text);
        Sfile *s = e->is_dir ? nullptr : &full_sfile(*e);
        // SID stays null for a directory, for a file without a p-file and when checked_out_sid
        // gives none; all three get the same footer message.
        const std::string *sid = s && s->pfile_present() ? s->checked_out_sid() : nullptr;
        if (!sid) {
            w.setLeftFooter(format(tr("No differences, %s is not checked out"), last_component(e->path)).c_str());
        } else {
            std::string copy;
            const int fd = rl_make_temp(copy);
            // A failure to make the temporary file is turned into a refused command, so that it is
            // reported the same way as a failed get. The -k option keeps SCCS keywords unexpanded,
            // as they are in a file checked out for editing.
            Sccs_cmd c = fd < 0 ? Sccs_cmd::refused({"get"}, "Error:  Cannot create a temporary file\n")
                                : s->get_clear_file(*sid, "-k", fd, copy);
            if (fd >= 0)
                close(fd);
            if (c.ret_stat == 0) {
                if (!latest_diffs(s->get_dirname(), copy, last_component(e->path), [&w] { w.setLeftFooter(""); }))
                    w.setLeftFooter("");
            } else {
                get_output_popup().report_cmd(c);
                if (fd >= 0)
                    unlink(copy.c_str());
            }
        }
        busy_all_windows(false);
    }
}
