/*
 * Decides, for one pair of a source and a destination view of a file, what a transaction has to do
 * to its contents and its name. A cheap comparison of the first pages settles files with identical
 * heads; others go through a compare-only merge whose result is cached in merge_ and shared by the
 * contents, name and rename decisions. The propagation path decides contents first, then the name,
 * then drops the merge; the undo path decides from existence and names. Along the way the block
 * lists, counters and conflicts files are brought in line, but the s-files themselves are not
 * changed here.
 */
#include "wsk_trans_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "libksm_cat.h"
#include "wsk_head_pages.h"
#include "wsk_path.h"
#include "wsk_smart_copy.h"
#include "wsk_transaction.h"

namespace {

// Closes its descriptor on every way out of a function, including the early error returns. It must
// not be copied, or the descriptor would be closed twice.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

Wsk_file::Wsk_file(std::unique_ptr<Wsk_ws_file> from_view, std::unique_ptr<Wsk_ws_file> to_view)
    : from(std::move(from_view)), to(std::move(to_view))
{
}

Wsk_file::~Wsk_file() = default;

// Copies the views and the decisions but not the cached merge, so analyse on the copy runs the
// merge again.
std::unique_ptr<Wsk_file> Wsk_file::copy() const
{
    auto f = std::make_unique<Wsk_file>(from ? from->copy() : nullptr, to ? to->copy() : nullptr);
    f->pre_rename_name = pre_rename_name;
    f->cross_type = cross_type;
    f->quick = quick;
    f->backed_up = backed_up;
    f->no_common_ancestor = no_common_ancestor;
    f->rename_candidate = rename_candidate;
    f->rename_matched = rename_matched;
    f->smids_may_change = smids_may_change;
    f->contents_state = contents_state;
    f->name_state = name_state;
    f->nh_automerge = nh_automerge;
    return f;
}

int Wsk_file::compare(const Wsk_file *other) const
{
    // Two absent views count as equal, and one absent view as different.
    auto same = [](const Wsk_ws_file *a, const Wsk_ws_file *b) { return a && b ? a->compare(b) == 1 : a == b; };
    return same(from.get(), other->from.get()) && same(to.get(), other->to.get()) &&
           contents_state == other->contents_state && name_state == other->name_state &&
           cross_type == other->cross_type;
}

void Wsk_file::print() const
{
    if (from) {
        std::printf("From: ");
        from->print();
    }
    if (to) {
        std::printf("To: ");
        to->print();
    }
    std::printf("Cross_type %d\n", int(cross_type));
    std::printf("No common ancestor %d\n", int(no_common_ancestor));
    std::printf("Rename candidate %d\n", int(rename_candidate));
    std::printf("(This file is) backed up %d\n", int(backed_up));
    std::printf("Pre-rename name of to-file: %s\n", pre_rename_name.empty() ? "(null)" : pre_rename_name.c_str());
}

// ---- decisions ----

Wsk_errp Wsk_file::analyse(Wsk_transaction *t, bool check_conflicts)
{
    // The first result serves every later call, whatever check_conflicts says then. The contents
    // decision therefore asks with true before the name decision asks with false.
    if (merge_)
        return nullptr;
    auto m = std::make_unique<Wsk_sfilemeld>();
    // Each path is copied into a string before the next call writes over this buffer.
    char buf[WSK_PATH_MAX];
    // What the merge's name fields point at while it runs.
    const std::string from_path = from->get_abs_sdotname(buf), from_name = from->name();
    const std::string to_path = to->get_rel_sdotname(buf), to_name = to->name();
    m->from_path = from_path.c_str();
    m->from_name = from_name.c_str();
    m->to_path = to_path.c_str();
    m->to_name = to_name.c_str();
    m->flags = Wsk_sfilemeld::compare_only | Wsk_sfilemeld::track_renames;
    // The p-file is read only for this checkout state.
    if (to->checked_out == 2)
        m->flags |= Wsk_sfilemeld::read_pfile;
    if (check_conflicts)
        m->flags |= Wsk_sfilemeld::check_conflicts;
    wsk_timing_start(t->merge_timer());
    Wsk_errp err = m->sfilemeld();
    wsk_timing_stop(t->merge_timer());
    // The merge object outlives this call in merge_, while the strings these point at end here.
    m->from_path = m->from_name = m->to_path = m->to_name = nullptr;
    if (err)
        return err;
    // These outcomes concern name histories and stand apart from contents and name_state;
    // has_action looks at them too.
    nh_automerge = m->flags & Wsk_sfilemeld::names_differ;
    to->nh_incomplete = (m->flags & Wsk_sfilemeld::to_name_gained) != 0;
    from->nh_incomplete = (m->flags & Wsk_sfilemeld::from_name_gained) != 0;
    smids_may_change = m->flags2 & Wsk_sfilemeld::roots_changed;
    merge_ = std::move(m);
    return nullptr;
}

Wsk_errp Wsk_file::sfilemeld_quick_check(Wsk_transaction *t)
{
    if (quick != quick_not_done)
        return nullptr;
    // Set before the reading, so that a page that cannot be read leaves the pair as differing and
    // the callers go on to the full merge. It also marks the check as done, so a repeated call
    // returns at once.
    quick = quick_differs;
    // Pages read ahead are taken first; a file that has none is opened here as before.
    char name[WSK_PATH_MAX];
    std::size_t src_got = 0, dst_got = 0;
    Wsk_head_pages &ahead = t->head_pages();
    // A null result means no page was read ahead for that side. Only such a side is opened and
    // read below, so the two pages may come from different places.
    const unsigned char *s = ahead.take(true, from->get_rel_sdotname(name), &src_got);
    const unsigned char *d = ahead.take(false, to->get_rel_sdotname(name), &dst_got);
    Fd src, dst;
    if (!s)
        if (Wsk_errp e = from->fast_sfile_open(t->source_root_fd(), &src.fd))
            return e;
    if (!d)
        if (Wsk_errp e = to->fast_sfile_open(t->destination_root_fd(), &dst.fd))
            return e;
    const std::size_t len = static_cast<std::size_t>(wsk_page_size());
    std::vector<unsigned char> src_page, dst_page;
    auto read_here = [len](int fd, std::vector<unsigned char> &page, const unsigned char **at, std::size_t *got) {
        page.resize(len);
        *at = page.data();
        return wsk_read_first_page(fd, page.data(), got);
    };
    const bool src_read = s || read_here(src.fd, src_page, &s, &src_got);
    const bool dst_read = d || read_here(dst.fd, dst_page, &d, &dst_got);
    // Only a successful read of zero bytes is an error here; a failed read is not.
    if (src_read && src_got == 0)
        return wsk_make_err(WSK_E_ZERO_LENGTH_SFILE, 0, libksm_text(KSM_ZERO_LENGTH_SOURCE),
                            from->get_rel_sdotname(name));
    if (dst_read && dst_got == 0)
        return wsk_make_err(WSK_E_ZERO_LENGTH_SFILE, 0, libksm_text(KSM_ZERO_LENGTH_DEST), to->get_abs_sdotname(name));
    if (!src_read || !dst_read)
        return nullptr;
    quick = quick_same;
    // Compares up to and including the byte pair 0x01 'e', which ends the first delta entry. If
    // both pages match through that pair at bytes 119 and 120, the scan stops there with
    // quick_same and later bytes do not matter. A difference at byte 40, or a zero byte in the
    // destination page, gives quick_differs.
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char dc = d[i];
        if (dc == 0 || dc != s[i]) {
            quick = quick_differs;
            break;
        }
        if (dc == 'e' && i > 0 && d[i - 1] == 0x01)
            break;
    }
    return nullptr;
}

// A rename candidate returns before contents_state and name_state are decided and keeps its merge.
// Otherwise both are decided from the one merge, which is then freed.
Wsk_errp Wsk_file::determine_prop_state(Wsk_transaction *t)
{
    if (t->rename_detection()) {
        if (Wsk_errp e = check_for_rename_candidate(t))
            return e;
        if (rename_candidate)
            return nullptr;
    }
    if (Wsk_errp e = determine_contents_state(t))
        return e;
    if (Wsk_errp e = determine_name_state(t))
        return e;
    if (merge_) {
        // Counts pairs that needed the full merge only to turn out unchanged; pairs settled by the
        // quick check have no merge and do not get here.
        if (!rename_matched && merge_->contents == Wsk_sfilemeld::no_change)
            t->count_analysed_unchanged();
        merge_.reset();
    }
    return nullptr;
}

Wsk_errp Wsk_file::determine_undo_state(Wsk_transaction *t)
{
    if (t->rename_detection()) {
        if (Wsk_errp e = check_for_rename_candidate(t))
            return e;
        if (rename_candidate)
            return nullptr;
    }
    // Only the rename check above needs the merge; undo decides from existence and names.
    merge_.reset();
    bool both = !cross_type && from->exists && to->exists;
    name_state = both && std::strcmp(from->name(), to->name()) != 0 ? restore_name : no_name;
    // A present from-file is put back. When it is absent, the to-file is removed only if the
    // transaction created it; any other file is left alone.
    if (from->exists)
        contents_state = restore;
    else if (t->was_created(to->name()))
        contents_state = remove;
    else
        contents_state = no_contents;
    return nullptr;
}

// A pair is a candidate when exactly one side exists, or when both exist but share no ancestor.
// The merge runs only if the quick check did not find the heads the same.
Wsk_errp Wsk_file::check_for_rename_candidate(Wsk_transaction *t)
{
    if (!cross_type && to->exists && from->exists) {
        if (Wsk_errp e = sfilemeld_quick_check(t))
            return e;
        if (quick != quick_same) {
            if (Wsk_errp e = analyse(t, true))
                return e;
            if (merge_->contents == Wsk_sfilemeld::no_common)
                no_common_ancestor = true;
        }
    }
    rename_candidate = (from->exists != to->exists) || no_common_ancestor;
    return nullptr;
}

Wsk_errp Wsk_file::determine_contents_state(Wsk_transaction *t)
{
    Wsk_blocks &b = t->blocks();
    bool both = from->exists && to->exists;
    if (!cross_type && both) {
        if (Wsk_errp e = sfilemeld_quick_check(t))
            return e;
        if (quick != quick_same)
            if (Wsk_errp e = analyse(t, true))
                return e;
    }
    // Conflict state 1 marks the source as unresolved, 2 the destination and 3 both. There is no
    // merge after a quick match or when a side is missing.
    if (merge_) {
        int cs = merge_->conflict_state;
        if (cs == 2 || cs == 3) {
            to->unresolved = 1;
            to_unresolved = true;
        }
        if (cs == 1 || cs == 3)
            from->unresolved = 1;
    }
    contents_state = no_contents;
    if (cross_type) {
        t->vstatus_printf(st_cross_type, from->name());
    } else if (to->exists && !from->exists) {
        // A file that exists only in the destination is reported, and contents_state stays
        // no_contents.
        b.add_to_new_list(to->name());
        t->count(t->get_new_in_to_msg());
        t->vstatus_printf(t->get_new_in_to_msg(), to->name());
    } else if (from->exists && !to->exists) {
        // A head that cannot be read may be an empty s-file.
        if (!t->set_conflict(from.get(), &source_read)) {
            char path[WSK_PATH_MAX];
            struct stat st;
            if (::stat(from->get_abs_sdotname(path), &st) == 0 && st.st_size == 0)
                return wsk_make_err(WSK_E_ZERO_LENGTH_SFILE, 0, libksm_text(KSM_ZERO_LENGTH_SOURCE),
                                    from->get_rel_sdotname(path));
        }
        contents_state = create;
    } else if (both) {
        // After a quick match no merge was run, so merge_ may be null and must not be read.
        int result = quick == quick_same ? Wsk_sfilemeld::no_change : merge_->contents;
        switch (result) {
        case Wsk_sfilemeld::no_change:
            t->count(st_unchanged);
            t->vstatus_printf(st_unchanged, to->name());
            break;
        case Wsk_sfilemeld::from_changed:
            // With forced conflicts, even a change made only in the source is handled as a
            // conflict.
            contents_state = t->force_conflicts() ? conflict : update;
            break;
        case Wsk_sfilemeld::to_changed:
            t->count(t->get_chgd_in_to_only_msg());
            t->vstatus_printf(t->get_chgd_in_to_only_msg(), to->name());
            // Only the destination changed, so it is listed and counted but needs no action.
            b.add_to_chg_list(to->name());
            break;
        case Wsk_sfilemeld::no_common:
            no_common_ancestor = true;
            contents_state = conflict;
            b.add_to_chg_list(to->name());
            break;
        // Every other merge result is a conflict and also counts as a change in the destination.
        default:
            contents_state = conflict;
            b.add_to_chg_list(to->name());
            break;
        }
    }
    t->checked_out_status(to.get(), from.get());
    if (to->unresolved)
        b.add_to_unresolved_list(to->name());
    if (from->unresolved)
        b.add_from_unresolved_list(from->name());
    // Must follow the code that sets the unresolved flags, as the conflicts files are compared
    // with them.
    update_conflicts_entry(t, to.get(), false);
    update_conflicts_entry(t, from.get(), true);
    return nullptr;
}

// Brings the conflicts file of one side in line with the view. Unresolved but not listed adds the
// name, listed but resolved removes it, and the two agreeing cases do nothing. A preview records
// the change in the block lists but leaves the file alone.
void Wsk_file::update_conflicts_entry(Wsk_transaction *t, Wsk_ws_file *view, bool source)
{
    const char *name = view->name();
    if (!name)
        return;
    bool listed = t->conflicts(source).count(name) > 0;
    Wsk_blocks &b = t->blocks();
    Wsk_workspace *ws = source ? t->source() : t->destination();
    if (!view->unresolved && listed) {
        if (source)
            b.add_from_conflict_remove_list(name);
        else
            b.add_to_conflict_remove_list(name);
        if (!t->preview())
            if (Wsk_errp e = ws->remove_conflict(name))
                e->print();
    } else if (view->unresolved && !listed) {
        if (source)
            b.add_from_conflict_add_list(name);
        else
            b.add_to_conflict_add_list(name);
        if (!t->preview())
            if (Wsk_errp e = ws->add_conflict(name))
                e->print();
    }
}

Wsk_errp Wsk_file::determine_name_state(Wsk_transaction *t)
{
    name_state = no_name;
    if (cross_type || !from->exists || !to->exists)
        return nullptr;
    // A pair matched as a rename skips this shortcut, so its names are examined even if the heads
    // are the same.
    if (!rename_matched) {
        if (Wsk_errp e = sfilemeld_quick_check(t))
            return e;
        if (quick == quick_same)
            return nullptr;
    }
    // Reuses the merge of the contents decision when there is one.
    if (Wsk_errp e = analyse(t, false))
        return e;
    Wsk_blocks &b = t->blocks();
    // State 1 is a rename in the source, which is to be carried over. State 2 is a rename only in
    // the destination, which is reported with name_state left at no_name. State 3 is a rename on
    // both sides, hence a conflict.
    switch (merge_->rename_state) {
    case 1:
        name_state = rename;
        b.add_from_name_chg_list(from->name());
        break;
    case 2:
        b.add_to_name_chg_list(to->name());
        t->count(t->get_name_chgd_in_to_only_msg());
        t->vstatus_printf(t->get_name_chgd_in_to_only_msg(), to->name());
        break;
    case 3:
        name_state = rename_conflict;
        b.add_from_name_chg_list(from->name());
        b.add_to_name_chg_list(to->name());
        break;
    default:
        break;
    }
    return nullptr;
}

// A pair with unchanged contents and name still has work when the name histories differ or one
// side's history is incomplete.
bool Wsk_file::has_action() const
{
    return contents_state != no_contents || name_state != no_name || nh_automerge || (to && to->nh_incomplete) ||
           (from && from->nh_incomplete);
}
