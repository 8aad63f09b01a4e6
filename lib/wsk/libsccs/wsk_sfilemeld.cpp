// The comparison of two s-files and the decision what to write.
#include "wsk_sfilemeld.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "libsccs_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_sccs_prog.h"
#include "wsk_sfile_check.h"
#include "wsk_startup.h"

// Merges a source s-file into a destination: sfilemeld checks the inputs, locks the output and
// calls run, which builds both delta trees, matches them and decides whether anything must be
// written. The source's tree becomes the combined one, with peer links joining the deltas both
// files have, so merge_and_write takes its list from the source and the destination's p-file and
// lock from the other object. Its steps build on one another: times fix the order, the order fixes
// SIDs and serials, and only then are the conflict record, the p-file and the s-file written.
// Outcomes are left in contents, conflict_state, rename_state and the flag words.
int wsk_delta_match_count = 0;
int wsk_name_match_count = 0;

namespace {

// Skips empty slots and gives 0 for a tree without deltas.
int max_serial(const Wsk_delta_tree &t)
{
    int m = 0;
    for (int i = 0; i < t.slot_count; ++i)
        if (const Wsk_delta *d = t.delta(i))
            m = std::max(m, d->serial);
    return m;
}

// Every delta later in time than its predecessor, so that ordering by time numbers a
// predecessor before its successors also where the two files' adjusted times disagree.
void times_after_parents(Wsk_delta_tree &t)
{
    // One pass is enough only when a parent is visited before its children, since a moved parent
    // may push its child in turn.
    walktree(t.root, [&t](Wsk_tree_node *n) {
        if (n == t.root || !n->parent)
            return;
        auto *d = static_cast<Wsk_delta *>(n);
        auto *p = static_cast<Wsk_delta *>(n->parent);
        // cmptm is positive when its second argument is the later one. A child at 10:00:03 under a
        // parent at 10:00:05 is therefore moved to 10:00:06, and one with an equal time is moved
        // as well.
        if (cmptm(p, d) <= 0) {
            d->time = p->time;
            ++d->time.tm_sec;
        }
    });
}

// Every delta later in time than the delta before it in each file's serial order (a delta
// both files have counts once, as the source's). Ordering by time then keeps each file's
// order, on which the texts of deltas with include and exclude lists depend, also where
// deltas share a second and the files adjusted their times differently. Where the two
// orders disagree no time satisfies both: the times stay as they were.
void times_in_file_order(Wsk_delta_tree &ft, Wsk_delta_tree &tt)
{
    std::vector<std::vector<Wsk_delta *>> orders;
    // The original times, held once per distinct delta: a matched delta of the destination is
    // replaced in its order by the source's and is not saved again.
    std::vector<std::pair<Wsk_delta *, std::tm>> saved;
    for (Wsk_delta_tree *t : {&ft, &tt}) {
        std::vector<Wsk_delta *> order;
        for (int i = 0; i < t->slot_count; ++i)
            if (Wsk_delta *d = t->delta(i); d && d->serial != 0)
                order.push_back(d);
        std::sort(order.begin(), order.end(),
                  [](const Wsk_delta *a, const Wsk_delta *b) { return a->serial < b->serial; });
        for (Wsk_delta *&d : order) {
            if (d->from_other && d->peer)
                d = static_cast<Wsk_delta *>(d->peer);
            else
                saved.emplace_back(d, d->time);
        }
        orders.push_back(std::move(order));
    }
    bool changed = true;
    // Each pass pushes times forward along both orders until nothing moves. Orders that agree
    // settle within as many passes as there are deltas; if one file has A before B and the other B
    // before A, both would move on forever, so a change in the final pass is taken as a
    // contradiction and the saved times return.
    for (std::size_t pass = 0; changed && pass <= saved.size(); ++pass) {
        changed = false;
        for (const auto &order : orders)
            for (std::size_t k = 1; k < order.size(); ++k)
                if (order[k] != order[k - 1] && cmptm(order[k - 1], order[k]) <= 0) {
                    order[k]->time = order[k - 1]->time;
                    ++order[k]->time.tm_sec;
                    changed = true;
                }
    }
    if (changed)
        for (auto &[d, tm] : saved)
            d->time = tm;
}

const Wsk_delta *as_delta(const Wsk_tree_node *n) { return static_cast<const Wsk_delta *>(n); }

}  // namespace

// --- Uniquification comments of matched roots ---

void Wsk_sfile::preserve_uniquifications()
{
    // Only a source root without such a comment takes over its peer's; where both have one, the
    // source's stays.
    delta_tree->walk_roots([](Wsk_delta *r, Wsk_delta *peer) {
        if (!r->has_uniquification() && peer->has_uniquification())
            r->comments = peer->comments;
        return false;
    });
}

// True when some matched root has the comment in the source alone. run then treats the source as
// changed even if it has no new deltas.
bool Wsk_sfile::from_uniquification_only() const
{
    return delta_tree->walk_roots(
        [](Wsk_delta *r, Wsk_delta *peer) { return r->has_uniquification() && !peer->has_uniquification(); });
}

// The reverse case, which makes run count the destination as changed.
bool Wsk_sfile::to_uniquification_only() const
{
    return delta_tree->walk_roots(
        [](Wsk_delta *r, Wsk_delta *peer) { return !r->has_uniquification() && peer->has_uniquification(); });
}

Wsk_errp Wsk_sfile::build_name_tree(const char *current_name, bool mark_other)
{
    return wsk_build_name_tree(*this, current_name, mark_other);
}

// --- Wsk_sfilemeld ---

Wsk_sfilemeld::~Wsk_sfilemeld() = default;

// Runs the whole comparison or merge. Every failure after the lock leaves through the common end,
// where the lock is released and leftover temporaries are unlinked.
Wsk_errp Wsk_sfilemeld::sfilemeld()
{
    wsk_delta_match_count = 0;
    wsk_name_match_count = 0;
    contents = conflict_state = rename_state = 0;
    common_name.clear();
    conflict.reset();
    kids_.clear();
    bool read_p = false;
    // Noted before output_path gets its default, after which a chosen output and a defaulted one
    // look alike.
    const bool in_place = !output_path;
    if (!output_path) {
        output_path = to_path;
        // The p-file matters only when the destination itself is the output: it is read for a real
        // merge, or for a comparison that asks for it. With a separate output it stays unread.
        read_p = (flags & read_pfile) || !(flags & compare_only);
    }
    output_ = output_path ? output_path : "";
    // An s-file is rewritten in place only when it is a file; a device or FIFO named as the
    // output receives the merged text; nothing else is ever replaced.
    output_is_special_ = false;
    if (!(flags & compare_only)) {
        Wsk_target_kind kind = wsk_target_kind(output_.c_str());
        if (kind == Wsk_target_kind::leave || (kind == Wsk_target_kind::write_into && in_place))
            return wsk_not_replaced_err(output_.c_str());
        output_is_special_ = kind == Wsk_target_kind::write_into;
    }

    // A damaged input never reaches a merge that is written: the source, and the destination
    // whose deltas and body the merged file takes (in place or into another output).
    if (!(flags & compare_only))
        for (const char *input : {from_path, to_path})
            if (Wsk_errp e = wsk_sfile_check_whole(input))
                return e;
    Wsk_sfile from(from_path);
    Wsk_sfile to(to_path);
    if (flags2 & force)
        to.local_changes = true;
    // The lock is named after the output, not the destination, though the destination's object
    // holds it. An output whose name does not start with 's' goes unlocked.
    if (!(flags & compare_only) && to.build_zfilename(output_.c_str()))
        if (Wsk_errp e = to.lock_file())
            return e;

    Wsk_errp err = run(from, to, read_p);

    // Harmless when no lock was taken, because the count is then zero.
    to.unlock_file();
    if (err) {
        if (!to.tmp_path.empty())
            ::unlink(to.tmp_path.c_str());
        if (!to.new_pfile_path.empty())
            ::unlink(to.new_pfile_path.c_str());
        // A corrupted input explains the failure better than the step that tripped over it, so
        // that error replaces the first one; the destination is asked before the source.
        Wsk_errp bad = to.test_corrupted();
        if (!bad)
            bad = from.test_corrupted();
        if (bad)
            err = std::move(bad);
    }
    // The conflict holds a pointer to the local source object, so it must go before that object
    // does.
    conflict.reset();
    return err;
}

Wsk_errp Wsk_sfilemeld::run(Wsk_sfile &from, Wsk_sfile &to, bool read_p)
{
    if (Wsk_errp e = from.buildtree(false, false))
        return e;
    if (Wsk_errp e = to.buildtree(true, read_p))
        return e;
    // Records each delta's children as its own file has them. This must precede merge_trees, which
    // joins the trees; has_rmdel_peer later compares the separate child lists.
    for (Wsk_sfile *f : {&from, &to}) {
        Wsk_delta_tree &t = *f->delta_tree;
        for (int i = 0; i < t.slot_count; ++i) {
            Wsk_delta *d = t.delta(i);
            for (Wsk_tree_node *c = d->first_child; c; c = c->next_sibling)
                kids_[d].push_back(static_cast<Wsk_delta *>(c));
        }
    }

    // conflict_state becomes 1 when the source is already in conflict, 2 for the destination and 3
    // for both.
    if (flags & check_conflicts) {
        Wsk_conflict fc(&from), tc(&to);
        if (fc.in_conflict())
            conflict_state = 1;
        if (tc.in_conflict())
            conflict_state = conflict_state ? 3 : 2;
    }
    if (flags & track_renames)
        if (Wsk_errp e = determine_rename_state(from, to))
            return e;

    Wsk_delta_tree &ft = *from.delta_tree;
    Wsk_delta_tree &tt = *to.delta_tree;
    ft.assign_roots();
    tt.assign_roots();
    // Stays false when the files share no root, which later separates no_common from both_changed.
    bool matched = false;
    ft.merge_trees(tt, wsk_delta_match_count, matched);
    // A data delta only the destination has is the data delta of the combined file.
    if (!from.data_delta && to.data_delta && !to.data_delta->peer && !ft.root->fake &&
        to.data_delta->parent == ft.root)
        from.data_delta = to.data_delta;

    const int counter = wsk_delta_match_count;
    // Deltas only the source has, not counting its own unmatched data delta: 12 nodes with 10
    // matched and such a data delta give 1. The sfile test keeps a data delta just adopted from
    // the destination from being subtracted.
    from.new_deltas = ft.node_count - counter -
                      (from.data_delta && from.data_delta->sfile == from.path.c_str() && !from.data_delta->peer);
    to.new_deltas = tt.node_count - counter - (to.data_delta && !to.data_delta->peer);
    // mklist fails unless node_count equals the nodes it walks, so the nodes gained by the merge
    // must be counted; the difference above needed the earlier value.
    ft.node_count = ft.count_nodes();

    const bool from_changes = from.new_deltas != 0 || from.from_uniquification_only();
    const bool to_changes =
        to.new_deltas != 0 || from.to_uniquification_only() || to.local_changes;
    if (from_changes)
        from.local_changes = true;
    if (to_changes)
        to.local_changes = true;

    const bool compare = flags & compare_only;
    Wsk_errp err;
    // Force takes the conflict path even where one file simply extends the other.
    if (leaves_conflict(from, to) || (flags2 & force)) {
        contents = matched ? both_changed : no_common;
        if (compare) {
            have_roots_changed(from);
            return nullptr;
        }
        conflict = std::make_unique<Wsk_conflict>(&from);
        conflict->create = true;
        if ((err = conflict->check_for_sdata()))
            return err;
        err = merge_and_write(from, to, true);
    } else if (from_changes) {
        contents = from_changed;
        if (compare) {
            have_roots_changed(from);
            return nullptr;
        }
        err = merge_and_write(from, to, false);
    } else {
        contents = to_changes ? to_changed : no_change;
        // With nothing new in the source, a write is still due when the name histories differ or
        // the destination's gained a name, as determine_rename_state has noted in the flags.
        if (compare || !(flags & (names_differ | to_name_gained))) {
            have_roots_changed(from);
            return nullptr;
        }
        err = merge_and_write(from, to, false);
    }
    if (!err)
        have_roots_changed(from);
    return err;
}

// Tells whether d's file has removed a child that is still live under d's peer. Only removals on
// d's side are seen, so leaves_conflict asks for both leaves.
bool Wsk_sfilemeld::has_rmdel_peer(const Wsk_delta *d) const
{
    if (!d || !d->peer)
        return false;
    auto mine = kids_.find(d);
    auto theirs = kids_.find(d->peer);
    if (mine == kids_.end() || theirs == kids_.end())
        return false;
    for (Wsk_delta *c : mine->second) {
        if (!c->removed)
            continue;
        bool live_match = false, removed_match = false;
        for (Wsk_delta *k : theirs->second) {
            if (k->removed) {
                removed_match = removed_match || !c->different(*k);
            } else {
                // The mark is lowered for the comparison so that the removal does not itself count
                // as a difference, and then put back.
                c->removed = false;
                live_match = live_match || !c->different(*k);
                c->removed = true;
            }
        }
        // If the other file holds the same child as removed too, both agree and there is no
        // conflict.
        if (live_match && !removed_match)
            return true;
    }
    return false;
}

// With 1.1, 1.2, 1.3 in the source and 1.1, 1.2 in the destination, 1.3 has no peer but 1.2 has
// one, so the source merely extends the destination. If 1.2 is open for edit there, the pending
// delta would diverge and this counts as a conflict. A source leaf the destination already knows
// never does, apart from the removal case tested first.
bool Wsk_sfilemeld::leaves_conflict(Wsk_sfile &from, Wsk_sfile &to)
{
    Wsk_delta *fl = from.delta_tree->leaf_delta();
    Wsk_delta *tl = to.delta_tree->leaf_delta();
    if (has_rmdel_peer(fl) || has_rmdel_peer(tl))
        return true;
    if (fl->peer)
        return false;
    if (tl->peer && !tl->open_for_edit)
        return false;
    return true;
}

// Sets rename_state to 1 when the source's name is the newer, 2 when the destination's is, 3 when
// neither follows from the other, and 0 when no rename is needed. Setting names_differ makes run
// write the file even if no delta is new.
Wsk_errp Wsk_sfilemeld::determine_rename_state(Wsk_sfile &from, Wsk_sfile &to)
{
    if (Wsk_errp e = wsk_build_name_tree(from, from_name, false))
        return e;
    if (Wsk_errp e = wsk_build_name_tree(to, to_name, true))
        return e;
    auto &fa = static_cast<Wsk_name_tree &>(*from.name_tree);
    auto &ta = static_cast<Wsk_name_tree &>(*to.name_tree);
    fa.assign_roots();
    ta.assign_roots();
    bool matched = false;
    fa.merge_trees(ta, wsk_name_match_count, matched);
    // The destination's names without a match in the source. None left over means that its history
    // is contained in the source's.
    const int n = ta.node_count - wsk_name_match_count;
    const bool names_equal = fa.leaf_node()->name == ta.leaf_node()->name;
    if (!matched) {
        if (!names_equal)
            rename_state = 3;
        else
            flags |= names_differ;
    } else if (fa.node_count <= wsk_name_match_count) {
        rename_state = n > 0 && !names_equal ? 2 : 0;
    } else if (n > 0) {
        potential_rename_conflict(from, to);
    } else if (!names_equal) {
        rename_state = 1;
    } else {
        flags |= names_differ;
    }
    // Both gained bits are cleared and set afresh, so nothing from an earlier call survives.
    flags = (flags & ~(to_name_gained | from_name_gained)) | (ta.changed ? unsigned(to_name_gained) : 0u) |
            (fa.changed ? unsigned(from_name_gained) : 0u);
    return nullptr;
}

// Reached when each history has names the other lacks. The side whose current name equals that of
// the common ancestor counts as not renamed: with ancestor a.c, source a.c and destination b.c the
// state is 2; with source b.c and destination c.c it is 3.
void Wsk_sfilemeld::potential_rename_conflict(Wsk_sfile &from, Wsk_sfile &to)
{
    auto &fa = static_cast<Wsk_name_tree &>(*from.name_tree);
    auto &ta = static_cast<Wsk_name_tree &>(*to.name_tree);
    const std::string &fname = fa.leaf_node()->name;
    const std::string &tname = ta.leaf_node()->name;
    if (fname == tname) {
        rename_state = 0;
        flags |= names_differ;
        return;
    }
    Wsk_tree_node *anc = Wsk_tree::find_ancestor(fa.leaf, ta.leaf);
    if (!anc) {
        rename_state = 3;
        return;
    }
    common_name = static_cast<Wsk_name_node *>(anc)->name;
    if (common_name == fname) {
        rename_state = 2;
        flags |= names_differ;
    } else if (common_name == tname) {
        rename_state = 1;
        flags |= names_differ;
    } else {
        rename_state = 3;
    }
}

Wsk_errp Wsk_sfilemeld::replace_name_history(Wsk_sfile &from)
{
    Wsk_name_history history(&from);
    return history.replace_from_tree(*from.name_tree);
}

void Wsk_sfilemeld::have_roots_changed(Wsk_sfile &from)
{
    Wsk_delta_tree &t = *from.delta_tree;
    bool changed = from.from_uniquification_only();
    // Siblings are followed only under a fake root, which joins several real ones; otherwise the
    // single root is looked at. A root that is the source's own and has no peer is new to the
    // destination.
    for (Wsk_tree_node *r = t.first_real_root; r && !changed; r = t.root->fake ? r->next_sibling : nullptr)
        if (!r->from_other && !r->peer)
            changed = true;
    if (changed)
        flags2 |= roots_changed;
}

Wsk_errp Wsk_sfilemeld::carry_conflict(Wsk_sfile &from)
{
    if (conflict)
        return nullptr;
    Wsk_conflict carried(&from);
    if (carried.in_conflict())
        return carried.write();
    return nullptr;
}

Wsk_errp Wsk_sfilemeld::merge_and_write(Wsk_sfile &from, Wsk_sfile &to, bool conflict_mode)
{
    if (flags & track_renames) {
        if (Wsk_errp e = replace_name_history(from))
            return e;
        if (Wsk_errp e = carry_conflict(from))
            return e;
    }
    from.preserve_uniquifications();
    Wsk_delta_tree &ft = *from.delta_tree;
    from.map_size = unsigned(max_serial(ft) + to.new_deltas);
    to.map_size = unsigned(max_serial(*to.delta_tree));
    times_after_parents(ft);
    times_in_file_order(ft, *to.delta_tree);

    std::vector<Wsk_delta *> list;
    if (Wsk_errp e = from.mklist(&list))
        return e;
    // The data delta is found again as serial 2: it follows the root whatever deltas of the
    // other file share its second.
    if (Wsk_delta *sd = from.data_delta; sd && sd->parent == ft.root && list.size() >= 2) {
        auto it = std::find(list.begin(), list.end(), sd);
        if (it != list.end()) {
            list.erase(it);
            list.insert(list.end() - 1, sd);
        }
    }
    if (Wsk_errp e = mksids(list, to, [this](const Wsk_delta *d) { return has_rmdel_peer(d); }))
        return e;
    if (Wsk_errp e = mapfromfile(from, list))
        return e;
    if (Wsk_errp e = maptofile(from, to, list))
        return e;
    if (Wsk_errp e = prepare_delta_entries(from, to, list, flags & sign))
        return e;
    if (Wsk_errp e = fileresolve(from, to))
        return e;
    if (!to.pfile_entries.empty())
        if (Wsk_errp e = to.rewrite_pfile())
            return e;
    // The temporary file goes beside the output, or to the temporary directory for a device.
    std::string beside = output_;
    if (output_is_special_) {
        const char *tmpdir = std::getenv("TMPDIR");
        beside = (tmpdir && *tmpdir ? tmpdir : "/tmp") + std::string("/") + output_.substr(output_.rfind('/') + 1);
    }
    if (Wsk_errp e = mksfile(from, to, beside.c_str(), list, conflict_mode, flags2 & drop_flags))
        return e;
    if (Wsk_errp e = output_is_special_ ? to.copy_tmp_sfile_into(output_.c_str()) : to.rename_tmp_sfile(output_.c_str()))
        return e;
    return get_conflict_files();
}

Wsk_errp Wsk_sfilemeld::fileresolve(Wsk_sfile &from, Wsk_sfile &to)
{
    if (!conflict)
        return nullptr;
    Wsk_delta *fl = from.delta_tree->leaf_delta();
    Wsk_delta *tl = to.delta_tree->leaf_delta();
    // A matched destination leaf is represented by its peer in the source's tree, which is where
    // the new SID is found.
    const Wsk_delta *tl_here = tl->peer ? as_delta(tl->peer) : tl;
    const Wsk_tree_node *a = Wsk_tree::find_ancestor(fl, tl);
    std::string anc = a && !a->fake ? as_delta(a)->current_sid() : "";
    std::string parent = mkbranchsid(fl->current_sid());
    std::string child = to.default_sid;
    // Equal SIDs for both sides mean that no branch separates them, so a leaf that is itself the
    // ancestor is looked for. With ancestor and destination leaf 1.2 and source leaf 1.3, the
    // child becomes 1.2 and the parent 1.3.
    if (!anc.empty() && child == parent) {
        if (tl_here->current_sid() == anc) {
            child = anc;
            parent = fl->current_sid();
        } else if (fl->current_sid() == anc) {
            parent = anc;
            child = tl_here->current_sid();
        }
    }
    conflict->set(flags2 & force ? "force" : "noforce", child.c_str(), parent.c_str(), anc.c_str(),
                  parent_ws ? parent_ws : "");
    return conflict->write();
}

// Extracts only the texts for which the caller gave a file name, and no ancestor text when the
// files share none.
Wsk_errp Wsk_sfilemeld::get_conflict_files()
{
    if (!conflict)
        return nullptr;
    const char *out = output_.c_str();
    if (clear_file)
        if (Wsk_errp e = wsk_get_text(conflict->child.c_str(), clear_file, out))
            return e;
    if (ancestor_file && !conflict->ancestor.empty())
        if (Wsk_errp e = wsk_get_text(conflict->ancestor.c_str(), ancestor_file, out))
            return e;
    if (merge_file)
        if (Wsk_errp e = wsk_get_text(conflict->parent.c_str(), merge_file, out))
            return e;
    return nullptr;
}

// Runs get to extract one version of sfile into gfile, with -k leaving ID keywords unexpanded.
// Because -k makes the result writable, it is set read-only afterwards.
Wsk_errp wsk_get_text(const char *sid, const char *gfile, const char *sfile)
{
    char get[1024];
    if (Wsk_errp e = wsk_find_sccs_program("get", get))
        return e;
    // r and g are named variables because argv points into their buffers until the command has
    // run.
    std::string r = std::string("-r") + sid;
    std::string g = std::string("-G") + gfile;
    char *argv[] = {const_cast<char *>("get"), const_cast<char *>("-k"), const_cast<char *>("-s"),
                    r.data(), g.data(), const_cast<char *>(sfile), nullptr};
    if (Wsk_errp e = wsk_execute_cmd(get, argv))
        return e;
    ::chmod(gfile, 0444);
    return nullptr;
}
