// Memory pool, size lists, release and the two printers.
#include "dag_template.h"
#include "dag_text.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <climits>
#include <cstring>
#include <map>
#include <regex>
#include <string>

namespace {

// Checks the pool allocator, the size lists it forgets on release, and the text printers for final
// and partial graphs. Every fixture test starts and ends with an empty pool, so the first request
// opens a new block and distances between returned pointers reveal how much each request took. The
// size tests add descriptors on top of that fixture. The printer tests capture stdout and replace
// node addresses with names, since addresses change from run to run. Running out of memory ends
// the process, so that case runs in a child.
struct Pool : testing::Test {
    void SetUp() override { ___kerlib_free_memory(); }
    void TearDown() override { ___kerlib_free_memory(); }
};

char *take(int n)
{
    return static_cast<char *>(___kerlib_allocate_memory(n));
}

// The size taken is n - n % 8 + 8, so a multiple of eight still grows: 8 takes 16, 20 takes 24 and
// 0 takes 8. All requests together stay far below one block, which keeps `a` and `b` adjacent.
TEST_F(Pool, RequestsRoundUpToTheNextMultipleOfEight)
{
    struct Case { int request, takes; };
    const Case cases[] = {{1, 8}, {8, 16}, {20, 24}, {0, 8}, {7, 8}, {15, 16}, {16, 24}};
    for (const Case &c : cases) {
        char *a = take(c.request);
        char *b = take(1);
        EXPECT_EQ(b - a, c.takes) << "request " << c.request;
    }
}

// A block is used only while the total stays below 100000; a request that would fill it exactly
// moves to a new one.
TEST_F(Pool, ARequestReachingTheBlockSizeStartsANewBlock)
{
    char *a = take(1);                      // 8 bytes used
    char *below = take(99976);              // 99984 more: 99992 used, still this block
    EXPECT_EQ(below, a + 8);
    char *fresh = take(0);                  // 8 more would make exactly 100000
    EXPECT_NE(fresh, below + 99984);
    // `malloc_usable_size` is only valid for a pointer that malloc returned, so this also relies
    // on `fresh` being the start of its block.
    EXPECT_GE(malloc_usable_size(fresh), static_cast<size_t>(DAG_POOL_BLOCK));   // offset 0
    EXPECT_EQ(take(1), fresh + 8);
}

// After rounding, 99992 becomes 100000, the smallest request here that cannot share a block.
TEST_F(Pool, ARequestOfABlockOrMoreGetsABlockOfItsOwn)
{
    for (int request : {99992, 100000, 250000}) {
        char *before = take(1);
        char *big = take(request);
        size_t n = static_cast<size_t>(request) - request % 8 + 8;
        EXPECT_GE(malloc_usable_size(big), n);
        // Fills the whole rounded size, so a later small request that overlapped it would show in
        // the last byte.
        std::memset(big, 0x5a, n);
        char *after = take(1);
        EXPECT_TRUE(after + 8 <= big || after >= big + n) << request;
        // The block used before the large request is not resumed afterwards.
        EXPECT_NE(after, before + 8);
        after[0] = 1;
        EXPECT_EQ(static_cast<unsigned char>(big[n - 1]), 0x5a);
    }
}

TEST_F(Pool, ReleasingAnEmptyPoolDoesNothing)
{
    ___kerlib_free_memory();
    ___kerlib_free_memory();
    char *a = take(1);
    EXPECT_EQ(take(1), a + 8);
}

void allocate_under_small_limit()
{
    rlimit lim;
    // Lowers the hard limit too, which an unprivileged process cannot raise again, so this may
    // only run in the death test's child.
    lim.rlim_cur = lim.rlim_max = 256L << 20;
    setrlimit(RLIMIT_AS, &lim);
    // INT_MAX rounds up to 2147483648, one more than an int can hold, so the size has to be
    // computed in a wider type.
    ___kerlib_allocate_memory(INT_MAX);
}

TEST(PoolDeathTest, FailedBlockIsReportedAndEndsTheProcess)
{
    // This style runs the test binary afresh for the child instead of continuing from a fork.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The pattern is matched against stderr, and its anchors allow no other output there.
    EXPECT_EXIT(allocate_under_small_limit(), testing::ExitedWithCode(255),
                "^DGETRF: cannot allocate 2147483648 bytes\n$");
}

struct Sizes : Pool {
    // A release writes nullptr into these descriptors, so they must outlive it. GoogleTest calls
    // TearDown before it destroys the fixture, which keeps that order.
    dagtest::Template t{3};

    int length(int op)
    {
        int n = 0;
        for (sizenode *s = t.ops[op].sizes; s; s = s->next)
            ++n;
        return n;
    }
};

// An equal head is returned as it is, but an equal entry further down is not found: 4x4, 2x2, 4x4
// leaves three entries.
TEST_F(Sizes, OnlyTheHeadIsCompared)
{
    sizenode *a = ___kerlib_addsize(&t.ops[0], 4, 4);
    EXPECT_EQ(___kerlib_addsize(&t.ops[0], 4, 4), a);
    EXPECT_EQ(length(0), 1);
    ___kerlib_addsize(&t.ops[1], 4, 4);
    ___kerlib_addsize(&t.ops[1], 2, 2);
    sizenode *h = ___kerlib_addsize(&t.ops[1], 4, 4);
    EXPECT_EQ(length(1), 3);
    EXPECT_EQ(t.ops[1].sizes, h);
    EXPECT_EQ(h->rows, 4);
    EXPECT_EQ(h->next->rows, 2);
    EXPECT_EQ(h->next->next->cols, 4);
    ___kerlib_addsize(&t.ops[2], 4, 4);
    EXPECT_EQ(___kerlib_addsize(&t.ops[2], 4, 5)->next->cols, 4);   // columns differ
}

// The count limits which descriptors are cleared directly: with 1, descriptor 0 loses its list and
// descriptor 1 keeps it.
TEST_F(Sizes, FreeingTheFinalGraphClearsTheFirstNDescriptors)
{
    sizenode outside{7, 7, nullptr};
    for (int n : {0, 1, 3}) {
        t.ops[0].sizes = &outside;       // not pushed here: only the count clears it
        t.ops[1].sizes = &outside;
        int count = n;
        ___kerlib_freefinaldag_(t.ops.data(), &count);
        EXPECT_EQ(t.ops[0].sizes, n >= 1 ? nullptr : &outside) << n;
        EXPECT_EQ(t.ops[1].sizes, n >= 2 ? nullptr : &outside) << n;
    }
    // No descriptor may still point at `outside` when this frame ends, even after a failed
    // expectation.
    t.ops[0].sizes = t.ops[1].sizes = nullptr;
}

TEST_F(Sizes, BothReleasesForgetPushedSizes)
{
    ___kerlib_addsize(&t.ops[0], 3, 3);
    ___kerlib_addsize(&t.ops[2], 1, 1);
    ___kerlib_free_memory();
    EXPECT_EQ(t.ops[0].sizes, nullptr);
    EXPECT_EQ(t.ops[2].sizes, nullptr);
    ___kerlib_addsize(&t.ops[2], 1, 1);
    // Even a count of zero clears descriptor 2, because pushed lists are remembered apart from the
    // count.
    int zero = 0;
    ___kerlib_freefinaldag_(t.ops.data(), &zero);
    EXPECT_EQ(t.ops[2].sizes, nullptr);
    sizenode *s = ___kerlib_addsize(&t.ops[2], 5, 6);       // a fresh list after release
    EXPECT_EQ(s->next, nullptr);
}

// Replaces every decimal address of a known node by its name; unknown numbers stay.
std::string relabel(std::string text, const std::map<intptr_t, std::string> &names)
{
    // Only numbers after these prefixes or a tab can be addresses, so rows, columns, tasks and
    // levels pass through unchanged.
    std::regex number("(NODE |PREVLEVEL |NEWNODE |\t)(-?[0-9]+)");
    std::string out;
    auto it = std::sregex_iterator(text.begin(), text.end(), number);
    size_t last = 0;
    for (; it != std::sregex_iterator(); ++it) {
        // Copies everything up to the number, its prefix included; the text after the last match
        // is added on return.
        out += text.substr(last, it->position(2) - last);
        intptr_t v = std::stoll((*it)[2]);
        auto n = names.find(v);
        out += n != names.end() ? n->second : std::string((*it)[2]);
        last = it->position(2) + it->length(2);
    }
    return out + text.substr(last);
}

intptr_t addr(const void *p)
{
    return reinterpret_cast<intptr_t>(p);
}

TEST_F(Pool, FinalGraphPrinter)
{
    finalnode a{}, b{};
    // The same predecessor twice has to print two lines, one per entry.
    finalnode *preds[2] = {&a, &a};
    a.row[0] = 3;
    a.col[0] = 4;
    a.task = 7;
    a.level = 2;
    a.next = &b;
    b.row[0] = -1;
    b.col[0] = -1;
    b.task = -2;
    b.npred = 2;
    b.pred = preds;
    testing::internal::CaptureStdout();
    ___kerlib_printdag(&a);
    std::string raw = testing::internal::GetCapturedStdout();
    EXPECT_NE(raw.find("*****NODE " + std::to_string(addr(&a)) + "*****\n"), std::string::npos);
    EXPECT_EQ(relabel(raw, {{addr(&a), "A"}, {addr(&b), "B"}}),
              "*****NODE A*****\nROW 3, COL 4\nTASK 7\nRecursion level 2\n"
              "*****NODE B*****\nROW -1, COL -1\nTASK -2\nRecursion level 0\n\tA\n\tA\n");
}

TEST_F(Pool, PartialGraphPrinter)
{
    dagnode a{}, b{};
    finalnode f{};
    dagnode *preds[1] = {&a};
    a.slot[0] = {0, 0, 1, 2, 3, 4, 0, 0};
    a.slot[1].op = -1;
    a.task = 5;
    a.newnode = &f;
    a.next = &b;
    // Slot 1 of this node has no terminator, yet one ROW line is expected: the printer shows slot
    // 0 only.
    b.slot[0] = {0, 0, 0, 0, 0, 0, 0, 0};
    b.task = 6;
    b.prevlevel = &a;
    b.npred = 1;
    b.pred = preds;
    testing::internal::CaptureStdout();
    ___kerlib_printpartialdag(&a);
    std::string raw = testing::internal::GetCapturedStdout();
    EXPECT_NE(raw.find("NEWNODE " + std::to_string(addr(&f)) + "\n"), std::string::npos);
    EXPECT_EQ(relabel(raw, {{addr(&a), "A"}, {addr(&b), "B"}, {addr(&f), "F"}}),
              "*****NODE A*****\nROW 1:3, COL 2:4\nTASK 5\nPREVLEVEL 0\nNEWNODE F\n"
              "*****NODE B*****\nROW 0:0, COL 0:0\nTASK 6\nPREVLEVEL A\nNEWNODE 0\n\tA\n");
}

TEST_F(Pool, NullListsPrintNothing)
{
    testing::internal::CaptureStdout();
    ___kerlib_printdag(nullptr);
    ___kerlib_printpartialdag(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
