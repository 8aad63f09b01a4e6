/*
 * Tests the circular doubly linked list, its string variant and the pooled heap from which list
 * elements and hash buckets are allocated. Intlist supplies the virtual hooks for boxed ints,
 * through which the list creates, copies, compares and frees data it knows only as void pointers.
 * ListTest compares the number of live pool elements before and after each of its tests, so a
 * leaked element fails the test that lost it. The heap tests delete and rebuild the shared element
 * heap, which requires that no pooled element is alive at that moment. Replaced global allocation
 * functions count how often the pool is bypassed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "wsk_hash.h"
#include "wsk_heap.h"
#include "wsk_list.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Global allocations are counted while global_news_counting is set.
namespace {
// Switched on just around the measured statements, since the test framework allocates through the
// same operator.
bool global_news_counting = false;
int global_news = 0;
}

void *operator new(std::size_t size)
{
    if (global_news_counting)
        ++global_news;
    // A request for zero bytes must still give a distinct non-null pointer, which malloc(0) does
    // not promise.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement operator new above takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
// The sized form has to be replaced too, because the compiler may call either one and both must
// match malloc.
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {
// A list of boxed ints that counts the list heads destroyed.
int intlists_destroyed = 0;

// A list that still has elements must be cleared before it is destroyed: delete_data is virtual,
// and when the base destructor runs the Intlist version can no longer be reached.
class Intlist : public Wsk_list {
public:
    ~Intlist() override { ++intlists_destroyed; }
    // Lets copy() build a head of the same class without knowing that class.
    Wsk_list *new_list() const override { return new Intlist; }
    void *create_data() const override { return new int(0); }
    void *copy_data(const void *d) const override { return new int(*static_cast<const int *>(d)); }
    void delete_data(void *d) const override { delete static_cast<int *>(d); }
    void print_data(const void *d) const override { std::fprintf(stderr, "%d\n", *static_cast<const int *>(d)); }
    // Tells equality, 1 or 0, and not an order, so it cannot serve as the function for sort.
    int compare_datas(const void *a, const void *b) const override
    {
        return *static_cast<const int *>(a) == *static_cast<const int *>(b);
    }

    void add(int v) { add_new_data(new int(v)); }
    std::vector<int> values() const
    {
        std::vector<int> out;
        // The elements form a ring, so a walk stops at end() and never meets a null link.
        for (const Wsk_listelem *e = first(); e != end(); e = e->next)
            out.push_back(*static_cast<const int *>(e->data));
        return out;
    }
    // Members for iterate_data / iterate_elem.
    void sum_into(void *d, int *sum) { *sum += *static_cast<int *>(d); }
    // The datum is read first, as delete_elem destroys both the datum and the element.
    // iterate_elem calls this with the element it stands on, so the walk must already know the
    // next one.
    void delete_if_odd(Wsk_listelem *e, int *deleted)
    {
        if (*static_cast<int *>(e->data) % 2) {
            delete_elem(e);
            ++*deleted;
        }
    }
};

std::vector<std::string> texts(const Wsk_strlist &l)
{
    std::vector<std::string> out;
    for (const Wsk_listelem *e = l.first(); e != l.end(); e = e->next)
        out.push_back(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "(null)");
    return out;
}

// Takes null items as well, which become elements with a null datum. The returned pointer owns the
// list.
Wsk_strlist_ptr strlist(std::initializer_list<const char *> items)
{
    Wsk_strlist_ptr l(new Wsk_strlist);
    for (const char *s : items)
        l->add_copy(s);
    return l;
}

// The class heap does not exist until a first element has been made, nor after its deletion; both
// cases count as 0.
int live_elems() { return Wsk_listelem::heap() ? Wsk_listelem::heap()->live_count() : 0; }

// Every test gives back every element it took.
class ListTest : public testing::Test {
protected:
    void SetUp() override { live_at_start_ = live_elems(); }
    // Runs after the test body has returned, so lists local to the test are already destroyed. The
    // comparison is with the number at the start because earlier tests may have left elements
    // alive.
    void TearDown() override { EXPECT_EQ(live_elems(), live_at_start_); }
    int live_at_start_ = 0;
};
}

TEST_F(ListTest, EmptyList)
{
    Intlist ints;
    Wsk_strlist strs;
    EXPECT_EQ(ints.count(), 0);
    EXPECT_EQ(ints.first(), ints.end());
    int calls = 0;
    ints.iterate([](void *, void *u) { ++*static_cast<int *>(u); }, &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ints.compare(&strs), 1);  // empty lists of any class are equal
    EXPECT_EQ(ints.compare(nullptr), 0);
    // The function for strings is harmless on ints here, because an empty list gives it nothing to
    // compare.
    ints.sort(wsk_strlist_compare);
    EXPECT_TRUE(ints.empty());
    // The copy is made through the base class but must be a Wsk_strlist again, which the cast
    // confirms.
    Wsk_list *c = strs.copy();
    EXPECT_NE(dynamic_cast<Wsk_strlist *>(c), nullptr);
    EXPECT_EQ(c->count(), 0);
    c->delete_wrapper();
    // The answer is null and not the list's end marker.
    EXPECT_EQ(ints.find_elem(nullptr), nullptr);
}

TEST_F(ListTest, InsertionsKeepOrderAndCount)
{
    Intlist l;
    l.add(2);
    // The steps give 1 2, then 1 2 4, 1 2 3 4, 1 2 3 4 5 and finally 1 15 2 3 4 5. Either
    // neighbour can thus be used as the anchor in the middle, at the front and at the end.
    auto *one = new Wsk_listelem(new int(1));
    l.insert_head(one);
    auto *four = new Wsk_listelem(new int(4));
    l.insert_tail(four);
    l.insert_before(four, new Wsk_listelem(new int(3)));
    l.insert_after(four, new Wsk_listelem(new int(5)));
    l.insert_after(one, new Wsk_listelem(new int(15)));
    EXPECT_EQ(l.values(), (std::vector<int>{1, 15, 2, 3, 4, 5}));
    EXPECT_EQ(l.count(), 6);
    EXPECT_EQ(*static_cast<int *>(l.last()->data), 5);

    int *made = static_cast<int *>(l.add_new_elem());  // datum from create_data
    EXPECT_EQ(*made, 0);
    EXPECT_EQ(l.last()->data, made);
    l.clear();
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.first(), l.end());
}

TEST_F(ListTest, RemoveOnlyCountsLinkedElements)
{
    Intlist l;
    l.add(1);
    l.add(2);
    Wsk_listelem *e = l.first();
    EXPECT_EQ(l.remove_elem(e), e);
    // Null links mark a removed element, while a new one points to itself. Both states count as
    // not linked, and removing such an element must leave the count alone.
    EXPECT_EQ(e->next, nullptr);
    EXPECT_EQ(e->prev, nullptr);
    EXPECT_EQ(l.count(), 1);
    EXPECT_EQ(l.remove_elem(e), e);  // not linked any more: nothing changes
    EXPECT_EQ(l.count(), 1);
    EXPECT_EQ(e->remove(), 0);

    auto *fresh = new Wsk_listelem(new int(9));  // points to itself: not linked
    EXPECT_EQ(fresh->next, fresh);
    EXPECT_EQ(l.remove_elem(fresh), fresh);
    EXPECT_EQ(l.count(), 1);

    l.insert_head(e);  // a removed element can be linked again
    EXPECT_EQ(l.values(), (std::vector<int>{1, 2}));
    // The call still destroys the element and its datum, which nothing else owns at this point.
    l.delete_elem(fresh);  // deleting an unlinked element leaves the list alone
    EXPECT_EQ(l.count(), 2);
    l.clear();
}

TEST_F(ListTest, CallbacksMayDeleteTheElementTheyAreGiven)
{
    struct Ctx {
        Intlist *list;
        std::vector<int> seen;
    };
    Intlist l;
    for (int i = 1; i <= 6; ++i)
        l.add(i);
    Ctx ctx{&l, {}};
    // iterate: delete every even datum while walking.
    l.iterate(
        [](void *d, void *u) {
            auto *c = static_cast<Ctx *>(u);
            int v = *static_cast<int *>(d);
            c->seen.push_back(v);
            // iterate hands over the datum alone, so the element is looked up first. The values 1
            // to 6 are distinct, so the lookup cannot hit another element.
            if (v % 2 == 0)
                c->list->delete_elem(c->list->find_elem(d));
        },
        &ctx);
    EXPECT_EQ(ctx.seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(l.values(), (std::vector<int>{1, 3, 5}));

    // iterate_elem with a member function that deletes odd elements: all go.
    int deleted = 0;
    l.iterate_elem(&Intlist::delete_if_odd, &deleted);
    // These are 1, 3 and 5, which the walk above had left.
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(l.empty());

    // Deleting the only element, and the last one, from inside the walk.
    l.add(7);
    l.iterate([](void *d, void *u) { auto *c = static_cast<Ctx *>(u); c->list->delete_elem(c->list->find_elem(d)); },
              &ctx);
    EXPECT_TRUE(l.empty());
}

TEST_F(ListTest, IterateOrAndIterateData)
{
    Intlist l;
    for (int v : {3, 0, 5, 7})
        l.add(v);
    std::vector<int> seen;
    int r = l.iterate_or(
        [](void *d, void *u) {
            int v = *static_cast<int *>(d);
            static_cast<std::vector<int> *>(u)->push_back(v);
            return v > 4 ? v : 0;
        },
        &seen);
    // The walk stops at the first result other than 0: 3 and 0 give 0, 5 gives 5, and 7 is not
    // visited.
    EXPECT_EQ(r, 5);
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 5}));
    EXPECT_EQ(l.iterate_or([](void *, void *) { return 0; }, nullptr), 0);

    int sum = 0;
    l.iterate_data(&Intlist::sum_into, &sum);
    // iterate_data does not stop early, so all four values count: 3 + 0 + 5 + 7.
    EXPECT_EQ(sum, 15);
    l.clear();
}

TEST_F(ListTest, StrlistFindsByText)
{
    auto l = strlist({"alpha", "beta", "gamma"});
    char other[] = "beta";
    Wsk_listelem *e = l->find_elem(other);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->data, static_cast<void *>(other));  // equal text, different address
    EXPECT_STREQ(Wsk_strlist::text(e), "beta");
    EXPECT_EQ(l->find_elem("delta"), nullptr);

    // A null datum is found only when asked for null.
    EXPECT_EQ(l->find_elem(nullptr), nullptr);
    // From here on the last datum is null, and the same search that failed above finds it.
    l->add_new_data(nullptr);
    EXPECT_EQ(l->find_elem(nullptr), l->last());
    EXPECT_EQ(l->find_elem("alpha"), l->first());
}

TEST_F(ListTest, SearchWantsExactlyOne)
{
    auto l = strlist({"a1", "b2", "c3"});
    // 2 for a matching first letter is no match; 1 for a matching last digit is.
    auto pred = [](void *d, const void *key) -> int {
        const char *s = static_cast<const char *>(d);
        const char *k = static_cast<const char *>(key);
        // With key "b9" the element b2 differs in the digit but shares the letter and yields 2,
        // which must not count as found. With "x3" the element c3 yields 1.
        if (s[1] == k[1])
            return 1;
        return s[0] == k[0] ? 2 : 0;
    };
    EXPECT_EQ(l->search_elem(pred, "b9"), nullptr);
    EXPECT_EQ(l->search(pred, "b9"), nullptr);
    EXPECT_STREQ(static_cast<const char *>(l->search(pred, "x3")), "c3");
    EXPECT_EQ(l->search_elem(pred, "x2"), l->first()->next);
}

TEST_F(ListTest, CompareCases)
{
    struct Case {
        std::initializer_list<const char *> a, b;
        int equal;
    };
    // Order and length both matter, and a null datum equals another null but no text.
    const Case cases[] = {
        {{"x", "y"}, {"x", "y"}, 1},
        {{"x", "y"}, {"y", "x"}, 0},
        {{"x"}, {"x", "y"}, 0},
        {{"x", nullptr}, {"x", nullptr}, 1},
        {{nullptr}, {"x"}, 0},
    };
    for (const auto &c : cases) {
        auto a = strlist(c.a);
        auto b = strlist(c.b);
        EXPECT_EQ(a->compare(b.get()), c.equal);
        EXPECT_EQ(a->compare(a.get()), 1);
    }
}

TEST_F(ListTest, SortByText)
{
    auto l = strlist({"pear", "apple", nullptr, "fig", "apple"});
    l->sort(wsk_strlist_compare);
    // Null sorts before any text, and equal texts are both kept.
    EXPECT_EQ(texts(*l), (std::vector<std::string>{"(null)", "apple", "apple", "fig", "pear"}));
    EXPECT_EQ(l->count(), 5);
    auto one = strlist({"only"});
    one->sort(wsk_strlist_compare);
    EXPECT_EQ(texts(*one), (std::vector<std::string>{"only"}));
}

TEST_F(ListTest, AppendMovesElementsAndDeletesTheOtherHead)
{
    Intlist l;
    l.add(1);
    // On the heap because append takes over the elements and then deletes this head.
    auto *other = new Intlist;
    other->add(2);
    other->add(3);
    int destroyed = intlists_destroyed;
    l.append(other);
    EXPECT_EQ(intlists_destroyed, destroyed + 1);
    EXPECT_EQ(l.values(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(l.count(), 3);

    l.append(new Intlist);  // empty: this list unchanged, the head still deleted
    EXPECT_EQ(intlists_destroyed, destroyed + 2);
    EXPECT_EQ(l.values(), (std::vector<int>{1, 2, 3}));

    Intlist empty;
    auto *more = new Intlist;
    more->add(4);
    // Here the receiving ring holds nothing but its own end marker, which is a separate case for
    // the splice.
    empty.append(more);
    EXPECT_EQ(empty.values(), (std::vector<int>{4}));
    empty.clear();
    l.clear();
}

TEST_F(ListTest, CopyIsDeepAndDeleteWrapperKeepsData)
{
    auto l = strlist({"one", nullptr, "three"});
    Wsk_list *c = l->copy();
    ASSERT_NE(dynamic_cast<Wsk_strlist *>(c), nullptr);
    EXPECT_EQ(c->compare(l.get()), 1);
    // Equal in text but at another address, so either list can free its strings without harming
    // the other.
    EXPECT_NE(c->first()->data, l->first()->data);
    EXPECT_EQ(c->first()->next->data, nullptr);

    // The list is passed for its copy_data hook, as an element does not know the type of its
    // datum. The copy is not linked anywhere, so delete_elem frees it and leaves the list as it
    // was.
    Wsk_listelem *e = l->first()->copy(*l);
    EXPECT_STREQ(static_cast<char *>(e->data), "one");
    EXPECT_NE(e->data, l->first()->data);
    l->delete_elem(e);

    // The addresses are saved first, because delete_wrapper destroys the head and the elements but
    // not the data, and nothing else would lead to them.
    std::vector<char *> data;
    for (Wsk_listelem *x = c->first(); x != c->end(); x = x->next)
        data.push_back(static_cast<char *>(x->data));
    c->delete_wrapper();
    EXPECT_STREQ(data[0], "one");  // still alive
    EXPECT_STREQ(data[2], "three");
    // The second pointer is null, which wsk_str_delete accepts.
    for (char *s : data)
        wsk_str_delete(s);
}

TEST_F(ListTest, ElementRingSplice)
{
    // Two free-standing rings: a-b and c-d; splicing c's ring in front of a gives a b c d.
    Wsk_listelem a, b, c, d;
    // A new element is a ring of one, so this makes the ring a b. The elements live on the stack
    // and do not touch the pool or its count.
    b.insert_after(&a);
    d.insert_after(&c);
    a.append(&c);
    std::vector<Wsk_listelem *> order;
    Wsk_listelem *e = &a;
    // Tested at the bottom because the walk begins and ends at the same element.
    do {
        order.push_back(e);
        e = e->next;
    } while (e != &a);
    EXPECT_EQ(order, (std::vector<Wsk_listelem *>{&a, &b, &c, &d}));
    // The backward link closes the ring as well; the forward walk alone would not show it.
    EXPECT_EQ(a.prev, &d);
}

TEST_F(ListTest, PrintWritesAddressAndText)
{
    auto l = strlist({"hello", nullptr});
    char buf[64];
    // One line is expected for two elements, so the null datum must print nothing.
    std::snprintf(buf, sizeof buf, "\t%lx hello\n",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(l->first()->data)));
    CaptureStderr();
    l->print();
    EXPECT_EQ(GetCapturedStderr(), buf);
}

// The pooled heap.

TEST(Heap, ReusesTheLastFreedRecordFirst)
{
    // The first wsk_heap_new creates the heap and stores it here; later calls find it and use it.
    Wsk_heap *heap = nullptr;
    void *a = wsk_heap_new(&heap, 40, 3);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->record_size(), 40);
    EXPECT_EQ(heap->records_per_block(), 3);
    void *b = wsk_heap_new(&heap, 40, 3);
    void *c = wsk_heap_new(&heap, 40, 3);
    // Records of one block lie side by side in ascending order, 40 bytes apart. After three of
    // them the block is used up and the fourth call needs another.
    EXPECT_EQ(static_cast<char *>(b) - static_cast<char *>(a), 40);
    EXPECT_EQ(static_cast<char *>(c) - static_cast<char *>(b), 40);
    void *d = wsk_heap_new(&heap, 40, 3);  // from a second block
    EXPECT_EQ(heap->live_count(), 4);
    std::set<void *> distinct{a, b, c, d};
    EXPECT_EQ(distinct.size(), 4u);

    wsk_heap_delete(heap, b);
    wsk_heap_delete(heap, d);
    EXPECT_EQ(heap->live_count(), 2);
    // The free records form a stack: b went in first and d second, so d comes out first. When both
    // are taken again, the next record is a fresh one.
    EXPECT_EQ(wsk_heap_new(&heap, 40, 3), d);
    EXPECT_EQ(wsk_heap_new(&heap, 40, 3), b);
    void *e = wsk_heap_new(&heap, 40, 3);
    EXPECT_EQ(distinct.count(e), 0u);
    EXPECT_EQ(heap->live_count(), 5);
    // Gives back the blocks together with the five records still in use, so none of them may be
    // touched afterwards.
    delete heap;

    wsk_heap_delete(nullptr, a);  // no heap: nothing
}

TEST(Heap, RecordsAreAlignedAndHoldAFreeLink)
{
    // Two bytes are too few for the link that a free record has to hold, so the heap must use
    // larger, aligned steps. Twenty-five records need three blocks of ten.
    Wsk_heap heap(2, 10);
    std::set<void *> seen;
    for (int i = 0; i < 25; ++i) {
        void *p = heap.allocate();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void *), 0u);
        EXPECT_TRUE(seen.insert(p).second);
    }
    // Freeing writes a link into each record, which would damage a neighbour if the records
    // overlapped.
    for (void *p : seen)
        heap.deallocate(p);
    EXPECT_EQ(heap.live_count(), 0);
}

TEST(Heap, ClassPoolsHoldFiveHundredRecordsABlock)
{
    auto *e = new Wsk_listelem;
    ASSERT_NE(Wsk_listelem::heap(), nullptr);
    EXPECT_EQ(Wsk_listelem::heap()->records_per_block(), 500);
    EXPECT_EQ(Wsk_listelem::heap()->record_size(), static_cast<int>(sizeof(Wsk_listelem)));
    delete e;
    Wsk_str_int_hash h;
    h.insert(wsk_strdup("k"), 1);
    ASSERT_NE(Wsk_hashbucket::heap(), nullptr);
    EXPECT_EQ(Wsk_hashbucket::heap()->records_per_block(), 500);

    // Every pooled class has a heap of its own.
    struct Record : Wsk_pooled<Record, 400> {
        int a[5];
    };
    auto *r = new Record;
    ASSERT_NE(Record::heap(), nullptr);
    EXPECT_NE(Record::heap(), Wsk_listelem::heap());
    EXPECT_EQ(Record::heap()->records_per_block(), 400);
    EXPECT_EQ(Record::heap()->record_size(), static_cast<int>(sizeof(Record)));
    EXPECT_EQ(Record::heap()->live_count(), 1);
    delete r;
    Record::delete_heap();
    EXPECT_EQ(Record::heap(), nullptr);
}

TEST(Heap, NoHeapSendsRecordsToTheGlobalAllocator)
{
    // The variable is looked at when the heap is created, so an existing heap must go first for it
    // to take effect.
    wsk_listelem_delete_heap();
    EXPECT_EQ(Wsk_listelem::heap(), nullptr);
    setenv("KEYSTOW_NO_HEAP", "", 1);  // any value, even empty
    auto *first = new Wsk_listelem;
    unsetenv("KEYSTOW_NO_HEAP");
    ASSERT_NE(Wsk_listelem::heap(), nullptr);
    // The variable is already unset, so the heap keeps the mode it was created with.
    EXPECT_TRUE(Wsk_listelem::heap()->pool_off());

    global_news = 0;
    // Counting starts before the list is made, and the total is still one per element. The head
    // therefore allocates nothing, and null data add nothing.
    global_news_counting = true;
    Wsk_strlist l;
    for (int i = 0; i < 5; ++i)
        l.add_new_data(nullptr);
    global_news_counting = false;
    EXPECT_EQ(global_news, 5);
    // Records from the global allocator are not part of the pool's count, although five elements
    // and first are alive.
    EXPECT_EQ(Wsk_listelem::heap()->live_count(), 0);

    // A record given back is not kept for reuse by the pool.
    delete first;
    auto *x = new Wsk_listelem;
    auto *y = new Wsk_listelem;
    EXPECT_NE(x, y);
    delete x;
    delete y;
    l.clear();

    // A heap made without the variable pools again.
    wsk_listelem_delete_heap();
    // Creates the heap and its first block before counting starts, so the five elements that
    // follow fit in that block and need no global allocation.
    delete new Wsk_listelem;
    global_news = 0;
    global_news_counting = true;
    for (int i = 0; i < 5; ++i)
        l.add_new_data(nullptr);
    global_news_counting = false;
    EXPECT_EQ(global_news, 0);
    EXPECT_FALSE(Wsk_listelem::heap()->pool_off());
    EXPECT_EQ(Wsk_listelem::heap()->live_count(), 5);
    l.clear();
    EXPECT_EQ(Wsk_listelem::heap()->live_count(), 0);
}

namespace {
// Inherits the operator new of Wsk_listelem, so creating one asks the element heap for a record
// larger than it hands out.
struct Bigger : Wsk_listelem {
    std::int64_t extra = 0;
};
}

TEST(HeapDeathTest, WrongRecordSizeAborts)
{
    // In this style the child process starts the program afresh and runs just this test. The death
    // statement therefore has to create the class heap itself before it asks for the wrong size.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    char expected[128];
    std::snprintf(expected, sizeof expected, "^Wsk_heap: cannot allocate %d byte node from heap of %d byte nodes\n$",
                  static_cast<int>(sizeof(Bigger)), static_cast<int>(sizeof(Wsk_listelem)));
    EXPECT_DEATH(
        {
            delete new Wsk_listelem;  // the class heap exists with the element size
            new Bigger;
        },
        expected);
}

#if defined(__SANITIZE_ADDRESS__)
// Let an impossible malloc return null under the address sanitizer too.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

TEST(HeapDeathTest, FailedBlockAllocationAborts)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block would take 2 to the power of 50 bytes, while the message names the record size of
    // 1 << 20. The pattern allows other lines before the message, since the address sanitizer may
    // print a warning first.
    EXPECT_DEATH({ Wsk_heap huge(1 << 20, 1 << 30); }, "(^|\n)Wsk_heap: cannot allocate 1048576 byte block\n$");
}
