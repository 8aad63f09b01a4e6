/*
 * Implements the lists as rings in which the list's own head element closes the circle, so linking
 * and unlinking need no special case for an empty list or an end. The element methods change links
 * only; the list methods wrap them and keep the count in step, so elements of a list should be
 * moved through the list. Creating, copying, comparing and destroying data goes through the
 * virtual operations, which the string list at the end fills in with heap strings.
 */
#include "wsk_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wsk_hash.h"

void wsk_listelem_delete_heap() { Wsk_listelem::delete_heap(); }

// Overwrites this element's own links without unlinking it first, so it must not be in a ring
// already.
void Wsk_listelem::insert_after(Wsk_listelem *other)
{
    next = other->next;
    prev = other;
    other->next->prev = this;
    other->next = this;
}

// With this element as the head of a list holding x, and a ring a, b, the result is x, a, b. Every
// element of the ring comes along, so a foreign list head must be taken out of it beforehand.
void Wsk_listelem::append(Wsk_listelem *ring)
{
    Wsk_listelem *ring_last = ring->prev;
    Wsk_listelem *before = prev;
    before->next = ring;
    ring->prev = before;
    ring_last->next = this;
    prev = ring_last;
}

// The null links make a second call return 0, which lets remove_elem count each removal once.
int Wsk_listelem::remove()
{
    if (!linked())
        return 0;
    prev->next = next;
    next->prev = prev;
    next = prev = nullptr;
    return 1;
}

Wsk_listelem *Wsk_listelem::copy(const Wsk_list &owner) const
{
    return new Wsk_listelem(owner.copy_data(data));
}

Wsk_listelem *Wsk_list::create_elem() const { return new Wsk_listelem(create_data()); }

void *Wsk_list::add_new_elem()
{
    Wsk_listelem *e = create_elem();
    insert_tail(e);
    return e->data;
}

// Stores DATUM itself, not a copy; clear or delete_elem will later pass it to delete_data.
Wsk_listelem *Wsk_list::add_new_data(void *datum)
{
    auto *e = new Wsk_listelem(datum);
    insert_tail(e);
    return e;
}

Wsk_listelem *Wsk_list::add_new_copy(const void *datum)
{
    auto *e = new Wsk_listelem(copy_data(datum));
    insert_tail(e);
    return e;
}

// The virtual new_list gives the copy the same class, and that class's copy_data duplicates each
// datum; the caller owns the result.
Wsk_list *Wsk_list::copy() const
{
    Wsk_list *list = new_list();
    for (const Wsk_listelem *e = first(); e != end(); e = e->next)
        list->add_new_copy(e->data);
    return list;
}

void Wsk_list::insert_head(Wsk_listelem *elem)
{
    elem->insert_after(&head_);
    ++count_;
}

void Wsk_list::insert_tail(Wsk_listelem *elem)
{
    elem->insert_after(head_.prev);
    ++count_;
}

void Wsk_list::insert_before(Wsk_listelem *ref, Wsk_listelem *elem)
{
    elem->insert_after(ref->prev);
    ++count_;
}

void Wsk_list::insert_after(Wsk_listelem *ref, Wsk_listelem *elem)
{
    elem->insert_after(ref);
    ++count_;
}

// ELEM must belong to this list, since an element linked elsewhere would still lower this count.
// The element is not freed and goes back to the caller.
Wsk_listelem *Wsk_list::remove_elem(Wsk_listelem *elem)
{
    if (elem && elem->remove())
        --count_;
    return elem;
}

void Wsk_list::delete_elem(Wsk_listelem *elem)
{
    if (!elem)
        return;
    remove_elem(elem);
    delete_data(elem->data);
    delete elem;
}

// Frees the element but leaves its datum, for data that something else owns.
void Wsk_list::delete_elem_wrapper(Wsk_listelem *elem)
{
    if (!elem)
        return;
    remove_elem(elem);
    delete elem;
}

void Wsk_list::clear()
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        delete_elem(e);
    }
}

void Wsk_list::delete_wrapper()
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        delete_elem_wrapper(e);
    }
    delete this;
}

// OTHER must be a heap object, as its head is deleted even when it was empty. Its data are later
// destroyed by this list's delete_data, so both lists need the same kind of data.
void Wsk_list::append(Wsk_list *other)
{
    if (!other || other == this)
        return;
    if (other->count_ > 0) {
        Wsk_listelem *ring = other->head_.next;
        Wsk_listelem *ring_last = other->head_.prev;
        ring_last->next = ring;  // close the other ring without its head
        ring->prev = ring_last;
        head_.append(ring);
        count_ += other->count_;
        // The emptied head no longer reaches the moved elements when it is deleted below.
        other->head_.next = other->head_.prev = &other->head_;
        other->count_ = 0;
    }
    delete other;
}

void Wsk_list::iterate(iter_fn fn, void *user)
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        fn(e->data, user);
    }
}

// Stops at the first nonzero result and returns it: results 0, 0, 3 end the walk with 3.
int Wsk_list::iterate_or(iter_or_fn fn, void *user)
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        if (int r = fn(e->data, user))
            return r;
    }
    return 0;
}

// Only a comparison result of exactly 1 counts as a match, unlike compare, which accepts any
// nonzero result.
Wsk_listelem *Wsk_list::find_elem(const void *datum) const
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        if (compare_datas(e->data, datum) == 1)
            return e;
    }
    return nullptr;
}

Wsk_listelem *Wsk_list::search_elem(pred_fn pred, const void *key) const
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        if (pred(e->data, key) == 1)
            return e;
    }
    return nullptr;
}

// Null means no match or a match whose datum is null; search_elem tells them apart.
void *Wsk_list::search(pred_fn pred, const void *key) const
{
    Wsk_listelem *e = search_elem(pred, key);
    return e ? e->data : nullptr;
}

int Wsk_list::compare(const Wsk_list *other) const
{
    if (other == this)
        return 1;
    if (!other || other->count_ != count_)
        return 0;
    // Equal counts, checked above, keep b from running past its list's end. Order matters: a, b
    // differs from b, a.
    for (const Wsk_listelem *a = first(), *b = other->first(); a != end(); a = a->next, b = b->next)
        if (!compare_datas(a->data, b->data))
            return 0;
    return 1;
}

// Sorts an array of element pointers and relinks the same elements, so pointers to them stay
// valid. Elements are unlinked while CMP runs, so it may read their data but not their links; the
// order of equal elements is unspecified, as qsort is not stable.
void Wsk_list::sort(sort_fn cmp)
{
    if (count_ == 0)
        return;
    std::vector<Wsk_listelem *> elems;
    elems.reserve(static_cast<std::size_t>(count_));
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        elems.push_back(remove_elem(e));
    }
    std::qsort(elems.data(), elems.size(), sizeof(Wsk_listelem *), cmp);
    for (Wsk_listelem *e : elems)
        insert_tail(e);
}

void Wsk_list::print() const
{
    for (const Wsk_listelem *e = first(); e != end(); e = e->next)
        print_data(e->data);
}

void Wsk_list_clear_delete::operator()(Wsk_list *list) const
{
    // The list destructor leaves elements alone, so they must be cleared first.
    if (list) {
        list->clear();
        delete list;
    }
}

Wsk_list *Wsk_strlist::new_list() const { return new Wsk_strlist; }

// New string elements start with a null datum, so add_new_elem returns null for this class.
void *Wsk_strlist::create_data() const { return nullptr; }

void *Wsk_strlist::copy_data(const void *datum) const
{
    return wsk_strdup(static_cast<const char *>(datum));
}

void Wsk_strlist::delete_data(void *datum) const { wsk_str_delete(static_cast<char *>(datum)); }

void Wsk_strlist::print_data(const void *datum) const
{
    if (datum)
        std::fprintf(stderr, "\t%lx %s\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(datum)),
                     static_cast<const char *>(datum));
}

int Wsk_strlist::compare_datas(const void *a, const void *b) const
{
    return wsk_str_compare(static_cast<const char *>(a), static_cast<const char *>(b));
}

int wsk_strlist_compare(const void *elem_a, const void *elem_b)
{
    // qsort passes the address of an array slot, hence the extra dereference to reach the element.
    const char *a = static_cast<const char *>((*static_cast<Wsk_listelem *const *>(elem_a))->data);
    const char *b = static_cast<const char *>((*static_cast<Wsk_listelem *const *>(elem_b))->data);
    // A null against a string gives 0 - 1 = -1; two nulls give 0.
    if (!a || !b)
        return (a != nullptr) - (b != nullptr);
    return std::strcmp(a, b);
}
