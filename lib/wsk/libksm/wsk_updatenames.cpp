/*
 * Brings a workspace's name table back in line with its s-files while holding the workspace's
 * write lock. lock_and_update opens the history entry and the table, rebuilds the table in memory
 * and, when the scan finds shared SmIDs, calls force_all_smids_to_be_unique, which groups the
 * names by SmID and hands each group to uniquify_duplicate_smids. The table is written after that,
 * and the name histories in the s-files follow if asked for. Lock, history entry and table are
 * members, so that finish, the destructor and clean_up can let go of them wherever the job
 * stopped.
 */
#include "wsk_updatenames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_access.h"
#include "wsk_cmdlock.h"
#include "wsk_history.h"
#include "wsk_nametable.h"
#include "wsk_path.h"
#include "wsk_sdata.h"
#include "wsk_startup.h"
#include "wsk_uniquify.h"
#include "wsk_workspace.h"
#include "wsk_ws_file.h"

namespace {

// Bounds the tries per name in uniquify_duplicate_smids. A try that yields a SmID already in use
// has still rewritten the s-file, so its added comment line stays there.
constexpr int max_attempts = 26;

const char *ws_name(const Wsk_workspace *ws) { return ws && ws->wsname() ? ws->wsname() : ""; }

}  // namespace

// After a completed job this does nothing, because finish leaves the members null.
Wsk_ws_updatenames::~Wsk_ws_updatenames() { finish(); }

void Wsk_ws_updatenames::print_string(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

int Wsk_ws_updatenames::choice(Wsk_dupinfo *d, int *quit)
{
    *quit = 0;
    std::printf(libksm_text(KSM_UPDATENAMES_GONE), d->old_name ? d->old_name : "");
    std::printf("%s", libksm_text(KSM_UPDATENAMES_RENAMED_OR_REMOVED));
    std::printf("%s", libksm_text(KSM_UPDATENAMES_PROMPT));
    int n = 0;
    for (Wsk_listelem *e = d->names->first(); e != d->names->end(); e = e->next)
        std::printf("\t%2d %s\n", ++n, Wsk_strlist::text(e));
    // The number after the last name stands for "none of them". With three names, 1 to 3 are
    // returned as they are, 4 becomes 0, and 5 makes the loop ask again.
    std::printf(libksm_text(KSM_UPDATENAMES_NOT_HERE), n + 1);
    for (;;) {
        const char *cmd = wsk_get_base_cmdname();
        std::printf("%s: ", cmd ? cmd : "workspace");
        std::fflush(stdout);
        char line[1024];
        // End of input counts as quitting; asking again would loop forever.
        if (!std::fgets(line, sizeof line, stdin)) {
            std::printf("\n");
            *quit = 1;
            return 0;
        }
        std::size_t len = std::strlen(line);
        if (len > 0)
            line[len - 1] = '\0';
        if (std::strcmp(line, libksm_text(KSM_UPDATENAMES_QUIT)) == 0) {
            *quit = 1;
            return 0;
        }
        char *end = nullptr;
        long k = std::strtol(line, &end, 10);
        // An empty line leaves end at line, and "2x" leaves it at the x, so both are asked again.
        // The range is tested on the long, before the cast to int could cut a huge number down to
        // a valid one.
        if (end != line && *end == '\0' && k >= 1 && k <= n + 1)
            return k == n + 1 ? 0 : int(k);
    }
}

void Wsk_ws_updatenames::finish()
{
    // The history entry is completed while the workspace lock is still held.
    if (history_) {
        history_->done();
        history_.reset();
    }
    nametable_.reset();
    // obtain_lock gives no lock object for a not_real workspace, so lock_ can be null although
    // locked_ws_ is set. The release needs the lock object, hence the reset comes after it.
    if (lock_ && locked_ws_) {
        if (Wsk_errp e = locked_ws_->release_lock(lock_.get()))
            e->print();
    }
    lock_.reset();
    locked_ws_ = nullptr;
}

void Wsk_ws_updatenames::clean_up(int sig)
{
    if (nametable_)
        nametable_->cleanup_on_intr();
    if (lock_ && locked_ws_) {
        if (Wsk_errp e = locked_ws_->release_lock(lock_.get()))
            e->print();
        // Cleared once released, so that a later finish() or the destructor does not release the
        // lock a second time; history_ below is cleared for the same reason.
        lock_.reset();
        locked_ws_ = nullptr;
    }
    if (history_) {
        if (Wsk_errp e = history_->printf("Command exited due to signal %d\n", sig))
            e->print();
        history_->done();
        history_.reset();
    }
}

Wsk_errp Wsk_ws_updatenames::lock_and_update()
{
    if (Wsk_errp e = ws_->obtain_lock(WSK_WRITE_LOCK, lock_))
        return e;
    // Kept apart from ws_, which set_ws can change: the lock must be released on the workspace it
    // was taken from.
    locked_ws_ = ws_;
    // From here errors are carried in err instead of being returned, so that each way out passes
    // finish() below and gives the lock back.
    Wsk_errp err;
    {
        // The list itself is not used; an access file that cannot be read ends the job here.
        Wsk_list_ptr<Wsk_accesslist> access;
        err = ws_->get_accesslist(access);
    }
    if (!err)
        err = ws_->get_md_history(history_);
    if (!err) {
        history_->set_args(argc_, argv_);
        err = history_->start(false, ws_);
    }
    if (!err)
        err = ws_->get_md_nametable(nametable_);
    if (!err)
        err = history_->printf("Updating names in name table of workspace \"%s\"\n", ws_name(ws_));
    // Scan and write under one hold of the table's lock: a filemv meanwhile waits for it.
    // (update_name_histories rewrites s-files only, after the hold.)
    std::unique_ptr<Wsk_md_lock_guard> table_hold;
    if (!err && nametable_->writable()) {
        table_hold = std::make_unique<Wsk_md_lock_guard>(*nametable_);
        if (table_hold->failed()) {
            err = table_hold->error();
            table_hold.reset();
        }
    }
    if (!err) {
        print_string(libksm_text(KSM_UPDATENAMES_UPDATING), ws_name(ws_));
        Wsk_smid_int_hash dups;
        int found = 0;
        err = nametable_->rebuild_table(nullptr, &dups, &found);
        int quit = 0;
        if (!err && found) {
            // Making SmIDs unique asks the user and reads the table anew: not under the hold.
            table_hold.reset();
            err = force_all_smids_to_be_unique(&dups, &quit);
        }
        // After a quit the table on disk stays as it was and the job returns no error, but s-files
        // already given a new SmID keep it.
        if (!err && !quit)
            err = nametable_->write_table();
        table_hold.reset();
        if (!err && !quit && update_histories_)
            err = update_name_histories();
    }
    finish();
    return err;
}

Wsk_errp Wsk_ws_updatenames::force_all_smids_to_be_unique(Wsk_smid_int_hash *dups, int *quit)
{
    *quit = 0;
    // A second table object, so that the records last written to disk stay apart from those just
    // rebuilt in nametable_. Comparing the two shows which name had a SmID before the copy
    // appeared.
    std::unique_ptr<Wsk_md_nametable> disk;
    if (Wsk_errp e = ws_->get_md_nametable(disk))
        return e;
    if (Wsk_errp e = disk->read_existing_table_with_dups())
        return e;
    // Holds the SmIDs of the rebuilt table; the value 1 is just a mark of presence. New SmIDs are
    // checked against it.
    Wsk_smid_int_hash all;
    // SmID to its info; values are indexes into INFOS.
    Wsk_smid_int_hash info_of;
    std::vector<std::unique_ptr<Wsk_dupinfo>> infos;
    std::vector<const Wsk_smid *> order;
    // The copies belong to keys_ and live as long as this object, so the raw pointers in order and
    // in the local tables stay valid throughout the function.
    auto keep = [this](const Wsk_smid *s) {
        keys_.emplace_back(s->copy());
        return keys_.back().get();
    };
    Wsk_ntlist *rebuilt = nametable_->records();
    for (Wsk_listelem *e = rebuilt->first(); e != rebuilt->end(); e = e->next) {
        const Wsk_nt *r = Wsk_ntlist::item(e);
        if (!all.contains(r->smid()))
            all.insert(keep(r->smid()), 1);
        if (!dups->contains(r->smid()))
            continue;
        if (!info_of.contains(r->smid())) {
            infos.emplace_back(new Wsk_dupinfo);
            Wsk_smid *k = keep(r->smid());
            // Indexes are stored counting from 1, since infos has already grown: the first SmID
            // gets 1 and its info is infos[0]. Hence the "- 1" at each lookup.
            info_of.insert(k, int(infos.size()));
            // Keeps the SmIDs in the order of the records, so the user is asked about them in that
            // order.
            order.push_back(k);
        }
        infos[std::size_t(info_of.lookup(r->smid()) - 1)]->names->add_copy(r->name());
    }
    for (Wsk_listelem *e = disk->records()->first(); e != disk->records()->end(); e = e->next) {
        const Wsk_nt *r = Wsk_ntlist::item(e);
        if (r->edit() == Wsk_nt::remove || !info_of.contains(r->smid()))
            continue;
        Wsk_dupinfo *d = infos[std::size_t(info_of.lookup(r->smid()) - 1)].get();
        // One name on disk with this SmID is taken as the original. With two, say a.c and b.c, a.c
        // is stored first and dropped again when b.c comes, count becomes 2, and no name counts as
        // the original.
        if (d->count == 0) {
            d->old_name = wsk_strdup(r->name());
            d->count = 1;
        } else {
            wsk_str_delete(d->old_name);
            d->old_name = nullptr;
            d->count = 2;
        }
    }
    for (const Wsk_smid *s : order) {
        Wsk_dupinfo *d = infos[std::size_t(info_of.lookup(s) - 1)].get();
        if (Wsk_errp e = uniquify_duplicate_smids(s, d, &all, quit))
            return e;
        if (*quit)
            return nullptr;
    }
    return nullptr;
}

Wsk_errp Wsk_ws_updatenames::uniquify_duplicate_smids(const Wsk_smid *smid, Wsk_dupinfo *d, Wsk_smid_int_hash *all,
                                                      int *quit)
{
    *quit = 0;
    // Without an old name nothing is asked, and each of the names below gets a new SmID.
    if (d->old_name) {
        bool present = false;
        for (Wsk_listelem *e = d->names->first(); e != d->names->end(); e = e->next)
            present = present || std::strcmp(Wsk_strlist::text(e), d->old_name) == 0;
        // The disk table names an original that no longer has this SmID in the rebuilt table, so
        // the user must say which name took its place.
        if (!present) {
            int answer = choice(d, quit);
            if (*quit)
                return nullptr;
            wsk_str_delete(d->old_name);
            d->old_name = nullptr;
            // Counts from 1 like the answers of choice(). Answer 0 matches no name, so old_name
            // stays null and no file is spared.
            int i = 0;
            for (Wsk_listelem *e = d->names->first(); e != d->names->end(); e = e->next)
                if (++i == answer)
                    d->old_name = wsk_strdup(Wsk_strlist::text(e));
        }
    }
    for (Wsk_listelem *e = d->names->first(); e != d->names->end(); e = e->next) {
        const char *name = Wsk_strlist::text(e);
        // The original keeps its SmID, so its record stays as it is.
        if (d->old_name && std::strcmp(name, d->old_name) == 0)
            continue;
        print_string(libksm_text(KSM_UPDATENAMES_DIFFERENTIATE), name);
        if (history_)
            if (Wsk_errp err = history_->printf("differentiate: %s\n", name))
                return err;
        Wsk_ws_file view(ws_, name);
        // The SmID the s-file has now. After a try that clashed, the file carries the clashing
        // SmID, and the next call must look for that one to find the root again.
        std::unique_ptr<Wsk_smid> current(smid->copy());
        std::unique_ptr<Wsk_smid> fresh;
        for (int attempt = 0; attempt < max_attempts && !fresh; ++attempt) {
            Wsk_smid *made = nullptr;
            if (Wsk_errp err = uniquify_smid(&view, current.get(), &made))
                return err;
            std::unique_ptr<Wsk_smid> got(made);
            if (!all->contains(got.get())) {
                all->insert(got.get(), 1);
                keys_.emplace_back(got->copy());
                fresh = std::move(got);
            } else {
                current = std::move(got);
            }
        }
        if (!fresh) {
            char path[WSK_PATH_MAX];
            return wsk_make_err(WSK_E_SMID_NOT_UNIQUE, 0, libksm_text(KSM_UPDATENAMES_SMID_NOT_UNIQUE),
                                view.get_abs_sdotname(path));
        }
        // The record is exchanged by name and SmID together, as other names may still have the old
        // SmID.
        Wsk_nt added(name, fresh->copy());
        if (Wsk_errp err = nametable_->add_record(&added))
            return err;
        Wsk_nt old(name, smid->copy());
        if (Wsk_errp err = nametable_->remove_record(&old))
            return err;
    }
    return nullptr;
}

Wsk_errp Wsk_ws_updatenames::update_name_histories()
{
    // Held open so that the way back does not depend on a path name.
    int here = ::open(".", O_RDONLY | O_DIRECTORY);
    if (here < 0) {
        if (errno == ENOMEM)
            wsk_new_handler();
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_UPDATENAMES_OPEN_FAILED), ".");
    }
    const char *root = ws_->get_absname();
    // The s-file names below are relative to the workspace root, so the root has to be the current
    // directory during the loop.
    Wsk_errp err = wsk_chdir(root ? root : ".", -1);
    for (Wsk_listelem *e = nametable_->records()->first(); !err && e != nametable_->records()->end(); e = e->next) {
        const Wsk_nt *r = Wsk_ntlist::item(e);
        if (r->edit() == Wsk_nt::remove)
            continue;
        Wsk_ws_file view(ws_, r->name());
        char rel[WSK_PATH_MAX];
        view.get_rel_sdotname(rel);
        Wsk_name_history nh(rel);
        // Errors in "one" concern a single file: they are printed and the loop goes on, and the
        // caller does not see them. Errors in "err" end the loop and are returned.
        Wsk_errp one = nh.sfile()->lock_file();
        if (one) {
            one->print();
            continue;
        }
        std::vector<std::string> lines;
        one = nh.get_name_history(lines);
        Wsk_name_tree tree;
        if (!one)
            one = tree.build_name_tree(rel, lines, r->name(), false);
        // A file whose history already needs no change is not rewritten.
        if (!one && tree.changed) {
            print_string(libksm_text(KSM_UPDATENAMES_HISTORY), r->name());
            if (history_)
                err = history_->printf("update name history: %s\n", r->name());
            if (!err)
                one = nh.write_from_tree(tree);
        }
        nh.sfile()->unlock_file();
        if (one)
            one->print();
    }
    // Done after a failed loop as well. If both fail, the earlier error is the one returned.
    Wsk_errp back = wsk_chdir(".", here);
    ::close(here);
    return err ? std::move(err) : std::move(back);
}
