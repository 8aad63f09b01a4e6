/*
 * Lays out the delta tree of an s-file as a grid of places joined by lines, a child one column
 * right of its parent and each further sibling starting a row lower. build_graph() picks the
 * start, and Placer::run() walks from there, settling a node after its children and later
 * siblings. Pending edits from the p-file take part in the walk like deltas. add_include_links()
 * and unmerged_places() then work on the finished layout, finding places by serial.
 */
#include "rlHistLayout.h"

#include <algorithm>

namespace {
// A delta of the tree, or a pending edit (an index into the p-file) after the delta it was got
// from, which then counts as that delta's last child.
struct Item {
    const Delta *delta = nullptr;
    int pending = -1;
    const Delta *owner = nullptr;
    explicit operator bool() const { return delta || pending >= 0; }
};

// One suspended step of the walk in run(), kept on a vector so that a long history cannot exhaust
// the call stack. stage is 0 on entry, 1 once the child is dealt with or pushed, 2 likewise for
// the sibling.
struct Frame {
    Frame(Item i, int parent) : item(i), parent_node(parent) {}
    Item item;
    int parent_node;
    int stage = 0;
    int node = -1;
    bool row0 = false;
    Item kid, sib;
    int kid_node = -1, sib_node = -1;
};

class Placer {
public:
    Placer(Sfile &file, bool show_removed) : file_(file), show_removed_(show_removed) {}
    Hist_layout run(Item start);

private:
    Item first_pending(const Delta *owner, std::size_t from) const;
    Item child(const Item &i) const;
    Item sibling(const Item &i) const;
    const Pfile *pending_entry(const Item &i) const;
    int deepest_column(Item start) const;
    int make_node(const Item &i);
    int settle(int node);
    bool occupied(int c, int r) const;
    void occupy(int c, int r);

    Sfile &file_;
    bool show_removed_;
    std::vector<Hist_place> made_;
    std::vector<int> order_;  // made nodes in placement order
    std::vector<Hist_link> links_;
    std::vector<std::vector<char>> cells_;  // occupancy per column, rows grown as needed
    int c_ = 0, r_ = 0, columns_ = 0, rows_ = 0;
};

Item Placer::first_pending(const Delta *owner, std::size_t from) const
{
    if (!owner || !owner->checked_out)
        return {};
    const auto &entries = file_.pfile();
    for (std::size_t i = from; i < entries.size(); ++i)
        if (entries[i].parent_sid == owner->sid)
            return {nullptr, static_cast<int>(i), owner};
    return {};
}

Item Placer::child(const Item &i) const
{
    if (!i.delta)
        return {};
    return i.delta->child ? Item{i.delta->child} : first_pending(i.delta, 0);
}

Item Placer::sibling(const Item &i) const
{
    if (!i.delta)
        return first_pending(i.owner, static_cast<std::size_t>(i.pending) + 1);
    // After the last real child the chain goes on with the parent's first pending edit, so a delta
    // with child 1.2 and one edit has both in the same column.
    return i.delta->sibling ? Item{i.delta->sibling} : first_pending(i.delta->parent, 0);
}

const Pfile *Placer::pending_entry(const Item &i) const
{
    const auto &entries = file_.pfile();
    if (!i.delta)
        return &entries[i.pending];
    const Delta *parent = i.delta->parent;
    if (i.delta->removed || !parent || !parent->checked_out)
        return nullptr;
    auto first = std::find_if(entries.begin(), entries.end(),
                              [&](const Pfile &p) { return p.parent_sid == parent->sid; });
    return Pfile::get_match(entries, static_cast<std::size_t>(first - entries.begin()), i.delta->sid);
}

// The highest column a node can take: a row of cells ends there.
int Placer::deepest_column(Item start) const
{
    int deepest = 0;
    std::vector<std::pair<Item, int>> todo{{start, 0}};
    while (!todo.empty()) {
        auto [item, column] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, column);
        if (Item k = child(item))
            todo.push_back({k, column + 1});
        if (Item s = sibling(item))
            todo.push_back({s, column});
    }
    return deepest;
}

// The place keeps pointers to the delta and the p-file entry, so it must not be used after they
// go. A pending edit gets serial 0, which find_serial() refuses.
int Placer::make_node(const Item &i)
{
    Hist_place p;
    p.pending = pending_entry(i);
    p.delta = i.delta;
    p.sid = i.delta ? i.delta->sid : p.pending->new_sid;
    p.serial = i.delta ? i.delta->serial : 0;
    p.removed = i.delta && i.delta->removed;
    made_.push_back(p);
    return static_cast<int>(made_.size()) - 1;
}

bool Placer::occupied(int c, int r) const
{
    return c < static_cast<int>(cells_.size()) && r < static_cast<int>(cells_[c].size()) && cells_[c][r];
}

void Placer::occupy(int c, int r)
{
    auto &column = cells_.at(c);
    if (r >= static_cast<int>(column.size()))
        column.resize(r + 1);
    column[r] = 1;
}

// Gives the node its cell (none for a hidden removed delta); the node or -1.
int Placer::settle(int node)
{
    // A hidden delta takes no cell, though its descendants keep their column; -1 tells run() to
    // draw no line to it.
    if (made_[node].removed && !show_removed_)
        return -1;
    if (occupied(c_, r_)) {
        // The node moves down to the first unmarked row of its column, and r_ stays there for what
        // is settled next.
        while (occupied(c_, r_))
            ++r_;
    } else {
        // Marks the row from this column up to the next taken cell: with columns 0 to 3 and column
        // 3 taken, a node in column 1 marks 1 and 2.
        for (int k = c_; k < static_cast<int>(cells_.size()) && !occupied(k, r_); ++k)
            occupy(k, r_);
    }
    rows_ = std::max(rows_, r_ + 1);
    columns_ = std::max(columns_, c_ + 1);
    made_[node].column = c_;
    made_[node].row = r_;
    order_.push_back(node);
    return node;
}

// Each delta's first child is placed (one column on), then its siblings (one row down), then
// the delta itself; the rows a collision adds stay for the deltas placed after it.
Hist_layout Placer::run(Item start)
{
    Hist_layout out;
    if (!start)
        return out;
    // occupy() reaches a column through at(), which throws beyond the end, so all columns must
    // exist before the walk.
    cells_.resize(deepest_column(start) + 1);
    std::vector<Frame> stack{Frame(start, -1)};
    int returned = -1;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.stage == 0) {
            f.node = make_node(f.item);
            f.row0 = r_ == 0;
            f.kid = child(f.item);
            f.stage = 1;
            if (f.kid) {
                ++c_;
                Frame next(f.kid, f.node);
                // push_back() may move the frames and leave f dangling, so the frame's state is
                // stored before it and the loop fetches the top again.
                stack.push_back(next);
                continue;
            }
        }
        if (f.stage == 1) {
            if (f.kid) {
                --c_;
                f.kid_node = returned;
            }
            f.sib = sibling(f.item);
            f.stage = 2;
            if (f.sib) {
                ++r_;
                Frame next(f.sib, f.parent_node);
                stack.push_back(next);
                continue;
            }
        }
        if (f.sib) {
            --r_;
            f.sib_node = returned;
        }
        // A node entered in row 0 is tried there again, whatever rows its branches used; other
        // nodes keep the rows added below them.
        if (f.row0)
            r_ = 0;
        if (f.kid && f.kid_node >= 0)
            links_.push_back({f.node, f.kid_node, hist_line_solid});
        // The line to a first child comes from its parent's frame, the line to a later sibling
        // from the frame of the sibling before it.
        if (f.sib && f.parent_node >= 0 && f.sib_node >= 0)
            links_.push_back({f.parent_node, f.sib_node, hist_line_solid});
        returned = settle(f.node);
        stack.pop_back();
    }
    // Lines from or to a hidden node go with it.
    std::vector<int> index(made_.size(), -1);
    // Places are numbered anew in placement order: with node 0 hidden and node 1 settled, index is
    // {-1, 0}, and a line from 0 to 1 is dropped.
    for (int node : order_) {
        index[node] = static_cast<int>(out.places.size());
        out.places.push_back(made_[node]);
    }
    for (const auto &l : links_)
        if (index[l.from] >= 0 && index[l.to] >= 0)
            out.links.push_back({index[l.from], index[l.to], l.style});
    out.columns = columns_;
    out.rows = rows_;
    return out;
}
}  // namespace

int Hist_layout::find_serial(int serial) const
{
    if (serial < 1)
        return -1;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i].serial == serial)
            return static_cast<int>(i);
    return -1;
}

Hist_layout build_graph(Sfile &file, bool show_removed)
{
    Delta_tree *tree = file.tree();
    if (!tree)
        return {};
    Delta *start = tree->get_nth_from_latest(history_depth);
    // Without such a delta the walk starts at the first child of entry 0; if that is null too,
    // run() returns an empty layout.
    if (!start)
        start = tree->entry(0).child;
    return Placer(file, show_removed).run(Item{start});
}

void add_include_links(Hist_layout &layout, Delta_tree &tree)
{
    for (int i = 1; i <= tree.Tree_size(); ++i) {
        const Delta &d = tree.entry(i);
        if (!d.serial)
            continue;
        for (int s : d.includes) {
            const int from = layout.find_serial(s), to = layout.find_serial(i);
            // An included delta that has no place, such as a hidden one, gets no line.
            if (from >= 0 && to >= 0)
                layout.links.push_back({from, to, hist_line_dashed});
        }
    }
}

std::vector<int> unmerged_places(const Hist_layout &layout, Delta_tree &tree)
{
    const int n = tree.Tree_size();
    std::vector<char> tip(n + 1);
    int count = 0;
    for (int s = 1; s <= n; ++s) {
        const Delta &d = tree.entry(s);
        if (!d.serial || d.removed || d.checked_out)
            continue;
        bool live_child = false;
        for (const Delta *c = d.child; c; c = c->sibling)
            live_child = live_child || !c->removed;
        if (!live_child) {
            tip[s] = 1;
            ++count;
        }
    }
    for (int s = 1; s <= n; ++s) {
        const Delta &d = tree.entry(s);
        if (!d.serial || d.removed)
            continue;
        // The range check guards the index into tip, and testing tip[x] keeps a delta included
        // twice from lowering count twice.
        for (int x : d.includes)
            if (x >= 1 && x <= n && tip[x]) {
                tip[x] = 0;
                --count;
            }
    }
    std::vector<int> out;
    if (count <= 1)
        return out;
    for (int s = 1; s <= n; ++s)
        if (tip[s])
            if (int at = layout.find_serial(s); at >= 0)
                out.push_back(at);
    return out;
}
