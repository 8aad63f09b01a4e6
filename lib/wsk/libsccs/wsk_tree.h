// Generic trees of the s-file library: the delta tree of an s-file and the name-history tree
// of its data delta share this base.
//
// A tree keeps its nodes in slots addressed by serial: slot i holds the node of serial i for
// 1 <= i <= first_serial, slot 0 holds the fake root once one is added (otherwise it is the
// empty node above the file's root, serial 0), and the last slot (first_serial + 1) is a
// spare for one inserted node. A slot whose node has serial 0 is empty.
#pragma once
#include <functional>
#include <vector>

class Wsk_tree_node {
public:
    Wsk_tree_node() = default;
    Wsk_tree_node(const Wsk_tree_node &) = delete;
    Wsk_tree_node &operator=(const Wsk_tree_node &) = delete;
    virtual ~Wsk_tree_node() = default;

    // True when the two nodes do not match (are not the same delta or name).
    virtual bool different(const Wsk_tree_node &other) const = 0;
    // Turns this node into the fake common root of two unrelated trees.
    virtual void make_fake() = 0;

    // Appends CHILD at the end of the child list, sets its parent, clears its next sibling.
    void add_child(Wsk_tree_node *child);
    // Serial 1, predecessor 0, no parent, its own peer, fake flag.
    void init_fake();
    // In the include, exclude and ignore lists, an entry from the other file that has a peer
    // is replaced by its peer.
    void adjust_ieg_nodes();
    static void adjust_nodes(std::vector<Wsk_tree_node *> &list);
    // Matches the children of OTHER to the unmatched children of this node (recursively);
    // an unmatched child of OTHER is moved, with its subtree, under this node.
    void walk2(Wsk_tree_node *other, int &counter);

    Wsk_tree_node *parent = nullptr;  // predecessor; the empty slot-0 node above a file's root
    Wsk_tree_node *first_child = nullptr;
    Wsk_tree_node *next_sibling = nullptr;
    Wsk_tree_node *peer = nullptr;  // matching node of the other tree; a fake root is its own
    Wsk_tree_node *root = nullptr;  // real root above this node (assign_roots)
    // ^Ai, ^Ax and ^Ag serials as nodes (so renumbering needs no list rewriting); empty when
    // the delta has no such line.
    std::vector<Wsk_tree_node *> include;
    std::vector<Wsk_tree_node *> exclude;
    std::vector<Wsk_tree_node *> ignore;
    bool from_other = false;  // read from the second file of a comparison
    bool color = false;       // scratch mark of find_ancestor
    bool fake = false;
    int serial = 0;
    int pred_serial = 0;
};

class Wsk_tree {
public:
    Wsk_tree() = default;
    Wsk_tree(const Wsk_tree &) = delete;
    Wsk_tree &operator=(const Wsk_tree &) = delete;
    virtual ~Wsk_tree() = default;

    // The node in slot I (0 .. slot_count - 1), null outside.
    virtual Wsk_tree_node *ith_node(int i) = 0;
    // Puts a fake common root above the tree (renumbering as the derived tree needs);
    // returns it.
    virtual Wsk_tree_node *add_fake() = 0;

    void set_root(int serial) { root = ith_node(serial); }
    // Walks up from NODE while the parent exists, has a non-zero serial and is not fake.
    Wsk_tree_node *find_root(Wsk_tree_node *node) const;
    // Sets first_real_root (the root, or the fake root's first child), counts the real roots
    // along its sibling chain and sets every node's root field to the real root above it.
    void assign_roots();
    // Matches OTHER into this tree: afterwards this is the combined tree, every node of OTHER
    // being the peer of one of ours or part of a subtree grafted in. COUNTER counts matches;
    // MATCHED is set when some real root matched. Both trees need assign_roots first.
    void merge_trees(Wsk_tree &other, int &counter, bool &matched);
    // The nearest node on B's line of descent (B's peer's when it has one) that A descends
    // from (through parents and include lists); null when none.
    static Wsk_tree_node *find_ancestor(Wsk_tree_node *a, Wsk_tree_node *b);
    // The number of nodes reachable from the root (node_count is not updated; a merge
    // recounts the combined tree with it).
    int count_nodes() const;

    Wsk_tree_node *root = nullptr;
    Wsk_tree_node *leaf = nullptr;  // newest delta of the default line / current-name node
    Wsk_tree_node *first_real_root = nullptr;
    int node_count = 0;
    int first_serial = 0;  // the largest serial at reading time
    int slot_count = 0;    // first_serial + 2
    int real_roots = 0;
};

using Wsk_node_fn = std::function<void(Wsk_tree_node *)>;
using Wsk_node_pred = std::function<bool(Wsk_tree_node *)>;

// Pre-order over NODE, its first child's subtree, then its next siblings' subtrees.
void walktree(Wsk_tree_node *node, const Wsk_node_fn &fn);
// When NODE exists, has a non-zero serial and FN returns true for it: recurses into its
// parent and every node of its include list, and returns true; otherwise false.
bool walktree_backwards(Wsk_tree_node *node, const Wsk_node_pred &fn);
// Sets the colour of NODE to COLOR; true when it changed.
bool wsk_tree_set_color(Wsk_tree_node *node, bool color);
// True for an uncoloured node; for a coloured one false, after recording it in BEST when BEST
// is null or has a lower serial.
bool wsk_tree_test_color(Wsk_tree_node *node, Wsk_tree_node *&best);
