// Circular doubly linked lists of untyped data. A list head sits in the ring of its
// elements; a derived list class says through six virtual operations how its data are
// made, copied, destroyed, printed and compared. Elements come from a pooled heap.
//
// Walking a list by hand:
//     for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) ... e->data ...
#pragma once
#include <cstddef>
#include <memory>

#include "wsk_heap.h"

class Wsk_list;

// Keeps a template argument out of deduction.
template <class T> struct Wsk_same { using type = T; };

class Wsk_listelem : public Wsk_pooled<Wsk_listelem, 500> {
public:
    Wsk_listelem() : next(this), prev(this) {}
    explicit Wsk_listelem(void *datum) : next(this), prev(this), data(datum) {}

    // Links this element after OTHER.
    void insert_after(Wsk_listelem *other);
    // Splices the ring that RING belongs to in front of this element, in ring order.
    void append(Wsk_listelem *ring);
    // Unlinks this element (both links become null): 1, or 0 when it was not linked.
    int remove();
    bool linked() const { return next && next != this; }
    // A new unlinked element holding OWNER's copy_data of this datum.
    Wsk_listelem *copy(const Wsk_list &owner) const;

    Wsk_listelem *next;
    Wsk_listelem *prev;
    void *data = nullptr;
};

// Destroys the element heap; elements still handed out are abandoned.
void wsk_listelem_delete_heap();

class Wsk_list {
public:
    using iter_fn = void (*)(void *datum, void *user);
    using iter_or_fn = int (*)(void *datum, void *user);
    using pred_fn = int (*)(void *datum, const void *key);
    using sort_fn = int (*)(const void *elem_a, const void *elem_b);  // Wsk_listelem ** each

    Wsk_list() = default;
    Wsk_list(const Wsk_list &) = delete;
    Wsk_list &operator=(const Wsk_list &) = delete;
    // Leaves the elements alone, as the element heap may already be gone: clear() or
    // delete_wrapper() a list that is done with (or hold it in a Wsk_list_ptr).
    virtual ~Wsk_list() = default;

    // The data operations of the derived class.
    virtual Wsk_list *new_list() const = 0;  // a new empty list of the same class
    virtual void *create_data() const = 0;
    virtual void *copy_data(const void *datum) const = 0;
    virtual void delete_data(void *datum) const = 0;
    virtual void print_data(const void *datum) const = 0;
    virtual int compare_datas(const void *a, const void *b) const = 0;  // 1 when equal

    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    Wsk_listelem *first() const { return head_.next; }  // end() when empty
    Wsk_listelem *last() const { return head_.prev; }   // end() when empty
    const Wsk_listelem *end() const { return &head_; }

    Wsk_listelem *create_elem() const;
    void *add_new_elem();
    Wsk_listelem *add_new_data(void *datum);
    Wsk_listelem *add_new_copy(const void *datum);
    Wsk_list *copy() const;

    void insert_head(Wsk_listelem *elem);
    void insert_tail(Wsk_listelem *elem);
    void insert_before(Wsk_listelem *ref, Wsk_listelem *elem);
    void insert_after(Wsk_listelem *ref, Wsk_listelem *elem);
    Wsk_listelem *remove_elem(Wsk_listelem *elem);
    void delete_elem(Wsk_listelem *elem);
    void delete_elem_wrapper(Wsk_listelem *elem);
    void clear();
    // Frees every element and then this list head (delete this); the data survive.
    void delete_wrapper();
    // Moves OTHER's elements to the end of this list and deletes the OTHER head.
    void append(Wsk_list *other);

    // Walks read the next element first: a callback may remove or delete the element it
    // was given (no other).
    void iterate(iter_fn fn, void *user);
    int iterate_or(iter_or_fn fn, void *user);
    template <class L, class A>
    void iterate_data(void (L::*fn)(void *datum, A arg), typename Wsk_same<A>::type arg);
    template <class L, class A>
    void iterate_elem(void (L::*fn)(Wsk_listelem *elem, A arg), typename Wsk_same<A>::type arg);
    Wsk_listelem *find_elem(const void *datum) const;
    Wsk_listelem *search_elem(pred_fn pred, const void *key) const;
    void *search(pred_fn pred, const void *key) const;
    int compare(const Wsk_list *other) const;
    void sort(sort_fn cmp);
    void print() const;

private:
    Wsk_listelem head_;
    int count_ = 0;
};

template <class L, class A>
void Wsk_list::iterate_data(void (L::*fn)(void *datum, A arg), typename Wsk_same<A>::type arg)
{
    L *self = static_cast<L *>(this);
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        (self->*fn)(e->data, arg);
    }
}

template <class L, class A>
void Wsk_list::iterate_elem(void (L::*fn)(Wsk_listelem *elem, A arg), typename Wsk_same<A>::type arg)
{
    L *self = static_cast<L *>(this);
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        nx = e->next;
        (self->*fn)(e, arg);
    }
}

// A list of heap strings (malloc'd, see wsk_strdup); null data are allowed.
class Wsk_strlist : public Wsk_list {
public:
    Wsk_list *new_list() const override;
    void *create_data() const override;
    void *copy_data(const void *datum) const override;
    void delete_data(void *datum) const override;
    void print_data(const void *datum) const override;
    int compare_datas(const void *a, const void *b) const override;

    // Typed conveniences.
    Wsk_listelem *add_copy(const char *text) { return add_new_copy(text); }
    static const char *text(const Wsk_listelem *e) { return static_cast<const char *>(e->data); }
};

// Owns a list: clears it (destroying its data) and deletes it.
struct Wsk_list_clear_delete {
    void operator()(Wsk_list *list) const;
};
template <class L = Wsk_list> using Wsk_list_ptr = std::unique_ptr<L, Wsk_list_clear_delete>;
using Wsk_strlist_ptr = Wsk_list_ptr<Wsk_strlist>;

// Sort comparator for string lists: strcmp of the data (a null datum sorts first).
int wsk_strlist_compare(const void *elem_a, const void *elem_b);
