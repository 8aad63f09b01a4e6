#include "wsk_wslife.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ksm_services.h"
#include "ksm_signals.h"
#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "libutil_cat.h"
#include "wsk_access.h"
#include "wsk_backup.h"
#include "wsk_file.h"
#include "wsk_links.h"
#include "wsk_mail.h"
#include "wsk_notify.h"
#include "wsk_hash.h"

namespace {
const char *nz(const char *s) { return s ? s : ""; }

// mkdir -p with MODE for every directory it makes; MADE receives them, outermost first.
Wsk_errp make_dirs(const std::string &path, mode_t mode, std::vector<std::string> &made)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode)
                   ? nullptr
                   : wsk_make_err(WSK_E_MKDIR, ENOTDIR, libksm_text(KSM_MOVE_MKDIR_FAILED), path.c_str());
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (Wsk_errp e = make_dirs(path.substr(0, slash), mode, made))
            return e;
    if (::mkdir(path.c_str(), mode) == 0)
        made.push_back(path);
    else if (errno != EEXIST)
        return wsk_make_err(WSK_E_MKDIR, errno, libksm_text(KSM_MOVE_MKDIR_FAILED), path.c_str());
    return nullptr;
}

mode_t user_dir_mode() { return static_cast<mode_t>(0777 & ~umask_get()); }

// Removes NAME in DIRFD and below; PATH names it in messages. Keeps the first failure.
// With STOPPABLE it stops, leaving the rest, once a signal is noted.
void remove_at(int dirfd, const char *name, const std::string &path, Wsk_errp &first, bool stoppable = false)
{
    if (stoppable && Wsk_signal_note::caught())
        return;
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT && !first)
            first = wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_MD_UNLINK_FAILED), path.c_str());
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (DIR *d = ::fdopendir(fd)) {
                std::vector<std::string> names;
                while (struct dirent *ent = ::readdir(d))
                    if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0)
                        names.push_back(ent->d_name);
                for (const auto &n : names)
                    remove_at(fd, n.c_str(), path + "/" + n, first, stoppable);
                ::closedir(d);
            } else {
                ::close(fd);
            }
        }
        if (stoppable && Wsk_signal_note::caught())
            return;
        if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && errno != ENOENT && !first)
            first = wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_MD_UNLINK_FAILED), path.c_str());
        return;
    }
    if (::unlinkat(dirfd, name, 0) != 0 && errno != ENOENT && !first)
        first = wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_MD_UNLINK_FAILED), path.c_str());
}

// Removes everything in ROOT except the entry KEEP; it stops once a signal is noted.
Wsk_errp remove_contents_except(const std::string &root, const char *keep)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_MD_UNLINK_FAILED), root.c_str());
    DIR *d = ::fdopendir(fd);
    if (!d) {
        int e = errno;
        ::close(fd);
        return wsk_make_err(WSK_E_UNLINK, e, libksm_text(KSM_MD_UNLINK_FAILED), root.c_str());
    }
    std::vector<std::string> names;
    while (struct dirent *ent = ::readdir(d))
        if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0 &&
            std::strcmp(ent->d_name, keep) != 0)
            names.push_back(ent->d_name);
    Wsk_errp first;
    for (const auto &n : names)
        remove_at(fd, n.c_str(), root + "/" + n, first, true);
    ::closedir(d);
    return first;
}
}

Wsk_errp wsk_check_no_inner_ws(const char *root, const char *name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path top(root);
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().filename() != WSK_METADATA_DIR || !it->is_directory(ec) || it->is_symlink(ec))
            continue;
        it.disable_recursion_pending();
        if (it->path().parent_path() != top)
            return wsk_make_err(WSK_E_NESTED_WORKSPACE, 0, libksm_text(KSM_DELETE_HOLDS_WS), name,
                                it->path().parent_path().c_str());
    }
    return nullptr;
}

Wsk_errp wsk_remove_tree(const char *path)
{
    Wsk_errp first;
    remove_at(AT_FDCWD, path, path, first);
    return first;
}

Wsk_errp wsk_copy_tree(const char *from, const char *to, const std::vector<std::string> &members)
{
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return wsk_make_err(WSK_E_START_COMMAND, errno, libutil_text(UTIL_VFORK_FAILED), "tar");
    std::vector<std::string> out_words = {"tar", "cf", "-"};
    out_words.insert(out_words.end(), members.begin(), members.end());
    std::vector<char *> out_args;
    for (std::string &w : out_words)
        out_args.push_back(&w[0]);
    out_args.push_back(nullptr);
    char **out_argv = out_args.data();
    char *in_argv[] = {const_cast<char *>("tar"), const_cast<char *>("xpf"), const_cast<char *>("-"), nullptr};
    Ksm_spawn out{"tar", out_argv};
    out.stdout_fd = p[1];
    out.cwd = from;
    Ksm_spawn in{"tar", in_argv};
    in.stdin_fd = p[0];
    in.cwd = to;
    pid_t out_pid = -1, in_pid = -1;
    Wsk_errp err = ksm_spawn(out, &out_pid);
    ::close(p[1]);
    Wsk_errp in_err;
    if (!err)
        in_err = ksm_spawn(in, &in_pid);
    ::close(p[0]);
    if (out_pid > 0) {
        Wsk_errp e = ksm_wait(out_pid, "tar", out_argv);
        if (!err)
            err = std::move(e);
    }
    if (in_pid > 0) {
        Wsk_errp e = ksm_wait(in_pid, "tar", in_argv);
        if (!in_err)
            in_err = std::move(e);
    }
    return err ? std::move(err) : std::move(in_err);
}

// --- holding a workspace for deletion ---

void Wsk_delete_hold::release()
{
    if (!held_)
        return;
    held_ = false;
    if (lock_ && ws_) {
        Wsk_errp dropped = ws_->release_lock(lock_.get());
        if (!locks_file_existed_ && !dropped) {
            // Leave the workspace as it was: no empty locks file of our making.
            std::unique_ptr<Wsk_md_locks> md;
            if (!ws_->get_md_locks(md)) {
                Wsk_md_lock_guard guard(*md);
                Wsk_list_ptr<Wsk_cmdlocklist> locks;
                if (!guard.failed() && !ws_->get_locks(locks) && locks->empty())
                    Wsk_errp gone = md->remove();
            }
        }
    }
    lock_.reset();
    if (md_ && md_->lock_count() > 0)
        md_->unlock();
    md_.reset();
}

Wsk_errp Wsk_workspace::lock_for_delete(Wsk_delete_hold &hold)
{
    hold.release();
    hold.ws_ = this;
    {
        std::unique_ptr<Wsk_md_locks> md;
        if (Wsk_errp e = get_md_locks(md))
            return e;
        hold.locks_file_existed_ = md->exists();
    }
    Wsk_errp err = obtain_lock(WSK_WRITE_LOCK, hold.lock_);
    if (!err) {
        hold.held_ = true;
        return nullptr;
    }
    if (err->system_error() != ENOSPC)
        return err;
    // No room for the lock line: go on only while holding the locks file's lock with no
    // command lock in it.
    std::unique_ptr<Wsk_md_locks> md;
    if (Wsk_errp e = get_md_locks(md))
        return e;
    if (Wsk_errp e = md->lock())
        return e;
    Wsk_list_ptr<Wsk_cmdlocklist> locks;
    Wsk_errp e = get_locks(locks);
    if (!e)
        e = locks->obtain_write_lock(this);
    if (e) {
        md->unlock();
        return e;
    }
    hold.md_ = std::move(md);
    hold.held_ = true;
    return nullptr;
}

// --- create ---

namespace {
// A workspace appears whole: its metadata is made in this directory of the root and renamed
// into place. A kill leaves it, and no workspace: the next creation or delete -f removes it.
// (Short enough that the files made there have names no longer than the metadata's longest.)
const char creating_md[] = ".Keystow_new";
}  // namespace

Wsk_errp Wsk_workspace::create_ws(Wsk_workspace *parent)
{
    if (exists())
        return wsk_make_err(WSK_E_WORKSPACE_EXISTS, 0, libksm_text(KSM_CREATE_WS_EXISTS), nz(wsname()));
    const char *abs = get_absname();
    if (!abs)
        return wsk_make_err(WSK_E_UNUSABLE_NAME, 0, libksm_text(KSM_CANNOT_ACCESS_WS), nz(wsname()));
    if (Wsk_errp e = check_link_name())
        return e;
    char outer[WSK_PATH_MAX];
    wsk_find_containing_ws(outer, abs);
    if (*outer)
        return wsk_make_err(WSK_E_NESTED_WORKSPACE, 0, libksm_text(KSM_CREATE_NESTED), nz(wsname()), outer);
    // The longest name the metadata will use (a lock's temporary) must fit.
    if (std::strlen(abs) + sizeof("/" WSK_METADATA_DIR "/nametable_editlog.lock.XXXXXX") > WSK_PATH_MAX)
        return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_CANNOT_ACCESS_WS), nz(wsname()));
    char md_dir[WSK_PATH_MAX];
    if (Wsk_errp e = get_full_metadata_dir(md_dir))
        return e;
    const std::string staging = std::string(abs) + "/" + creating_md;
    const std::string staged_md = staging + "/" WSK_METADATA_DIR;
    // Every directory made here, the metadata directory included, gets the user's mask.
    std::vector<std::string> made;
    Wsk_errp err = make_dirs(abs, user_dir_mode(), made);
    if (!err)
        err = wsk_remove_tree(staging.c_str());  // a killed creation's
    std::vector<std::string> staged_dirs;
    if (!err)
        err = make_dirs(staged_md, user_dir_mode(), staged_dirs);
    std::unique_ptr<Wsk_workspace> staged;
    if (!err)
        staged = std::make_unique<Wsk_workspace>(staging.c_str(), &err);
    std::unique_ptr<Wsk_md_access> acl;
    if (!err)
        err = staged->get_md_access(acl);
    if (!err)
        err = acl->create_default_file();
    std::unique_ptr<Wsk_md_notify> notify;
    if (!err)
        err = staged->get_md_notify(notify);
    if (!err)
        err = notify->create_default_file();
    if (!err && parent)
        err = staged->set_parent(parent);
    if (!err && std::rename(staged_md.c_str(), md_dir) != 0)
        err = wsk_make_err(WSK_E_RENAME, errno, libksm_text(KSM_MOVE_RENAME_FAILED), staged_md.c_str(), md_dir);
    Wsk_errp dropped = wsk_remove_tree(staging.c_str());
    if (err)
        for (auto d = made.rbegin(); d != made.rend(); ++d)
            ::rmdir(d->c_str());
    return err;
}

bool Wsk_workspace::unfinished_creation() const
{
    const char *abs = get_absname();
    struct stat st;
    return abs && !exists() && ::lstat((std::string(abs) + "/" + creating_md).c_str(), &st) == 0;
}

Wsk_errp Wsk_workspace::drop_unfinished_creation()
{
    const std::string root = nz(get_absname());
    if (Wsk_errp e = wsk_remove_tree((root + "/" + creating_md).c_str()))
        return e;
    ::rmdir(root.c_str());  // when the creation made it: nothing else is there
    return nullptr;
}

// --- delete ---

Wsk_errp Wsk_workspace::delete_ws(bool metadata_only)
{
    Wsk_delete_hold hold;
    if (!exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_DELETE_WS_MISSING), nz(wsname()));
    if (Wsk_errp e = lock_for_delete(hold))
        return e;
    return delete_ws(metadata_only, hold);
}

Wsk_errp Wsk_workspace::delete_ws(bool metadata_only, Wsk_delete_hold &hold)
{
    if (!exists()) {
        hold.release();
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_DELETE_WS_MISSING), nz(wsname()));
    }
    // A transaction killed here leaves nothing behind in its source either.
    wsk_take_up_killed_transaction(this, false);
    // Another workspace below this one would go with the tree, histories and all.
    if (!metadata_only)
        if (Wsk_errp e = wsk_check_no_inner_ws(get_absname(), nz(wsname()))) {
            hold.release();
            return e;
        }
    std::unique_ptr<Wsk_workspace> parent;
    if (Wsk_errp e = get_parent(parent)) {
        hold.release();
        return e;
    }
    Wsk_list_ptr<Wsk_wslist> children;
    if (Wsk_errp e = get_children(children)) {
        hold.release();
        return e;
    }
    Wsk_list_ptr<Wsk_notifylist> subscribers;
    if (Wsk_errp e = get_notifications("workspace-delete", subscribers)) {
        e->print();  // no mail, but the deletion goes on
        subscribers.reset(new Wsk_notifylist);
    }

    if (parent) {
        if (Wsk_errp e = parent->remove_child(this)) {
            wsk_issue_warning(WSK_E_LINK_NOT_UPDATED, 0, libksm_text(KSM_DELETE_CHILD_NOT_UPDATED),
                              nz(parent->wsname()), nz(wsname()));
            e->print();
        }
    }
    for (Wsk_listelem *el = children->first(); el != children->end(); el = el->next) {
        Wsk_workspace *child = Wsk_wslist::item(el);
        if (Wsk_errp e = child->remove_parent()) {
            wsk_issue_warning(WSK_E_LINK_NOT_UPDATED, 0, libksm_text(KSM_DELETE_PARENT_NOT_UPDATED),
                              nz(child->wsname()), nz(wsname()));
            e->print();
        }
    }

    std::string root = get_absname();
    std::string md = root + "/" + WSK_METADATA_DIR;
    Wsk_errp err;
    if (metadata_only) {
        err = wsk_remove_tree(md.c_str());
    } else {
        // The tree stops being a workspace only when everything else is gone. A signal
        // stops the removal there and gives the lock back: the rest is still a workspace.
        Wsk_signal_note signals;
        err = remove_contents_except(root, WSK_METADATA_DIR);
        if (!err && signals.caught()) {
            hold.release();
            return wsk_make_err(WSK_E_DELETE_FAILED, 0, libksm_text(KSM_DELETE_FAILED), root.c_str());
        }
        if (!err)
            err = wsk_remove_tree(root.c_str());
    }
    if (err) {
        err->print();
        hold.release();
        return wsk_make_err(WSK_E_DELETE_FAILED, 0, libksm_text(KSM_DELETE_FAILED), root.c_str());
    }
    // The lock went with the metadata directory.
    hold.lock_.reset();
    hold.release();

    char text[2 * WSK_PATH_MAX + 256];
    std::snprintf(text, sizeof text, libksm_text(KSM_DELETE_MAIL_HEADER), "workspace-delete", nz(wsname()));
    send_event_mail(subscribers.get(), text,
                    wsk_event_mail_padding(libksm_text(KSM_DELETE_MAIL_WORKSPACE), libksm_text(KSM_DELETE_MAIL_USER)));
    return nullptr;
}

// --- move ---

namespace {
// Beside the metadata directory while it is on its way in or out of a copied workspace.
const char arriving_md[] = "." WSK_METADATA_DIR ".arriving";
const char leaving_md[] = "." WSK_METADATA_DIR ".leaving";

std::string md_of(const std::string &root) { return root + "/" WSK_METADATA_DIR; }

// Beside the old root while a move runs: ".NAME.Keystow_move" holding the new root, so that
// after a kill that renamed the tree away the old name still leads to it.
std::string forward_note(const std::string &root)
{
    std::size_t slash = root.rfind('/');
    return root.substr(0, slash + 1) + "." + root.substr(slash + 1) + ".Keystow_move";
}

std::string read_forward_note(const std::string &root)
{
    std::string text;
    wsk_read_regular(forward_note(root).c_str(), text);  // a FIFO there is no note
    return text.substr(0, text.find('\n'));
}

bool is_ws_root(const std::string &root)
{
    struct stat st;
    return ::stat(md_of(root).c_str(), &st) == 0;
}

// The record of a move under way, in the moving workspace's metadata: the old root, then the
// new one. It travels with the metadata, so after a kill it is in whichever tree is the
// workspace, and it goes once parent and children name the new root.
class Wsk_md_move : public Wsk_metadata {
public:
    explicit Wsk_md_move(const std::string &md_dir, const char *name = "move")
        : Wsk_metadata(nullptr, md_dir.c_str(), name, 1)
    {
    }
};

struct Move_record {
    std::string from, to;
};

// The record in MD_DIR (or in its temporary file NAME); false when there is none or it
// cannot be read.
bool read_move_record(const std::string &md_dir, Move_record &out, const char *name = "move")
{
    Wsk_md_move md(md_dir, name);
    Wsk_strlist_ptr lines(new Wsk_strlist);
    if (Wsk_errp e = md.get_contents(lines.get()))
        return false;
    Wsk_listelem *el = lines->first();
    if (el == lines->end() || el->next == lines->end())
        return false;
    out.from = Wsk_strlist::text(el);
    out.to = Wsk_strlist::text(el->next);
    return true;
}

Wsk_errp write_move_record(const std::string &md_dir, const Move_record &rec)
{
    Wsk_md_move md(md_dir);
    Wsk_md_lock_guard guard(md);
    if (Wsk_errp e = guard.error())
        return e;
    return md.replace_lines({rec.from.c_str(), rec.to.c_str()});
}

void drop_move_record(const std::string &md_dir)
{
    Wsk_md_move md(md_dir);
    if (Wsk_errp e = md.remove())
        e->print();
}

// The tree FROM into TO, its metadata last: that is copied into TO/arriving_md and renamed
// into place once everything else is there, so a copy cut short is no workspace; then FROM's
// metadata goes to FROM/leaving_md. A kill between the two renames leaves two whole
// workspaces, the old one recording the move: the next move or delete finishes it.
Wsk_errp copy_ws_tree(const std::string &from, const std::string &to)
{
    if (Wsk_errp e = wsk_copy_tree(from.c_str(), to.c_str(), {"--exclude=./" WSK_METADATA_DIR, "--exclude=./" + std::string(leaving_md), "."}))
        return e;
    wsk_test_kill_point("move-copy");
    std::string staging = to + "/" + arriving_md;
    if (::mkdir(staging.c_str(), 0700) != 0 && errno != EEXIST)
        return wsk_make_err(WSK_E_MKDIR, errno, libksm_text(KSM_MOVE_MKDIR_FAILED), staging.c_str());
    if (Wsk_errp e = wsk_copy_tree(from.c_str(), staging.c_str(), {"./" WSK_METADATA_DIR}))
        return e;
    std::string md = md_of(to);
    if (std::rename((staging + "/" + WSK_METADATA_DIR).c_str(), md.c_str()) != 0)
        return wsk_make_err(WSK_E_RENAME, errno, libksm_text(KSM_MOVE_RENAME_FAILED), staging.c_str(), md.c_str());
    ::rmdir(staging.c_str());
    wsk_test_kill_point("move-between");
    std::string old_md = md_of(from), aside = from + "/" + leaving_md;
    if (std::rename(old_md.c_str(), aside.c_str()) != 0) {
        int e = errno;
        std::rename(md.c_str(), (staging + "/" + WSK_METADATA_DIR).c_str());
        return wsk_make_err(WSK_E_RENAME, e, libksm_text(KSM_MOVE_RENAME_FAILED), old_md.c_str(), aside.c_str());
    }
    wsk_test_kill_point("move-arrived");
    return nullptr;
}
}  // namespace

namespace {
// The old tree of a move, its record of the move last: a kill while it goes leaves the
// record, and the next move or delete -f of the old name finishes the removal.
Wsk_errp remove_moved_tree(const std::string &from)
{
    if (Wsk_errp e = remove_contents_except(from, leaving_md))
        return e;
    return wsk_remove_tree(from.c_str());
}

// The new root of REC is a whole workspace that still records the same move.
bool arrived(const Move_record &rec)
{
    Move_record there;
    return is_ws_root(rec.to) && read_move_record(md_of(rec.to), there) && there.from == rec.from;
}

// ROOT's metadata records a move from ROOT that has arrived: the two renames that end a copy
// were cut apart.
bool moved_away_from(const std::string &root, Move_record &rec)
{
    return read_move_record(md_of(root), rec) && rec.from == root && arrived(rec);
}
}  // namespace

bool Wsk_workspace::moved_away() const
{
    const char *abs = get_absname();
    struct stat st;
    Move_record rec;
    return abs && ::stat((md_of(abs) + "/move").c_str(), &st) == 0 && moved_away_from(abs, rec);
}

bool Wsk_workspace::unfinished_move(const char *dest_hint, Wsk_move_leftover &out)
{
    const char *abs = get_absname();
    if (!abs)
        return false;
    const std::string root = abs;
    Move_record rec;
    // A move killed as its whole record took its place: the record is put in place now.
    struct stat record_st;
    const std::string record = md_of(root) + "/move";
    if (::lstat(record.c_str(), &record_st) != 0 && read_move_record(md_of(root), rec, "move.tmp") && rec.from == root)
        std::rename((record + ".tmp").c_str(), record.c_str());
    bool here_live = read_move_record(md_of(root), rec);
    if (here_live && rec.from != root) {
        // The new root of a move whose relinking a kill cut short.
        if (rec.to != root)
            return false;
        out = {rec.from, rec.to, true};
        return true;
    }
    if (here_live || read_move_record(root + "/" + leaving_md, rec)) {
        if (arrived(rec)) {
            out = {rec.from, rec.to, true};
            return true;
        }
        if (!here_live)
            return false;
        if (dest_hint && rec.to != dest_hint) {
            // A move elsewhere takes its place; a copy cut short stays where it is.
            struct stat st;
            if (::stat(rec.to.c_str(), &st) == 0)
                wsk_issue_warning(WSK_E_MOVE_UNFINISHED, 0, libksm_text(KSM_MOVE_COPY_LEFT), rec.to.c_str(),
                                  root.c_str());
            drop_move_record(md_of(root));
            return false;
        }
        // Killed before its copy arrived, or before its rename: this is still the workspace.
        out = {rec.from, rec.to, false};
        return true;
    }
    // After a rename on one file system nothing is left here: the new root holds the record,
    // and the note beside the old root names it.
    const std::string noted = read_forward_note(root);
    if (!noted.empty() && is_ws_root(root))
        ::unlink(forward_note(root).c_str());  // left by a move that never renamed the tree
    if (!dest_hint && !noted.empty())
        dest_hint = noted.c_str();
    if (!dest_hint || is_ws_root(root))
        return false;
    Wsk_workspace dest(dest_hint);
    const char *dest_abs = dest.get_absname();
    if (!dest_abs || !read_move_record(md_of(dest_abs), rec) || rec.from != root)
        return false;
    out = {root, dest_abs, true};
    return true;
}

Wsk_errp Wsk_workspace::leftover_error(const std::string &to) const
{
    return wsk_make_err(WSK_E_MOVE_UNFINISHED, 0, libksm_text(KSM_MOVE_LEFTOVER), nz(get_absname()), to.c_str(),
                        nz(wsname()), to.c_str(), nz(wsname()));
}

Wsk_errp wsk_unfinished_move_error(const Wsk_move_leftover &left)
{
    return wsk_make_err(WSK_E_MOVE_UNFINISHED, 0, libksm_text(KSM_MOVE_UNFINISHED_OLD), left.from.c_str(),
                        left.to.c_str(), left.from.c_str(), left.to.c_str(), left.from.c_str());
}

void Wsk_workspace::relink_children(Wsk_workspace *dest, const std::vector<Wsk_workspace *> &followers)
{
    for (Wsk_workspace *child : followers) {
        if (Wsk_errp e = child->remove_parent()) {
            wsk_issue_warning(WSK_E_LINK_NOT_UPDATED, 0, libksm_text(KSM_MOVE_PARENT_NOT_UPDATED), nz(child->wsname()),
                              nz(wsname()));
            e->print();
            continue;
        }
        if (Wsk_errp e = child->set_parent(dest)) {
            wsk_issue_warning(WSK_E_LINK_NOT_UPDATED, 0, libksm_text(KSM_MOVE_PARENT_FILE_FAILED), nz(child->wsname()),
                              nz(wsname()));
            e->print();
        }
    }
}

Wsk_errp Wsk_workspace::finish_move(Wsk_workspace *dest)
{
    const std::string from = nz(get_absname()), to = nz(dest->get_absname());
    std::unique_ptr<Wsk_cmdlock> lock;
    if (Wsk_errp e = dest->obtain_lock(WSK_WRITE_LOCK, lock))
        return e;
    auto done = [&](Wsk_errp e) {
        Wsk_errp dropped = dest->release_lock(lock.get());
        return e;
    };
    if (is_ws_root(from) && std::rename(md_of(from).c_str(), (from + "/" + leaving_md).c_str()) != 0)
        return done(
            wsk_make_err(WSK_E_RENAME, errno, libksm_text(KSM_MOVE_RENAME_FAILED), md_of(from).c_str(), leaving_md));

    std::unique_ptr<Wsk_workspace> parent;
    if (Wsk_errp e = dest->get_parent(parent))
        return done(std::move(e));
    if (parent) {
        Wsk_workspace old(from.c_str());  // by its absolute name: the tree may be gone
        Wsk_errp e = parent->remove_child(&old);
        if (!e)
            e = parent->remove_child(dest);
        if (!e)
            e = parent->add_child(dest);
        if (e)
            return done(std::move(e));
    }
    // Every child not naming the new root yet names the old one.
    Wsk_list_ptr<Wsk_wslist> children;
    if (Wsk_errp e = dest->get_children(children))
        return done(std::move(e));
    std::vector<Wsk_workspace *> followers;
    for (Wsk_listelem *el = children->first(); el != children->end(); el = el->next) {
        Wsk_workspace *child = Wsk_wslist::item(el);
        std::unique_ptr<Wsk_workspace> cp;
        Wsk_errp pe = child->get_parent(cp);
        if (pe || !cp || !wsk_str_compare(cp->netpath(), dest->netpath()))
            followers.push_back(child);
    }
    relink_children(dest, followers);
    struct stat st;
    if (::lstat(from.c_str(), &st) == 0)
        if (Wsk_errp e = remove_moved_tree(from))
            return done(std::move(e));
    // The record goes last: until then either name leads to the move.
    Wsk_errp released = done(nullptr);
    drop_move_record(md_of(to));
    ::unlink(forward_note(from).c_str());
    return released;
}

Wsk_errp Wsk_workspace::move_ws(Wsk_workspace *dest)
{
    Wsk_move_leftover left;
    if (unfinished_move(dest->get_absname(), left)) {
        const char *abs = get_absname();
        if (left.from != nz(abs))
            return wsk_unfinished_move_error(left);
        if (left.arrived)
            return left.to == nz(dest->get_absname()) ? finish_move(dest) : leftover_error(left.to);
        drop_move_record(md_of(left.from));  // moved again from the start
    }
    if (!exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_MOVE_WS_MISSING), nz(wsname()));
    if (dest->exists())
        return wsk_make_err(WSK_E_WORKSPACE_EXISTS, 0, libksm_text(KSM_MOVE_TARGET_EXISTS), nz(dest->wsname()));
    const char *dest_abs = dest->get_absname();
    if (!dest_abs)
        return wsk_make_err(WSK_E_UNUSABLE_NAME, 0, libksm_text(KSM_CANNOT_ACCESS_WS), nz(dest->wsname()));
    if (Wsk_errp e = dest->check_link_name())
        return e;
    char outer[WSK_PATH_MAX];
    wsk_find_containing_ws(outer, dest_abs);
    if (*outer)
        return wsk_make_err(WSK_E_MOVE_NESTED, 0, libksm_text(KSM_MOVE_NESTED), nz(dest->wsname()), outer);

    std::unique_ptr<Wsk_workspace> parent;
    if (Wsk_errp e = get_parent(parent))
        return e;
    Wsk_list_ptr<Wsk_wslist> children;
    if (Wsk_errp e = get_children(children))
        return e;
    // The children whose parent file names this workspace, read while it is still here:
    // a name with blanks in it is matched whole only while its root exists.
    std::vector<Wsk_workspace *> followers;
    for (Wsk_listelem *el = children->first(); el != children->end(); el = el->next) {
        Wsk_workspace *child = Wsk_wslist::item(el);
        std::unique_ptr<Wsk_workspace> cp;
        Wsk_errp pe = child->get_parent(cp);
        if (pe || !cp || wsk_str_compare(cp->netpath(), netpath()))
            followers.push_back(child);
    }
    Wsk_signal_note signals;
    std::unique_ptr<Wsk_cmdlock> lock;
    if (Wsk_errp e = obtain_lock(WSK_WRITE_LOCK, lock))
        return e;

    std::string from = get_absname(), to = dest_abs;
    if (Wsk_errp e = write_move_record(md_of(from), {from, to})) {
        Wsk_errp dropped = release_lock(lock.get());
        return e;
    }
    auto undo = [&](Wsk_errp e) {
        drop_move_record(md_of(from));
        ::unlink(forward_note(from).c_str());
        Wsk_errp dropped = release_lock(lock.get());
        return e;
    };
    // Only an aid to recovery: a directory that cannot take it is no reason to stop.
    std::ofstream(forward_note(from), std::ios::trunc) << to << "\n";
    bool copied = false;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        int e = errno;
        if (e != EXDEV)
            return undo(wsk_make_err(WSK_E_RENAME, e, libksm_text(KSM_MOVE_RENAME_FAILED), from.c_str(), to.c_str()));
        struct stat st;
        if (::stat(to.c_str(), &st) != 0 && ::mkdir(to.c_str(), user_dir_mode()) != 0)
            return undo(wsk_make_err(WSK_E_MKDIR, errno, libksm_text(KSM_MOVE_MKDIR_FAILED), to.c_str()));
        Wsk_errp ce = copy_ws_tree(from, to);
        if (ce || signals.caught()) {
            if (ce)
                ce->print();
            Wsk_errp dropped2 = wsk_remove_tree(md_of(to).c_str());
            Wsk_errp dropped3 = wsk_remove_tree((to + "/" + arriving_md).c_str());
            return undo(wsk_make_err(WSK_E_NO_ACCESS_FILE, 0, libksm_text(KSM_MOVE_TAR_FAILED), nz(wsname())));
        }
        copied = true;
    } else {
        wsk_test_kill_point("move-renamed");
    }
    // The destination exists now: its names are the physical ones.
    if (Wsk_errp e = dest->set_name(to.c_str()))
        e->print();

    if (parent) {
        Wsk_errp e = parent->remove_child(this);
        if (!e) {
            e = parent->add_child(dest);
            if (e) {
                Wsk_errp dropped = parent->add_child(this);  // its old line again
            }
        }
        if (e) {
            // The workspace goes back where it was, its links untouched: a copy stops
            // being a workspace, a rename is turned back.
            if (copied) {
                Wsk_errp dropped = wsk_remove_tree(md_of(to).c_str());
                std::rename((from + "/" + leaving_md).c_str(), md_of(from).c_str());
            } else if (std::rename(to.c_str(), from.c_str()) != 0) {
                Wsk_errp dropped = dest->release_lock(lock.get());
                return e;
            }
            return undo(std::move(e));
        }
    }
    relink_children(dest, followers);
    if (copied) {
        wsk_test_kill_point("move-relinked");
        if (Wsk_errp e = remove_moved_tree(from)) {
            Wsk_errp dropped = dest->release_lock(lock.get());
            return e;
        }
    }
    Wsk_errp dropped = dest->release_lock(lock.get());
    drop_move_record(md_of(to));
    ::unlink(forward_note(from).c_str());

    Wsk_list_ptr<Wsk_notifylist> subscribers;
    if (Wsk_errp e = dest->get_notifications("workspace-move", subscribers)) {
        e->print();
        return nullptr;
    }
    char text[3 * WSK_PATH_MAX + 256];
    std::snprintf(text, sizeof text, libksm_text(KSM_MOVE_MAIL_HEADER), "workspace-move", nz(wsname()),
                  nz(dest->wsname()));
    dest->send_event_mail(subscribers.get(), text,
                          wsk_event_mail_padding(libksm_text(KSM_MOVE_MAIL_LOCATION), libksm_text(KSM_MOVE_MAIL_USER)));
    return nullptr;
}
