#include "wsk_undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_access.h"
#include "wsk_backup.h"
#include "wsk_backuparea.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_list.h"
#include "wsk_md_file.h"
#include "wsk_notify.h"
#include "wsk_path.h"
#include "wsk_sccs_prog.h"
#include "wsk_smallmd.h"
#include "wsk_usage.h"

namespace {

const char *or_empty(const char *s) { return s ? s : ""; }

// Whether the regular files A and B hold the same bytes; a FIFO or device is never read.
bool same_contents(const char *a, const char *b)
{
    std::string ta, tb;
    return wsk_read_regular(a, ta) && wsk_read_regular(b, tb) && ta == tb;
}

bool present(const char *path)
{
    struct stat st;
    return ::lstat(path, &st) == 0;
}

// True when the file CLEAR holds exactly what SCCS get makes of SFILE now.
bool is_text_of(const char *clear, const char *sfile)
{
    char get[WSK_PATH_MAX];
    struct stat st;
    if (::stat(sfile, &st) != 0 || !S_ISREG(st.st_mode) || wsk_find_sccs_program("get", get))
        return false;  // get would wait on a FIFO in the s-file's place
    std::ifstream have(clear, std::ios::binary);
    const std::string command = shell_escape(get) + " -s -p " + shell_escape(sfile) + " 2>/dev/null";
    FILE *text = wsk_popen(command.c_str(), "r");
    if (!have || !text) {
        if (text)
            wsk_pclose(text, command.c_str());
        return false;
    }
    bool same = true;
    char want[65536], got[sizeof want];
    for (std::size_t n; same && (n = std::fread(want, 1, sizeof want, text)) > 0;)
        same = have.read(got, static_cast<std::streamsize>(n)).gcount() == static_cast<std::streamsize>(n) &&
               std::memcmp(want, got, n) == 0;
    same = same && have.peek() == std::ifstream::traits_type::eof();
    return !wsk_pclose(text, command.c_str()) && same;
}

// True when a path of F is neither as the undone transaction left it (LEFT) nor as the
// undo would put it back: work done since that the undo would destroy.
bool changed_since(const Wsk_file &f, const Wsk_left_states &left)
{
    char s[WSK_PATH_MAX], p[WSK_PATH_MAX], g[WSK_PATH_MAX];
    char saved_s[WSK_PATH_MAX], saved_p[WSK_PATH_MAX], saved_g[WSK_PATH_MAX];
    struct Path {
        const char *now, *saved;
        bool clear;
    };
    for (const Path &path : {Path{f.to->get_rel_sdotname(s), f.from->get_abs_sdotname(saved_s), false},
                             Path{f.to->get_rel_pdotname(p), f.from->get_abs_pdotname(saved_p), false},
                             Path{f.to->get_rel_clrname(g), f.from->get_abs_clrname(saved_g), true}}) {
        auto it = left.find(path.now);
        if (it == left.end() || wsk_state_holds(it->second, path.now))
            continue;
        struct stat st;
        // A clear file that is not being edited and holds its s-file's text is no work of its
        // own (the s-file is looked at too); one changed all the same (by root, or after a
        // chmod) is.
        if (path.clear && (::lstat(path.now, &st) != 0 ||
                           (S_ISREG(st.st_mode) && !(st.st_mode & 0222) && is_text_of(path.now, s))))
            continue;
        bool saved = f.from->exists && present(path.saved);
        if (saved ? same_contents(path.now, path.saved) : !present(path.now))
            continue;
        return true;
    }
    return false;
}

// The backup area's file-list program: every s.* name below the directory it runs in, as
// absolute paths. Where the area's path would be split or expanded by the shell, the
// directory is quoted.
std::string area_lister(const std::string &area)
{
    const bool plain = area.find_first_of(" \t\n*?[") == std::string::npos;
    return plain ? "find `pwd` -name 's.*' -print" : "find \"`pwd`\" -name 's.*' -print";
}

}  // namespace

Wsk_undo::Wsk_undo(int argc, char **argv) : Wsk_transaction(argc, argv)
{
    backup_files_ = false;
    links_fail_ = true;
    verify_names_[0] = false;
}

const Wsk_transaction::Command_texts &Wsk_undo::texts() const
{
    static const Command_texts t{"ws_rewind",
                                 wsk_ws_rewind_usage,
                                 KSM_WS_REWIND_USAGE_LINE,
                                 KSM_UNDO_NOTHING_TO_DO,
                                 KSM_UNDO_WOULD_CONTENTS,
                                 KSM_UNDO_CONTENTS,
                                 KSM_UNDO_WOULD_NAMES,
                                 KSM_UNDO_NAMES,
                                 KSM_UNDO_NOTHING_DONE};
    return t;
}

Wsk_errp Wsk_undo::parse_args()
{
    const char *name = nullptr;
    opterr = 0;
    optind = 1;
    int c;
    while ((c = ::getopt(argc_, argv_, "+nw:qf")) != -1) {
        switch (c) {
        case 'f':
            force_ = true;
            break;
        case 'n':
            preview_ = true;
            break;
        case 'w':
            name = optarg;
            break;
        case 'q':
            quiet_ = true;
            break;
        default:
            usage();
        }
    }
    if (Wsk_errp e = wsk_determine_default_ws(name, workspace_))
        return e;
    if (!workspace_->exists())
        return wsk_make_err(WSK_E_CHILD_NOT_WORKSPACE, 0, libksm_text(KSM_CHILD_NOT_WS),
                            or_empty(workspace_->wsname()));
    first_operand_ = optind;
    return nullptr;
}

Wsk_errp Wsk_undo::determine_workspaces()
{
    std::string area = std::string(or_empty(workspace_->get_absname())) + "/" + wsk_backup_files_dir;
    // Every area a command made holds its own metadata directory: a backup directory without
    // one lost what the undo needs (unless a killed command was making it anew, error 2640).
    struct stat st;
    const std::string backup = std::string(or_empty(workspace_->get_absname())) + "/" WSK_METADATA_DIR "/backup";
    const std::string area_md = area + "/" WSK_METADATA_DIR;
    const std::string running = wsk_running_id(workspace_.get());
    if (::lstat(backup.c_str(), &st) == 0 && !(::lstat(area_md.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) &&
        (running.empty() || running == wsk_area_owner(workspace_.get()))) {
        refused_ = true;
        return wsk_make_err(WSK_E_UNDO_AREA_DAMAGED, 0, libksm_text(KSM_UNDO_AREA_DAMAGED),
                            or_empty(workspace_->get_absname()), area_md.c_str());
    }
    Wsk_errp err;
    area_ = std::make_unique<Wsk_backuparea>(area.c_str(), &err);
    if (err)
        return err;
    // The area of a workspace that never had a transaction is made empty.
    Wsk_errp unchecked = wsk_create_dirs(area_md.c_str());
    // A directory of the area is listed by its own file-list program; the workspace has none.
    area_->set_def_flp(area_lister(area).c_str());
    workspace_->set_def_flp(nullptr);
    source_ = area_.get();
    destination_ = workspace_.get();
    return (preview_ ? wsk_check_access_warning : wsk_check_access)("undo", workspace_.get());
}

Wsk_errp Wsk_undo::determine_files()
{
    std::unique_ptr<Wsk_md_backupnew> listed;
    if (Wsk_errp e = destination_->get_md_backupnew(listed))
        return e;
    if (listed->exists()) {
        Wsk_strlist_ptr lines(new Wsk_strlist);
        if (Wsk_errp e = listed->get_contents(lines.get()))
            return e;
        for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next)
            if (const char *name = Wsk_strlist::text(e))
                if (created_.insert(name).second)
                    created_order_.emplace_back(name);
    }
    auto add = [this](const std::string &name) {
        int found = 0;
        return add_file(name.c_str(), &found);
    };
    // A created file an earlier undo removed is no longer there to remove.
    auto add_created = [&](const std::string &name) -> Wsk_errp {
        Wsk_ws_file view(destination_, name.c_str());
        char sfile[WSK_PATH_MAX];
        struct stat st;
        if (::lstat(view.get_rel_sdotname(sfile), &st) != 0)
            return nullptr;
        return add(name);
    };
    if (file_names_.empty()) {
        if (Wsk_errp e = run_dir_flp_in_ws(source_, "."))
            return e;
        for (const std::string &name : created_order_)
            if (Wsk_errp e = add_created(name))
                return e;
        std::unique_ptr<Wsk_md_args> args;
        if (Wsk_errp e = destination_->get_md_args(args))
            return e;
        if (Wsk_errp e = args->determine_undo_state(this))
            return e;
    } else {
        for (const std::string &given : std::vector<std::string>(file_names_)) {
            if (Wsk_errp e = add(given))
                return e;
            // Every file the undone transaction made under the named path goes too.
            for (const std::string &name : created_order_)
                if (destination_->is_under_dir(given.c_str(), name.c_str()))
                    if (Wsk_errp e = add_created(name))
                        return e;
        }
    }
    if (Wsk_errp e = renames_->match_up_files(rename_candidates_))
        return e;
    return check_later_work();
}

Wsk_errp Wsk_undo::check_later_work()
{
    Wsk_workspace *ws = workspace_.get();
    std::string running = wsk_running_id(ws);
    undoes_interrupted_ = !running.empty() && running == wsk_area_owner(ws);
    if (!running.empty() && !undoes_interrupted_ && !force_) {
        refused_ = true;
        std::string command = running.substr(0, running.find(' '));
        return wsk_make_err(WSK_E_UNDO_AREA_OLDER, 0, libksm_text(KSM_UNDO_AREA_OLDER), or_empty(ws->get_absname()),
                            command.c_str(), command.c_str(), base_cmd());
    }
    auto removes = [](const Wsk_file &f) {
        return f.has_action() && f.contents_state == Wsk_file::remove && !dynamic_cast<const Wsk_md_file *>(&f);
    };
    Wsk_left_states left;
    if (!wsk_read_left(ws, left)) {
        // A finished command always recorded what it left; without that record no file it
        // made can be told from one it did not (a killed command recorded nothing yet).
        if (undoes_interrupted_ || std::none_of(files_.begin(), files_.end(), [&](const auto &f) { return removes(*f); }))
            return nullptr;
        refused_ = true;
        const std::string record = std::string(or_empty(ws->get_absname())) + "/" WSK_METADATA_DIR "/backup/left";
        return wsk_make_err(WSK_E_UNDO_AREA_DAMAGED, 0, libksm_text(KSM_UNDO_AREA_DAMAGED), or_empty(ws->get_absname()),
                            record.c_str());
    }
    // A file is removed only when the command made it: it left that s-file there. (The
    // metadata files it made are not among the files it left.)
    char sfile[WSK_PATH_MAX];
    for (const auto &f : files_)
        if (removes(*f)) {
            auto it = left.find(f->to->get_rel_sdotname(sfile));
            if (it == left.end() || it->second == "-") {
                refused_ = true;
                issue_warning(WSK_E_UNDO_NOT_MADE, 0, libksm_text(KSM_UNDO_NOT_MADE), or_empty(f->to->name()));
            }
        }
    if (refused_)
        return wsk_make_err(WSK_E_UNDO_LISTS_UNMADE, 0, libksm_text(KSM_UNDO_LISTS_UNMADE),
                            or_empty(ws->get_absname()));
    if (force_)
        return nullptr;
    for (const auto &f : files_)
        if (f->has_action() && changed_since(*f, left)) {
            refused_ = true;
            issue_warning(WSK_E_CHANGED_SINCE_UNDONE, 0, libksm_text(KSM_UNDO_CHANGED_SINCE), or_empty(f->to->name()));
        }
    if (refused_)
        return wsk_make_err(WSK_E_UNDO_REFUSED, 0, libksm_text(KSM_UNDO_REFUSED), or_empty(ws->get_absname()),
                            base_cmd());
    return nullptr;
}

void Wsk_undo::end_backup_record()
{
    // Once the killed transaction is undone its mark goes, and the area records the files as
    // the undo left them, so that a later undo sees what changes after it.
    if (preview_ || !locked_ || refused_ || !undoes_interrupted_ || interrupted() ||
        counts_[st_contents_errors] > 0 || counts_[st_rename_errors] > 0)
        return;
    if (Wsk_errp e = record_left())
        e->print();
    else {
        wsk_clear_running(workspace_.get());
        wsk_clear_rechecking(workspace_.get());
    }
}

void Wsk_undo::add_md_file(std::unique_ptr<Wsk_file> f)
{
    ++examined_;
    ++contents_changes_;
    ++actions_;
    files_.push_back(std::move(f));
}

Wsk_errp Wsk_undo::execute_actions()
{
    if (Wsk_errp e = Wsk_transaction::execute_actions())
        return e;
    if (preview_ || interrupted())
        return nullptr;
    std::unique_ptr<Wsk_md_backupdirs> made;
    if (Wsk_errp e = destination_->make_md(made))
        return e;
    if (!made->exists())
        return nullptr;
    Wsk_strlist_ptr lines(new Wsk_strlist);
    if (Wsk_errp e = made->get_contents(lines.get()))
        return e;
    std::vector<std::string> dirs;
    for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next)
        if (const char *d = Wsk_strlist::text(e))
            dirs.emplace_back(d);
    // Made outermost first: removed innermost first, each only when empty (rmdir).
    for (auto d = dirs.rbegin(); d != dirs.rend(); ++d)
        ::rmdir(d->c_str());
    return nullptr;
}

bool Wsk_undo::should_block()
{
    if (!blocks_.print_duplicates())
        return false;
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, libksm_text(KSM_UNDO_BLOCKED), base_cmd());
    blocked_ = true;
    return true;
}

void Wsk_undo::print_child_ws() { printf(libksm_text(KSM_UNDO_WORKSPACE), or_empty(workspace_->get_absname())); }

void Wsk_undo::command()
{
    // Failed decisions or actions are failures for the caller too.
    if (run_failed())
        exit_status_ = 1;
    else
        exit_status_ = !preview_ && counts_[st_conflict] > 0 ? 4 : 0;
    finish_command(workspace_.get(), nullptr);
}

std::vector<Wsk_transaction::Notified_event> Wsk_undo::notified_events() const
{
    return {{workspace_.get(), "undo"}};
}

void Wsk_undo::setup_notification(const char *user)
{
    Wsk_list_ptr<Wsk_notifylist> entries;
    if (Wsk_errp e = workspace_->get_notifications("undo", entries)) {
        mail_err(user, *e);
        return;
    }
    char header[2 * WSK_PATH_MAX + 256];
    std::snprintf(header, sizeof header, libksm_text(KSM_NOTIFY_HEADER_UNDO), "undo",
                  or_empty(workspace_->wsname()), or_empty(workspace_->netname()), user);
    notify_entries(entries.get(), header);
}
