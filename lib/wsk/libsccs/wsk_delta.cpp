/*
 * Implements the delta of an s-file and the tree of deltas: comparing two deltas, writing one as
 * its s-file header lines, ordering them and finding them by SID or SmID. different() decides
 * whether deltas of two files are the same, leaving the comment lines to comments_differ(), which
 * forgives certain bookkeeping lines. The tree keeps its deltas in one array, linked by pointers,
 * and add_fake() can put an artificial root above the existing one, renumbering the deltas below
 * it.
 */
#include "wsk_delta.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "libsccs_cat.h"
#include "wsk_sfile.h"
#include "wsk_smid.h"

namespace {

const char uniq_prefix[] = "Keystow Uniquification:";
const char signature_prefix[] = "sfilemeld-signature:";
const char sdata_comment[] = "Morvane Keystow data about conflicts, renames, etc...\n";
const char fake_stats[] = "00000/00000/00000\n";
const char fake_datetime[] = "70/01/01 00:00:00";
const char fake_user[] = "Fake";

bool starts_with(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::size_t leading_uniq(const std::vector<std::string> &c)
{
    // Counts just the unbroken run at the start; such a line further down is treated as an
    // ordinary comment.
    std::size_t n = 0;
    while (n < c.size() && starts_with(c[n], uniq_prefix))
        ++n;
    return n;
}

// True when POS is the last line of C and starts with the signature prefix.
bool only_signature_left(const std::vector<std::string> &c, std::size_t pos)
{
    // The size test comes first, so c[pos] is not read when pos is already past the last line.
    return pos + 1 == c.size() && starts_with(c[pos], signature_prefix);
}

}  // namespace

// NODE must be a Wsk_delta, as the cast is unchecked. SID, serials and MR lines are left out, so a
// renumbered delta still counts as the same.
bool Wsk_delta::different(const Wsk_tree_node &node) const
{
    const auto &o = static_cast<const Wsk_delta &>(node);
    return datetime != o.datetime || removed != o.removed || stats != o.stats || user != o.user ||
           comments_differ(o);
}

bool Wsk_delta::comments_differ(const Wsk_delta &b) const
{
    const auto &ca = comments;
    const auto &cb = b.comments;
    std::size_t i = 0, j = 0;
    bool mismatch = false;
    // Uniquification lines get special treatment between two roots alone. If just one root has
    // them they are skipped: one line against none gives i = 1, j = 0, and comparing goes on from
    // there. If both have them, number and text must agree.
    if (root == this && b.root == &b) {
        i = leading_uniq(ca);
        j = leading_uniq(cb);
        if (i == j) {
            for (std::size_t k = 0; k < i; ++k)
                if (ca[k] != cb[k])
                    mismatch = true;
        } else if (i >= 1 && j >= 1) {
            mismatch = true;
        }
    }
    if (!mismatch) {
        while (i < ca.size() && j < cb.size()) {
            if (ca[i] != cb[j]) {
                mismatch = true;
                break;
            }
            ++i;
            ++j;
        }
    }
    if (!mismatch) {
        // One side may have a single extra line at its end if that is a signature. {"x"} against
        // {"x", signature} ends with i = j = 1 and counts as equal; two signatures that differ
        // were already a mismatch in the loop.
        if (i == ca.size() && (j == cb.size() || only_signature_left(cb, j)))
            return false;
        if (j == cb.size() && only_signature_left(ca, i))
            return false;
    }
    // Two deltas that both hold the internal data count as equal here whatever their remaining
    // comments say.
    return !(is_sdata() && b.is_sdata());
}

bool Wsk_delta::is_sdata() const
{
    return user == "Keystow" && !comments.empty() && comments[0] == sdata_comment;
}

bool Wsk_delta::has_uniquification() const
{
    for (const auto &c : comments)
        if (starts_with(c, uniq_prefix))
            return true;
    return false;
}

void Wsk_delta::make_fake()
{
    sid = "1.1";
    new_sid.clear();
    has_new_sid = false;
    stats = fake_stats;
    datetime = fake_datetime;
    // cmptm() reads the parsed time, not the datetime string, so both have to be set together.
    parse_date_to_tm(datetime.c_str(), &time);
    user = fake_user;
    comments.assign(1, libsccs_text(SCCS_FAKE_DELTA_COMMENT));
    mrs.clear();
    include.clear();
    exclude.clear();
    ignore.clear();
    removed = false;
    init_fake();
}

bool Wsk_delta::is_fake() const
{
    // The comment is not tested, since its text comes from libsccs_text() and not from a constant
    // here.
    return serial == 1 && stats == fake_stats && datetime == fake_datetime && user == fake_user;
}

// Writes the header lines in s-file order: statistics, delta, include, exclude and ignore lists,
// MRs, comments, end mark. Statistics, MRs and comments bring their own newline, so their formats
// have none. After the first error nothing more is written and that error is returned.
Wsk_errp Wsk_delta::write(FILE *f, const char *filename) const
{
    Wsk_errp e = fprintf_N_check(f, filename, "%cs %s", 1, stats.c_str());
    if (!e)
        e = fprintf_N_check(f, filename, "%cd %c %s %s %s %d %d\n", 1, removed ? 'R' : 'D',
                            current_sid().c_str(), datetime.c_str(), user.c_str(), serial,
                            pred_serial);
    const std::pair<char, const std::vector<Wsk_tree_node *> *> lists[] = {
        {'i', &include}, {'x', &exclude}, {'g', &ignore}};
    for (const auto &l : lists) {
        if (e || l.second->empty())
            continue;
        e = fprintf_N_check(f, filename, "%c%c", 1, l.first);
        for (const Wsk_tree_node *n : *l.second)
            if (!e)
                e = fprintf_N_check(f, filename, " %d", n->serial);
        if (!e)
            e = fputs_N_check("\n", f, filename);
    }
    for (const auto &m : mrs)
        if (!e)
            e = fprintf_N_check(f, filename, "%cm %s", 1, m.c_str());
    for (const auto &c : comments)
        if (!e)
            e = fprintf_N_check(f, filename, "%cc %s", 1, c.c_str());
    if (!e)
        e = fprintf_N_check(f, filename, "%ce\n", 1);
    return e;
}

void Wsk_delta::copy() const
{
    std::fputs(libsccs_text(SCCS_DELTA_COPY_CALLED), stderr);
    std::exit(10);
}

void Wsk_delta::print() const
{
    std::fputs(libsccs_text(SCCS_DELTA_PRINT_CALLED), stderr);
    std::exit(10);
}

void Wsk_delta::compare() const
{
    std::fputs(libsccs_text(SCCS_DELTA_COMPARE_CALLED), stderr);
    std::exit(10);
}

// Positive when B is the later one, so sorting with it puts the newest delta first. The first
// field that differs decides, from year down to second.
int cmptm(const Wsk_delta *a, const Wsk_delta *b)
{
    const std::tm &x = a->time, &y = b->time;
    // Compared, not subtracted: the fields of a damaged file may be any number.
    for (auto [u, v] : {std::pair{x.tm_year, y.tm_year}, std::pair{x.tm_mon, y.tm_mon}, std::pair{x.tm_mday, y.tm_mday},
                        std::pair{x.tm_hour, y.tm_hour}, std::pair{x.tm_min, y.tm_min}, std::pair{x.tm_sec, y.tm_sec}})
        if (u != v)
            return v > u ? 1 : -1;
    return 0;
}

int wsk_delta_cmp(const Wsk_delta *a, const Wsk_delta *b)
{
    if (int c = cmptm(a, b))
        return c;
    // Equal times are settled by the SmID, which depends on content and so gives the same order in
    // either file. Its difference is reduced to -1, 0 or 1.
    Wsk_smid sa = wsk_smid_of(*a), sb = wsk_smid_of(*b);
    int c = wsk_smid_cmp(&sa, &sb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Wsk_delta_tree::Wsk_delta_tree(int first)
{
    first_serial = first;
    // Slot 0 is kept for the fake root: for a first serial of 3 there are 5 slots, 0 to 4.
    slot_count = first + 2;
    slots_ = std::make_unique<Wsk_delta[]>(slot_count);
}

Wsk_tree_node *Wsk_delta_tree::add_fake()
{
    walktree(root, [](Wsk_tree_node *n) {
        auto *d = static_cast<Wsk_delta *>(n);
        if (d->from_other)
            return;
        ++d->serial;
        ++d->pred_serial;
        int r = 0, l = 0, b = 0, s = 0;
        if (std::sscanf(d->sid.c_str(), "%d.%d.%d.%d", &r, &l, &b, &s) >= 1 && r == 1) {
            char buf[64];
            if (b < 1)
                std::snprintf(buf, sizeof buf, "%d.%d", 1, l + 1);
            else
                std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", 1, l + 1, b, s);
            d->sid = buf;
        }
    });
    Wsk_delta *fake = &slots_[0];
    Wsk_tree_node *old_root = root;
    fake->make_fake();
    fake->first_child = old_root;
    fake->next_sibling = nullptr;
    if (old_root) {
        old_root->parent = fake;
        old_root->next_sibling = nullptr;
    }
    root = fake;
    return fake;
}

// The walk does not stop at a match, so of several deltas with this SID the last one visited is
// returned. A null SID or an empty tree gives null.
Wsk_delta *Wsk_delta_tree::find_delta(const char *sid) const
{
    if (!sid || !root)
        return nullptr;
    Wsk_delta *found = nullptr;
    walktree(root, [&](Wsk_tree_node *n) {
        auto *d = static_cast<Wsk_delta *>(n);
        if (d->sid == sid)
            found = d;
    });
    return found;
}

// Hashes each delta it visits, so a lookup costs a full pass over the tree.
Wsk_delta *Wsk_delta_tree::find_delta(const Wsk_smid &smid) const
{
    Wsk_delta *found = nullptr;
    walktree(root, [&](Wsk_tree_node *n) {
        auto *d = static_cast<Wsk_delta *>(n);
        if (wsk_smid_of(*d) == smid)
            found = d;
    });
    return found;
}

// Calls FN for each real root that has a peer, passing the root first, and stops as soon as FN
// returns true. False means that no call did, which includes the case of no paired roots.
bool Wsk_delta_tree::walk_roots(const std::function<bool(Wsk_delta *, Wsk_delta *)> &fn) const
{
    for (Wsk_tree_node *r = first_real_root; r; r = r->next_sibling)
        if (r->peer && fn(static_cast<Wsk_delta *>(r), static_cast<Wsk_delta *>(r->peer)))
            return true;
    return false;
}
