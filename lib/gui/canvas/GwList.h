// Doubly linked lists of the canvas library: a list is named by any of its nodes.
#pragma once

class GwListNode {
public:
    explicit GwListNode(void *datum = nullptr) : data(datum) {}
    GwListNode(const GwListNode &) = delete;
    GwListNode &operator=(const GwListNode &) = delete;
    ~GwListNode() = default;

    GwListNode *getFirst();
    GwListNode *getLast();
    // Takes the node out; returns its successor, else its predecessor, else none.
    GwListNode *unlink();
    // unlink, then frees the node.
    GwListNode *remove();
    // Frees every node of the list, this one included.
    void destroy();
    GwListNode *insertAfter(GwListNode *where);
    GwListNode *insertBefore(GwListNode *where);
    GwListNode *dup();
    GwListNode *concat(GwListNode *other);
    GwListNode *find(void *datum);
    using Visit = int (*)(GwListNode *node, void *user);
    int traverse(Visit visit, void *user);
    int getNumElements();

    GwListNode *prev = nullptr;
    GwListNode *next = nullptr;
    void *data;
};

// A keyed datum with an optional clean-up, run only by this node's own destruction.
class GwKeyDataListNode : public GwListNode {
public:
    using Cleanup = void (*)(void *datum);
    GwKeyDataListNode(int k, void *datum, Cleanup c) : GwListNode(datum), key(k), cleanup(c) {}
    void destroyWithCleanup();

    int key;
    Cleanup cleanup;
};
