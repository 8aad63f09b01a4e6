#include "rlMergeGui.h"

#include <Xm/Xm.h>
#include <cstdio>
#include <libintl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

#include "mgui_dialogs.h"
#include "rlBaseWin.h"
#include "rlDeltaPair.h"
#include "rlHistory.h"
#include "rlOutput.h"
#include "rlUtil.h"
#include "sfile.h"
#include "wd_tv.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

const char merged_output[] = "weavediff.out";

// The footer texts of a merge being checked in carry this flag.
constexpr int progress_footer = 1;

// A merge waiting for its merge GUI to save the result.
struct Pending_merge {
    std::string file;           // the clear file
    std::string first, second;  // the delta included, the delta checked out
    std::string left, right;    // the copies shown
    pid_t pid;                  // the merge GUI started for it
};

class Revlens_merge_gui : public Merge_gui {
public:
    Merge_outcome diff_two_deltas(const Pair_request &r) override;
    Merge_outcome merge_two_deltas(const Pair_request &r) override;
    // Shows R read-only.
    Merge_outcome compare(const Pair_request &r);

    void remove_files_before_load();
    // The end of the program: the copies of the last request go.
    void remove_all_copies();
    static void started_load_callback(Tv_message *m);
    static void saved_callback(Tv_message *m);
    static void quitted_callback(Tv_message *m);
    static void ended_callback(pid_t pid, bool announced);

private:
    // The client, connected; null when the bus cannot be opened (R's copies are removed and the
    // reason shown).
    Weavediff_tv *client(const Pair_request &r);
    void set_request(const Pair_request &r, bool read_only);
    // Loads the request into the running merge GUI or starts one (in DIR) to load it; false
    // when none could be started (the copies are removed and the user is told).
    bool open(bool reuse, const std::string &dir);

    std::vector<std::string> copies_;  // the temporaries of the last request
    pid_t copies_shown_by_ = 0;        // the merge GUI they went to
    std::function<void()> withdrawn_;  // the last request's
    std::optional<Pending_merge> merge_;
};

Revlens_merge_gui gui;

void show_cannot_start()
{
    get_basewin().error_dialog->show_dialog(tr("Couldn't start Merging window."), XmDIALOG_FULL_APPLICATION_MODAL);
}

void show_tv_error(int status)
{
    get_basewin().error_dialog->show_dialog(
        rl_format(tr("Cannot communicate with Merging window, Talvex error %d\n"), status).c_str(),
        XmDIALOG_FULL_APPLICATION_MODAL);
}

// A reply of the merge GUI reporting a failure: its status is shown, not the text.
void RL_tv_error_callback(const char *, Tv_message *m) { show_tv_error(tv_message_status(m)); }

void info(const std::string &text)
{
    get_basewin().info_dialog->show_dialog(text.c_str(), XmDIALOG_FULL_APPLICATION_MODAL);
}

// Checks out delta SECOND with FIRST included, puts MERGED (a name in the file's directory) in
// place of the clear file and checks it in; the steps go to the merge GUI's footer.
void RL_history_save_merged(const Pending_merge &p, const char *merged, const std::string &procid)
{
    Sfile s(p.file, Sfile::read_history);
    const std::string base = s.get_basename(), dir = s.get_dirname();
    Rl_tv_send_footer_msg(procid, rl_format(tr("Checking out %s"), base.c_str()).c_str(), progress_footer);
    Sccs_cmd out = s.check_out_n_include(p.second, p.first);
    get_output_popup().report_cmd(out);
    if (out.ret_stat != 0 || !out.errors.empty()) {
        info(tr("There was an error checking\nout file. To see\nthe command output, select\nView->Command Output\nin "
                "Revlens pane."));
        return;
    }
    bool checked_in = false;
    if (::rename((dir + "/" + merged).c_str(), p.file.c_str()) != 0) {
        get_output_popup().report_cmd(s.uncheckout());
        info(rl_format(tr("Rename of \"%s\" to \"%s\" failed"), merged, base.c_str()));
    } else {
        Rl_tv_send_footer_msg(procid, rl_format(tr("Checking in %s"), base.c_str()).c_str(), progress_footer);
        Sccs_cmd in = s.check_in("", rl_format(tr("Merged changes between delta %s and delta %s"), p.first.c_str(),
                                               p.second.c_str()));
        get_output_popup().report_cmd(in);
        checked_in = in.ret_stat == 0 && in.errors.empty();
        if (!checked_in) {
            get_output_popup().report_cmd(s.uncheckout());
            info(tr("There was an error checking\nin file. To see\nthe command output, select\nView->Command "
                    "Output\nin Revlens pane."));
        }
    }
    refresh_list_entry(p.file);
    if (RL_history_shows(p.file)) {
        RL_history_obj &h = get_history_popup();
        h.update_graph();
        if (checked_in)
            h.setHistoryFooter("");
    }
}
}  // namespace

Weavediff_tv *Revlens_merge_gui::client(const Pair_request &r)
{
    Weavediff_tv &c = get_weavediff_tv();
    if (c.connected() || c.init_wd_tv() == 0)
        return &c;
    r.remove_temporaries();
    show_tv_error(c.open_status());
    return nullptr;
}

void Revlens_merge_gui::remove_files_before_load()
{
    for (const std::string &name : copies_)
        ::unlink(name.c_str());
    copies_.clear();
}

void Revlens_merge_gui::remove_all_copies()
{
    remove_files_before_load();  // a pending merge's copies are the last request's
    merge_.reset();
}

void Revlens_merge_gui::set_request(const Pair_request &r, bool read_only)
{
    remove_files_before_load();
    Weavediff_tv::Request &q = get_weavediff_tv().request;
    q.ancestor = r.ancestor.empty() ? Wd_name() : Wd_name(r.ancestor);
    q.left = r.left;
    q.right = r.right;
    q.left_label = r.left_label;
    q.right_label = r.right_label;
    q.read_only = read_only;
    q.force_load = 1;
    if (r.left_temp)
        get_weavediff_tv().loaded_cb = remove_left_loaded_cbk;
    if (r.right_temp)
        get_weavediff_tv().loaded_cb = remove_right_loaded_cbk;
    get_weavediff_tv().scale_name.clear();
    copies_ = r.temporaries();
    withdrawn_ = r.withdrawn;
}

bool Revlens_merge_gui::open(bool reuse, const std::string &dir)
{
    Weavediff_tv &c = get_weavediff_tv();
    if (reuse && c.recorded()) {
        copies_shown_by_ = c.pid_of(c.current_procid());
        c.load();
        return true;
    }
    if (reuse && c.starting()) {
        copies_shown_by_ = c.last_started();  // the Started that follows loads this request
        return true;
    }
    if (c.start(dir) != 0) {
        remove_files_before_load();
        show_cannot_start();
        return false;
    }
    copies_shown_by_ = c.last_started();
    c.started_cb = started_load_callback;
    return true;
}

Merge_outcome Revlens_merge_gui::compare(const Pair_request &r)
{
    if (!client(r))
        return Merge_outcome::not_shown;
    if (merge_ && merge_->pid == copies_shown_by_)
        merge_.reset();  // the comparison takes the place of the merge
    set_request(r, true);
    return open(get_weavediff_tv().gui_alive(), "") ? Merge_outcome::shown : Merge_outcome::not_shown;
}

Merge_outcome Revlens_merge_gui::diff_two_deltas(const Pair_request &r) { return compare(r); }

Merge_outcome Revlens_merge_gui::merge_two_deltas(const Pair_request &r)
{
    if (!client(r))
        return Merge_outcome::not_shown;
    if (get_weavediff_tv().gui_alive())
        return Merge_outcome::busy;
    set_request(r, false);
    Sfile s(r.file, Sfile::state_only);
    if (!open(false, s.get_dirname()))
        return Merge_outcome::not_shown;
    if (get_weavediff_tv().starting())
        merge_ = Pending_merge{r.file, r.first_sid, r.second_sid, r.left, r.right, get_weavediff_tv().last_started()};
    return Merge_outcome::shown;
}

void Revlens_merge_gui::started_load_callback(Tv_message *)
{
    get_weavediff_tv().load();
    get_weavediff_tv().started_cb = nullptr;
}

// Only the merge GUI of the pending merge, naming that merge's copies, saves it.
void Revlens_merge_gui::saved_callback(Tv_message *m)
{
    Weavediff_tv &c = get_weavediff_tv();
    Tv_string sender(tv_message_sender(m));
    if (!gui.merge_ || !sender || c.pid_of(sender.get()) != gui.merge_->pid || c.reported.left != gui.merge_->left ||
        c.reported.right != gui.merge_->right)
        return;
    const Pending_merge p = *gui.merge_;
    gui.merge_.reset();
    RL_history_save_merged(p, merged_output, sender.get());
    c.quit(0);
    gui.remove_files_before_load();
}

// A merge GUI that quit is done with the copies it showed.
void Revlens_merge_gui::quitted_callback(Tv_message *)
{
    Weavediff_tv &c = get_weavediff_tv();
    if (!c.knows(gui.copies_shown_by_))
        gui.remove_files_before_load();
    if (gui.merge_ && !c.knows(gui.merge_->pid))
        gui.merge_.reset();
}

// A merge GUI that ended without saying Quitted is done with the copies it showed; one that
// ended before it came up is told as one that could not be started.
void Revlens_merge_gui::ended_callback(pid_t pid, bool announced)
{
    if (gui.merge_ && gui.merge_->pid == pid)
        gui.merge_.reset();
    if (pid != gui.copies_shown_by_)
        return;
    gui.remove_files_before_load();
    gui.copies_shown_by_ = 0;
    if (announced)
        return;
    get_weavediff_tv().started_cb = nullptr;
    if (const std::function<void()> withdrawn = std::exchange(gui.withdrawn_, nullptr))
        withdrawn();
    show_cannot_start();
}

Weavediff_tv &get_weavediff_tv()
{
    static std::unique_ptr<Weavediff_tv> client;
    if (!client) {
        client = std::make_unique<Weavediff_tv>(getApplicationContext());
        client->error_cb = RL_tv_error_callback;
        client->quitted_cb = Revlens_merge_gui::quitted_callback;
        client->saved_cb = Revlens_merge_gui::saved_callback;
        client->ended_cb = Revlens_merge_gui::ended_callback;
    }
    return *client;
}

void remove_left_loaded_cbk(Tv_message *)
{
    Weavediff_tv &c = get_weavediff_tv();
    c.reported.right.reset();
    c.loaded_cb = nullptr;
}

void remove_right_loaded_cbk(Tv_message *)
{
    Weavediff_tv &c = get_weavediff_tv();
    c.reported.left.reset();
    c.loaded_cb = nullptr;
}

void RL_merge_gui_install() { set_merge_gui(&gui); }

void RL_merge_gui_remove_copies() { gui.remove_all_copies(); }

bool latest_diffs(const std::string &dir, const std::string &last_version, const std::string &clear_file,
                  std::function<void()> withdrawn)
{
    if (dir.empty() || set_cwd(dir) != 0) {
        ::unlink(last_version.c_str());
        return false;
    }
    Pair_request r;
    r.ancestor = r.left = last_version;
    r.ancestor_temp = r.left_temp = true;
    r.right = clear_file;
    r.left_label = tr("Last Version");
    r.right_label = tr("Modified Version");
    r.withdrawn = std::move(withdrawn);
    return gui.compare(r) == Merge_outcome::shown;
}

void Rl_tv_send_footer_msg(const std::string &procid, const char *text, int flag)
{
    Weavediff_tv::send_footer(procid, text, flag);
}
