/*
 * Links, unlinks and walks doubly linked nodes. There is no separate list object: searching,
 * counting, copying and visiting first go back through prev to the first node, so they work from
 * whichever node the caller holds. Removing a node leaves its data alone; a clean-up runs solely
 * in destroyWithCleanup.
 */
#include "GwList.h"

GwListNode *GwListNode::getFirst()
{
    GwListNode *n = this;
    while (n->prev)
        n = n->prev;
    return n;
}

GwListNode *GwListNode::getLast()
{
    GwListNode *n = this;
    while (n->next)
        n = n->next;
    return n;
}

GwListNode *GwListNode::unlink()
{
    GwListNode *rest = next ? next : prev;
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    prev = next = nullptr;
    return rest;
}

GwListNode *GwListNode::remove()
{
    GwListNode *rest = unlink();
    delete this;
    return rest;
}

void GwListNode::destroy()
{
    GwListNode *n = this;
    // Started in the middle, this still frees both sides: from B in A-B-C, remove returns C, then
    // A, then null.
    while (n)
        n = n->remove();
}

GwListNode *GwListNode::insertAfter(GwListNode *where)
{
    if (!where)
        return this;
    // Old links are overwritten, so the node must be out of its former list first.
    prev = where;
    next = where->next;
    if (next)
        next->prev = this;
    where->next = this;
    return this;
}

GwListNode *GwListNode::insertBefore(GwListNode *where)
{
    if (!where)
        return this;
    next = where;
    prev = where->prev;
    if (prev)
        prev->next = this;
    where->prev = this;
    return this;
}

GwListNode *GwListNode::dup()
{
    GwListNode *first = nullptr, *last = nullptr;
    for (GwListNode *n = getFirst(); n; n = n->next) {
        // Only the data pointer is copied; both lists then refer to the same data.
        auto *copy = new GwListNode(n->data);
        last = last ? copy->insertAfter(last) : (first = copy);
    }
    return first;
}

GwListNode *GwListNode::concat(GwListNode *other)
{
    if (other) {
        GwListNode *last = getLast(), *head = other->getFirst();
        // The two must be different lists: joining a list to itself would make a ring that
        // getFirst never leaves.
        last->next = head;
        head->prev = last;
    }
    return getFirst();
}

GwListNode *GwListNode::find(void *datum)
{
    for (GwListNode *n = getFirst(); n; n = n->next)
        if (n->data == datum)
            return n;
    return nullptr;
}

int GwListNode::traverse(Visit visit, void *user)
{
    int result = 0;
    for (GwListNode *n = getFirst(); n;) {
        // Read before the visit, which may remove its own node. A result does not stop the walk;
        // the last one is returned.
        GwListNode *following = n->next;
        result = visit(n, user);
        n = following;
    }
    return result;
}

int GwListNode::getNumElements()
{
    int count = 0;
    for (GwListNode *n = getFirst(); n; n = n->next)
        ++count;
    return count;
}

void GwKeyDataListNode::destroyWithCleanup()
{
    if (cleanup)
        cleanup(data);
    cleanup = nullptr;
    data = nullptr;
    unlink();
    delete this;
}
