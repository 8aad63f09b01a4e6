// The view of one source file in one workspace: its name below the workspace root, what lies on
// disk under it, its checked-out state and (on demand) the SmIDs of its s-file's root deltas.
// Every clear-file, s-file and p-file name is derived here from the workspace's layout (clear
// prefix directory pre_dir, SCCS directory sccs_dir).
//
// Name functions write into a caller's buffer of at least WSK_PATH_MAX bytes and return it.
//
// Checked-out states (determine_checked_out):
//   0 no p-file
//   1 p-file, and no clear file, or a writable clear file equal to the unexpanded latest text
//     held by the current user
//   2 p-file and a writable clear file that differs, is held by another user, or could not
//     be compared
//   3 p-file and a read-only clear file equal to the expanded latest text
//   4 p-file and a read-only clear file that differs or could not be compared
#pragma once
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ksm_services.h"
#include "wsk_err.h"
#include "wsk_heap.h"
#include "wsk_list.h"
#include "wsk_smid.h"

class Wsk_workspace;
class Wsk_transaction;
class Wsk_delta;
class Wsk_sfile;
class Wsk_tree;

// A list of pooled SmIDs; the data operations are the SmID's own.
class Wsk_smidlist : public Wsk_list {
public:
    Wsk_list *new_list() const override { return new Wsk_smidlist; }
    void *create_data() const override { return new Wsk_smid; }
    void *copy_data(const void *d) const override { return d ? static_cast<const Wsk_smid *>(d)->copy() : nullptr; }
    void delete_data(void *d) const override { delete static_cast<Wsk_smid *>(d); }
    void print_data(const void *d) const override
    {
        if (d)
            static_cast<const Wsk_smid *>(d)->print();
    }
    int compare_datas(const void *a, const void *b) const override
    {
        if (!a || !b)
            return a == b;
        return static_cast<const Wsk_smid *>(a)->compare(*static_cast<const Wsk_smid *>(b));
    }
    static Wsk_smid *item(const Wsk_listelem *e) { return static_cast<Wsk_smid *>(e->data); }
};
using Wsk_smidlist_ptr = Wsk_list_ptr<Wsk_smidlist>;

class Wsk_ws_file : public Wsk_pooled<Wsk_ws_file, 200> {
public:
    // A copy of NAME (null stays null); kind unknown, nothing known about the disk.
    Wsk_ws_file(Wsk_workspace *ws, const char *name);
    ~Wsk_ws_file();
    Wsk_ws_file(const Wsk_ws_file &) = delete;
    Wsk_ws_file &operator=(const Wsk_ws_file &) = delete;

    // Looks at the disk: an s-file makes the file present (kind SCCS file, checked-out state
    // determined); otherwise lstat of the clear name: a directory or symbolic link is present
    // with that kind, a plain file is not present (not under source control), anything else
    // or nothing is kind unknown and not present. Never fails.
    void fillin(Wsk_transaction *t = nullptr);
    void determine_checked_out(Wsk_transaction *t = nullptr);

    char *get_rel_canname(char *buf) const;
    char *get_abs_canname(char *buf) const;
    char *get_rel_clrname(char *buf) const;
    char *get_abs_clrname(char *buf) const;
    char *get_rel_sdotname(char *buf) const { return make_sccs_name(buf, 's', 0); }
    char *get_abs_sdotname(char *buf) const { return make_sccs_name(buf, 's', 1); }
    char *get_rel_pdotname(char *buf) const { return make_sccs_name(buf, 'p', 0); }
    char *get_abs_pdotname(char *buf) const { return make_sccs_name(buf, 'p', 1); }
    // [<workspace root>/][<dir>/][<sccs_dir>/]<letter>.<base>
    char *make_sccs_name(char *buf, char letter, int absolute) const;

    // 0 only when both views exist and their kinds are incompatible.
    int compatible_filetypes(const Wsk_ws_file *other) const;
    // Opens the s-file read-only into *FD: by its relative name after fchdir to DIR_FD (the
    // workspace root; the change stays in effect) when DIR_FD is not -1 and the change works,
    // else by its absolute name. Error 1001.
    Wsk_errp fast_sfile_open(int dir_fd, int *fd) const;
    // Replaces the SmID list by the SmIDs of ROOTS (Wsk_delta pointers) in order; nothing for
    // an empty list.
    void make_smidlist(const std::vector<Wsk_delta *> &roots);
    // The SmID list from a model of the s-file's root deltas (build_tree_of_roots').
    void take_roots(const Wsk_sfile &roots);
    // Reads the root deltas of the s-file (by absolute name) into the SmID list when none is
    // cached: a real root gives its SmID, a fake root the SmIDs of the real roots below it.
    Wsk_errp read_smidlist();
    // The same, the s-file opened by its base name BASE in DIR, whose descriptor is DIR_FD.
    Wsk_errp read_smidlist_at(int dir_fd, const char *dir, const char *base);
    // Rewrites the name history of the s-file's data delta so that it records the canonical
    // name (from the s-file's own history, or from TREE), under the s-file's z-file lock.
    // Nothing for a workspace that stands for a plain directory; a preview only prints.
    // WRITTEN (when given) receives the rewritten s-file's bytes (empty when none was written).
    // READ_BYTES, when given, are the s-file's bytes as read when it had the status READ: the
    // rewrite takes them instead of reading the file again when it is still that one.
    Wsk_errp update_name_history(Wsk_transaction *t);
    Wsk_errp update_name_history(Wsk_transaction *t, Wsk_tree &tree, std::string *written = nullptr,
                                 const std::string *read_bytes = nullptr, const struct stat *read = nullptr);
    // The rewrite of update_name_history(T, TREE, ...) alone, without its progress line or a
    // preview's test: it may run on a thread beside others that rewrite other s-files.
    Wsk_errp rewrite_name_history(Wsk_tree &tree, std::string *written, const std::string *read_bytes,
                                  const struct stat *read) const;
    // Progress lines through the transaction (see Wsk_ws_file_trans_hooks).
    void print_update_nh_msg(Wsk_transaction *t) const;
    void print_uniquify_msg(Wsk_transaction *t) const;
    // Same name, workspace, kind, bits, state and a copy of the SmID list.
    std::unique_ptr<Wsk_ws_file> copy() const;
    // 1 for equal names, equal workspace network names and the same kind object.
    int compare(const Wsk_ws_file *other) const;
    void print() const;

    const char *name() const { return has_name_ ? name_.c_str() : nullptr; }
    Wsk_workspace *ws() const { return ws_; }
    Wsk_filetype *filetype() const { return filetype_; }
    void set_filetype(Wsk_filetype *t) { filetype_ = t; }
    Wsk_smidlist *smidlist() const { return smidlist_.get(); }
    void set_smidlist(Wsk_smidlist_ptr list) { smidlist_ = std::move(list); }
    void drop_smidlist() { smidlist_.reset(); }

    unsigned exists : 1;
    unsigned unresolved : 1;
    unsigned nh_incomplete : 1;
    int checked_out = 0;

private:
    std::string name_;
    bool has_name_;
    Wsk_workspace *ws_;
    Wsk_filetype *filetype_;
    Wsk_smidlist_ptr smidlist_;
};

// How a view asks whether its SCCS file of LETTER ('s', 'p'; absolute name ABS_PATH) exists.
// The transaction engine installs its answers here (the heads read ahead, a directory cache);
// without them (or without a transaction) the disk is asked.
using Wsk_sccsfile_exists_fn = bool (*)(Wsk_transaction *t, const Wsk_ws_file &view, char letter,
                                        const char *abs_path);
void wsk_ws_file_set_sccsfile_exists(Wsk_sccsfile_exists_fn fn);
// How a view reaches the transaction that uses it (installed by the transaction engine):
// whether it is a preview, and its progress lines ("update parent's/children's name history",
// "differentiate parent/child") with their counts.
struct Wsk_ws_file_trans_hooks {
    bool (*preview)(Wsk_transaction *t) = nullptr;
    void (*update_nh_msg)(Wsk_transaction *t, const Wsk_ws_file *view) = nullptr;
    void (*uniquify_msg)(Wsk_transaction *t, const Wsk_ws_file *view) = nullptr;
};
void wsk_ws_file_set_trans_hooks(const Wsk_ws_file_trans_hooks &hooks);
// Destroys the pool of views.
void wsk_ws_file_delete_heap();
