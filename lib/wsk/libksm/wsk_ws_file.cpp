/*
 * Derives the clear, s-file and p-file paths of one workspace file, works out from the disk what
 * lies under them, and caches the SmIDs of the s-file's root deltas. fillin tests for the s-file
 * first and goes on to determine_checked_out only when there is one; otherwise the clear name
 * decides the kind. Both ask about SCCS files through a replaceable hook that applies only when a
 * transaction is passed. Name-history updates all end in write_name_history, which does its work
 * under the s-file's lock. The hooks and the looked-up get program are process-wide state shared
 * by every view.
 */
#include "wsk_ws_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libksm_cat.h"
#include "wsk_delta.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_late_close.h"
#include "wsk_path.h"
#include "wsk_sdata.h"
#include "wsk_sfile.h"
#include "wsk_startup.h"
#include "wsk_workspace.h"

namespace {

Wsk_sccsfile_exists_fn sccsfile_exists_fn = nullptr;
Wsk_ws_file_trans_hooks trans_hooks;

bool sccsfile_exists(Wsk_transaction *t, const Wsk_ws_file &view, char letter, const char *path)
{
    // The hook needs a transaction to answer for, so a call without one goes to the disk even when
    // a hook is installed.
    if (t && sccsfile_exists_fn)
        return sccsfile_exists_fn(t, view, letter, path);
    return ::access(path, F_OK) == 0;
}

// The SCCS get program, looked up once per process; empty when it was not found.
const std::string &get_program()
{
    // Set before the search, so a failed lookup is remembered too and the search is not repeated
    // for each file.
    static bool looked = false;
    static std::string path;
    if (!looked) {
        looked = true;
        char buf[WSK_PATH_MAX];
        if (!wsk_find_executable("get", buf))
            path = buf;
    }
    return path;
}

// Null-tolerant root: with no workspace or no absolute name the result is empty, and an absolute
// name built on it starts at "/".
const char *ws_root(const Wsk_workspace *ws)
{
    const char *abs = ws ? ws->get_absname() : nullptr;
    return abs ? abs : "";
}

// Every name function but make_sccs_name ends here. A result longer than WSK_PATH_MAX - 1 bytes is
// cut without an error, and the terminator always fits.
char *copy_out(const std::string &s, char *buf)
{
    std::size_t n = s.size() < WSK_PATH_MAX - 1 ? s.size() : WSK_PATH_MAX - 1;
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return buf;
}

}  // namespace

void wsk_ws_file_set_sccsfile_exists(Wsk_sccsfile_exists_fn fn) { sccsfile_exists_fn = fn; }

// Replaces all three hooks at once; one left null in the argument is switched off.
void wsk_ws_file_set_trans_hooks(const Wsk_ws_file_trans_hooks &hooks) { trans_hooks = hooks; }

void wsk_ws_file_delete_heap() { Wsk_ws_file::delete_heap(); }

Wsk_ws_file::Wsk_ws_file(Wsk_workspace *ws, const char *name)
    : exists(0), unresolved(0), nh_incomplete(0), name_(name ? name : ""), has_name_(name != nullptr), ws_(ws),
      filetype_(wsk_get_filetype(Wsk_filetype::unknown))
{
}

Wsk_ws_file::~Wsk_ws_file() = default;

char *Wsk_ws_file::get_rel_canname(char *buf) const { return copy_out(name_, buf); }

char *Wsk_ws_file::get_abs_canname(char *buf) const { return copy_out(std::string(ws_root(ws_)) + "/" + name_, buf); }

// The canonical name with the workspace's prefix directory in front: with pre_dir "src", "a/b.c"
// becomes "src/a/b.c", while get_rel_canname still gives "a/b.c". A null or empty prefix adds
// nothing, which avoids a leading slash.
char *Wsk_ws_file::get_rel_clrname(char *buf) const
{
    const char *pre = ws_ ? ws_->pre_dir() : nullptr;
    if (pre && *pre)
        return copy_out(std::string(pre) + "/" + name_, buf);
    return copy_out(name_, buf);
}

char *Wsk_ws_file::get_abs_clrname(char *buf) const
{
    char rel[WSK_PATH_MAX];
    get_rel_clrname(rel);
    return copy_out(std::string(ws_root(ws_)) + "/" + rel, buf);
}

char *Wsk_ws_file::make_sccs_name(char *buf, char letter, int absolute) const
{
    const char *sccs = ws_ ? ws_->sccs_dir() : nullptr;
    // An empty SCCS directory is passed as null, the same as having none, and the root is given
    // only for absolute names.
    return wsk_make_sccs_name(name_.c_str(), buf, letter, absolute, sccs && *sccs ? sccs : nullptr,
                              absolute ? ws_root(ws_) : nullptr);
}

void Wsk_ws_file::fillin(Wsk_transaction *t)
{
    char path[WSK_PATH_MAX];
    get_abs_sdotname(path);
    // The s-file outranks whatever has the clear name, so a missing or odd clear file does not
    // change the kind once this test succeeds.
    if (sccsfile_exists(t, *this, 's', path)) {
        exists = 1;
        filetype_ = wsk_get_filetype(Wsk_filetype::file1);
        determine_checked_out(t);
        unresolved = 0;
        return;
    }
    struct stat st;
    get_abs_clrname(path);
    exists = 0;
    filetype_ = wsk_get_filetype(Wsk_filetype::unknown);
    // lstat rather than stat, so that a symbolic link is reported as a link and not as its target.
    // On failure the values set just above stand.
    if (::lstat(path, &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        filetype_ = wsk_get_filetype(Wsk_filetype::directory);
        exists = 1;
    } else if (S_ISLNK(st.st_mode)) {
        filetype_ = wsk_get_filetype(Wsk_filetype::symlink);
        exists = 1;
    } else if (S_ISREG(st.st_mode)) {
        // exists stays 0 here: a plain file without an s-file has a kind but does not count as
        // present.
        filetype_ = wsk_get_filetype(Wsk_filetype::file2);
    }
}

void Wsk_ws_file::determine_checked_out(Wsk_transaction *t)
{
    char pfile[WSK_PATH_MAX], sfile[WSK_PATH_MAX], clear[WSK_PATH_MAX];
    get_abs_pdotname(pfile);
    if (!sccsfile_exists(t, *this, 'p', pfile)) {
        checked_out = 0;
        return;
    }
    get_abs_clrname(clear);
    struct stat st;
    // stat follows links here, so a clear name that links to a regular file is judged by its
    // target.
    if (::stat(clear, &st) != 0) {
        checked_out = 1;
        return;
    }
    if (!S_ISREG(st.st_mode)) {  // no text of a checkout: never read (a FIFO would wait)
        checked_out = 2;
        return;
    }
    get_abs_sdotname(sfile);
    const std::string &get = get_program();
    // Only the owner's write bit counts: mode 0644 is writable, 0444 is not.
    bool writable = st.st_mode & 0200;
    // Without get no comparison is possible, so the file is put in the "differs" state of its
    // kind.
    if (get.empty()) {
        checked_out = writable ? 2 : 4;
        return;
    }
    std::string cmd = shell_escape(get);
    // A writable file is compared with the text whose ID keywords are left unexpanded (-k), a
    // read-only one with the expanded text, since that is how get writes each of them.
    cmd += writable ? " -s -p -k " : " -s -p ";
    cmd += shell_escape(sfile);
    // The shell runs this as one string, hence the escaping of each path. A pipeline's status is
    // that of its last command, so diff decides the result: it exits with 0 when the texts are
    // equal.
    cmd += " | diff -s - ";
    cmd += shell_escape(clear);
    cmd += " >/dev/null";
    int rc = -1;
    Wsk_errp e = wsk_system_with_rc_no_quoting(cmd.c_str(), &rc);
    bool same = !e;
    if (!writable) {
        checked_out = same ? 3 : 4;
        return;
    }
    // The cautious answer is stored first; each early return below leaves it at 2, and only a
    // matching user lowers it to 1.
    checked_out = 2;
    if (!same)
        return;
    std::string entries;
    if (!wsk_read_regular(pfile, entries))
        return;
    char user[256] = "";
    // Takes the third field of the first p-file entry: "1.3 1.4 jo ..." gives "jo". The width 255
    // leaves room for the terminator in user.
    int n = std::sscanf(entries.c_str(), "%*s %*s %255s", user);
    char login[WSK_PATH_MAX] = "";
    if (n == 1 && !wsk_get_user(login, nullptr) && std::strcmp(login, user) == 0)
        checked_out = 1;
}

int Wsk_ws_file::compatible_filetypes(const Wsk_ws_file *other) const
{
    if (!exists || !other->exists)
        return 1;
    return filetype_->compatible(other->filetype_) ? 1 : 0;
}

Wsk_errp Wsk_ws_file::fast_sfile_open(int dir_fd, int *fd) const
{
    char path[WSK_PATH_MAX];
    // The form of the name must match the descriptor: a relative name makes sense only against
    // dir_fd, and without one the absolute name is used.
    if (dir_fd != -1) {
        get_rel_sdotname(path);
    } else {
        get_abs_sdotname(path);
    }
    // A FIFO or device in the s-file's place is refused, never waited on.
    *fd = wsk_open_regular_at(dir_fd != -1 ? dir_fd : AT_FDCWD, path, O_RDONLY, true);
    if (*fd < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_SFILE_OPEN_FAILED), path);
    return nullptr;
}

void Wsk_ws_file::make_smidlist(const std::vector<Wsk_delta *> &roots)
{
    // An empty argument keeps the present list; take_roots relies on handling that case itself.
    if (roots.empty())
        return;
    Wsk_smidlist_ptr list(new Wsk_smidlist);
    for (const Wsk_delta *d : roots)
        list->add_new_data(wsk_smid_from_delta(d));
    smidlist_ = std::move(list);
}

Wsk_errp Wsk_ws_file::read_smidlist()
{
    if (smidlist_)
        return nullptr;
    char path[WSK_PATH_MAX];
    get_abs_sdotname(path);
    std::unique_ptr<Wsk_sfile> sf;
    // On failure smidlist_ stays null, so a later call tries again.
    if (Wsk_errp e = build_tree_of_roots(path, nullptr, &sf))
        return e;
    take_roots(*sf);
    return nullptr;
}

Wsk_errp Wsk_ws_file::read_smidlist_at(int dir_fd, const char *dir, const char *base)
{
    if (smidlist_)
        return nullptr;
    std::unique_ptr<Wsk_sfile> sf;
    if (Wsk_errp e = build_tree_of_roots_at(dir_fd, base, dir, &sf))
        return e;
    take_roots(*sf);
    return nullptr;
}

// A fake root only holds real ones together, so its direct children are taken in sibling order: a
// fake root over three deltas gives three SmIDs, a real root gives one.
void Wsk_ws_file::take_roots(const Wsk_sfile &sf)
{
    std::vector<Wsk_delta *> roots;
    Wsk_delta *root = sf.delta_tree ? sf.delta_tree->root_delta() : nullptr;
    if (root && root->fake) {
        for (Wsk_tree_node *c = root->first_child; c; c = c->next_sibling)
            roots.push_back(static_cast<Wsk_delta *>(c));
    } else if (root) {
        roots.push_back(root);
    }
    // An empty list is stored rather than null, so that read_smidlist sees a cached result and
    // does not read the s-file again.
    if (roots.empty())
        smidlist_.reset(new Wsk_smidlist);
    else
        make_smidlist(roots);
}

std::unique_ptr<Wsk_ws_file> Wsk_ws_file::copy() const
{
    // name() rather than name_ is passed, so that a null name stays null in the copy. The
    // workspace pointer is shared, but the SmID list is duplicated.
    auto v = std::make_unique<Wsk_ws_file>(ws_, name());
    v->filetype_ = filetype_;
    v->checked_out = checked_out;
    v->exists = exists;
    v->unresolved = unresolved;
    v->nh_incomplete = nh_incomplete;
    if (smidlist_)
        v->smidlist_.reset(static_cast<Wsk_smidlist *>(smidlist_->copy()));
    return v;
}

// Returns 1 for equal, unlike strcmp. When a network name is missing, the views match only if both
// are missing.
int Wsk_ws_file::compare(const Wsk_ws_file *other) const
{
    if (has_name_ != other->has_name_ || name_ != other->name_ || filetype_ != other->filetype_)
        return 0;
    const char *a = ws_ ? ws_->netname() : nullptr;
    const char *b = other->ws_ ? other->ws_->netname() : nullptr;
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void Wsk_ws_file::print() const
{
    std::printf("Wsk_ws_file:\n");
    std::printf("\tname = %s\n", name() ? name() : "(null)");
    std::printf("\tws = %s\n", ws_ && ws_->wsname() ? ws_->wsname() : "(null)");
    std::printf("\texists = %d\n", int(exists));
    std::printf("\tfiletype = %s\n", filetype_->get_string());
    std::printf("\tchecked_out = %d\n", checked_out);
    std::printf("\tunresolved = %d\n", int(unresolved));
    std::printf("\tnh_incomplete = %d\n", int(nh_incomplete));
    if (smidlist_)
        smidlist_->print();
}

void Wsk_ws_file::print_update_nh_msg(Wsk_transaction *t) const
{
    if (t && trans_hooks.update_nh_msg)
        trans_hooks.update_nh_msg(t, this);
}

void Wsk_ws_file::print_uniquify_msg(Wsk_transaction *t) const
{
    if (t && trans_hooks.uniquify_msg)
        trans_hooks.uniquify_msg(t, this);
}

namespace {

// Writes the name history of PATH: from TREE when given, else from the s-file's own history
// extended by NAME. WRITTEN (when given) receives the new file's bytes; READ_BYTES (when
// given) are the file's bytes when it had the status READ.
Wsk_errp write_name_history(const char *path, const char *name, Wsk_tree *tree, std::string *written = nullptr,
                            const std::string *read_bytes = nullptr, const struct stat *read = nullptr)
{
    Wsk_name_history nh(path);
    Wsk_sfile *sf = nh.sfile();
    // After the lock is held there is no early return: errors are kept in err so that the close
    // and the unlock below run in every case.
    if (Wsk_errp e = sf->lock_file())
        return e;
    // Done under the lock and before the history is built or written, so that the bytes read
    // earlier can stand in for a new read.
    if (read_bytes && read)
        sf->take_bytes_if_unchanged(*read_bytes, *read);
    Wsk_errp err;
    if (!tree) {
        err = sf->build_name_tree(name, false);
        // This tree belongs to sf, which nh provides, so it is used only within this function.
        tree = sf->name_tree.get();
    }
    // The replaced file stays open through the rename, so that freeing it does not hold up
    // the rewrite.
    int replaced = ::open(path, O_RDONLY | O_CLOEXEC);
    if (!err && tree)
        err = nh.write_from_tree(*tree);
    wsk_close_later(replaced);
    sf->unlock_file();
    if (!err && written)
        *written = sf->written();
    return err;
}

}  // namespace

Wsk_errp Wsk_ws_file::update_name_history(Wsk_transaction *t)
{
    if (ws_ && ws_->is_not_real())
        return nullptr;
    // Printed before the preview test, so a preview shows the line but writes nothing.
    print_update_nh_msg(t);
    if (t && trans_hooks.preview && trans_hooks.preview(t))
        return nullptr;
    char path[WSK_PATH_MAX];
    return write_name_history(get_abs_sdotname(path), name(), nullptr);
}

Wsk_errp Wsk_ws_file::update_name_history(Wsk_transaction *t, Wsk_tree &tree, std::string *written,
                                          const std::string *read_bytes, const struct stat *read)
{
    // Cleared before the early returns, so that an empty string tells the caller nothing was
    // written, whatever it held before.
    if (written)
        written->clear();
    if (ws_ && ws_->is_not_real())
        return nullptr;
    print_update_nh_msg(t);
    if (t && trans_hooks.preview && trans_hooks.preview(t))
        return nullptr;
    return rewrite_name_history(tree, written, read_bytes, read);
}

Wsk_errp Wsk_ws_file::rewrite_name_history(Wsk_tree &tree, std::string *written, const std::string *read_bytes,
                                           const struct stat *read) const
{
    char path[WSK_PATH_MAX];
    return write_name_history(get_abs_sdotname(path), name(), &tree, written, read_bytes, read);
}
