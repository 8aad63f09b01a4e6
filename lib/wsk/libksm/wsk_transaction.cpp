/*
 * Carries one transaction from its command line to its exit status. transaction() parses, takes
 * the locks, lets propagate() work, then writes the args file and the name tables and gives the
 * locks back. propagate() first decides about the files and acts only if no decision failed and
 * nothing blocks; execute_actions() then walks files_ in list order. Errors of single files stay
 * on the files and in counts_, while returned errors stop the run. Relative names rely on the
 * current directory being the destination's root, which propagate() sets.
 */
#include "wsk_transaction.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "cmdname.h"
#include "ksm_signals.h"
#include "libksm_cat.h"
#include "wsk_backup.h"
#include "wsk_cmdlock.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_history.h"
#include "wsk_nametable.h"
#include "wsk_path.h"
#include "wsk_sccslock.h"
#include "wsk_access.h"
#include "wsk_smallmd.h"
#include "wsk_smart_copy.h"
#include "wsk_startup.h"
#include "wsk_xfile.h"
#include "wsk_wake.h"
#include "wsk_wslife.h"

namespace {

// Not owned. transaction() sets it before it takes the locks, so that an exit() at any later point
// finds them; command() and the destructor clear it.
Wsk_transaction *running = nullptr;

// The file being written, for the fault handlers (a fixed buffer: they may not allocate).
char incomplete_file[WSK_PATH_MAX];
// Written by a signal handler, hence the type. Nothing here resets it: once the pipe broke,
// interrupted() stays true.
volatile sig_atomic_t broken_pipe = 0;

// Catching SIGPIPE keeps a closed reader from killing the process in the middle of a file. The
// handler just leaves a note; the action loop polls interrupted() between files and the locks are
// given back in the usual way.
extern "C" void note_broken_pipe(int)
{
    broken_pipe = 1;
    wsk_wake_raise();
}

// After a fault the half-written file is removed, then abort() ends the process. Only
// async-signal-safe calls may stand here, since the fault can come in the middle of an allocation.
extern "C" void fault(int sig)
{
    if (incomplete_file[0])
        ::unlink(incomplete_file);
    ::signal(sig, SIG_DFL);
    ::abort();
}

extern "C" void exit_handler() { Wsk_transaction::release_locks_at_exit(); }

void install_signal_handlers()
{
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = note_broken_pipe;
    ::sigaction(SIGPIPE, &sa, nullptr);
    sa.sa_handler = fault;
    // The handler is dropped as it is entered, so a second fault of the same kind inside it takes
    // the default action instead of looping.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGSYS})
        ::sigaction(sig, &sa, nullptr);
}


// The last component of PATH.
const char *base_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Gives an empty string for a missing workspace or name, so the result can go straight to a %s.
const char *abs_of(const Wsk_workspace *ws)
{
    const char *a = ws ? ws->get_absname() : nullptr;
    return a ? a : "";
}

// --- the hooks through which views and name tables reach the running transaction ---

bool hook_sccsfile_exists(Wsk_transaction *t, const Wsk_ws_file &view, char letter, const char *path)
{
    return t->sccsfile_exists(view, letter, path);
}
bool hook_preview(Wsk_transaction *t) { return t->preview(); }

// The same workspace may be held by a different object, so compare() decides when the pointers
// differ.
bool is_parent(Wsk_transaction *t, const Wsk_workspace *ws)
{
    return ws && t->parent() && (ws == t->parent() || t->parent()->compare(ws));
}

// The count feeds the summary and the line goes to the history; the screen shows it in verbose
// mode only. hook_uniquify_msg works the same way.
void hook_update_nh_msg(Wsk_transaction *t, const Wsk_ws_file *view)
{
    int state = is_parent(t, view->ws()) ? st_update_parent_nh : st_update_children_nh;
    t->count(state);
    t->vstatus_printf(state, view->name());
}

void hook_uniquify_msg(Wsk_transaction *t, const Wsk_ws_file *view)
{
    int state = is_parent(t, view->ws()) ? st_differentiate_parent : st_differentiate_child;
    t->count(state);
    t->vstatus_printf(state, view->name());
}

bool hook_creating_child(Wsk_transaction *t, Wsk_workspace *ws)
{
    return t->creating_child() && ws && t->child() && (ws == t->child() || t->child()->compare(ws));
}

// 1 stands for the parent, 2 for the child and 0 for neither; the parent is tested first.
int hook_role(Wsk_transaction *t, Wsk_workspace *ws)
{
    if (is_parent(t, ws))
        return 1;
    return ws && t->child() && (ws == t->child() || t->child()->compare(ws)) ? 2 : 0;
}

void hook_print(Wsk_transaction *t, const char *text) { t->printf("%s", text); }

// Null when timing is off, so code that uses these timers must cope with a null pointer.
// timer_command_ is not made here and exists in either case.
std::unique_ptr<Wsk_timing> timer(bool on, const char *label)
{
    return on ? std::make_unique<Wsk_timing>(label) : nullptr;
}

}  // namespace

// Names the file that fault() has to remove; null means none. A path too long for the buffer
// leaves it empty, so that no cut-off name, which could be another file's, is unlinked.
void wsk_set_incomplete_file(const char *path)
{
    incomplete_file[0] = '\0';
    if (path && std::strlen(path) < sizeof incomplete_file)
        std::strcpy(incomplete_file, path);
}

// A transaction that ends through exit() (out of memory, a fatal error in a library) still
// gives its locks back.
void Wsk_transaction::release_locks_at_exit()
{
    if (running)
        running->release_locks();
}

bool Wsk_transaction::interrupted() { return Wsk_signal_note::caught() || broken_pipe; }

Wsk_transaction::Wsk_transaction(int argc, char **argv) : argc_(argc), argv_(argv)
{
    bool timing = std::getenv("KEYSTOW_TIMING") != nullptr;
    timer_command_ = std::make_unique<Wsk_timing>("To do the command:");
    timer_determine_files_ = timer(timing, "  To determine files:");
    timer_create_ws_files_ = timer(timing, "    To create ws_files:");
    timer_examine_creates_ = timer(timing, "    To examine creates:");
    timer_determine_states_ = timer(timing, "    To deter. states:");
    timer_sfilemeld_test_ = timer(timing, "    To sfilemeld test:");
    timer_execute_actions_ = timer(timing, "  To execute actions:");
    timer_sfilemeld_update_ = timer(timing, "    To sfilemeld update:");
    if (timing) {
        wsk_renames_init_timing();
        wsk_smid_init_timing();
        wsk_rddir_init_timing();
        wsk_copy_init_timing();
        wsk_smart_copy_init_timing();
        wsk_gets_init_timing();
        wsk_exec_init_timing();
        wsk_malloc_init_timing();
    }
    cmdlog_ = std::make_unique<Wsk_cmdlog>(argc, argv);
}

Wsk_transaction::~Wsk_transaction()
{
    wsk_renames_delete_timing();
    close_roots();
    if (running == this)
        running = nullptr;
}

// The hooks are registered with the view and name-table modules as a whole, not per object, so the
// latest registration serves whichever transaction runs.
void Wsk_transaction::install_hooks()
{
    wsk_ws_file_set_sccsfile_exists(hook_sccsfile_exists);
    Wsk_ws_file_trans_hooks view_hooks;
    view_hooks.preview = hook_preview;
    view_hooks.update_nh_msg = hook_update_nh_msg;
    view_hooks.uniquify_msg = hook_uniquify_msg;
    wsk_ws_file_set_trans_hooks(view_hooks);
    Wsk_nt_trans_hooks nt_hooks;
    nt_hooks.creating_child = hook_creating_child;
    nt_hooks.role = hook_role;
    nt_hooks.print = hook_print;
    nt_hooks.preview = hook_preview;
    wsk_nametable_set_trans_hooks(nt_hooks);
}

// An interruption is tested first and gives 1 without printing the error. Otherwise an error gives
// 1, conflicts give 4 and the rest 0: a run with two conflicts ends with 4, its preview with 0.
void Wsk_transaction::command()
{
    Wsk_errp err = transaction();
    if (interrupted())
        exit_status_ = 1;
    else if (err) {
        err->print();
        exit_status_ = 1;
    } else {
        // A preview leaves no conflict behind.
        exit_status_ = !preview_ && counts_[st_conflict] > 0 ? 4 : 0;
    }
    running = nullptr;
}

// Errors before the locks return at once. After them the result is kept in a variable instead,
// because the name tables, the backup record and the locks still have to be dealt with.
Wsk_errp Wsk_transaction::transaction()
{
    timer_command_->start();
    if (Wsk_errp e = parse_args())
        return e;
    if (Wsk_errp e = determine_workspaces())
        return e;
    print_wss();
    update_arg_list();

    // Set before obtain_locks(), so that there is no moment when locks are held and the exit
    // handler does not know of them.
    running = this;
    install_hooks();
    signal_note_ = std::make_unique<Wsk_signal_note>();
    install_signal_handlers();
    // atexit() keeps every registration, so a second transaction in the same process must not add
    // the handler again. If registering failed, the next one tries once more.
    static bool exit_handler_registered = false;
    if (!exit_handler_registered)
        exit_handler_registered = std::atexit(exit_handler) == 0;

    if (Wsk_errp e = obtain_locks())
        return e;
    Wsk_errp result = propagate();
    // The args file is touched after a successful run only, and a failure here is printed without
    // changing the result.
    if (!result && !interrupted())
        if (Wsk_errp e = update_args_file(child_.get()))
            e->print();
    // Runs after a failed propagate() too, since actions done before the failure may have changed
    // names. The first error stays the result; a later one is just printed.
    if (renames_ && !interrupted()) {
        wsk_test_kill_point("name-tables");
        Wsk_errp e = renames_->update_tables();
        if (!e && backup_nt_)
            e = backup_nt_->write_table();
        if (e) {
            if (!result)
                result = std::move(e);
            else
                e->print();
        }
    }
    // The running mark goes while the write lock is still held, so another transaction cannot set
    // its own mark in between.
    end_backup_record();
    release_locks();
    timer_command_->stop();
    if (std::getenv("KEYSTOW_TIMING")) {
        for (Wsk_timing *t : {timer_command_.get(), timer_determine_files_.get(), timer_create_ws_files_.get(),
                              timer_examine_creates_.get()})
            wsk_timing_print(t);
        wsk_renames_print_timing();
        wsk_smid_print_timing();
        wsk_rddir_print_timing();
        for (Wsk_timing *t : {timer_determine_states_.get(), timer_sfilemeld_test_.get(),
                              timer_execute_actions_.get(), timer_sfilemeld_update_.get()})
            wsk_timing_print(t);
        wsk_copy_print_timing();
        wsk_smart_copy_print_timing();
        wsk_gets_print_timing();
        wsk_exec_print_timing();
    }
    return result;
}

// A preview takes no locks, and locked_ stays false for it. The order is source for reading, then
// destination for writing; if the second fails, release_locks() gives the first one back.
Wsk_errp Wsk_transaction::obtain_locks()
{
    if (preview_)
        return nullptr;
    if (!source_->is_writelocked())  // a backup area takes no lock
        if (Wsk_errp e = source_->obtain_lock(WSK_READ_LOCK, read_lock_))
            return e;
    if (Wsk_errp e = destination_->obtain_lock(WSK_WRITE_LOCK, write_lock_)) {
        release_locks();
        return e;
    }
    // Not cleared on release: finish_command() reads it later as "this run had its locks".
    locked_ = true;
    // From here on the workspace may change: a kill leaves this mark, which tells an undo
    // whether the backup area is the killed transaction's. It reaches the disk before the
    // backup area is made anew (init_backup).
    if (!destination_->is_not_real())
        wsk_take_up_killed_transaction(destination_, backup_files_);
    if (backup_files_ && !destination_->is_not_real()) {
        running_id_ = wsk_transaction_id();
        if (Wsk_errp e = wsk_mark_running(destination_, running_id_)) {
            // An empty id means "no mark set" to init_backup() and end_backup_record().
            running_id_.clear();
            release_locks();
            return e;
        }
    }
    wsk_test_kill_point("locks");
    return nullptr;
}

// Called on the error paths, at the normal end and from the exit handler. A released lock is
// reset, so a repeated call does nothing for it.
void Wsk_transaction::release_locks()
{
    for (auto [lock, ws, left] : {std::tuple{&read_lock_, source_, KSM_READ_LOCK_LEFT},
                                  std::tuple{&write_lock_, destination_, KSM_WRITE_LOCK_LEFT}}) {
        if (!*lock)
            continue;
        // A lock that cannot be removed is reported with its workspace and then forgotten; it is
        // not tried again.
        if (Wsk_errp e = ws->release_lock(lock->get())) {
            e->print();
            issue_warning(WSK_E_LOCK_LEFT, 0, libksm_text(left), abs_of(ws));
        }
        lock->reset();
    }
}

// Succeeds when nothing named backup remains in the metadata directory, whether it was absent,
// removed or moved aside.
Wsk_errp Wsk_transaction::remove_backup()
{
    char md[WSK_PATH_MAX];
    if (Wsk_errp e = destination_->get_full_metadata_dir(md))
        return e;
    std::string backup = std::string(md) + "/backup";
    struct stat st;
    if (::lstat(backup.c_str(), &st) != 0)
        return nullptr;
    // What counts is whether the directory is gone, so the lstat below decides and the error of
    // the removal is not passed on.
    Wsk_errp removed = wsk_remove_tree(backup.c_str());
    if (::lstat(backup.c_str(), &st) != 0)
        return nullptr;
    // rename() does not replace a directory that has entries, so a leftover backup.1 makes the
    // loop go on to backup.2, up to backup.10. If none of the ten works, the transaction stops
    // with an error.
    for (int n = 1; n <= 10; ++n) {
        std::string aside = backup + "." + std::to_string(n);
        if (::rename(backup.c_str(), aside.c_str()) == 0) {
            wsk_issue_warning(WSK_E_BACKUP_RENAMED, 0, libksm_text(KSM_BACKUP_RENAMED), backup.c_str(), aside.c_str());
            return nullptr;
        }
    }
    return wsk_make_err(WSK_E_BACKUP_NOT_REMOVED, 0, libksm_text(KSM_BACKUP_NOT_REMOVED), backup.c_str());
}

// The order matters. The running mark is synced before the old area goes, so a kill in between can
// be told from a finished transaction. Then the area's directories are made, its owner and source
// are noted, the list of created files is opened, and last the area is opened as a workspace with
// a name table of its own.
Wsk_errp Wsk_transaction::init_backup()
{
    if (!running_id_.empty() && area_marks_durability() == Wsk_durable::now)
        if (Wsk_errp e = wsk_sync_running(destination_))
            return e;
    if (Wsk_errp e = remove_backup())
        return e;
    std::string area = std::string(abs_of(destination_)) + "/" + wsk_backup_files_dir;
    if (Wsk_errp e = wsk_create_dirs((area + "/" WSK_METADATA_DIR).c_str()))
        return e;
    if (Wsk_errp e = wsk_write_area_owner(destination_, running_id_, area_marks_durability()))
        return e;
    if (Wsk_errp e = wsk_write_area_source(destination_, abs_of(source_)))
        return e;
    wsk_test_kill_point("backup-reset");
    if (Wsk_errp e = destination_->get_md_backupnew(backup_new_))
        return e;
    if (child_created_)
        backup_new_->set_limit(-1);
    if (Wsk_errp e = backup_new_->open())
        return e;
    Wsk_errp err;
    // The constructor reports through err, so the object must not be used before the test below.
    backup_area_ = std::make_unique<Wsk_workspace>(area.c_str(), &err);
    if (err)
        return err;
    if (Wsk_errp e = backup_area_->get_md_nametable(backup_nt_))
        return e;
    // A failure is let pass here: transaction() writes this table again after the actions of an
    // uninterrupted run and reports an error then.
    Wsk_errp unchecked = backup_nt_->write_table();
    return nullptr;
}

// Does nothing when no mark was set. backup_new_ is null if init_backup() never got as far as the
// list, and then there is nothing to record; the mark is cleared in both cases.
void Wsk_transaction::end_backup_record()
{
    if (running_id_.empty())
        return;
    if (backup_new_)
        if (Wsk_errp e = record_left())
            e->print();
    wsk_clear_running(destination_);
}

// Waiting for the disk is put off only when this transaction created the child and the child's
// root was empty; with just one of the two the marks go out now.
Wsk_durable Wsk_transaction::area_marks_durability() const
{
    return child_created_ && child_root_empty_ ? Wsk_durable::later : Wsk_durable::now;
}

Wsk_errp Wsk_transaction::record_left()
{
    std::vector<std::string> paths;
    // Three paths are kept for each file with an action, its s-file, p-file and clear file, so ten
    // such files reserve thirty strings and the vector does not grow on the way.
    paths.reserve(3 * std::size_t(std::count_if(files_.begin(), files_.end(),
                                                 [](const auto &f) { return f->to && f->has_action(); })));
    char s[WSK_PATH_MAX], p[WSK_PATH_MAX], g[WSK_PATH_MAX];
    for (const auto &f : files_)
        if (f->to && f->has_action())
            paths.insert(paths.end(), {f->to->get_rel_sdotname(s), f->to->get_rel_pdotname(p), f->to->get_rel_clrname(g)});
    return wsk_record_left(destination_, paths);
}

// Must be called before the file is created. Without a backup area there is nothing to list, and
// that counts as success.
Wsk_errp Wsk_transaction::record_created(const char *name)
{
    if (!backup_new_)
        return nullptr;
    if (Wsk_errp e = backup_new_->add_line(name))
        return e;
    // Each name is on disk before its file is: a kill in between leaves nothing unlisted.
    if (std::fflush(backup_new_->stream()) != 0)
        return fprintf_err_message(backup_new_->path());
    return nullptr;
}

// The list of directories is opened at the first one, so a transaction that makes none leaves no
// such list. One flush after the loop covers the whole batch.
Wsk_errp Wsk_transaction::record_created_dirs(const std::vector<std::string> &dirs)
{
    if (!backup_new_ || dirs.empty())
        return nullptr;
    if (!backup_new_dirs_) {
        if (Wsk_errp e = destination_->make_md(backup_new_dirs_))
            return e;
        backup_new_dirs_->set_limit(-1);
        if (Wsk_errp e = backup_new_dirs_->open())
            return e;
    }
    for (const std::string &d : dirs)
        if (Wsk_errp e = backup_new_dirs_->add_line(d.c_str()))
            return e;
    if (std::fflush(backup_new_dirs_->stream()) != 0)
        return fprintf_err_message(backup_new_dirs_->path());
    return nullptr;
}

// Queues the get instead of running it. The queue keeps the address of the file's contents_err for
// a later failure, so the file must outlive the queue; execute_actions() ends the queue before it
// looks at these errors.
void Wsk_transaction::get_clear_file(Wsk_file *f)
{
    if (!get_clear_files_)
        return;
    Wsk_timed timed(wsk_gets_timing());
    if (!gets_)
        gets_ = std::make_unique<Wsk_get_queue>();
    char g[WSK_PATH_MAX], sfile[WSK_PATH_MAX];
    // A queue that refuses a file turns the gets off for the rest of the transaction.
    if (!gets_->add(f->to->get_rel_clrname(g), f->to->get_rel_sdotname(sfile), &f->contents_err))
        get_clear_files_ = false;
}

// Merges this command's arguments into the child's args file so that no name is listed beneath
// another. With "src" listed, a new "src/a.c" is not added; with "src/a.c" listed, a new "src" is
// added and the old line dropped. A preview or a child that does not exist leaves the file alone.
Wsk_errp Wsk_transaction::update_args_file(Wsk_workspace *child)
{
    if (preview_ || !child || !child->exists())
        return nullptr;
    std::unique_ptr<Wsk_md_args> args;
    if (Wsk_errp e = child->get_md_args(args))
        return e;
    Wsk_strlist_ptr old_lines(new Wsk_strlist);
    if (args->exists())
        if (Wsk_errp e = args->get_contents(old_lines.get()))
            return e;
    auto listed = [&](const char *text) {
        for (Wsk_listelem *e = old_lines->first(); e != old_lines->end(); e = e->next)
            if (Wsk_strlist::text(e) && std::strcmp(Wsk_strlist::text(e), text) == 0)
                return true;
        return false;
    };
    Wsk_strlist_ptr new_lines(new Wsk_strlist);
    for (const std::string &p : flp_programs_) {
        std::string line = "-f " + p;
        if (!listed(line.c_str()))
            new_lines->add_copy(line.c_str());
    }
    for (const std::string &name : file_names_) {
        bool covered = listed(name.c_str());
        for (Wsk_listelem *e = old_lines->first(); !covered && e != old_lines->end(); e = e->next) {
            const char *old = Wsk_strlist::text(e);
            // "-f" lines name programs, not paths, and are left out of the comparison. The
            // directory comes first in is_under_dir: here the old line is the directory, in the
            // loop below the new name is.
            covered = old && std::strncmp(old, "-f ", 3) != 0 && child->is_under_dir(old, name.c_str());
        }
        if (!covered)
            new_lines->add_copy(name.c_str());
    }
    Wsk_strlist_ptr kept(new Wsk_strlist);
    bool removing = false;
    for (Wsk_listelem *e = old_lines->first(); e != old_lines->end(); e = e->next) {
        const char *old = Wsk_strlist::text(e);
        bool under_new = false;
        // A name equal to the old line does not displace it: it was counted as covered above, so
        // dropping the line would lose it from the file.
        for (const std::string &name : file_names_)
            under_new = under_new || (old && name != old && std::strncmp(old, "-f ", 3) != 0 &&
                                      child->is_under_dir(name.c_str(), old));
        if (under_new)
            removing = true;
        else
            kept->add_copy(old ? old : "");
    }
    // With nothing to add or drop the file is not rewritten.
    if (new_lines->empty() && !removing)
        return nullptr;
    // Only a destination's args file belongs to the backup area (a ferryout's is the child's),
    // and only when files changed: the undo of a transaction that had nothing to do undoes
    // nothing.
    const bool undoable = child == destination_ && backup_new_ && actions_ > 0;
    // A file made by this transaction is listed as created, so that an undo removes it; one that
    // existed is saved through make_backup_file during the rewrite.
    if (undoable && !new_lines->empty() && !args->exists()) {
        char rel[WSK_PATH_MAX];
        if (Wsk_errp e = record_created(args->get_relname(rel)))
            return e;
    }
    return args->rewrite(new_lines.get(), kept.get(),
                         undoable ? Wsk_md_args::Backup(make_backup_file) : Wsk_md_args::Backup());
}

// Each descriptor goes back to -1, so the destructor may call this again after propagate() did.
void Wsk_transaction::close_roots()
{
    for (int *fd : {&src_root_fd_, &dst_root_fd_})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// Probes by making and removing a temporary file. A read-only file system gives a warning and the
// transaction goes on; other failures of the probe are left for the real work to meet.
Wsk_errp Wsk_transaction::check_read_only()
{
    char path[WSK_PATH_MAX];
    std::snprintf(path, sizeof path, "%s/readonly.XXXXXX", abs_of(destination_));
    int fd = ::mkstemp(path);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path);
    } else if (errno == EROFS) {
        issue_warning(WSK_E_READ_ONLY_DIRECTORY, 0, libksm_text(KSM_READ_ONLY), abs_of(destination_));
    }
    return nullptr;
}

// Programs started from here on inherit these variables, so this must come after both workspaces
// are settled and before the files are determined.
void Wsk_transaction::export_environment()
{
    if (parent_)
        wsk_setenv("KEYSTOW_WS_PARENT", abs_of(parent_.get()));
    if (child_)
        wsk_setenv("KEYSTOW_WS_CHILD", abs_of(child_.get()));
    if (source_)
        wsk_setenv("KEYSTOW_WS_SRC", abs_of(source_));
    if (destination_)
        wsk_setenv("KEYSTOW_WS_DEST", abs_of(destination_));
    wsk_setenv("KEYSTOW_CMD", base_cmd());
    wsk_setenv("KEYSTOW_WS_ROOT", "");
}

// Returns an error when the run cannot go on, but null when it stops because of errors on files or
// a block: those show in counts_ or in the messages already given.
Wsk_errp Wsk_transaction::propagate()
{
    if (Wsk_errp e = check_read_only())
        return e;
    export_environment();

    const char *dst = abs_of(destination_);
    dst_root_fd_ = ::open(dst, O_RDONLY | O_DIRECTORY);
    src_root_fd_ = ::open(abs_of(source_), O_RDONLY | O_DIRECTORY);
    // Both root descriptors are kept only if the destination's could be opened and fchdir is
    // supported; otherwise both are closed and the directory is changed by path.
    if (dst_root_fd_ >= 0 && wsk_fchdir_supported()) {
        if (::fchdir(dst_root_fd_) != 0)
            return wsk_make_err(WSK_E_FCHDIR, errno, libksm_text(KSM_FCHDIR_FAILED), dst);
    } else {
        close_roots();
        // A preview that would create the child may have no destination directory yet, so this
        // failure is let pass for it.
        if (::chdir(dst) != 0 && !(preview_ && child_created_))
            return wsk_make_err(WSK_E_CHDIR, errno, libksm_text(KSM_CHDIR_FAILED), dst);
    }

    renames_ = std::make_unique<Wsk_renames>(this);
    if (Wsk_errp e = renames_->init())
        return e;
    if (Wsk_errp e = determine_files())
        return e;
    // Only the collection looks names up: the actions' buffers take their room.
    std::unordered_set<std::string>().swap(seen_names_);
    if (Wsk_errp e = renames_->update_tables())
        return e;

    // The listings served the decisions. The actions change directories, so a listing kept from
    // before would give stale answers.
    dir_newer_.reset();
    dir_older_.reset();
    printf("\n");
    printf(libksm_text(KSM_EXAMINED), examined_);

    // One failed decision stops everything before the first action, so the destination is not left
    // half updated because of an error that was already known.
    if (counts_[st_contents_errors] > 0 || counts_[st_rename_errors] > 0) {
        printf("\n");
        printf(libksm_text(KSM_CANNOT_CONTINUE), base_cmd());
        printf("\n");
        print_errs();
        return nullptr;
    }
    // A real run must know before its actions whether it is blocked. A preview with actions lists
    // them first and runs the same test after them.
    if (!(preview_ && actions_ > 0) && should_block())
        return nullptr;
    if (actions_ == 0 && files_.empty()) {
        printf("\n%s\n", get_nofiles_to_do_msg());
        // Files were looked at and none needed an action: this transaction is the last one,
        // and an undo finds nothing of an older one to undo (an area that holds nothing is
        // left as it is, with no wait for the disk).
        if (examined_ > 0 && !preview_) {
            if (backup_files_ && !wsk_area_undoes_nothing(destination_))
                if (Wsk_errp e = init_backup())
                    return e;
            if (Wsk_errp e = start_history_entry())
                return e;
            finish_history_entry();
        }
    } else {
        if (!preview_ && backup_files_) {
            // The old area is replaced even when no file backups are wanted, and backup_files_ is
            // dropped only afterwards. Otherwise the area would still hold an earlier
            // transaction's files.
            if (Wsk_errp e = init_backup())
                return e;
            if (no_file_backups_)
                backup_files_ = false;
        }
        if (contents_changes_ > 0 || name_changes_ > 0)
            printf("\n");
        if (contents_changes_ > 0)
            printf("%s: %d\n", get_changes_contents_msg(), contents_changes_);
        if (name_changes_ > 0)
            printf("%s: %d\n", get_changes_name_msg(), name_changes_);
        // Quiet mode mutes the screen during the actions only; the history still gets the lines,
        // and the summary is shown again.
        silent_ = quiet_;
        sort_renames_in_af_list();
        if (Wsk_errp e = execute_actions())
            return e;
        silent_ = false;
        if (preview_)
            should_block();
    }
    summarize();
    return nullptr;
}

// A failing action does not end the loop: its error is printed, noted in the history and counted,
// and the next file follows. The loop ends early on an interruption or a full disk. The one error
// returned is that of opening the history entry.
Wsk_errp Wsk_transaction::execute_actions()
{
    wsk_timing_start(timer_execute_actions_.get());
    printf("\n");
    if (Wsk_errp e = start_history_entry())
        return e;
    auto ahead = std::make_unique<Wsk_sources_ahead>(this, files_);
    bool ran_to_end = true;
    for (auto &f : files_) {
        if (interrupted())
            break;
        // A source may be in work on another thread; the action has to find that result finished.
        ahead->wait_for(f.get());
        // Zero means the action succeeded.
        if (!execute_action(f.get()))
            continue;
        const Wsk_err *stop = nullptr;
        for (auto [err, state] : {std::pair{f->name_err.get(), st_rename_errors},
                                  std::pair{f->contents_err.get(), st_contents_errors}}) {
            if (!err)
                continue;
            err->print();  // marked printed: the gets' failures are told apart below
            print_to_history("%s", err->message());
            count(state);
            stop = err;
        }
        if (stop && wsk_no_room(stop->system_error())) {  // no later action could write either
            ran_to_end = false;
            break;
        }
    }
    // The threads must end before the queued gets run and before the errors on the files are read.
    ahead.reset();
    if (gets_) {
        // After an interruption or on a full disk the queued gets are dropped, not run.
        if (ran_to_end && !interrupted())
            wsk_gets_finish(*gets_);
        gets_.reset();
        // A failed get leaves its error on its file.
        for (auto &f : files_)
            if (f->contents_err && !f->contents_err->printed()) {
                // Errors of the actions were printed in the loop above and carry that mark, so
                // just those the gets left behind are reported and counted here.
                f->contents_err->print();
                print_to_history("%s", f->contents_err->message());
                count(st_contents_errors);
            }
    }
    if (interrupted())
        note_signal_in_history();
    finish_history_entry();
    wsk_timing_stop(timer_execute_actions_.get());
    return nullptr;
}

// While history_ is set, printf() and the status lines write to the history as well. A comment
// that cannot be written is reported and does not stop the transaction.
Wsk_errp Wsk_transaction::start_history_entry()
{
    if (Wsk_errp e = destination_->get_md_history(history_))
        return e;
    history_->set_args(argc_, argv_);
    if (Wsk_errp e = history_->start(preview_, source_))
        return e;
    if (!comment_.empty()) {
        Wsk_strlist_ptr lines(new Wsk_strlist);
        for (const std::string &c : comment_)
            lines->add_copy(c.c_str());
        if (Wsk_errp e = history_->print_comment(lines.get()))
            e->print();
    }
    return nullptr;
}

// Resetting history_ ends the copying, so the summary printed afterwards reaches the screen only.
void Wsk_transaction::finish_history_entry()
{
    history_->done();
    history_.reset();
}

// A file must leave its name before another takes it. If the list holds first a file that will
// become "a.c" and later the one that is "a.c" now and is to be renamed or removed, the later one
// is moved in front. Each file is looked at once, so two files that swap names do not make this
// loop endlessly.
void Wsk_transaction::sort_renames_in_af_list()
{
    auto leaves_name = [](const Wsk_file &f) { return f.name_state != Wsk_file::no_name || f.contents_state == Wsk_file::remove; };
    for (auto it = files_.begin(); it != files_.end();) {
        // Taken before the splice, after which the moved element has a different successor.
        auto next = std::next(it);
        Wsk_file &f = **it;
        if (leaves_name(f) && f.to && f.to->name()) {
            for (auto before = files_.begin(); before != it; ++before) {
                Wsk_file &b = **before;
                if (leaves_name(b) && b.from && b.from->name() && std::strcmp(b.from->name(), f.to->name()) == 0) {
                    files_.splice(before, files_, it);
                    break;
                }
            }
        }
        it = next;
    }
}

// Adds one comment line per line of the file, with or without a final newline. A line longer than
// the buffer is split into several comment lines.
Wsk_errp Wsk_transaction::get_comment_from_file(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_COMMENT_FILE_UNREADABLE), path);
    char line[WSK_PATH_MAX];
    while (std::fgets(line, sizeof line, f)) {
        std::size_t n = std::strlen(line);
        if (n && line[n - 1] == '\n')
            line[n - 1] = '\0';
        comment_.emplace_back(line);
    }
    return fclose_N_check(f, path);
}

// parent_ is replaced only when the name could be opened as a workspace. take_parent() later
// compares it with the recorded parent.
Wsk_errp Wsk_transaction::parse_dashp_arg(const char *name)
{
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(name, &err);
    if (err)
        return err;
    parent_ = std::move(ws);
    dashp_given_ = true;
    dashp_name_ = name;
    return nullptr;
}

const char *Wsk_transaction::base_cmd() const
{
    const char *b = wsk_get_base_cmdname();
    return b ? b : texts().name;
}

const char *Wsk_transaction::name_of(const Wsk_workspace *ws)
{
    const char *n = ws ? ws->wsname() : nullptr;
    return n ? n : "";
}

// Does not return: take_options() relies on that for unknown options. Stdout is flushed first so
// that earlier output stays ahead of the message.
void Wsk_transaction::usage()
{
    std::fflush(stdout);
    std::fprintf(stderr, libksm_text(texts().usage_line), base_cmd(), texts().usage());
    std::exit(1);
}

const char *Wsk_transaction::get_nofiles_to_do_msg() const { return libksm_text(texts().nothing_to_do); }

const char *Wsk_transaction::get_changes_contents_msg() const
{
    return libksm_text(preview_ ? texts().would_contents : texts().contents);
}

const char *Wsk_transaction::get_changes_name_msg() const
{
    return libksm_text(preview_ ? texts().would_names : texts().names);
}

const char *Wsk_transaction::get_no_files_done_msg() const { return libksm_text(texts().nothing_done); }

// Also true when transaction() gave no error but files failed, since those failures are only
// counted. An interruption counts as failure, without its error being printed.
bool Wsk_transaction::run_failed()
{
    Wsk_errp err = transaction();
    if (err && !interrupted())
        err->print();
    return err || interrupted() || counts_[st_contents_errors] > 0 || counts_[st_rename_errors] > 0;
}

// Called after the transaction. The destination gets just a command log line, as its history entry
// was written on the way; the other workspace gets both. A preview never had its locks, so it
// leaves no records and sends no mail. A blocked transaction is recorded but not mailed about.
void Wsk_transaction::finish_command(Wsk_workspace *dest, Wsk_workspace *other)
{
    // After a signal the history entry ends with its note.
    if (locked_ && !interrupted() && dest && dest->exists()) {
        wsk_test_kill_point("command-records");
        write_command_records(dest, false);
        if (other && other->exists() && !write_command_records(other, true))
            exit_status_ = 1;
    }
    if (locked_ && !blocked_ && !interrupted())
        notification();
}

// A null TO_ROLE skips the check of the destination. REPARENTING adds one check on the new parent
// and one on the child; the first failure ends the sequence.
Wsk_errp Wsk_transaction::check_transaction_access(const char *from_role, const char *to_role, bool reparenting)
{
    auto check = preview_ ? wsk_check_access_warning : wsk_check_access;
    if (Wsk_errp e = check(from_role, source_))
        return e;
    if (to_role)
        if (Wsk_errp e = check(to_role, destination_))
            return e;
    if (reparenting) {
        if (Wsk_errp e = check("workspace-reparent-to", parent_.get()))
            return e;
        if (Wsk_errp e = check("workspace-reparent", child_.get()))
            return e;
    }
    return nullptr;
}

// OWN is the one option letter the calling command handles itself, and it is tried before the
// common ones. getopt's own messages are off because usage() reports a bad option, and setting
// optind back lets the arguments be parsed from the start.
Wsk_errp Wsk_transaction::take_options(const char *optstring, int own, bool *own_set, const char **child_name)
{
    opterr = 0;
    optind = 1;
    int c;
    while ((c = ::getopt(argc_, argv_, optstring)) != -1) {
        Wsk_errp err;
        if (c == own)
            *own_set = true;
        else if (!take_option(c, optarg, child_name, &err))
            usage();
        if (err)
            return err;
    }
    return nullptr;
}

// Returns false for a letter it does not know, including getopt's "?". A known option with a bad
// value returns true and sets *ERR. The child's name is not copied; it points into the arguments.
bool Wsk_transaction::take_option(int c, const char *arg, const char **child_name, Wsk_errp *err)
{
    switch (c) {
    case 'n':
        preview_ = true;
        break;
    case 'w':
        *child_name = arg;
        break;
    case 'p':
        *err = parse_dashp_arg(arg);
        break;
    case 'f':
        flp_programs_.emplace_back(arg);
        break;
    case 'c':
        // Comments given directly and from files go into one list, in the order of the options.
        comment_.emplace_back(arg);
        break;
    case 'm':
        *err = get_comment_from_file(arg);
        break;
    case 'q':
        // Quiet and verbose exclude each other and the last one given wins: "-q -v" is verbose.
        quiet_ = true;
        verbose_ = false;
        break;
    case 'v':
        verbose_ = true;
        quiet_ = false;
        break;
    case 'g':
        get_clear_files_ = false;
        break;
    case 'B':
        no_file_backups_ = true;
        break;
    default:
        return false;
    }
    return true;
}

// Settles parent_. A parent given with -p stays and is compared with the recorded one; without -p
// the recorded parent is taken if its name is an absolute path and it exists. *REPARENTING is
// written in the -p case alone, so the caller must set it beforehand.
Wsk_errp Wsk_transaction::take_parent(bool wsk_only, const Parent_texts &texts, bool *reparenting)
{
    const char *child = child_->wsname() ? child_->wsname() : "";
    std::unique_ptr<Wsk_workspace> recorded;
    if (Wsk_errp e = (wsk_only ? child_->get_wsk_parent(recorded) : child_->get_parent(recorded)))
        return e;
    if (dashp_given_) {
        const char *name = recorded && recorded->wsname() ? recorded->wsname() : "";
        if (recorded && !recorded->compare(parent_.get()))
            issue_warning(WSK_E_USAGE, 0, libksm_text(texts.dashp_differs), parent_->wsname() ? parent_->wsname() : "",
                          name);
        *reparenting = !(recorded && recorded->exists() && recorded->compare(parent_.get()));
        return nullptr;
    }
    // The narrower lookup found nothing. If the general one does find a parent, it is of the wrong
    // kind, which gets its own message instead of "no parent".
    if (!recorded && wsk_only) {
        std::unique_ptr<Wsk_workspace> older;
        if (Wsk_errp e = child_->get_parent(older))
            return e;
        if (older)
            return wsk_make_err(WSK_E_PARENT_IS_NQR, 0, "%s", libksm_text(KSM_PARENT_IS_NQR));
    }
    if (!recorded)
        return wsk_make_err(WSK_E_NO_PARENT, 0, libksm_text(texts.no_parent), child);
    const char *name = recorded->wsname() ? recorded->wsname() : "";
    if (name[0] != '/')
        return wsk_make_err(WSK_E_PARENT_NOT_MOUNTED, 0, libksm_text(texts.not_mounted), name, wsk_hostname());
    if (!recorded->exists())
        return wsk_make_err(WSK_E_CHILD_NOT_WORKSPACE, 0, libksm_text(texts.not_ws), name);
    parent_ = std::move(recorded);
    return nullptr;
}

Wsk_errp Wsk_transaction::decide(Wsk_file *f) { return f->determine_prop_state(this); }

int Wsk_transaction::execute_action(Wsk_file *f) { return f->execute_prop_action(this); }

// ---- printing ----

void Wsk_transaction::printf(const char *fmt, ...)
{
    // The arguments are started twice because the first output uses the list up. silent_ mutes the
    // screen alone.
    va_list ap;
    if (!silent_) {
        va_start(ap, fmt);
        std::vprintf(fmt, ap);
        va_end(ap);
    }
    if (history_) {
        va_start(ap, fmt);
        history_->vprintf(fmt, ap);
        va_end(ap);
    }
}

void Wsk_transaction::print_to_history(const char *fmt, ...)
{
    if (!history_)
        return;
    va_list ap;
    va_start(ap, fmt);
    history_->vprintf(fmt, ap);
    va_end(ap);
}

// The screen gets the catalogue's text and the history the English one, so a history reads the
// same under any locale.
void Wsk_transaction::status_printf(int state, const char *name)
{
    if (!silent_)
        std::printf("%s: %s\n", Wsk_transaction::localized_str(state), name ? name : "");
    print_to_history("%s: %s\n", Wsk_transaction::english_str(state), name ? name : "");
}

void Wsk_transaction::vstatus_printf(int state, const char *name)
{
    // Depends on verbose_ and not on silent_; the history gets the line either way.
    if (verbose_)
        std::printf("%s: %s\n", Wsk_transaction::localized_str(state), name ? name : "");
    print_to_history("%s: %s\n", Wsk_transaction::english_str(state), name ? name : "");
}

void Wsk_transaction::issue_warning(int code, int syserr, const char *fmt, ...)
{
    // Formatted once, so that the screen and the history carry the same message.
    Wsk_warning w;
    va_list ap;
    va_start(ap, fmt);
    w.vformat_msg(code, syserr, fmt, ap);
    va_end(ap);
    w.print();
    print_to_history("%s", w.message());
}

// Only the history hears of the signal.
void Wsk_transaction::note_signal_in_history()
{
    // Mutes the screen so that the printf() below reaches the history alone; propagate() turns the
    // output on again. Without a caught signal it was the broken pipe that ended the run, hence
    // SIGPIPE.
    silent_ = true;
    printf(libksm_text(KSM_EXITED_BY_SIGNAL), Wsk_signal_note::caught() ? Wsk_signal_note::caught() : SIGPIPE);
}

void Wsk_transaction::print_wss()
{
    print_parent_ws();
    print_child_ws();
}

void Wsk_transaction::print_parent_ws()
{
    if (parent_)
        printf(libksm_text(parent_->is_not_real() ? KSM_PARENT_DIR : KSM_PARENT_WS), abs_of(parent_.get()));
}

void Wsk_transaction::print_child_ws()
{
    if (child_)
        printf(libksm_text(KSM_CHILD_WS), abs_of(child_.get()));
}

void Wsk_transaction::print_errs()
{
    for (auto *list : {&files_, &rename_candidates_})
        for (auto &f : *list)
            for (Wsk_err *e : {f->contents_err.get(), f->name_err.get()})
                if (e)
                    e->copy()->print();
}

// The order here is the order of the summary's lines. The get_ functions supply the states that
// depend on the command's direction. Where one gives st_none, counts_ is read at 30, so it needs a
// slot for that number.
std::vector<int> Wsk_transaction::contents_summary_states() const
{
    return {st_create, st_update, st_conflict, st_restore, st_remove, st_unchanged, get_new_in_to_msg(),
            get_chgd_in_to_only_msg(), get_unresolved_in_from_msg(), get_lentout_in_to_msg(),
            st_differentiate_parent, st_differentiate_child, st_contents_errors};
}

std::vector<int> Wsk_transaction::names_summary_states() const
{
    return {st_renamed, st_rename_conflict, st_update_parent_nh, st_update_children_nh, st_merge_nh,
            get_name_chgd_in_to_only_msg(), st_rename_errors};
}

// Looks at every state of the contents summary, so files counted as unchanged or unresolved make
// it true as well, not just changed ones.
bool Wsk_transaction::content_chgs() const
{
    for (int s : contents_summary_states())
        if (counts_[s] > 0)
            return true;
    return false;
}

bool Wsk_transaction::name_chgs() const
{
    for (int s : names_summary_states())
        if (counts_[s] > 0)
            return true;
    return false;
}

void Wsk_transaction::print_summary_line(int state, int n)
{
    if (n > 0)
        printf("%8d   %s\n", n, Wsk_transaction::localized_str(state));
}

// Prints nothing if nothing was counted. Errors are shown once more ahead of the figures, except
// in a preview; the hint to resolve conflicts is left out there too, since a preview makes none.
void Wsk_transaction::summarize()
{
    if (!content_chgs() && !name_chgs() && counts_[st_cross_type] == 0)
        return;
    int errors = counts_[st_contents_errors] + counts_[st_rename_errors];
    if (!preview_ && errors > 0) {
        printf("\n");
        printf(libksm_text(KSM_FILES_WITH_ERRORS), base_cmd(), errors);
        printf("\n");
        print_errs();
    }
    if (examined_ > 0) {
        printf("\n");
        printf(libksm_text(KSM_SUMMARY_EXAMINED), examined_);
    }
    if (content_chgs()) {
        printf("\n%s", libksm_text(KSM_CONTENTS_SUMMARY));
        for (int s : contents_summary_states())
            print_summary_line(s, counts_[s]);
    }
    if (name_chgs()) {
        printf("\n%s", libksm_text(KSM_NAMES_SUMMARY));
        for (int s : names_summary_states())
            print_summary_line(s, counts_[s]);
    }
    if (counts_[st_cross_type] > 0) {
        printf("\n");
        print_summary_line(st_cross_type, counts_[st_cross_type]);
    }
    if (!preview_ && counts_[st_conflict] > 0) {
        printf("\n");
        printf(libksm_text(KSM_RESOLVE_HINT), wsk_resolve_path().c_str(),
               destination_ && destination_->wsname() ? destination_->wsname() : "");
    }
    if (preview_)
        printf("\n%s\n", get_no_files_done_msg());
}

// ---- decisions that belong to the engine ----

bool Wsk_transaction::set_conflict(Wsk_ws_file *view, std::unique_ptr<Wsk_smart_copy> *keep)
{
    // Returns false when the s-file could not be read. Otherwise marks the view unresolved if the
    // file records a conflict, and gives the view its SmIDs if it has none yet.
    char path[WSK_PATH_MAX];
    view->get_abs_sdotname(path);
    // A copy reads the whole file anyway: one read serves the decision and the copy. Every
    // decision comes before the first action, so what is kept stays within a budget; past it
    // the sources are read again for their copies (ahead of the actions, see Wsk_sources_ahead).
    constexpr std::size_t kept_copy_budget = std::size_t(4) << 20;
    // The budget is 4 MiB and is tested before the read, so the last copy kept may exceed it: with
    // 3 MiB held, a 2 MiB source is still kept, and the next one takes the short way below.
    if (keep && !preview_ && kept_copy_bytes_ < kept_copy_budget) {
        auto copy = std::make_unique<Wsk_smart_copy>();
        if (!copy->read(path) && copy->roots()) {
            if (!view->smidlist())
                view->take_roots(*copy->roots());
            // The view has taken what it needs from the roots; dropping them before footprint()
            // keeps them out of the budget.
            copy->drop_roots();
            if (copy->conflict())
                view->unresolved = 1;
            kept_copy_bytes_ += copy->footprint();
            *keep = std::move(copy);
            return true;
        }
    }
    // The head alone tells: the roots (kept for the view's SmIDs) and the data delta.
    std::unique_ptr<Wsk_sfile> roots;
    Wsk_data_delta_text data;
    if (wsk_roots_and_data(path, &roots, &data))
        return false;
    if (!view->smidlist() && !preview_)
        view->take_roots(*roots);
    if (wsk_data_records_conflict(data))
        view->unresolved = 1;
    return true;
}

// Answers without touching the file itself: from the heads read ahead if they know it, else from
// the directory's listing.
bool Wsk_transaction::sccsfile_listed(const Wsk_ws_file &view, char letter, const char *path)
{
    // A head read ahead is an s-file there, and its readers looked for the p-file.
    if (view.ws() && (view.ws() == source_ || view.ws() == destination_)) {
        char rel[WSK_PATH_MAX];
        const int known = head_pages().exists(view.ws() == source_, view.get_rel_sdotname(rel), letter == 'p');
        // A negative answer means the heads cannot tell.
        if (known >= 0)
            return known == 1;
    }
    return listing_of(path).lookup(base_name(path)) != 0;
}

// Holds two listings, enough for a walk that switches between a source and a destination
// directory. A third directory pushes out the older one: after S, D and E, the listings of D and E
// remain. The reference returned may end with the next miss or with forget_listings().
Wsk_dir_hash &Wsk_transaction::listing_of(const char *path)
{
    char dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
    wsk_parse_filename(path, dir, base);
    if (dir_newer_ && std::strcmp(dir_newer_->path(), dir) == 0)
        return *dir_newer_;
    if (dir_older_ && std::strcmp(dir_older_->path(), dir) == 0)
        return *dir_older_;
    dir_older_ = std::move(dir_newer_);
    dir_newer_ = std::make_unique<Wsk_dir_hash>(dir);
    return *dir_newer_;
}

// Starts from the listing but corrects leftovers of killed commands on the way, so outside a
// preview a question can change the disk. A preview takes the listing's word.
bool Wsk_transaction::sccsfile_exists(const Wsk_ws_file &view, char letter, const char *path)
{
    if (sccsfile_listed(view, letter, path)) {
        if (letter != 'p' || preview_)
            return true;
        // A checkout whose delta the s-file already holds is over, whoever finds it (a command
        // killed under its lock leaves one: its lock goes first).
        char sfile[WSK_PATH_MAX];
        view.get_abs_sdotname(sfile);
        wsk_break_dead_locks(sfile);
        // If a checkout was ended or the p-file is gone, the listings no longer hold, and the disk
        // is asked again.
        if (!wsk_end_stale_checkouts(sfile) && ::access(path, F_OK) == 0)
            return true;
        forget_listings();
        return ::access(path, F_OK) == 0;
    }
    // An s-file missing beside its x-file may be one that a killed SCCS command left there,
    // or one that another command is putting back under the lock: that one is waited for.
    const std::string xfile = "x" + std::string(base_name(path) + 1);
    if (letter != 's' || preview_ || !listing_of(path).lookup(xfile.c_str()))
        return false;
    wsk_break_dead_locks(path);
    struct stat st;
    // Clearing dead locks may have put the s-file back. If it is still missing and the x-file is
    // still there, a live command holds the lock and is waited for.
    if (::stat(path, &st) != 0 && ::lstat((dname(path) + "/" + xfile).c_str(), &st) == 0) {
        if (Wsk_errp e = wsk_await_sccs_lock(path)) {
            // Kept under the s-file's path until take_lock_failure() hands it to the file
            // concerned.
            locked_out_.emplace(path, std::move(e));
            return true;  // neither there nor gone: its file is left out with the error
        }
        // The holder may have been killed while it was waited for, so leftovers are looked for
        // once more.
        wsk_break_dead_locks(path);
    }
    forget_listings();  // the directory changed
    return ::stat(path, &st) == 0;
}

void Wsk_transaction::forget_listings()
{
    dir_newer_.reset();
    dir_older_.reset();
}

// Hands over the error that sccsfile_exists() stored for one of the file's two s-files, the
// source's first. The entry is removed, so an error is given out once; null means that neither was
// locked out.
Wsk_errp Wsk_transaction::take_lock_failure(const Wsk_file &f)
{
    if (locked_out_.empty())
        return nullptr;
    char sfile[WSK_PATH_MAX];
    for (const Wsk_ws_file *view : {f.from.get(), f.to.get()}) {
        auto held = view ? locked_out_.find(view->get_abs_sdotname(sfile)) : locked_out_.end();
        if (held != locked_out_.end()) {
            Wsk_errp e = std::move(held->second);
            locked_out_.erase(held);
            return e;
        }
    }
    return nullptr;
}
