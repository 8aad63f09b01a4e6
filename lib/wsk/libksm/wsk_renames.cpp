/*
 * Keeps one transaction's two name tables and an in-memory index of them in step, and uses the
 * index to pair files that changed name between the workspaces. init reads both tables and fills
 * index_. match_up_files then checks the index against the s-files of the candidates, pairs each
 * candidate through match_ws_file and hands the files back to the transaction. The actions edit
 * table and index together through add_entry and remove_entry, and update_tables writes the tables
 * last. The steps share stale_, dups_, displaced_ and uniquified_, which decide when a table is
 * rebuilt and which of several names keeps its SmID.
 */
#include "wsk_renames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cmdname.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "libksm_cat.h"
#include "wsk_trans_file.h"
#include "wsk_path.h"
#include "wsk_startup.h"
#include "wsk_transaction.h"
#include "wsk_uniquify.h"
#include "wsk_workspace.h"
#include "wsk_ws_file.h"

namespace {

constexpr int uniquify_attempts = 26;

// The enumerators index both timer_labels and timers, so a new one needs its label at the same
// position, and timer_count has to stay last because it sizes both arrays.
enum Timer {
    build_hash, read_src_nt, read_dst_nt, match_files, verify_smids, get_smids, edit_nts,
    execute_actions, add_wsk_files, write_src_nt, write_dst_nt, timer_count
};
const char *const timer_labels[timer_count] = {
    "      To build hash:",       "        To read src nt:", "        To read dst nt:",
    "      To match files:",      "        To verify smids:", "          To get smids:",
    "      To edit nt's:",        "      To execute actions:", "        To add wsk_files:",
    "        To write src nt:",   "        To write dst nt:"};
// The pointers are null until wsk_renames_init_timing runs and again after the delete, so timer()
// may hand out null.
std::unique_ptr<Wsk_timing> timers[timer_count];

Wsk_timing *timer(Timer t) { return timers[t].get(); }

// Returns copies, so a caller can drop or reread the view's list, or edit the index, while it
// walks the result. A view whose list has not been read gives an empty vector.
std::vector<Wsk_smid> smids_of(const Wsk_ws_file *view)
{
    std::vector<Wsk_smid> out;
    if (const Wsk_smidlist *l = view->smidlist())
        for (Wsk_listelem *e = l->first(); e != l->end(); e = e->next)
            out.push_back(*Wsk_smidlist::item(e));
    return out;
}

// The inverse of Wsk_renames::key.
Wsk_smid smid_of(const Wsk_renames::Key &k) { return Wsk_smid(k[0], k[1], k[2], k[3]); }

bool contains(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

void wsk_renames_init_timing()
{
    for (int i = 0; i < timer_count; ++i)
        timers[i] = std::make_unique<Wsk_timing>(timer_labels[i]);
}

void wsk_renames_print_timing()
{
    for (const auto &t : timers)
        wsk_timing_print(t.get());
}

void wsk_renames_delete_timing()
{
    for (auto &t : timers)
        t.reset();
}

Wsk_renames::Wsk_renames(Wsk_transaction *t) : t_(t) {}

Wsk_renames::~Wsk_renames() = default;

Wsk_workspace *Wsk_renames::side_ws(int side) const
{
    return side == source ? t_->source() : t_->destination();
}

// A name already listed for the SmID is not added twice. The first name inserted stays at the
// front, which matters because verify_smidinfo takes the front name as the original and
// match_ws_file takes it as the partner.
void Wsk_renames::smidinfo_hash_insert(const Wsk_smid &smid, const char *name, int side)
{
    const Key k = key(smid);
    Info &info = index_[k];
    std::vector<std::string> &names = info.names[side];
    if (contains(names, name))
        return;
    names.emplace_back(name);
    // An original that was kept aside comes back to a position once its name is among the names
    // again. The size test keeps the position within 16 bits: with 32768 names the new one sits at
    // 32767, the largest value that fits, and beyond that the original stays aside.
    if (info.original_at[side] < 0 && names.size() <= std::size_t(std::numeric_limits<std::int16_t>::max()) + 1) {
        auto aside = displaced_.find({side, k});
        if (aside != displaced_.end() && aside->second == name) {
            info.original_at[side] = std::int16_t(names.size() - 1);
            displaced_.erase(aside);
        }
    }
}

// The index entry itself stays even when its last name goes, so a later lookup can still find the
// SmID with no names on this side.
void Wsk_renames::smidinfo_hash_remove(const Wsk_smid &smid, const char *name, int side)
{
    auto it = index_.find(key(smid));
    if (it == index_.end())
        return;
    Info &info = it->second;
    std::vector<std::string> &names = info.names[side];
    auto n = std::find(names.begin(), names.end(), name);
    if (n == names.end())
        return;
    const auto at = n - names.begin();
    // original_at is a position and must follow the erase below. With names a, b, c and the
    // original at 2, removing a moves it to 1, removing c puts the name c into displaced_ and sets
    // -1, and neither changes which name is the original.
    if (at == info.original_at[side]) {
        displaced_[{side, it->first}] = std::move(*n);
        info.original_at[side] = -1;
    } else if (at < info.original_at[side]) {
        --info.original_at[side];
    }
    names.erase(n);
}

// Keeps the two places of an original exclusive: either original_at holds its position and
// displaced_ has no entry, or original_at is -1 and displaced_ may hold the name. An empty name
// clears both.
void Wsk_renames::set_original(const Key &k, Info &info, int side, const std::string &name)
{
    const std::vector<std::string> &names = info.names[side];
    auto n = std::find(names.begin(), names.end(), name);
    // More names than a position holds: the original stays aside.
    const bool among = n != names.end() && n - names.begin() <= std::numeric_limits<std::int16_t>::max();
    info.original_at[side] = among ? std::int16_t(n - names.begin()) : std::int16_t(-1);
    if (among || name.empty())
        displaced_.erase({side, k});
    else
        displaced_[{side, k}] = name;
}

// Looks at the position first, then at displaced_. An empty string means that no original is
// known.
std::string Wsk_renames::original(const Key &k, const Info &info, int side) const
{
    if (info.original_at[side] >= 0)
        return info.names[side][std::size_t(info.original_at[side])];
    auto aside = displaced_.find({side, k});
    return aside == displaced_.end() ? std::string() : aside->second;
}

// Adds to whatever index_ holds, so the rebuild clears the index first. Records marked for removal
// and records without a name or a SmID are left out.
void Wsk_renames::fill_index()
{
    for (int side : {source, destination}) {
        Wsk_ntlist *records = table(side)->records();
        for (Wsk_listelem *e = records->first(); e != records->end(); e = e->next) {
            const Wsk_nt *r = Wsk_ntlist::item(e);
            if (r->edit() != Wsk_nt::remove && r->name() && r->smid())
                smidinfo_hash_insert(*r->smid(), r->name(), side);
        }
    }
}

namespace {

// Callback for the duplicate tables. The keys go into a set, so a SmID that is doubled in both
// workspaces is handled once.
int collect_key(void *key, void *, void *user)
{
    static_cast<std::set<Wsk_renames::Key> *>(user)->insert(Wsk_renames::key(*static_cast<Wsk_smid *>(key)));
    return 0;
}

}  // namespace

Wsk_errp Wsk_renames::init()
{
    // The answer is remembered in dest_empty_ because update_rename_info_on_prop_from_new later
    // chooses its path by it, when files have already been created in the destination.
    if (t_->destination()->root_is_empty()) {
        t_->set_rename_detection(false);
        dest_empty_ = true;
    }
    if (Wsk_errp e = t_->source()->get_md_nametable(src_nt_))
        return e;
    if (Wsk_errp e = t_->destination()->get_md_nametable(dst_nt_))
        return e;
    // A new child's table is kept in memory only and written at the end; until then no
    // table file is there, so that a command after a kill rebuilds it from the s-files.
    if (t_->creating_child())
        dst_nt_->editlog_disable();
    return build_hash_table();
}

// Any read error stops the build before the index is filled, so init never reports success with
// half an index.
Wsk_errp Wsk_renames::build_hash_table()
{
    Wsk_timed timed(timer(build_hash));
    for (int side : {source, destination}) {
        Wsk_smid_int_hash dups;
        {
            Wsk_timed reading(timer(side == source ? read_src_nt : read_dst_nt));
            if (Wsk_errp e = table(side)->read_table(t_, &dups))
                return e;
        }
        dups.iterate(collect_key, &dups_);
    }
    // The destination's table is removed only after it has been read above, since its records are
    // still needed in memory. A preview leaves the file alone.
    if (t_->creating_child() && !t_->preview())
        if (Wsk_errp e = dst_nt_->remove())
            return e;
    fill_index();
    return nullptr;
}

// The table decides: the index gets the name only when the table hands back a stored record.
// Otherwise the call succeeds with *added at 0, and the verification relies on that to tell a new
// name from a known one.
Wsk_errp Wsk_renames::add_entry(const char *name, const Wsk_smid &smid, int side, int *added)
{
    if (added)
        *added = 0;
    Wsk_timed timed(timer(edit_nts));
    Wsk_nt rec(name, smid.copy());
    Wsk_nt *stored = nullptr;
    if (Wsk_errp e = table(side)->add_record(&rec, &stored))
        return e;
    if (stored) {
        smidinfo_hash_insert(smid, name, side);
        if (added)
            *added = 1;
    }
    return nullptr;
}

// The index loses the name before the table is touched, so after an error from the table the two
// may differ. A name the index does not have is passed over there, but the table is still asked to
// remove it.
Wsk_errp Wsk_renames::remove_entry(const char *name, const Wsk_smid &smid, int side)
{
    smidinfo_hash_remove(smid, name, side);
    Wsk_nt rec(name, smid.copy());
    return table(side)->remove_record(&rec);
}

// A cached list is returned at once, even if the s-file has changed since, so callers that need a
// fresh one drop it first. *exists is written only on the failure paths, so the caller has to set
// it beforehand.
Wsk_errp Wsk_renames::get_smidlist(Wsk_ws_file *view, int *exists)
{
    if (view->smidlist())
        return nullptr;
    Wsk_timed timed(timer(get_smids));
    char path[WSK_PATH_MAX];
    view->get_abs_sdotname(path);
    // While matching, s-files are opened by their short names in directories held open.
    const char *slash = std::strrchr(path, '/');
    const bool by_dir = dirfds_ && slash;
    // Splits the path at its last slash: "/a/b/s.c" gives the directory "/a/b" and the base "s.c",
    // while "/s.c" gives "/" because the part before the slash would be empty.
    const std::string dir = !by_dir ? std::string() : slash == path ? std::string("/") : std::string(path, std::size_t(slash - path));
    int dir_fd = AT_FDCWD;
    if (by_dir) {
        if (Wsk_errp e = dirfds_->get_dir_fd(dir.c_str(), &dir_fd))
            return e;
        // No descriptor without an error is treated as a missing directory, so the s-file counts
        // as not existing.
        if (dir_fd < 0) {
            if (exists)
                *exists = 0;
            return wsk_make_err(WSK_E_OPEN_READ, ENOENT, libksm_text(KSM_SMID_DIR_UNREADABLE), dir.c_str());
        }
    }
    const char *base = by_dir ? slash + 1 : path;
    struct stat st;
    if (::fstatat(dir_fd, base, &st, 0) != 0) {
        if (exists)
            *exists = 0;
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_SMID_DIR_UNREADABLE), path);
    }
    // An empty list is stored, not null, so the next call finds it cached and callers can walk it.
    if (st.st_size == 0) {
        view->set_smidlist(Wsk_smidlist_ptr(new Wsk_smidlist));
        return nullptr;
    }
    if (Wsk_errp e = by_dir ? view->read_smidlist_at(dir_fd, dir.c_str(), base) : view->read_smidlist())
        return e;
    // In a preview the s-file still holds the old SmID while table and index already have the new
    // one. Replacing it here keeps the view in agreement with the index; otherwise the view would
    // look like a copy again.
    int side = view->ws() == t_->source() ? source : destination;
    auto subst = substituted_[side].find(view->name() ? view->name() : "");
    if (subst != substituted_[side].end()) {
        Wsk_smidlist *l = view->smidlist();
        for (Wsk_listelem *e = l->first(); e != l->end(); e = e->next) {
            Wsk_smid *s = Wsk_smidlist::item(e);
            auto to = subst->second.find(key(*s));
            if (to != subst->second.end())
                *s = smid_of(to->second);
        }
    }
    return nullptr;
}

// ---- verification of the index against the s-files ----

Wsk_errp Wsk_renames::verify_smidhash(std::list<std::unique_ptr<Wsk_file>> &candidates)
{
    char cwd[WSK_PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        if (errno == ENOMEM)
            wsk_new_handler();
        return wsk_make_err(WSK_E_GETCWD, errno, "%s", libksm_text(KSM_GETCWD_FAILED));
    }
    // The starting directory is held open as well as known by name, and both are given to
    // wsk_chdir for the way back.
    int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_CWD_UNREADABLE), cwd);
    Wsk_errp err;
    // While this cache is set, get_smidlist opens s-files through it. It is reset before the
    // return on both the normal and the error path, so later reads use full paths again.
    dirfds_ = std::make_unique<Wsk_dirfd_cache>(10);
    for (auto &f : candidates) {
        if (f->from->exists && (err = wsk_ws_file_verify_smidhash(f->from.get(), source)))
            break;
        if (f->to->exists && (err = wsk_ws_file_verify_smidhash(f->to.get(), destination)))
            break;
    }
    dirfds_.reset();
    // The way back is taken after a failed check too. If both fail, the error of the check is the
    // one returned.
    Wsk_errp back = wsk_chdir(cwd, here);
    ::close(here);
    return err ? std::move(err) : std::move(back);
}

// Compares one s-file with the index in both directions: the names already listed for its SmIDs
// are checked against their own s-files, and this view's name is added where it was not listed.
Wsk_errp Wsk_renames::wsk_ws_file_verify_smidhash(Wsk_ws_file *view, int side)
{
    Wsk_timed timed(timer(verify_smids));
    if (Wsk_errp e = get_smidlist(view))
        return e;
    for (const Wsk_smid &smid : smids_of(view)) {
        bool had = index_.count(key(smid)) > 0;
        if (had)
            if (Wsk_errp e = verify_smidinfo(smid, side == source ? view->name() : nullptr,
                                             side == destination ? view->name() : nullptr))
                return e;
        int added = 0;
        if (Wsk_errp e = add_entry(view->name(), smid, side, &added))
            return e;
        // A SmID first met here has no older names to check, so it is marked verified straight
        // away.
        if (!had)
            index_[key(smid)].verified = true;
        // Balances the count that verify_name raises. If the table says a and the file was moved
        // by hand to b, dropping a gives 1 and adding b brings it back to 0, so no rebuild is
        // needed. A count still above 0 means that a name vanished and no new one was found for
        // it.
        if (added)
            --stale_[side][key(smid)];
    }
    return nullptr;
}

// Runs once per SmID, guarded by the verified flag. The caller passes the name of the view it has
// just read on that view's side and null on the other, which spares a second read of that s-file.
Wsk_errp Wsk_renames::verify_smidinfo(const Wsk_smid &smid, const char *src_name, const char *dst_name)
{
    Info &info = index_[key(smid)];
    if (info.verified)
        return nullptr;
    // The originals are fixed before any name is dropped. If the front name then proves gone, it
    // is kept aside, and the remaining names are not mistaken for the original.
    for (int side : {source, destination})
        set_original(key(smid), info, side, info.names[side].empty() ? "" : info.names[side].front());
    for (int side : {source, destination}) {
        // A copy is walked because verify_name may erase names from the index.
        std::vector<std::string> names = info.names[side];
        for (const std::string &n : names)
            if (Wsk_errp e = verify_name(n, smid, side, side == source ? src_name : dst_name))
                return e;
    }
    index_[key(smid)].verified = true;
    return nullptr;
}

// Drops the name when its s-file is absent or no longer has the SmID. Nothing is checked on a side
// whose names the transaction does not verify, nor for the name the caller has just read.
Wsk_errp Wsk_renames::verify_name(const std::string &name, const Wsk_smid &smid, int side, const char *current)
{
    if (!t_->verifies_names(side) || (current && name == current))
        return nullptr;
    bool holds = false;
    std::string first = name.substr(0, name.find('/'));
    // Only a relative name outside these two top directories is looked up: for "src/a.c" the first
    // part is "src", and a name without a slash is its own first part. A name that fails the test
    // counts as not holding the SmID and is dropped below.
    if (!name.empty() && name[0] != '/' && first != "quenlo" && first != WSK_METADATA_DIR) {
        Wsk_ws_file view(side_ws(side), name.c_str());
        char path[WSK_PATH_MAX];
        struct stat st;
        if (::stat(view.get_abs_sdotname(path), &st) == 0) {
            if (Wsk_errp e = get_smidlist(&view))
                return e;
            for (const Wsk_smid &s : smids_of(&view))
                holds = holds || s == smid;
        }
    }
    if (holds)
        return nullptr;
    ++stale_[side][key(smid)];
    index_[key(smid)].missing[side] = true;
    return remove_entry(name.c_str(), smid, side);
}

// ---- rebuilding ----

Wsk_errp Wsk_renames::rebuild_hash_table(bool src, bool dst)
{
    // The array is indexed by Side, where destination is 0 and source is 1, hence the
    // destination's value first. A table that already reports itself rebuilt is not rebuilt again.
    bool want[2] = {dst && !dst_nt_->rebuilt(), src && !src_nt_->rebuilt()};
    if (!want[source] && !want[destination])
        return nullptr;
    // One index serves both sides, so it is emptied as a whole and filled again from both tables,
    // even when just one of them is rebuilt.
    index_.clear();
    displaced_.clear();
    for (int side : {source, destination}) {
        if (!want[side])
            continue;
        Wsk_smid_int_hash dups;
        int found = 0;
        if (Wsk_errp e = table(side)->rebuild_table(t_, &dups, &found))
            return e;
        // The counts spoke of the old table. Left in place, they would make match_ws_file ask for
        // a rebuild again.
        stale_[side].clear();
        if (found) {
            dups.iterate(collect_key, &dups_);
            if (Wsk_errp e = get_original_names_for_dups(side))
                return e;
        }
    }
    fill_index();
    return nullptr;
}

// A rebuilt table shows that two files share a SmID but not which came first. The table on disk
// still names the earlier one, so it is read into a separate object and its name becomes the
// original.
Wsk_errp Wsk_renames::get_original_names_for_dups(int side)
{
    std::unique_ptr<Wsk_md_nametable> disk;
    if (Wsk_errp e = side_ws(side)->get_md_nametable(disk))
        return e;
    if (Wsk_errp e = disk->read_existing_table_with_dups())
        return e;
    Wsk_ntlist *records = disk->records();
    for (Wsk_listelem *e = records->first(); e != records->end(); e = e->next) {
        const Wsk_nt *r = Wsk_ntlist::item(e);
        if (!r->smid() || !r->name() || !dups_.count(key(*r->smid())))
            continue;
        Info &info = index_[key(*r->smid())];
        Wsk_ws_file view(side_ws(side), r->name());
        view.fillin(t_);
        // During a rebuild the index has no names yet, so the name goes to displaced_; fill_index,
        // which runs afterwards, turns it into a position if the rebuilt table has that name.
        set_original(key(*r->smid()), info, side, r->name());
        if (!view.exists)
            info.missing[side] = true;
    }
    return nullptr;
}

// ---- matching ----

Wsk_errp Wsk_renames::match_up_files(std::list<std::unique_ptr<Wsk_file>> &candidates)
{
    Wsk_timed timed(timer(match_files));
    t_->set_rename_detection(false);
    src_nt_->editlog_disable();
    dst_nt_->editlog_disable();
    Wsk_errp err = verify_smidhash(candidates);
    // Destination names of pairs already handed back. When source a and destination b are both
    // candidates, each finds the other, and the second finding is discarded here.
    std::set<std::string> given;
    for (auto it = candidates.begin(); !err && it != candidates.end();) {
        if (Wsk_transaction::interrupted())
            break;
        // The iterator goes by reference because splitting a file may insert a new entry and make
        // it the current one, so *it has to be read after the call.
        if ((err = match_wsk_file(candidates, it)))
            break;
        std::unique_ptr<Wsk_file> f = std::move(*it);
        it = candidates.erase(it);
        std::string name;
        if (f->from->exists && f->to->exists) {
            if (!given.insert(f->to->name()).second)
                continue;
            f->rename_matched = true;
            name = f->to->name();
        } else if (f->to->exists) {
            name = f->to->name();
        } else if (f->from->exists) {
            name = f->from->name();
        } else {
            continue;
        }
        err = add_matched_wsk_file(std::move(f), name);
    }
    candidates.clear();
    src_nt_->editlog_enable();
    // init switched the log off for a new child, and it has to stay off until that table is
    // written.
    if (!t_->creating_child())
        dst_nt_->editlog_enable();
    return err;
}

Wsk_errp Wsk_renames::add_matched_wsk_file(std::unique_ptr<Wsk_file> f, const std::string &name)
{
    f->rename_candidate = false;
    int found = 0;
    Wsk_timed adding(timer(add_wsk_files));
    return t_->add_wsk_file(std::move(f), name.c_str(), &found);
}

// A file present on one side looks for its partner on the other, and a pair is left as it is. The
// two-histories case turns one entry into two: f keeps the source file and other keeps the
// destination file.
Wsk_errp Wsk_renames::match_wsk_file(std::list<std::unique_ptr<Wsk_file>> &candidates,
                                     std::list<std::unique_ptr<Wsk_file>>::iterator &cur)
{
    Wsk_file &f = **cur;
    std::unique_ptr<Wsk_ws_file> partner;
    if (f.from->exists && f.to->exists && f.no_common_ancestor) {
        // One name, two unrelated histories: each side looks for its own partner.
        std::unique_ptr<Wsk_sfilemeld> kept = f.take_merge();
        // The copy is made after the merge has been taken out of f, so there is one owner and it
        // can be put back if the split is given up.
        std::unique_ptr<Wsk_file> other = f.copy();
        bool automerge = f.nh_automerge;
        std::unique_ptr<Wsk_ws_file> saved_to = std::move(f.to);
        f.to = saved_to->copy();
        f.to->exists = 0;
        f.no_common_ancestor = f.nh_automerge = false;
        if (Wsk_errp e = match_ws_file(f.from.get(), source, partner))
            return e;
        bool found_to = partner != nullptr;
        if (partner)
            f.to = std::move(partner);
        other->from->exists = 0;
        other->no_common_ancestor = other->nh_automerge = false;
        if (Wsk_errp e = match_ws_file(other->to.get(), destination, partner))
            return e;
        bool found_from = partner != nullptr;
        if (partner)
            other->from = std::move(partner);
        // Neither half found a partner, so f gets back its destination view, its flags and its
        // merge, and other is thrown away. The name conflict then stands as it was.
        if (!found_to && !found_from) {
            f.to = std::move(saved_to);
            f.no_common_ancestor = true;
            f.nh_automerge = automerge;
            f.put_merge(std::move(kept));
            return nullptr;
        }
        f.quick = other->quick = Wsk_file::quick_not_done;
        // If destination x pairs with source z, that complete pair goes in front and becomes
        // current, and f waits for the next turn of the loop. An unpaired half goes behind f,
        // which is handed back first.
        if (other->from->exists && other->to->exists)
            cur = candidates.insert(cur, std::move(other));
        else
            candidates.insert(std::next(cur), std::move(other));
        return nullptr;
    }
    if (f.from->exists && !f.to->exists) {
        if (Wsk_errp e = match_ws_file(f.from.get(), source, partner))
            return e;
        if (partner)
            f.to = std::move(partner);
    } else if (f.to->exists && !f.from->exists) {
        if (Wsk_errp e = match_ws_file(f.to.get(), destination, partner))
            return e;
        if (partner)
            f.from = std::move(partner);
    }
    return nullptr;
}

// Leaves partner null, without an error, when there is no single match. On the way it may rebuild
// tables and make copies unique, so index references held across this call can go stale.
Wsk_errp Wsk_renames::match_ws_file(Wsk_ws_file *view, int side, std::unique_ptr<Wsk_ws_file> &partner)
{
    partner.reset();
    // A SmID made unique earlier may have belonged to this very file, so the cached list is
    // reread.
    for (const Wsk_smid &s : smids_of(view))
        if (uniquified_.count(key(s))) {
            view->drop_smidlist();
            break;
        }
    if (Wsk_errp e = get_smidlist(view))
        return e;
    bool stale_src = false, stale_dst = false;
    for (const Wsk_smid &s : smids_of(view)) {
        stale_src = stale_src || stale_[source][key(s)] > 0;
        stale_dst = stale_dst || stale_[destination][key(s)] > 0;
    }
    // This has to come before the index lookups below, because the rebuild replaces every entry.
    if (stale_src || stale_dst)
        if (Wsk_errp e = rebuild_hash_table(stale_src, stale_dst))
            return e;
    bool changed = false;
    for (const Wsk_smid &s : smids_of(view)) {
        if (!index_.count(key(s)))
            return wsk_make_err(WSK_E_HASH_ENTRY_MISSING, 0, "%s", libksm_text(KSM_MISSING_ENTRY_MATCH));
        for (int each : {source, destination}) {
            int ch = 0;
            if (Wsk_errp e = uniquify_duplicate_smids(s, each, &ch))
                return e;
            // Only a change on the view's own side can alter the SmIDs of its own s-file, and just
            // then is the list read again.
            changed = changed || (ch && each == side);
        }
    }
    if (changed) {
        view->drop_smidlist();
        if (Wsk_errp e = get_smidlist(view))
            return e;
    }
    int other = side == source ? destination : source;
    // The SmIDs have to agree on one name. If two SmIDs both lead to b there is a partner b; if
    // one leads to b and the other to c there is none. A SmID without a name on the other side has
    // no vote.
    std::set<std::string> names;
    for (const Wsk_smid &s : smids_of(view)) {
        auto it = index_.find(key(s));
        if (it == index_.end())
            return wsk_make_err(WSK_E_HASH_ENTRY_MISSING, 0, "%s", libksm_text(KSM_MISSING_ENTRY_PARTNER));
        if (!it->second.names[other].empty())
            names.insert(it->second.names[other].front());
    }
    if (names.size() == 1) {
        partner = std::make_unique<Wsk_ws_file>(side_ws(other), names.begin()->c_str());
        partner->fillin(t_);
    }
    return nullptr;
}

// ---- making copied s-files unique ----

bool Wsk_renames::original_missing(const Key &k, const Info &info, int side) const
{
    if (info.original_at[side] >= 0)
        return false;
    // A name kept aside still counts when it is among the names, which happens when there are too
    // many names for a position.
    const std::string aside = original(k, info, side);
    return aside.empty() || !contains(info.names[side], aside);
}

// The program is named by its path if it can be found, else by its bare name, so a failed search
// does not hide the real error.
Wsk_errp Wsk_renames::copied_file_error(int side)
{
    char program[WSK_PATH_MAX];
    if (wsk_find_executable("workspace", program))
        std::snprintf(program, sizeof program, "workspace");
    const char *base = wsk_get_base_cmdname();
    const char *ws = side_ws(side)->wsname();
    return wsk_make_err(WSK_E_ORIGINAL_SFILE_GONE, 0, libksm_text(KSM_COPIED_SFILE), base ? base : "", program,
                        ws ? ws : "");
}

// With names a, b and c and the original a, the files b and c get new SmIDs and a keeps the old
// one. Without a known original among the names nothing is changed, because any choice could alter
// the wrong file.
Wsk_errp Wsk_renames::uniquify_duplicate_smids(const Wsk_smid &smid, int side, int *changed)
{
    *changed = 0;
    auto it = index_.find(key(smid));
    if (it == index_.end() || it->second.names[side].size() < 2)
        return nullptr;
    if (original_missing(it->first, it->second, side)) {
        original_missing_[side] = true;
        return copied_file_error(side);
    }
    // Taken by value, as is the list of names, because making a file unique erases its name from
    // the index and shifts positions.
    const std::string original = this->original(it->first, it->second, side);
    std::vector<std::string> names = it->second.names[side];
    for (const std::string &n : names) {
        if (n == original)
            continue;
        *changed = 1;
        Wsk_ws_file view(side_ws(side), n.c_str());
        if (Wsk_errp e = uniquify_smid_in_ws(&view, smid, side))
            return e;
    }
    return nullptr;
}

// Gives one file a SmID that no name on this side has, then moves its table record to it. On
// success made_smid receives the final SmID, not one from a rejected attempt.
Wsk_errp Wsk_renames::uniquify_smid_in_ws(Wsk_ws_file *view, const Wsk_smid &smid, int side, Wsk_smid *made_smid)
{
    view->print_uniquify_msg(t_);
    uniquified_.insert(key(smid));
    bool rewrite = !t_->preview();
    Wsk_smid current = smid;
    std::unique_ptr<Wsk_smid> next;
    // Each attempt starts from the SmID the last one made. If the first result already has a name
    // on this side, it becomes current and the next is derived from it; when all 26 collide, next
    // stays null and the error below is returned.
    for (int attempt = 0; attempt < uniquify_attempts; ++attempt) {
        Wsk_smid *made = nullptr;
        if (Wsk_errp e = uniquify_smid(view, &current, &made, rewrite))
            return e;
        next.reset(made);
        auto it = index_.find(key(*next));
        if (it == index_.end() || it->second.names[side].empty())
            break;
        current = *next;
        next.reset();
    }
    if (!next) {
        char path[WSK_PATH_MAX];
        return wsk_make_err(WSK_E_SMID_NOT_UNIQUE, 0, libksm_text(KSM_SMID_NOT_UNIQUE), view->get_abs_sdotname(path));
    }
    // Adding first is possible here because the two records carry different SmIDs, so no SmID is
    // listed under two names in between.
    if (Wsk_errp e = add_entry(view->name(), *next, side))
        return e;
    if (Wsk_errp e = remove_entry(view->name(), smid, side))
        return e;
    // Maps the SmID still in the s-file straight to the final one, since get_smidlist will read
    // the old one from disk.
    if (!rewrite)
        substituted_[side][view->name()][key(smid)] = key(*next);
    if (made_smid)
        *made_smid = *next;
    return nullptr;
}

// Requires an index entry, unlike uniquify_duplicate_smids, which accepts its absence. The source
// decides which file is the original, and the destination follows it name by name.
Wsk_errp Wsk_renames::uniquify_duplicate_smids_in_both(const Wsk_smid &smid)
{
    auto it = index_.find(key(smid));
    if (it == index_.end())
        return wsk_make_err(WSK_E_HASH_ENTRY_MISSING, 0, "%s", libksm_text(KSM_MISSING_ENTRY_BOTH));
    if (it->second.names[source].size() < 2)
        return nullptr;
    if (original_missing(it->first, it->second, source)) {
        original_missing_[source] = true;
        return copied_file_error(source);
    }
    const std::string original = this->original(it->first, it->second, source);
    const std::vector<std::string> copies = it->second.names[source];
    for (const std::string &n : copies) {
        if (n == original)
            continue;
        Wsk_ws_file src_view(t_->source(), n.c_str());
        Wsk_smid src_new;
        if (Wsk_errp e = uniquify_smid_in_ws(&src_view, smid, source, &src_new))
            return e;
        // Looked up anew for each copy, as the call above has edited the index. A child that does
        // not have the file yet is skipped.
        const std::vector<std::string> *dst_names = names(smid, destination);
        if (!dst_names || !contains(*dst_names, n))
            continue;
        Wsk_ws_file dst_view(t_->destination(), n.c_str());
        Wsk_smid dst_new;
        if (Wsk_errp e = uniquify_smid_in_ws(&dst_view, smid, destination, &dst_new))
            return e;
        // The two files are the same file only while their SmIDs agree, so different results would
        // break the pairing across the workspaces.
        if (!(dst_new == src_new))
            return wsk_make_err(WSK_E_ZAVDS_DIFFER, 0, "%s", libksm_text(KSM_ZAVDS_DIFFER));
    }
    return nullptr;
}

Wsk_errp Wsk_renames::iterate_uniquify_duplicate_smids(const Key &k)
{
    if (!index_.count(k))
        return nullptr;
    for (int side : {source, destination}) {
        int changed = 0;
        if (Wsk_errp e = uniquify_duplicate_smids(smid_of(k), side, &changed))
            return e;
    }
    return nullptr;
}

Wsk_errp Wsk_renames::update_tables()
{
    if (!dups_done_) {
        // Set before the loop, so a failure is reported once. A later call goes straight to
        // writing the tables, except for a side flagged as missing its original.
        dups_done_ = true;
        for (const Key &k : dups_)
            if (Wsk_errp e = iterate_uniquify_duplicate_smids(k))
                return e;
    }
    // Both writes are attempted even if the first fails, and the destination's error takes
    // precedence in the return value.
    Wsk_errp dst_err, src_err;
    if (!original_missing_[destination]) {
        Wsk_timed timed(timer(write_dst_nt));
        dst_err = dst_nt_->update_table();
    }
    if (!original_missing_[source]) {
        Wsk_timed timed(timer(write_src_nt));
        src_err = src_nt_->update_table();
    }
    return dst_err ? std::move(dst_err) : std::move(src_err);
}

const std::vector<std::string> *Wsk_renames::names(const Wsk_smid &smid, int side) const
{
    auto it = index_.find(key(smid));
    return it == index_.end() ? nullptr : &it->second.names[side];
}

// ---- the actions' side ----

namespace {

// Renames FROM to TO (TO's directories made); across file systems "mv" does it.
Wsk_errp move_file(const char *from, const char *to)
{
    if (Wsk_errp e = wsk_create_file_dirs(to))
        return e;
    if (::rename(from, to) == 0)
        return nullptr;
    if (errno != EXDEV)
        return wsk_make_err(WSK_E_RENAME, errno, libksm_text(KSM_RENAME_FAILED), from, to);
    // The path of mv is looked up on first need and kept for the rest of the process.
    static char mv[WSK_PATH_MAX];
    if (!mv[0])
        if (Wsk_errp e = wsk_find_cmd_in_path("mv", mv))
            return e;
    char *argv[] = {const_cast<char *>("mv"), const_cast<char *>(from), const_cast<char *>(to), nullptr};
    return wsk_execute_cmd(mv, argv);
}

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool present(const char *path)
{
    struct stat st;
    return ::lstat(path, &st) == 0;
}

}  // namespace

Wsk_errp Wsk_renames::update_rename_info_on_prop_from_new(Wsk_file *f)
{
    Wsk_timed timed(timer(execute_actions));
    if (dest_empty_)
        return update_rename_info_on_ib_create_ws(f);
    // SmIDs already read from the source are reused, which saves reading the new s-file. An absent
    // or empty list sends the lookup to the destination view.
    Wsk_ws_file *view = f->from->smidlist() && !f->from->smidlist()->empty() ? f->from.get() : f->to.get();
    if (Wsk_errp e = get_smidlist(view))
        return e;
    for (Wsk_listelem *e = view->smidlist()->first(); e != view->smidlist()->end(); e = e->next)
        if (Wsk_errp err = add_entry(f->to->name(), *Wsk_smidlist::item(e), destination))
            return err;
    return nullptr;
}

// A new child starts with the parent's SmIDs: a parent's hand-copied s-file is made unique in
// both workspaces as soon as the child has it, so the child's table never holds a SmID twice.
Wsk_errp Wsk_renames::update_rename_info_on_ib_create_ws(Wsk_file *f)
{
    Wsk_errp err = get_smidlist(f->from.get());
    if (!err)
        err = wsk_ws_file_verify_smidhash(f->from.get(), source);
    // Copied because the source file itself may get a new SmID below. After a failed read the
    // vector is empty and the loop does nothing.
    const std::vector<Wsk_smid> smids = smids_of(f->from.get());
    bool uniquify_failed = false;
    for (const Wsk_smid &smid : smids) {
        if (err)
            break;
        if ((err = add_entry(f->to->name(), smid, destination)))
            break;
        // The destination entry has to be there first, or the step for both workspaces would not
        // find the name in the destination and would change the source alone.
        uniquify_failed = (err = uniquify_duplicate_smids_in_both(smid)) != nullptr;
    }
    if (uniquify_failed) {
        // The copies may have been changed on one side and not on the other, so every destination
        // file listed under these SmIDs is removed, not just the one being created.
        for (const Wsk_smid &smid : smids) {
            const std::vector<std::string> *dst_names = names(smid, destination);
            if (!dst_names) {
                err = wsk_make_err(WSK_E_HASH_ENTRY_MISSING, 0, "%s", libksm_text(KSM_MISSING_ENTRY_CREATE));
                break;
            }
            // The loop runs over a copy because each removal erases a name from the vector that
            // dst_names points to.
            for (const std::string &n : std::vector<std::string>(*dst_names))
                remove_file_in_dst_ws(n);
        }
    }
    if (err)
        remove_file_in_dst_ws(f->to->name());
    // The cached list may hold a SmID that has just been replaced.
    f->from->drop_smidlist();
    return err;
}

// Used after an error has already been recorded, so its own failures are ignored and the first
// error is what the caller sees.
void Wsk_renames::remove_file_in_dst_ws(const std::string &name)
{
    Wsk_ws_file view(t_->destination(), name.c_str());
    // The SmIDs are read before the s-file is unlinked; afterwards they could not be found, and
    // the table records would remain.
    Wsk_errp ignored = get_smidlist(&view);
    char path[WSK_PATH_MAX];
    ::unlink(view.get_abs_sdotname(path));
    ::unlink(view.get_abs_clrname(path));
    for (const Wsk_smid &smid : smids_of(&view))
        Wsk_errp unchecked = remove_entry(name.c_str(), smid, destination);
}

// Works with relative paths, so the process must be in the directory they start from. All checks
// and the reading of the SmIDs come before the first move, so a refusal up to that point leaves
// the files where they were.
Wsk_errp Wsk_renames::rename_wsk_file(Wsk_file *f)
{
    Wsk_timed timed(timer(execute_actions));
    Wsk_ws_file *old_view = f->to.get();
    auto target = std::make_unique<Wsk_ws_file>(old_view->ws(), f->from->name());
    char old_s[WSK_PATH_MAX], new_s[WSK_PATH_MAX], old_p[WSK_PATH_MAX], new_p[WSK_PATH_MAX];
    char old_g[WSK_PATH_MAX], new_g[WSK_PATH_MAX];
    old_view->get_rel_sdotname(old_s);
    target->get_rel_sdotname(new_s);
    old_view->get_rel_pdotname(old_p);
    target->get_rel_pdotname(new_p);
    old_view->get_rel_clrname(old_g);
    target->get_rel_clrname(new_g);
    struct stat st;
    if (::lstat(old_s, &st) != 0)
        return wsk_make_err(WSK_E_FSTAT, errno, libksm_text(KSM_RENAME_FSTAT), old_s);
    // A failure other than "not there" is refused as well, since rename would silently replace an
    // existing target.
    if (::lstat(new_s, &st) == 0 || errno != ENOENT)
        return wsk_make_err(WSK_E_RENAME_TARGET_EXISTS, 0, libksm_text(KSM_RENAME_SFILE_EXISTS), new_s);
    // A rename killed after its s-file moved left the clear file under the other name: an
    // undo turning it back finds it there, read-only, with nothing else of the file beside it.
    bool left_behind = t_->takes_left_clear_files() && ::lstat(new_g, &st) == 0 && S_ISREG(st.st_mode) &&
                       !(st.st_mode & 0222) && !present(old_g) && !present(old_p) && !present(new_p);
    if (!left_behind && (::lstat(new_g, &st) == 0 || errno != ENOENT))
        return wsk_make_err(WSK_E_RENAME_TARGET_EXISTS, 0, libksm_text(KSM_RENAME_CLEAR_EXISTS), target->name());
    // Read while the s-file is still at its old path, because the table edits after the move need
    // the list.
    if (Wsk_errp e = get_smidlist(old_view))
        return e;
    // The table never holds the SmID under both names (a kill in between would leave a table
    // that cannot be read): the old entry goes once the s-file has moved, then the new one
    // comes. An entry left behind names a missing file, which the next command drops.
    if (Wsk_errp e = move_file(old_s, new_s))
        return e;
    // Set once the s-file has moved. An error return from here on leaves f holding this view with
    // the mark on it; on success the new view gets the same mark.
    old_view->nh_incomplete = 1;
    Wsk_smidlist *smids = old_view->smidlist();
    for (Wsk_listelem *e = smids->first(); e != smids->end(); e = e->next)
        if (Wsk_errp err = remove_entry(old_view->name(), *Wsk_smidlist::item(e), destination))
            return err;
    for (Wsk_listelem *e = smids->first(); e != smids->end(); e = e->next)
        if (Wsk_errp err = add_entry(target->name(), *Wsk_smidlist::item(e), destination))
            return err;
    wsk_test_kill_point("rename");
    // The p-file and the clear file are optional. A clear file already under the new name has no
    // old counterpart, so its move is skipped.
    if (present(old_p))
        if (Wsk_errp e = move_file(old_p, new_p))
            return e;
    if (present(old_g))
        if (Wsk_errp e = move_file(old_g, new_g))
            return e;
    f->pre_rename_name = old_view->name();
    target->fillin(t_);
    target->nh_incomplete = 1;
    // This destroys the old view, so nothing may use old_view or its SmID list afterwards.
    f->to = std::move(target);
    return nullptr;
}
