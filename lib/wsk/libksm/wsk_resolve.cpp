// The resolve engine: extracting the three texts of a conflict and the three ways out.
#include "wsk_resolve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_history.h"
#include "wsk_path.h"
#include "wsk_sccs_prog.h"
#include "wsk_sccslock.h"
#include "wsk_sdata.h"
#include "wsk_sfile.h"
#include "wsk_workspace.h"
#include "wsk_ws_file.h"

namespace {
Wsk_errp sccs_prog(const char *name, std::string &out)
{
    char buf[1024];
    if (Wsk_errp e = wsk_find_sccs_program(name, buf))
        return e;
    out = buf;
    return nullptr;
}

// Runs ARGS (element 0 the program) in DIR with standard output on OUT_FD (-1: inherited,
// -2: /dev/null).
Wsk_errp run_argv(const std::string &dir, const std::vector<std::string> &args, int out_fd)
{
    // The pointers are borrowed from ARGS, so its strings must stay unchanged until the wait below
    // returns. The closing null entry is what marks the end of an argument vector.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int null_fd = -1;
    if (out_fd == -2) {
        null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        out_fd = null_fd;
    }
    Ksm_spawn req{argv[0], argv.data()};
    req.stdout_fd = out_fd;
    req.cwd = dir.empty() ? nullptr : dir.c_str();
    pid_t pid = -1;
    Wsk_errp err = ksm_spawn(req, &pid);
    // The spawned program has its own copy of the descriptor by now, so this one is closed before
    // ERR is looked at, on success and failure alike.
    if (null_fd >= 0)
        close(null_fd);
    if (err)
        return err;
    return ksm_wait(pid, argv[0], argv.data());
}

// Made exclusively; *PATH becomes the name. The file stays (empty) unless KEEP is false.
Wsk_errp make_tmpfile(const std::string &templ, std::string &path, bool keep = true)
{
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated copy of
    // TEMPL. Only the name is kept; whoever fills the file opens it again by path.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0)
        return wsk_make_err(WSK_E_NO_TEMP_NAME, errno, libksm_text(KSM_RESOLVE_TMPNAME), templ.c_str());
    close(fd);
    path = buf.data();
    if (!keep)
        unlink(path.c_str());
    return nullptr;
}

// The mode a new clear file gets from the user's mask.
void give_user_mode(const std::string &path)
{
    // mkstemp makes files with mode 0600, which a rename would carry over to the clear file. With
    // a mask of 022 the result here is 0644.
    chmod(path.c_str(), 0666 & ~wsk_child_umask());
}

// The file LETTER.NAME beside the s-file SFILE (.../s.NAME): its z-file, d-file, ...
std::string sccs_sibling(const std::string &sfile, char letter)
{
    // With 'z', "/w/SCCS/s.foo.c" becomes "/w/SCCS/z.foo.c": just the one character after the last
    // slash changes.
    std::string name = sfile;
    name[sfile.rfind('/') + 1] = letter;
    return name;
}

void export_name(const char *var, const std::string &value)
{
    wsk_setenv(var, value.c_str());
}
}

Wsk_resolve::Wsk_resolve() = default;

Wsk_resolve::~Wsk_resolve()
{
    remove_tmpfiles();
}

bool Wsk_resolve::has_ancestor() const
{
    return conflict_ && !conflict_->ancestor.empty();
}

bool Wsk_resolve::in_conflict() const
{
    return conflict_ && !conflict_->child.empty();
}

// Replaces the whole record, so references into the old one end here. It runs again after a
// check-in and after the parent is accepted, which keeps in_conflict() in step with the s-file.
Wsk_errp Wsk_resolve::read_conflict()
{
    conflict_ = std::make_unique<Wsk_conflict>(sfile_.c_str());
    if (Wsk_errp e = conflict_->get())
        return e;
    const std::string *sids[] = {&conflict_->child, &conflict_->parent, &conflict_->ancestor};
    // An empty SID is let through, since a record may lack a child or an ancestor. The others end
    // up inside command arguments such as "-r" plus the SID, so their form is checked at this one
    // entrance.
    for (const std::string *sid : sids)
        // SIDs from a conflict record travel in s-files of other workspaces
        if (!sid->empty() && !wsk_is_sid_text(*sid))
            return wsk_make_err(WSK_E_BAD_DELTA_REFERENCE, 0, libksm_text(KSM_RESOLVE_BAD_SID), sid->c_str(),
                                sfile_.c_str());
    return nullptr;
}

// Needs the conflict record, because has_ancestor() decides whether an ancestor file is made.
Wsk_errp Wsk_resolve::make_tmpnames()
{
    if (Wsk_errp e = make_tmpfile(path_ + ".P.XXXXXX", parent_tmp_))
        return e;
    // Set as soon as one file exists, so that remove_tmpfiles() also tidies up when a later name
    // cannot be made; names not reached are still empty and are skipped there.
    have_tmpnames_ = true;
    if (has_ancestor())
        if (Wsk_errp e = make_tmpfile(path_ + ".A.XXXXXX", ancestor_tmp_))
            return e;
    // The merged result appears only when a merge writes it (by a rename).
    if (Wsk_errp e = make_tmpfile(path_ + ".M.XXXXXX", merged_tmp_, false))
        return e;
    return make_tmpfile(path_ + ".C.XXXXXX", child_tmp_);
}

Wsk_errp Wsk_resolve::set_path(const char *file, Wsk_workspace *ws)
{
    workspace_ = ws;
    std::string absname = ws->get_absname() ? ws->get_absname() : "";
    // A conflicts file names files of its workspace: nothing above the root, in the metadata
    // or through a symbolic link on the way, where an SCCS command would act on another file.
    char rel[WSK_PATH_MAX], clean[WSK_PATH_MAX];
    auto refused = [&](Wsk_err_code code) {
        return wsk_make_err(code, 0, libksm_text(KSM_RESOLVE_NOT_A_WS_FILE), file, absname.c_str());
    };
    // An absolute FILE has its workspace-relative form put into REL by is_under_ws. For a relative
    // one the length test is what lets the strcpy below fit.
    if (file[0] == '/' ? !ws->is_under_ws(file, rel) : std::strlen(file) >= sizeof rel)
        return refused(WSK_E_TOO_MANY_DOTDOTS);
    if (file[0] != '/')
        std::strcpy(rel, file);
    if (wsk_path_remove_dots(rel, clean) || !*clean || std::strcmp(clean, ".") == 0)
        return refused(WSK_E_TOO_MANY_DOTDOTS);
    const std::string_view metadata = WSK_METADATA_DIR;
    // The prefix counts only as a whole path component: a name that merely begins like the
    // metadata directory passes. After a prefix match the index is at most that of the terminating
    // null.
    if (std::string_view(clean).substr(0, metadata.size()) == metadata &&
        (clean[metadata.size()] == '\0' || clean[metadata.size()] == '/'))
        return refused(WSK_E_TOO_MANY_DOTDOTS);
    // Cuts the path at each slash in turn: for "a/b/c.c" it tests "a" and "a/b", but not the last
    // component. A directory that does not exist is no link and passes. The slash is put back
    // before the result is used, so CLEAN is whole again on both ways out.
    for (char *slash = std::strchr(clean, '/'); slash; slash = std::strchr(slash + 1, '/')) {
        *slash = '\0';
        struct stat st;
        bool link = ::lstat((absname + "/" + clean).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        *slash = '/';
        if (link)
            return refused(WSK_E_SYMLINK_IN_PATH);
    }
    // relname() points into path_ at this offset, so the two must change together. With the root
    // "/ws" (3 characters) the offset is 4, and "/ws/src/a.c" yields "src/a.c".
    path_ = absname + "/" + clean;
    relname_offset_ = absname.size() + 1;
    ws_file = std::make_unique<Wsk_ws_file>(ws, relname());
    std::size_t slash = path_.rfind('/');
    // For a file directly under "/" the substring would be empty, which run_argv takes as "stay in
    // the current directory".
    dir_ = slash == 0 ? "/" : path_.substr(0, slash);
    char buf[WSK_PATH_MAX];
    sfile_ = ws_file->get_abs_sdotname(buf);
    pfile_ = ws_file->get_abs_pdotname(buf);
    struct stat st;
    // The loop above saw just the directories leading to the clear file; the one holding the
    // s-file is not among them.
    if (::lstat(sfile_.substr(0, sfile_.rfind('/')).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return refused(WSK_E_SYMLINK_IN_PATH);  // the SCCS directory
    wsk_break_dead_locks(sfile_);  // a killed run's lock would stop every SCCS command here
    return nullptr;
}

Wsk_errp Wsk_resolve::set_names(const char *file, Wsk_workspace *ws, int *resolved)
{
    // A null FILE counts as success but prepares nothing: no paths, no record, no temporary files.
    if (!file)
        return nullptr;
    if (Wsk_errp e = set_path(file, ws))
        return e;
    // Must come before anything is extracted: with a p-file left over, materialize_child() would
    // take the file for checked out and leave the child's text empty.
    take_back_killed_checkout();
    if (Wsk_errp e = read_conflict())
        return e;
    // *RESOLVED becomes 1 even when the removal fails, so callers look at the returned error
    // first.
    if (conflict_->child.empty()) {
        Wsk_errp err = ws->remove_conflict(relname());
        if (resolved)
            *resolved = 1;
        return err;
    }
    if (Wsk_errp e = make_tmpnames())
        return e;
    setenvs();
    return nullptr;
}

Wsk_errp Wsk_resolve::set_names(const char *file, const char *ancestor, const char *child, const char *parent,
                                const char *merged, Wsk_workspace *ws)
{
    if (Wsk_errp e = set_path(file, ws))
        return e;
    // CHILD, PARENT and MERGED must not be null; only ANCESTOR is tested.
    ancestor_tmp_ = ancestor ? ancestor : "";
    child_tmp_ = child;
    parent_tmp_ = parent;
    merged_tmp_ = merged;
    // From here this object removes the caller's files on clean-up or destruction unless
    // disown_tmpfiles() is called. The next flag keeps materialize_tmpfiles() from overwriting
    // their contents.
    have_tmpnames_ = true;
    materialized_ = true;
    return read_conflict();
}

// There is one mark per workspace, so it can name one checked-out file at a time. An empty result
// means the metadata directory could not be determined.
std::string Wsk_resolve::checkout_mark() const
{
    char md[WSK_PATH_MAX];
    if (Wsk_errp e = workspace_->get_full_metadata_dir(md))
        return std::string();
    return std::string(md) + "/resolving";
}

void Wsk_resolve::take_back_killed_checkout()
{
    const std::string mark = checkout_mark();
    // Never a wait for a writer of a FIFO in its place.
    int fd = wsk_open_regular(mark.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    char buf[WSK_PATH_MAX + 2];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    buf[n > 0 ? n : 0] = '\0';
    // The newline is part of the comparison, so a mark cut short by a kill does not match, and
    // neither does one naming another file. Both are left as they are.
    if (std::string(buf) != std::string(relname()) + "\n")
        return;
    // The mark is written before the p-file appears, so a kill in between leaves a mark without a
    // checkout; then only the mark has to go. If the checkout cannot be given up, the mark stays
    // and a later run tries again.
    if (is_lentout())
        if (Wsk_errp e = uncheckout()) {
            e->print();
            return;
        }
    ::unlink(mark.c_str());
}

bool Wsk_resolve::is_lentout() const
{
    struct stat st;
    return stat(pfile_.c_str(), &st) == 0;
}

// Parses the s-file anew on each call and hands back a copy of the SID, because the model is gone
// on return. The leaf is checked like the input, since checkout() puts it into an argument too.
Wsk_errp Wsk_resolve::find_leaf(const std::string &sid, std::string &leaf)
{
    if (!wsk_is_sid_text(sid))
        return wsk_make_err(WSK_E_BAD_DELTA_REFERENCE, 0, libksm_text(KSM_RESOLVE_BAD_SID), sid.c_str(),
                            sfile_.c_str());
    Wsk_sfile model(sfile_.c_str());
    if (Wsk_errp e = model.buildtree(false, false))
        return e;
    Wsk_delta *d = nullptr;
    if (Wsk_errp e = model.find_leaf_delta(sid.c_str(), &d))
        return e;
    leaf = d->sid;
    if (!wsk_is_sid_text(leaf))
        return wsk_make_err(WSK_E_BAD_DELTA_REFERENCE, 0, libksm_text(KSM_RESOLVE_BAD_SID), leaf.c_str(),
                            sfile_.c_str());
    return nullptr;
}

Wsk_errp Wsk_resolve::get_into(const std::string &sid, const std::string &out)
{
    std::string get;
    if (Wsk_errp e = sccs_prog("get", get))
        return e;
    // Without O_CREAT the file must exist already, which make_tmpnames() sees to; O_NOFOLLOW
    // refuses a symbolic link put in its place.
    int fd = open(out.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, "Open of \"%s\" for writing failed", out.c_str());
    // With -p the text goes to standard output, here the temporary file, and no clear file is
    // written, so the working directory does not matter. -k leaves the ID keywords unexpanded, so
    // that they survive into a text that is later checked in.
    Wsk_errp err = run_argv("", {get, "-s", "-k", "-p", "-r" + sid, sfile_}, fd);
    close(fd);
    return full_disk_or(std::move(err));
}

Wsk_errp Wsk_resolve::materialize_tmpfiles(int *resolved)
{
    // A repeated call does nothing until remove_tmpfiles() resets the flag.
    if (materialized_)
        return nullptr;
    int done = 0;
    if (Wsk_errp e = materialize_child(&done))
        return e;
    if (done) {
        if (resolved)
            *resolved = 1;
        return nullptr;
    }
    materialized_ = true;
    if (Wsk_errp e = materialize_parent())
        return e;
    return materialize_ancestor();
}

Wsk_errp Wsk_resolve::materialize_child(int *resolved)
{
    if (is_lentout())
        return nullptr;
    struct stat st;
    // A writable clear file without a p-file may hold edits SCCS knows nothing about, which a
    // later checkout or rename would lose. A missing clear file is no obstacle.
    if (stat(path_.c_str(), &st) == 0 && (st.st_mode & S_IWUSR))
        return wsk_make_err(WSK_E_RESOLVE_WRITABLE, 0, libksm_text(KSM_RESOLVE_WRITABLE), relname());
    std::string leaf;
    if (Wsk_errp e = find_leaf(conflict_->child, leaf))
        return e;
    const std::string &anc = conflict_->ancestor;
    std::string sid = anc == conflict_->child ? anc : leaf;
    if (leaf.size() < 7 && (anc.empty() || (anc != conflict_->child && anc != conflict_->parent))) {
        // The child's branch is the parent's own line.
        if (conflict_->force == "noforce") {
            // This reads the record again, so ANC is no longer valid afterwards; the block returns
            // without using it, and clear() below acts on the new record.
            if (Wsk_errp e = accept_parent(nullptr))
                return e;
            if (Wsk_errp e = conflict_->clear())
                return e;
            if (Wsk_errp e = workspace_->remove_conflict(relname()))
                return e;
            if (resolved)
                *resolved = 1;
            return nullptr;
        }
        if (anc.empty())
            return wsk_make_err(WSK_E_SAME_BRANCH, 0, "%s", libksm_text(KSM_RESOLVE_SAME_BRANCH));
        sid = anc;
    }
    materialized_ = true;
    return get_into(sid, child_tmp_);
}

Wsk_errp Wsk_resolve::materialize_parent()
{
    return get_into(conflict_->parent, parent_tmp_);
}

Wsk_errp Wsk_resolve::materialize_ancestor()
{
    return has_ancestor() ? get_into(conflict_->ancestor, ancestor_tmp_) : nullptr;
}

Wsk_errp Wsk_resolve::run_in_dir(std::initializer_list<std::string> args, int out_fd) const
{
    const std::string dfile = sccs_sibling(sfile_, 'd');
    struct stat st;
    // Noted before the command runs, so that only a d-file the command itself made is deleted
    // after a failure.
    const bool had_dfile = ::lstat(dfile.c_str(), &st) == 0;
    // SCCS get writes the clear file into its current directory, hence the run in dir_.
    Wsk_errp err = run_argv(dir_, std::vector<std::string>(args), out_fd);
    if (!err)
        return nullptr;
    // Judged before its leftovers go, which would free room.
    err = full_disk_or(std::move(err));
    // Without the s-file an x-file may be its only copy: that is the dead-lock rule's to judge.
    if (::stat(sfile_.c_str(), &st) == 0) {
        // Dead locks go first. A z-file still there afterwards is taken as held by a running
        // command, whose d-file must then stay.
        wsk_break_dead_locks(sfile_);
        if (!had_dfile && ::lstat(sccs_sibling(sfile_, 'z').c_str(), &st) != 0)
            ::unlink(dfile.c_str());
    }
    return err;
}

Wsk_errp Wsk_resolve::full_disk_or(Wsk_errp err) const
{
    // An SCCS command writes a copy of the s-file and its lock, or a text no longer than it.
    struct stat st;
    if (!err || stat(sfile_.c_str(), &st) != 0)
        return err;
    // Both places are checked because the s-file's copy and lock go to the SCCS directory, while
    // the clear file's text goes to dir_. The room asked for is the s-file's size plus one block:
    // 10000 bytes with a block size of 4096 makes 14096.
    const std::string sccs_dir = sfile_.substr(0, sfile_.rfind('/'));
    return wsk_full_disk_or(std::move(err), {sccs_dir.c_str(), dir_.c_str()},
                            static_cast<unsigned long long>(st.st_size) + static_cast<unsigned long long>(st.st_blksize));
}

// Deletes the s-file's default-SID flag (d) and branch flag (b). A get without -r then takes the
// newest trunk delta instead of the child's branch.
Wsk_errp Wsk_resolve::sccs_admin_clear_default() const
{
    std::string sccs;
    if (Wsk_errp e = sccs_prog("sccs", sccs))
        return e;
    if (Wsk_errp e = wsk_await_sccs_lock(sfile_))
        return e;
    return run_in_dir({sccs, "admin", "-dd", "-db", sfile_});
}

// The get program is looked up first, so that a missing one is reported before the s-file is
// changed. The final get then writes the trunk's text as the clear file.
Wsk_errp Wsk_resolve::change_default_sid()
{
    std::string get;
    if (Wsk_errp e = sccs_prog("get", get))
        return e;
    if (Wsk_errp e = sccs_admin_clear_default())
        return e;
    return run_in_dir({get, "-s", sfile_});
}

// Opens the trunk for editing with the child's leaf on the include list (-i), so the coming delta
// records the child's branch as merged in. The text get writes is only a placeholder:
// rename_into_clear() puts the chosen one over it.
Wsk_errp Wsk_resolve::checkout()
{
    std::string leaf, get;
    if (Wsk_errp e = find_leaf(conflict_->child, leaf))
        return e;
    if (Wsk_errp e = sccs_prog("get", get))
        return e;
    if (Wsk_errp e = sccs_admin_clear_default())
        return e;
    {
        // The mark has to be complete before get -e makes the p-file; otherwise a kill in between
        // would leave a checkout the next run could not recognise as its own.
        const std::string mark = checkout_mark(), line = std::string(relname()) + "\n";
        int fd = wsk_open_regular(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666 & ~wsk_child_umask());
        bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        // Saved now, because close may change errno. A close error matters only if the write
        // succeeded: it can report data that never reached the disk.
        int syserr = errno;
        if (fd >= 0 && ::close(fd) != 0 && written) {
            written = false;
            syserr = errno;
        }
        if (!written)
            return wsk_make_err(WSK_E_OPEN_WRITE, syserr, "Open of \"%s\" for writing failed", mark.c_str());
    }
    if (Wsk_errp e = wsk_await_sccs_lock(sfile_))
        return e;
    return run_in_dir({get, "-e", "-i" + leaf, "-s", sfile_});
}

Wsk_errp Wsk_resolve::uncheckout()
{
    std::string sccs;
    if (Wsk_errp e = sccs_prog("sccs", sccs))
        return e;
    if (Wsk_errp e = wsk_await_sccs_lock(sfile_))
        return e;
    // unedit exits 0 even when it could not rewrite the p-file.
    Wsk_errp err = run_in_dir({sccs, "unedit", sfile_}, -2);
    if (!err && is_lentout())
        return wsk_make_err(WSK_E_SFILE_CORRUPTED, 0, libksm_text(KSM_RESOLVE_STILL_CHECKED_OUT), relname());
    // The mark goes only once the p-file is gone, so a failed attempt can be repeated by the next
    // run.
    if (!err)
        ::unlink(checkout_mark().c_str());
    return err;
}

Wsk_errp Wsk_resolve::checkin(const char *comment, Callback cb)
{
    if (cb) {
        char text[WSK_PATH_MAX + 64];
        // Catalogue texts serve as format strings here and in the other progress messages, so a
        // translation must keep the same conversions.
        std::snprintf(text, sizeof text, libksm_text(KSM_RESOLVE_CHECKING_IN), relname());
        cb(text, 1);
    }
    std::string sccs;
    if (Wsk_errp e = sccs_prog("sccs", sccs))
        return e;
    if (Wsk_errp e = wsk_await_sccs_lock(sfile_))
        return e;
    // delget makes the delta and then gets the clear file back read-only. If it fails, the mark
    // stays for the next run to find.
    if (Wsk_errp e = run_in_dir({sccs, "delget", "-s", std::string("-y") + comment, sfile_}))
        return e;
    ::unlink(checkout_mark().c_str());
    return read_conflict();
}

// Switches the file to the trunk, but leaves the conflict record and the conflicts file alone;
// clean_up() or materialize_child() ends the conflict.
Wsk_errp Wsk_resolve::accept_parent(Callback cb)
{
    if (cb)
        cb(libksm_text(KSM_RESOLVE_ACCEPTING_PARENT), 1);
    if (Wsk_errp e = change_default_sid())
        return e;
    return read_conflict();
}

// Expects the file to be checked out. The mode is set before the rename, so the clear file never
// shows up with the temporary file's private mode. If the rename fails the checkout is given up,
// with errno saved first because the commands run there may change it.
Wsk_errp Wsk_resolve::rename_into_clear(const std::string &from, int msg)
{
    give_user_mode(from);
    if (std::rename(from.c_str(), path_.c_str()) != 0) {
        int syserr = errno;
        uncheckout();
        return wsk_make_err(WSK_E_RENAME, syserr, libksm_text(msg), from.c_str(), path_.c_str());
    }
    return nullptr;
}

Wsk_errp Wsk_resolve::accept_child(bool do_checkin, Callback cb)
{
    std::string saved;
    if (Wsk_errp e = make_tmpfile(path_ + ".XXXXXX", saved))
        return e;
    // Replaces the empty file just made under the new name, which was reserved so that no existing
    // file can be overwritten.
    if (std::rename(child_tmp_.c_str(), saved.c_str()) != 0) {
        int syserr = errno;
        unlink(saved.c_str());
        return wsk_make_err(WSK_E_RENAME, syserr, libksm_text(KSM_RESOLVE_RENAME_CHILD), child_tmp_.c_str(),
                            saved.c_str());
    }
    if (cb) {
        char text[WSK_PATH_MAX + 64];
        std::snprintf(text, sizeof text, libksm_text(KSM_RESOLVE_CHECKING_OUT), relname());
        cb(text, 1);
    }
    if (Wsk_errp e = checkout()) {
        // The clear file stays as it was; the child's text waits for the next try.
        std::rename(saved.c_str(), child_tmp_.c_str());
        return e;
    }
    if (Wsk_errp e = rename_into_clear(saved, KSM_RESOLVE_RENAME_CLEAR)) {
        unlink(saved.c_str());
        return e;
    }
    // Without DO_CHECKIN the file stays checked out with the child's text in it, and the mark
    // stays too.
    return do_checkin ? checkin(accept_child_def_comment().c_str(), cb) : nullptr;
}

Wsk_errp Wsk_resolve::commit_merge(bool do_checkin, Callback cb)
{
    if (cb) {
        char text[WSK_PATH_MAX + 64];
        std::snprintf(text, sizeof text, libksm_text(KSM_RESOLVE_CHECKING_OUT_MERGED), relname());
        cb(text, 1);
    }
    if (Wsk_errp e = checkout())
        return e;
    // The merge must have written its result by now: if merged_tmp_ does not exist, the rename
    // fails and the checkout is undone.
    if (Wsk_errp e = rename_into_clear(merged_tmp_, KSM_RESOLVE_RENAME_MERGED))
        return e;
    return do_checkin ? checkin(merge_def_comment().c_str(), cb) : nullptr;
}

std::string Wsk_resolve::accept_child_def_comment() const
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, libksm_text(KSM_RESOLVE_CHILD_COMMENT), workspace_->get_absname());
    return buf;
}

std::string Wsk_resolve::merge_def_comment() const
{
    char buf[1024];
    // The other workspace is named only if the record holds one. The longer text takes two
    // strings, this workspace first. Either comment is cut at 1023 characters.
    if (!conflict_ || conflict_->workspace.empty())
        std::snprintf(buf, sizeof buf, "%s", libksm_text(KSM_RESOLVE_MERGE_COMMENT));
    else
        std::snprintf(buf, sizeof buf, libksm_text(KSM_RESOLVE_MERGE_COMMENT_WS), workspace_->get_absname(),
                      conflict_->workspace.c_str());
    return buf;
}

Wsk_errp Wsk_resolve::clean_up(Wsk_md_history *history, const char *action)
{
    // The log entry comes first: if it cannot be written, the conflict stays as it was and can be
    // resolved again.
    if (history)
        if (Wsk_errp e = history->printf("%s: %s\n", action, relname()))
            return e;
    // The s-file's record first: a kill between the two leaves the file listed, and the next
    // run finds it done (and breaks the killed run's lock on it). A record that stays keeps
    // the file listed too, for the next run to settle.
    if (conflict_) {
        Wsk_conflict fresh(sfile_.c_str());
        if (fresh.in_conflict())
            if (Wsk_errp e = fresh.clear())
                return e;
    }
    // The temporary files go even if this removal fails; the error is returned after that. The
    // earlier error returns leave them to the destructor.
    Wsk_errp err = workspace_->remove_conflict(relname());
    remove_tmpfiles();
    return err;
}

void Wsk_resolve::remove_tmpfiles()
{
    materialized_ = false;
    if (!have_tmpnames_)
        return;
    // Cleared before the removal, so a second call, such as the destructor's after clean_up(),
    // does nothing. A file already renamed away just makes unlink fail, which is ignored.
    have_tmpnames_ = false;
    for (const std::string *name : {&parent_tmp_, &ancestor_tmp_, &child_tmp_, &merged_tmp_})
        if (!name->empty())
            unlink(name->c_str());
}

Wsk_errp Wsk_resolve::print_history(const std::string &sid)
{
    if (!wsk_is_sid_text(sid))
        return wsk_make_err(WSK_E_BAD_DELTA_REFERENCE, 0, libksm_text(KSM_RESOLVE_BAD_SID), sid.c_str(),
                            sfile_.c_str());
    Wsk_sfile model(sfile_.c_str());
    if (Wsk_errp e = model.buildtree(false, false))
        return e;
    const std::string &anc = conflict_->ancestor;
    // Nothing was added since the ancestor on this side, so there is nothing to print.
    if (sid == anc)
        return nullptr;
    Wsk_delta *leaf = nullptr;
    if (Wsk_errp e = model.find_leaf_delta(sid.c_str(), &leaf))
        return e;
    // Stays 0 without an ancestor, or when its SID is not found; the whole line back to the first
    // delta is then listed.
    int anc_serial = 0;
    if (!anc.empty())
        for (int s = model.delta_tree->first_serial; s >= 1; --s) {
            Wsk_delta *d = model.delta_tree->delta(s);
            if (d->serial && d->sid == anc) {
                anc_serial = d->serial;
                break;
            }
        }
    std::vector<Wsk_delta *> found;
    // Follows the parents from the leaf and keeps what is newer than the ancestor. With ancestor
    // serial 4 and a line of 9, 7, 4, 2, deltas 9 and 7 are kept. Removed deltas are passed over,
    // but the walk goes on through them.
    for (Wsk_delta *d = leaf; d && d->serial > 0; d = d->parent_delta())
        if (d->serial > anc_serial && !d->removed)
            found.push_back(d);
    std::sort(found.begin(), found.end(), [](Wsk_delta *a, Wsk_delta *b) { return a->serial > b->serial; });
    bool first = true;
    // Newest first, with an empty string of separation before each entry but the first; statistics
    // and comments are printed as stored, with no line end added.
    for (Wsk_delta *d : found) {
        if (!first)
            std::fputs("\n", stdout);
        first = false;
        std::printf("%s\t%s %s %d %d\t%s", d->sid.c_str(), d->datetime.c_str(), d->user.c_str(), d->serial,
                    d->pred_serial, d->stats.c_str());
        for (const std::string &c : d->comments)
            std::fputs(c.c_str(), stdout);
    }
    // Output of a program started later on the same standard output could otherwise come ahead of
    // this text.
    std::fflush(stdout);
    return nullptr;
}

Wsk_errp Wsk_resolve::print_child_history()
{
    return print_history(conflict_->child);
}

Wsk_errp Wsk_resolve::print_parent_history()
{
    return print_history(conflict_->parent);
}

void Wsk_resolve::setenvs() const
{
    export_name("KEYSTOW_RS_PARENT", parent_tmp_);
    export_name("KEYSTOW_RS_CHILD", child_tmp_);
    // The environment belongs to the whole process, so an ancestor name exported for an earlier
    // file would otherwise reach the merge program for this one.
    if (has_ancestor())
        export_name("KEYSTOW_RS_ANCEST", ancestor_tmp_);
    else
        wsk_unsetenv("KEYSTOW_RS_ANCEST");
    export_name("KEYSTOW_RS_MERGED", merged_tmp_);
}

Wsk_strlist_ptr resolve_get_conflicts(Wsk_workspace *ws, void (*errfn)(Wsk_errp))
{
    if (!ws->exists()) {
        errfn(
            wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_RESOLVE_NO_WS), ws->wsname() ? ws->wsname() : ""));
        return nullptr;
    }
    Wsk_strlist_ptr list;
    if (Wsk_errp e = ws->get_conflicts(list)) {
        // The error's ownership passes to ERRFN. Whether ERRFN was called is the only way to tell
        // a failure from a workspace without conflicts, as both return null.
        errfn(std::move(e));
        return nullptr;
    }
    if (!list || list->empty())
        return nullptr;
    list->sort(wsk_strlist_compare);
    return list;
}
