// The actions of a transaction's files: create, update, conflict, name-history merge and
// rename. Each saves what it replaces in the backup area first and keeps the name tables in
// step; a preview prints and counts only.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

#include "libksm_cat.h"
#include "wsk_backup.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_nametable.h"
#include "wsk_path.h"
#include "wsk_sccs_prog.h"
#include "wsk_sccslock.h"
#include "wsk_sdata.h"
#include "wsk_sfile_check.h"
#include "wsk_smart_copy.h"
#include "wsk_trans_file.h"
#include "wsk_transaction.h"

namespace {

bool file_exists(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}

// An SCCS program run from an argument vector (element 0 its name).
Wsk_errp run_sccs(std::vector<std::string> args)
{
    char path[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_find_sccs_program(args[0].c_str(), path))
        return e;
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return wsk_execute_cmd(path, argv.data());
}

// An SCCS command that takes the view's z-file, once no lock stops it (it would wait for
// ever on one).
Wsk_errp run_locking_sccs(const Wsk_ws_file &view, std::vector<std::string> args)
{
    char s[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_await_sccs_lock(view.get_abs_sdotname(s)))
        return e;
    args.push_back(view.get_rel_sdotname(s));
    return run_sccs(std::move(args));
}

// The view's clear file checked out for editing again on the s-file as it stands.
Wsk_errp check_out(const Wsk_ws_file &view)
{
    char g[WSK_PATH_MAX];
    return run_locking_sccs(view, {"get", "-e", "-s", std::string("-G") + view.get_rel_clrname(g)});
}

std::vector<Wsk_smid> smids_of(const Wsk_ws_file &view)
{
    std::vector<Wsk_smid> out;
    if (const Wsk_smidlist *l = view.smidlist())
        for (Wsk_listelem *e = l->first(); e != l->end(); e = e->next)
            out.push_back(*Wsk_smidlist::item(e));
    return out;
}

// A temporary copy (T.s.name.XXXXXX, T.p.name.XXXXXX) that a killed transaction left.
bool is_killed_copy(const std::string &name)
{
    std::size_t dot = name.rfind('.');
    return (name.compare(0, 4, "T.s.") == 0 || name.compare(0, 4, "T.p.") == 0) && dot > 4 &&
           name.size() - dot == 7;
}

// What killed commands and transactions left in one SCCS directory, found from its names,
// which are read once a process: the locks of killed commands and, in the destination, which
// this transaction has write-locked, the temporary copies of killed transactions.
struct Left_in_dir {
    explicit Left_in_dir(const std::string &dir)
        : locks(dir, [&](const std::string &name) {
              if (is_killed_copy(name))
                  copies.push_back(dir + "/" + name);
          })
    {
    }
    void remove_copies()
    {
        struct stat st;
        for (const std::string &path : copies)
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::unlink(path.c_str());
        copies.clear();
    }

    std::vector<std::string> copies;  // declared first: the scan fills it
    Wsk_dead_lock_scan locks;
};

Left_in_dir &left_in(const std::string &sfile)
{
    static std::map<std::string, Left_in_dir> seen;
    const std::string dir = sfile.substr(0, sfile.rfind('/'));
    return seen.try_emplace(dir, dir).first->second;
}

// Locks left on both s-files by killed commands go before SCCS commands meet them, and the
// destination's temporary copies of killed transactions with them.
void break_dead_locks(const Wsk_file &f)
{
    char s[WSK_PATH_MAX];
    for (const Wsk_ws_file *view : {f.from.get(), f.to.get()})
        if (view) {
            const std::string sfile = view->get_abs_sdotname(s);
            Left_in_dir &left = left_in(sfile);
            left.locks.break_dead_locks(sfile);
            if (view == f.to.get())
                left.remove_copies();
        }
}

}  // namespace

int Wsk_file::execute_prop_action(Wsk_transaction *t)
{
    if (t->print_problems(this))
        return 0;
    if (!t->preview())
        break_dead_locks(*this);
    if (name_state == rename)
        name_err = prop_update_name(t);
    else if (name_state == rename_conflict)
        name_err = prop_conflict_name(t);
    if (!name_err) {
        if (contents_state == create)
            contents_err = prop_from_new(t);
        else if (contents_state == update)
            contents_err = prop_from_chg(t);
        else if (contents_state == conflict)
            contents_err = prop_both_chg(t);
        if (nh_automerge)
            Wsk_errp ignored = prop_nh_automerge(t);
        for (Wsk_ws_file *view : {to.get(), from.get()})
            if (view->nh_incomplete && view->exists)
                if (Wsk_errp e = view->update_name_history(t))
                    if (!contents_err)
                        contents_err = std::move(e);
    } else if (contents_state != no_contents) {
        t->issue_warning(WSK_E_CONTENTS_OMITTED, 0, libksm_text(KSM_OMIT_CONTENTS), to->name());
    }
    return name_err || contents_err ? 1 : 0;
}

Wsk_errp Wsk_file::make_backup(Wsk_transaction *t)
{
    if (!t->backs_up_files() || backed_up || !t->backup_nametable())
        return nullptr;
    if (Wsk_errp e = t->renames()->get_smidlist(to.get()))
        return e;
    Wsk_md_nametable *table = t->backup_nametable();
    for (const Wsk_smid &smid : smids_of(*to)) {
        bool own = false;
        if (const std::vector<std::string> *names = t->renames()->names(smid, Wsk_renames::destination))
            for (const std::string &n : *names) {
                Wsk_nt rec(n.c_str(), smid.copy());
                if (Wsk_errp e = table->add_record(&rec))
                    return e;
                own = own || n == to->name();
            }
        if (!own) {
            Wsk_nt rec(to->name(), smid.copy());
            if (Wsk_errp e = table->add_record(&rec))
                return e;
        }
    }
    char path[WSK_PATH_MAX];
    if (to->checked_out) {
        if (file_exists(to->get_rel_clrname(path)))
            if (Wsk_errp e = make_backup_file(path))
                return e;
        if (Wsk_errp e = make_backup_file(to->get_rel_pdotname(path)))
            return e;
    }
    if (Wsk_errp e = make_backup_file(to->get_rel_sdotname(path)))
        return e;
    backed_up = true;
    return nullptr;
}

namespace {

// Below this many creates to rewrite, the actions rewrite their sources themselves.
constexpr std::size_t min_rewrites_ahead = 32;
constexpr unsigned rewrite_threads = 4;
// How far the threads may run ahead of the actions (an interrupt or a full disk stops the
// actions with at most this many sources rewritten beyond them), and how many bytes they may
// hold for the actions (read or rewritten; past it only the source an action waits for).
constexpr std::size_t max_ahead = 256;
constexpr std::size_t max_ahead_bytes = std::size_t(4) << 20;
constexpr std::size_t room_step = 32;

// The rewrite of F's source as its action would make it, when its name history lacks the
// name, or the finding that it needs none; nothing when the action will find an error itself.
// A source the decision did not keep is read here, and its bytes are kept for the copy when
// it needs no rewrite. The bytes left for the action.
std::size_t rewrite_ahead(Wsk_file &f)
{
    char src[WSK_PATH_MAX];
    f.from->get_abs_sdotname(src);
    std::unique_ptr<Wsk_smart_copy> read;
    if (!f.source_read) {
        read = std::make_unique<Wsk_smart_copy>();
        if (read->read(src, false))
            return 0;
        read->drop_roots();
    }
    const Wsk_smart_copy &copy = read ? *read : *f.source_read;
    if (!copy.still_read_from(src) || copy.empty() || wsk_sfile_check_text(src, copy.bytes()))
        return 0;
    Wsk_name_tree tree;
    if (tree.build_name_tree(src, copy.name_history(), f.from->name(), false))
        return 0;
    auto done = std::make_unique<Wsk_file::Rewritten_ahead>();
    done->unchanged = !tree.changed;
    std::size_t left = 0;
    if (tree.changed) {
        done->err = f.from->rewrite_name_history(tree, &done->written, &copy.bytes(), copy.read_status());
        left = done->written.capacity();
        // The action copies the new bytes: the old ones go now.
        f.source_read.reset();
    } else if (read) {
        left = read->footprint();
        f.source_read = std::move(read);
    }
    f.rewritten_ahead = std::move(done);
    return left;
}

}  // namespace

struct Wsk_sources_ahead::Impl {
    // One create whose source may be rewritten ahead, in the order of the actions.
    struct Slot {
        Wsk_file *file;
        std::size_t bytes_left;  // what its action takes
        std::uint32_t dir;
        bool rewritten;
    };
    std::vector<Slot> slots;
    // Each directory's slots, in their order, for one thread (in the order the actions
    // meet the directories). A directory is never worked in by two threads, nor by a thread
    // and the creates' actions, so that they do not wait on each other's directory lock.
    std::vector<std::vector<std::size_t>> dirs;
    // A directory's state: no thread took it yet, one did, it gave up (stopped), or the
    // actions met it first and rewrite its sources themselves.
    enum Dir_state : char { free, taken, given_up, left };
    std::vector<Dir_state> dir_state;
    std::size_t met = 0;           // the slot the actions meet next (theirs alone)
    std::size_t held = 0;          // the bytes left for actions not met yet
    std::size_t reached = 0;       // the slot of the action last met
    std::size_t next = 0;          // the first directory no thread looked at
    bool stop = false;
    std::mutex mutex;
    std::condition_variable room;  // to the threads: the actions moved on, or stop
    std::condition_variable done;  // to the actions: a source done, or a directory given up
    unsigned waiting_for_room = 0;
    bool action_waits = false;
    std::vector<std::thread> threads;

    void tell_action()
    {
        if (action_waits)
            done.notify_one();
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (next < dirs.size() && dir_state[next] != free)
                ++next;
            if (stop || next == dirs.size())
                return;
            const std::size_t d = next++;
            dir_state[d] = taken;
            for (std::size_t slot : dirs[d]) {
                auto has_room = [&] {
                    return stop || slot <= reached || (slot < reached + max_ahead && held < max_ahead_bytes);
                };
                if (!has_room()) {
                    ++waiting_for_room;
                    room.wait(lock, has_room);
                    --waiting_for_room;
                }
                if (stop || Wsk_transaction::interrupted()) {
                    dir_state[d] = given_up;
                    tell_action();
                    return;
                }
                lock.unlock();
                const std::size_t bytes = rewrite_ahead(*slots[slot].file);
                lock.lock();
                slots[slot].rewritten = true;
                slots[slot].bytes_left = bytes;
                held += bytes;
                tell_action();
            }
        }
    }
};

Wsk_sources_ahead::Wsk_sources_ahead(Wsk_transaction *t, const std::list<std::unique_ptr<Wsk_file>> &files)
{
    if (t->preview())
        return;
    auto impl = std::make_unique<Impl>();
    // A directory is known by its device and inode, whatever path leads to it.
    std::map<std::string, std::size_t> dir_of_path;
    std::map<std::pair<dev_t, ino_t>, std::size_t> dir_of_id;
    char src[WSK_PATH_MAX];
    impl->slots.reserve(files.size());
    for (const auto &f : files) {
        if (f->contents_state != Wsk_file::create || f->name_state != Wsk_file::no_name ||
            f->from->checked_out || !f->from->ws() || f->from->ws()->is_not_real() || t->are_problems(f.get()))
            continue;
        f->from->get_abs_sdotname(src);
        const char *slash = std::strrchr(src, '/');
        std::string dir(src, slash ? std::size_t(slash - src) : 0);
        auto known = dir_of_path.find(dir);
        if (known == dir_of_path.end()) {
            struct stat st;
            if (::stat(dir.c_str(), &st) != 0)
                continue;
            auto id = dir_of_id.emplace(std::make_pair(st.st_dev, st.st_ino), impl->dirs.size()).first;
            if (id->second == impl->dirs.size()) {
                impl->dirs.emplace_back();
                impl->dir_state.push_back(Impl::free);
            }
            known = dir_of_path.emplace(std::move(dir), id->second).first;
        }
        impl->dirs[known->second].push_back(impl->slots.size());
        impl->slots.push_back({f.get(), 0, std::uint32_t(known->second), false});
    }
    if (impl->slots.size() < min_rewrites_ahead)
        return;
    impl_ = std::move(impl);
    // The threads take no signal: the transaction notes them on its own thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    Impl &impl_ref = *impl_;
    try {
        for (unsigned n = 0; n < rewrite_threads; ++n)
            impl_ref.threads.emplace_back([&impl_ref] { impl_ref.work(); });
    } catch (const std::system_error &) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (impl_->threads.empty())
        impl_.reset();
}

Wsk_sources_ahead::~Wsk_sources_ahead()
{
    if (!impl_)
        return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stop = true;
        impl_->room.notify_all();
    }
    for (std::thread &th : impl_->threads)
        th.join();
}

void Wsk_sources_ahead::wait_for(const Wsk_file *f)
{
    if (!impl_)
        return;
    Impl &m = *impl_;
    // The actions meet the files in the order the slots were made.
    if (m.met == m.slots.size() || m.slots[m.met].file != f)
        return;
    const std::size_t slot = m.met++;
    std::unique_lock<std::mutex> lock(m.mutex);
    m.reached = slot;
    Impl::Dir_state &state = m.dir_state[m.slots[slot].dir];
    if (state == Impl::free)
        state = Impl::left;
    auto ready = [&] { return m.slots[slot].rewritten || state != Impl::taken; };
    // Threads waiting for room are woken every few sources, and always before the actions wait.
    const bool waits = !ready();
    if (m.waiting_for_room && (waits || m.reached % room_step == 0))
        m.room.notify_all();
    if (waits) {
        m.action_waits = true;
        m.done.wait(lock, ready);
        m.action_waits = false;
    }
    // The action takes what was left for it: room for the threads again.
    m.held -= m.slots[slot].bytes_left;
    m.slots[slot].bytes_left = 0;
}

Wsk_errp Wsk_file::prop_from_new(Wsk_transaction *t)
{
    t->status_printf(st_create, to->name());
    if (t->preview()) {
        t->count(st_create);
        return nullptr;
    }
    char src[WSK_PATH_MAX], dst[WSK_PATH_MAX], dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
    from->get_abs_sdotname(src);
    to->get_rel_sdotname(dst);
    // One read of the source gives the bytes of the copy and what the create needs of its head.
    // The decision (or a rewrite ahead finding none needed) may have read it already; a
    // rewrite made ahead has the new bytes (the source is another file since).
    std::unique_ptr<Rewritten_ahead> ahead = std::move(rewritten_ahead);
    std::unique_ptr<Wsk_smart_copy> read = std::move(source_read);
    // A source found to need no rewrite counts only while it is still the file then read.
    if (ahead && ahead->unchanged && !(read && read->still_read_from(src)))
        ahead.reset();
    const bool rewritten = ahead && !ahead->unchanged;
    Wsk_smart_copy copy;
    if (!rewritten) {
        if (read && (ahead || read->still_read_from(src)))
            copy = std::move(*read);
        else if (Wsk_errp e = copy.read(src))
            return e;
        if (copy.empty())
            return wsk_make_err(WSK_E_ZERO_LENGTH_SFILE, 0, libksm_text(KSM_ZERO_LENGTH_SOURCE),
                                from->get_rel_sdotname(base));
        if (!ahead)
            if (Wsk_errp e = wsk_sfile_check_text(src, copy.bytes()))
                return e;
    }
    read.reset();

    // A name history that lacks the name is written into the source first, so that both
    // s-files carry the same record; the copy then takes the rewritten source.
    {
        Wsk_name_tree tree;
        if (!ahead)
            if (Wsk_errp e = tree.build_name_tree(src, copy.name_history(), from->name(), false))
                return e;
        if (rewritten || (!ahead && tree.changed)) {
            std::string written;
            if (rewritten) {
                from->print_update_nh_msg(t);
                if (ahead->err)
                    return std::move(ahead->err);
                written = std::move(ahead->written);
            } else if (Wsk_errp e = from->update_name_history(t, tree, &written, &copy.bytes(), copy.read_status())) {
                return e;
            }
            if (Wsk_errp e = written.empty() ? copy.read(src) : copy.take(src, std::move(written)))
                return e;
        }
    }
    if (!from->smidlist() && copy.roots())
        from->take_roots(*copy.roots());

    std::vector<std::string> made_dirs;
    Wsk_errp made = wsk_create_file_dirs(dst, &made_dirs);
    if (Wsk_errp e = t->record_created_dirs(made_dirs))
        return e;
    if (made)
        return made;
    // The copy is made without a name (or under one no file-list program takes for an
    // s-file), entered into backup/new, and only then put in place.
    // (A source that records a conflict never gets here: the decision marked it unresolved.)
    wsk_parse_filename(dst, dir, base);
    auto record = [&] {
        wsk_test_kill_point("sfile-copy");
        return t->record_created(to->name());
    };
    if (Wsk_errp e = copy.create(dir, dst, std::string(dir) + "/T." + base + ".XXXXXX", record,
                                 libksm_text(KSM_RENAME_TMP_FAILED)))
        return e;
    to->exists = 1;
    to->drop_smidlist();
    if (Wsk_errp e = t->renames()->update_rename_info_on_prop_from_new(this))
        return e;
    t->count(st_create);
    t->get_clear_file(this);
    return nullptr;
}

Wsk_errp Wsk_file::run_update_merge(Wsk_transaction *t, unsigned flags, unsigned flags2)
{
    char from_path[WSK_PATH_MAX], to_path[WSK_PATH_MAX];
    Wsk_sfilemeld m;
    m.from_path = from->get_abs_sdotname(from_path);
    m.from_name = from->name();
    m.to_path = to->get_rel_sdotname(to_path);
    m.to_name = to->name();
    m.parent_ws = t->source()->get_absname();
    m.flags = flags | Wsk_sfilemeld::track_renames;
    m.flags2 = flags2;
    std::vector<Wsk_smid> old_smids;
    if (smids_may_change) {
        if (Wsk_errp e = t->renames()->get_smidlist(to.get()))
            return e;
        old_smids = smids_of(*to);
    }
    wsk_timing_start(t->update_timer());
    Wsk_errp err = m.sfilemeld();
    wsk_timing_stop(t->update_timer());
    if (err)
        return err;
    wsk_test_kill_point("merged");
    if (smids_may_change) {
        to->drop_smidlist();
        if (Wsk_errp e = t->renames()->get_smidlist(to.get()))
            return e;
        for (const Wsk_smid &s : smids_of(*to))
            if (Wsk_errp e = t->renames()->add_entry(to->name(), s, Wsk_renames::destination))
                return e;
        for (const Wsk_smid &s : old_smids)
            if (Wsk_errp e = t->renames()->remove_entry(to->name(), s, Wsk_renames::destination))
                return e;
    }
    return nullptr;
}

Wsk_errp Wsk_file::prop_from_chg(Wsk_transaction *t)
{
    nh_automerge = false;
    to->nh_incomplete = 0;
    if (t->preview()) {
        t->status_printf(st_update, from->name());
        t->count(st_update);
        return nullptr;
    }
    t->status_printf(st_update, to->name());
    if (Wsk_errp e = make_backup(t))
        return e;
    const int co = to->checked_out;
    char g[WSK_PATH_MAX];
    if (co == 1) {
        if (Wsk_errp e = wsk_mark_rechecking(t->destination(), to->name()))
            return e;
        if (Wsk_errp e = run_locking_sccs(*to, {"unget", "-s"}))
            return e;
        ::unlink(to->get_rel_clrname(g));
    }
    Wsk_errp err = run_update_merge(t, co == 2 ? Wsk_sfilemeld::read_pfile : 0u,
                                    to_unresolved ? Wsk_sfilemeld::drop_flags : 0u);
    // A checkout given up for the merge is taken again, on whatever the s-file now is.
    if (co == 1) {
        if (Wsk_errp e = check_out(*to)) {
            if (!err)
                err = std::move(e);
        } else {
            wsk_clear_rechecking(t->destination());
        }
    }
    if (err)
        return err;
    t->count(st_update);
    if (co == 0)
        t->get_clear_file(this);
    return nullptr;
}

Wsk_errp Wsk_file::prop_both_chg(Wsk_transaction *t)
{
    nh_automerge = false;
    to->nh_incomplete = 0;
    t->status_printf(st_conflict, to->name());
    if (t->preview()) {
        t->count(st_conflict);
        return nullptr;
    }
    if (Wsk_errp e = make_backup(t))
        return e;
    if (no_common_ancestor) {
        if (Wsk_errp e = t->renames()->get_smidlist(from.get()))
            return e;
        for (const Wsk_smid &s : smids_of(*from))
            if (Wsk_errp e = t->renames()->add_entry(to->name(), s, Wsk_renames::destination))
                return e;
    }
    if (Wsk_errp e = run_update_merge(t, Wsk_sfilemeld::read_pfile, t->force_conflicts() ? Wsk_sfilemeld::force : 0u))
        return e;
    if (Wsk_errp e = t->destination()->add_conflict(to->name()))
        return e;
    t->count(st_conflict);
    return nullptr;
}

Wsk_errp Wsk_file::prop_nh_automerge(Wsk_transaction *t)
{
    nh_automerge = false;
    to->nh_incomplete = 0;
    t->count(st_merge_nh);
    t->vstatus_printf(st_merge_nh, to->name());
    if (t->preview())
        return nullptr;
    if (Wsk_errp e = make_backup(t))
        return e;
    return run_update_merge(t, Wsk_sfilemeld::read_pfile, 0);
}

Wsk_errp Wsk_file::prop_conflict_name(Wsk_transaction *t)
{
    nh_automerge = true;
    bool source_is_child = t->source() == t->child();
    t->status_printf(st_rename_conflict, source_is_child ? from->name() : to->name());
    t->count(st_rename_conflict);
    return rename_file(t);
}

Wsk_errp Wsk_file::rename_file(Wsk_transaction *t)
{
    char sfile[WSK_PATH_MAX];
    from->get_rel_sdotname(sfile);
    Wsk_errp search;
    if (std::strncmp(sfile, "deleted_files/", 14) == 0) {
        std::string suffix;
        search = find_free_name(sfile, &suffix);
        if (!search && !suffix.empty()) {
            std::string name = std::string(from->name()) + suffix;
            from = std::make_unique<Wsk_ws_file>(from->ws(), name.c_str());
            from->fillin(t);
        }
    }
    t->status_printf(st_rename_from, to->name());
    t->status_printf(st_rename_to, from->name());
    if (t->preview()) {
        t->count(st_renamed);
        return nullptr;
    }
    if (search)
        return search;
    if (Wsk_errp e = make_backup(t))
        return e;
    if (Wsk_errp e = t->renames()->rename_wsk_file(this))
        return e;
    t->count(st_renamed);
    return nullptr;
}

Wsk_errp find_free_name(const char *path, std::string *suffix)
{
    suffix->clear();
    std::string p = path;
    for (;;) {
        struct stat st;
        if (::stat(p.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return nullptr;
            if (errno == ENOTDIR)
                return wsk_make_err(WSK_E_RENAME_TARGET_EXISTS, 0, libksm_text(KSM_FREE_NAME_PREFIX), p.c_str());
        }
        if (p.size() + 2 >= static_cast<std::size_t>(WSK_PATH_MAX))
            return wsk_make_err(WSK_E_RENAME_TARGET_EXISTS, 0, libksm_text(KSM_RENAME_SFILE_EXISTS), p.c_str());
        p += ".1";
        *suffix += ".1";
    }
}

// ---- undo ----

namespace {

Wsk_errp unlink_file(const char *path)
{
    if (::unlink(path) != 0 && errno != ENOENT)
        return wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_UNLINK_FAILED), path);
    return nullptr;
}

}  // namespace

int Wsk_file::execute_undo_action(Wsk_transaction *t)
{
    if (!t->preview())
        break_dead_locks(*this);
    if (name_state == restore_name)
        name_err = undo_restore_name(t);
    if (!name_err) {
        if (contents_state == remove)
            contents_err = undo_remove(t);
        else if (contents_state == restore)
            contents_err = undo_restore(t);
    } else if (contents_state != no_contents) {
        t->issue_warning(WSK_E_CONTENTS_OMITTED, 0, libksm_text(KSM_UNDO_OMIT_CONTENTS), to->name());
    }
    return name_err || contents_err ? 1 : 0;
}

Wsk_errp Wsk_file::undo_remove(Wsk_transaction *t)
{
    t->status_printf(st_remove, to->name());
    if (!t->preview()) {
        // The SmIDs are read before the s-file goes.
        if (Wsk_errp e = t->renames()->get_smidlist(to.get()))
            return e;
        char path[WSK_PATH_MAX];
        if (Wsk_errp e = unlink_file(to->get_rel_clrname(path)))
            return e;
        if (Wsk_errp e = unlink_file(to->get_rel_sdotname(path)))
            return e;
        if (to->checked_out)
            if (Wsk_errp e = unlink_file(to->get_rel_pdotname(path)))
                return e;
        for (const Wsk_smid &s : smids_of(*to))
            if (Wsk_errp e = t->renames()->remove_entry(to->name(), s, Wsk_renames::destination))
                return e;
    }
    t->count(st_remove);
    return nullptr;
}

Wsk_errp Wsk_file::undo_restore(Wsk_transaction *t)
{
    t->status_printf(st_restore, to->name());
    if (t->preview()) {
        t->count(st_restore);
        return nullptr;
    }
    char saved[WSK_PATH_MAX], sfile[WSK_PATH_MAX], path[WSK_PATH_MAX], saved_p[WSK_PATH_MAX], saved_g[WSK_PATH_MAX];
    from->get_abs_sdotname(saved);
    to->get_rel_sdotname(sfile);
    struct stat st;
    if (::stat(saved, &st) == 0 && st.st_size == 0)
        return wsk_make_err(WSK_E_ZERO_LENGTH_SFILE, 0, libksm_text(KSM_ZERO_LENGTH_SAVED), saved);
    // A damaged saved copy never replaces a sound s-file.
    if (Wsk_errp e = wsk_sfile_check_whole(saved))
        if (to->exists && !wsk_sfile_check_whole(sfile))
            return e;
    std::vector<Wsk_smid> old_smids;
    if (to->exists) {
        if (Wsk_errp e = t->renames()->get_smidlist(to.get()))
            return e;
        old_smids = smids_of(*to);
    }
    if (Wsk_errp e = wsk_restore_backup_file(saved, sfile))
        return e;
    to->exists = 1;
    to->drop_smidlist();
    if (Wsk_errp e = t->renames()->get_smidlist(to.get()))
        return e;
    std::vector<Wsk_smid> new_smids = smids_of(*to);
    for (const Wsk_smid &s : new_smids)
        if (Wsk_errp e = t->renames()->add_entry(to->name(), s, Wsk_renames::destination))
            return e;
    for (const Wsk_smid &s : old_smids) {
        bool kept = false;
        for (const Wsk_smid &n : new_smids)
            kept = kept || Wsk_renames::key(n) == Wsk_renames::key(s);
        if (!kept)
            if (Wsk_errp e = t->renames()->remove_entry(to->name(), s, Wsk_renames::destination))
                return e;
    }
    from->get_abs_pdotname(saved_p);
    from->get_abs_clrname(saved_g);
    if (!file_exists(saved_p)) {
        if (to->checked_out) {
            if (Wsk_errp e = unlink_file(to->get_rel_clrname(path)))
                return e;
            if (Wsk_errp e = unlink_file(to->get_rel_pdotname(path)))
                return e;
        }
        t->get_clear_file(this);
    } else {
        // Checked out when it was saved: the p-file and the clear file come back with it.
        if (file_exists(saved_g)) {
            if (Wsk_errp e = wsk_restore_backup_file(saved_g, to->get_rel_clrname(path)))
                return e;
        } else if (Wsk_errp e = unlink_file(to->get_rel_clrname(path))) {
            return e;
        }
        if (Wsk_errp e = wsk_restore_backup_file(saved_p, to->get_rel_pdotname(path)))
            return e;
    }
    Wsk_conflict c(to->get_abs_sdotname(path));
    Wsk_errp recorded = c.get();
    if (!recorded && c.in_conflict()) {
        if (Wsk_errp e = t->destination()->add_conflict(to->name()))
            return e;
    } else if (Wsk_errp e = t->destination()->remove_conflict(to->name())) {
        return e;
    }
    t->count(st_restore);
    return nullptr;
}
