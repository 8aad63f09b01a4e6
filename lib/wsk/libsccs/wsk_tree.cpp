/*
 * Matches two trees of nodes and joins them into one, and offers the walks that this and ancestor
 * searches rest on. merge_trees pairs real roots and lets walk2 pair their descendants level by
 * level; what finds no partner is relinked into the first tree, so the second is no longer intact
 * afterwards. Pairs point at each other through peer, which later lets list entries and ancestor
 * searches move from one tree to the other. Long chains are handled with explicit stacks.
 */
#include "wsk_tree.h"

// The child is not unlinked from its former parent, and its old sibling link is lost, so a caller
// walking that sibling chain must fetch the next node first.
void Wsk_tree_node::add_child(Wsk_tree_node *child)
{
    child->parent = this;
    child->next_sibling = nullptr;
    Wsk_tree_node **link = &first_child;
    while (*link)
        link = &(*link)->next_sibling;
    *link = child;
}

void Wsk_tree_node::init_fake()
{
    serial = 1;
    pred_serial = 0;
    parent = nullptr;
    peer = this;
    fake = true;
}

// Useful only once peers are set. A grafted node has no peer and stays in the list, since it is
// itself part of the combined tree.
void Wsk_tree_node::adjust_nodes(std::vector<Wsk_tree_node *> &list)
{
    for (auto &n : list)
        if (n && n->from_other && n->peer)
            n = n->peer;
}

void Wsk_tree_node::adjust_ieg_nodes()
{
    adjust_nodes(include);
    adjust_nodes(exclude);
    adjust_nodes(ignore);
}

// This node and OTHER must already be a matched pair; COUNTER grows only by the pairs found below
// them.
void Wsk_tree_node::walk2(Wsk_tree_node *other, int &counter)
{
    // A work list instead of recursion: long lines of deltas must not exhaust the stack.
    std::vector<std::pair<Wsk_tree_node *, Wsk_tree_node *>> work{{this, other}};
    while (!work.empty()) {
        auto [a, b] = work.back();
        work.pop_back();
        Wsk_tree_node *next = nullptr;
        for (Wsk_tree_node *c = b->first_child; c; c = next) {
            // Taken before add_child can clear it; otherwise the loop would end at the first
            // grafted child.
            next = c->next_sibling;
            if (c->peer)
                continue;
            Wsk_tree_node *match = nullptr;
            for (Wsk_tree_node *d = a->first_child; d; d = d->next_sibling) {
                // The peer test keeps pairs one to one, and from_other skips children grafted a
                // moment ago. If A has one child X and B has two equal ones, the first pairs with
                // X and the second is grafted.
                if (!d->peer && !d->from_other && !d->different(*c)) {
                    match = d;
                    break;
                }
            }
            if (match) {
                ++counter;
                match->peer = c;
                c->peer = match;
                work.emplace_back(match, c);
            } else {
                // The subtree moves along through its own child links and is not queued, so its
                // nodes stay without peers.
                a->add_child(c);
            }
        }
    }
}

Wsk_tree_node *Wsk_tree::find_root(Wsk_tree_node *node) const
{
    if (!node)
        return nullptr;
    while (node->parent && node->parent->serial != 0 && !node->parent->fake)
        node = node->parent;
    return node;
}

void Wsk_tree::assign_roots()
{
    real_roots = 0;
    first_real_root = nullptr;
    if (!root)
        return;
    first_real_root = root->fake ? root->first_child : root;
    if (root->fake)
        root->root = root;
    for (Wsk_tree_node *r = first_real_root; r; r = r->next_sibling) {
        ++real_roots;
        r->root = r;
        // Starts at the first child because walktree also follows siblings; starting at r would
        // run on into the other real roots.
        walktree(r->first_child, [r](Wsk_tree_node *n) { n->root = r; });
        if (!root->fake)
            break;  // a file's root has no siblings that belong to it
    }
}

void Wsk_tree::merge_trees(Wsk_tree &other, int &counter, bool &matched)
{
    if (root && other.root && root->fake && other.root->fake)
        ++counter;
    std::vector<Wsk_tree_node *> unmatched;
    Wsk_tree_node *next = nullptr;
    for (Wsk_tree_node *r = other.first_real_root; r; r = next) {
        next = other.root && other.root->fake ? r->next_sibling : nullptr;
        Wsk_tree_node *match = nullptr;
        for (Wsk_tree_node *q = first_real_root; q;
             q = root && root->fake ? q->next_sibling : nullptr) {
            if (!q->peer && !q->different(*r)) {
                match = q;
                break;
            }
        }
        if (match) {
            ++counter;
            match->peer = r;
            r->peer = match;
            matched = true;
            match->walk2(r, counter);
        } else {
            // Grafting waits until the loop is over, so that the search above sees only this
            // tree's own roots.
            unmatched.push_back(r);
        }
    }
    if (unmatched.empty())
        return;
    // A file's real root cannot take an unrelated root beside it, so both go under a fake one. If
    // the other tree already had a fake root, the new one is its counterpart and counts as a
    // match.
    if (!root->fake) {
        add_fake();
        ++node_count;
        if (other.root->fake)
            ++counter;
    }
    for (Wsk_tree_node *r : unmatched)
        root->add_child(r);
}

int Wsk_tree::count_nodes() const
{
    int n = 0;
    walktree(root, [&n](Wsk_tree_node *) { ++n; });
    return n;
}

// Colours must all be clear on entry. A counts as its own ancestor, so the result is A when both
// arguments are the same node.
Wsk_tree_node *Wsk_tree::find_ancestor(Wsk_tree_node *a, Wsk_tree_node *b)
{
    if (!a || !b)
        return nullptr;
    walktree_backwards(a, [](Wsk_tree_node *n) { return wsk_tree_set_color(n, true); });
    Wsk_tree_node *result = nullptr;
    for (Wsk_tree_node *n = b->peer ? b->peer : b; n; n = n->parent) {
        if (n->color) {
            result = n;
            break;
        }
    }
    // Starts from the same node and stops at already cleared ones, so it reaches exactly the nodes
    // coloured above and leaves the marks clear for the next search.
    walktree_backwards(a, [](Wsk_tree_node *n) { return wsk_tree_set_color(n, false); });
    return result;
}

void walktree(Wsk_tree_node *node, const Wsk_node_fn &fn)
{
    std::vector<Wsk_tree_node *> stack;
    if (node)
        stack.push_back(node);
    while (!stack.empty()) {
        Wsk_tree_node *n = stack.back();
        stack.pop_back();
        fn(n);
        // The sibling goes on first so that the child comes off first. Links are read after fn has
        // run, so fn must not destroy the node.
        if (n->next_sibling)
            stack.push_back(n->next_sibling);
        if (n->first_child)
            stack.push_back(n->first_child);
    }
}

// A false from fn prunes only that branch. Nodes reachable by several paths are visited again
// unless fn refuses them, as wsk_tree_set_color does.
bool walktree_backwards(Wsk_tree_node *node, const Wsk_node_pred &fn)
{
    if (!node || node->serial == 0 || !fn(node))
        return false;
    // Parent first, then the include list, as a recursion would; but on an explicit stack.
    std::vector<Wsk_tree_node *> stack;
    auto push_next = [&stack](Wsk_tree_node *n) {
        // Pushed in reverse, with the parent last: for parent 3 and includes 5 and 7, the walk
        // handles 3 and everything above it, then 5, then 7.
        for (auto it = n->include.rbegin(); it != n->include.rend(); ++it)
            stack.push_back(*it);
        stack.push_back(n->parent);
    };
    push_next(node);
    while (!stack.empty()) {
        Wsk_tree_node *n = stack.back();
        stack.pop_back();
        if (n && n->serial != 0 && fn(n))
            push_next(n);
    }
    return true;
}

bool wsk_tree_set_color(Wsk_tree_node *node, bool color)
{
    if (node->color == color)
        return false;
    node->color = color;
    return true;
}

// As a walktree_backwards predicate it stops each branch at its first coloured node, and BEST ends
// as the one with the highest serial.
bool wsk_tree_test_color(Wsk_tree_node *node, Wsk_tree_node *&best)
{
    if (!node->color)
        return true;
    if (!best || best->serial < node->serial)
        best = node;
    return false;
}
