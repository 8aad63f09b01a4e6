/*
 * Prints delta trees, delta lists and serial maps for debugging. One function prints a single
 * delta, with a bit mask choosing the fields; the chain, tree and list dumps hand their mask on to
 * it, so a bit means the same in each of them. Trees are followed through first-child and
 * next-sibling links, whose nodes are cast back to deltas to reach the delta fields.
 */
#include "meld_dump.h"

#include <cstdio>

namespace {

// The cast is unchecked, so it holds only for nodes that really are deltas.
const Wsk_delta *as_delta(const Wsk_tree_node *n) { return static_cast<const Wsk_delta *>(n); }

void kid_line(const char *what, const Wsk_tree_node *n)
{
    if (n)
        std::fprintf(stderr, "%s: sid=%s serial=%d\n", what, as_delta(n)->sid.c_str(), n->serial);
}

}  // namespace

void printmap(const std::vector<Wsk_serial> &map, unsigned size)
{
    // SIZE is the last index, not a count: 2 prints entries 0 to 2. A shorter map ends the loop
    // early.
    for (unsigned i = 0; i <= size && i < map.size(); ++i) {
        const Wsk_serial &e = map[i];
        std::fprintf(stderr, "[%u]=%d%s%s ", i, e.new_serial, e.delta && e.delta->from_other ? "C" : "",
                     e.delta ? "D" : "");
    }
    std::fputc('\n', stderr);
}

void pnode(const Wsk_delta *d, unsigned mask)
{
    if (!d)
        return;
    if (mask & 0x2000)
        std::fprintf(stderr, "%s ", d->sfile ? d->sfile : "");
    if (mask & 0x1)
        std::fprintf(stderr, "%s", d->stats.c_str());
    // A parent with serial 0 is left out.
    if ((mask & 0x200) && d->parent && d->parent->serial)
        std::fprintf(stderr, "p=%s ", as_delta(d->parent)->sid.c_str());
    if (mask & 0x2)
        std::fprintf(stderr, "%s ", d->sid.c_str());
    if (mask & 0x4)
        std::fprintf(stderr, "%s ", d->datetime.c_str());
    if (mask & 0x8)
        std::fprintf(stderr, "%s ", d->user.c_str());
    if (mask & 0x10)
        std::fprintf(stderr, "%d ", d->serial);
    if (mask & 0x20)
        std::fprintf(stderr, "%d ", d->pred_serial);
    // 0x3e covers the bits 0x2 to 0x20. With only 0x1, 0x200 or 0x2000 set, the line stays open.
    if (mask & 0x3e)
        std::fputc('\n', stderr);
    const std::pair<unsigned, const std::vector<Wsk_tree_node *> *> lists[] = {{0x40, &d->include},
                                                                             {0x80, &d->exclude}};
    for (const auto &l : lists) {
        if (!(mask & l.first))
            continue;
        std::fputs(l.first == 0x40 ? "include: " : "exclude: ", stderr);
        for (const Wsk_tree_node *n : *l.second)
            std::fprintf(stderr, "%d ", n->serial);
        std::fputc('\n', stderr);
    }
    if (mask & 0x100)
        for (const auto &c : d->comments)
            std::fputs(c.c_str(), stderr);
    if (mask & 0x400)
        kid_line("kid", d->first_child);
    // Names only the last sibling in the chain, not those passed on the way.
    if ((mask & 0x800) && d->next_sibling) {
        const Wsk_tree_node *last = d->next_sibling;
        while (last->next_sibling)
            last = last->next_sibling;
        kid_line("branch", last);
    }
    if (mask & 0x4000)
        kid_line("branch", d->first_child);
}

// Follows first children only, so side branches do not appear.
void plinkedlist(const Wsk_delta *d, unsigned mask)
{
    for (; d; d = as_delta(d->first_child))
        pnode(d, mask);
}

// Goes down to the children before the siblings and recurses for both, so the siblings of the
// starting delta are printed too.
void ptree(const Wsk_delta *d, unsigned mask)
{
    if (!d)
        return;
    pnode(d, mask);
    if (d->first_child) {
        std::fputs("kid: ", stderr);
        ptree(as_delta(d->first_child), mask);
    }
    if (d->next_sibling) {
        std::fputs("sib: ", stderr);
        ptree(as_delta(d->next_sibling), mask);
    }
}

void ptree_indented(const Wsk_delta *d, int depth)
{
    for (; d; d = as_delta(d->next_sibling)) {
        std::fprintf(stderr, "%*s%s (%s) %s\n", depth, "", d->sid.c_str(),
                     d->from_other ? "tofile" : "fromfile", d->peer ? "Matched" : "");
        ptree_indented(as_delta(d->first_child), depth + 1);
    }
}

void ptime(const std::tm &t)
{
    // tm_year counts from 1900 and tm_mon from 0, so 98 and 11 print as 98/12, and year 100 prints
    // as 00.
    std::fprintf(stderr, "%02d/%02d/%02d %02d:%02d:%02d\n", t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
}

void plist(const std::vector<Wsk_delta *> &list, unsigned mask)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i])
            pnode(list[i], mask);
        else
            std::fprintf(stderr, "no entry at %zu\n", i);
    }
}

void pbranches(const Wsk_delta *d)
{
    walktree(const_cast<Wsk_delta *>(d), [](Wsk_tree_node *n) {
        // 0x603e is the s-file name (0x2000), the fields from SID to predecessor serial (0x3e) and
        // the first child (0x4000).
        if (n->first_child && n->first_child->next_sibling)
            pnode(as_delta(n), 0x603e);
    });
}

// With FIRST false a comma comes before the first SID too, so several calls can build one list. No
// newline is added.
void sidlist(const Wsk_delta *d, bool first)
{
    walktree(const_cast<Wsk_delta *>(d), [&first](Wsk_tree_node *n) {
        std::printf("%s%s", first ? "" : ",", as_delta(n)->sid.c_str());
        first = false;
    });
}
