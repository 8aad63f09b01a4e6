/*
 * Checks the SmID, four 32-bit words of Snefru hash that identify a delta by its content: the text
 * that is hashed, which fields count, the printed and scanned form, the order, and its use as a
 * hash table key. Most expectations are built from the delta that sample() fills in. The last test
 * compares with fixed values for a stored s-file, so a change in the hashed text or the pass count
 * shows up even where the functions still agree with each other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sccs_fixture.h"
#include "snefru.h"
#include "wsk_sfile.h"
#include "wsk_smid.h"

namespace {

// Statistics and comment lines carry their own newline, as they do in the deltas the library
// writes; date and user do not.
void sample(Wsk_delta &d)
{
    d.stats = "00001/00000/00010\n";
    d.datetime = "98/12/16 10:20:30";
    d.user = "ann";
    d.comments = {"fix\n"};
    d.sid = "1.2";
    d.serial = 2;
    d.pred_serial = 1;
}

}  // namespace

TEST(Smid, HashedText)
{
    Wsk_delta d;
    sample(d);
    // A newline follows each part even if the part already ends in one, hence the blank lines
    // after the statistics and after the comment. An empty delta still gives the three newlines
    // that follow statistics, date and user.
    EXPECT_EQ(wsk_smid_text(d), "00001/00000/00010\n\n98/12/16 10:20:30\nann\nfix\n\n");
    Wsk_smid s = wsk_smid_of(d);
    std::uint32_t w[4];
    snefru("00001/00000/00010\n\n98/12/16 10:20:30\nann\nfix\n\n", w, 2);
    EXPECT_EQ(s, Wsk_smid(w[0], w[1], w[2], w[3]));
    Wsk_delta empty;
    EXPECT_EQ(wsk_smid_text(empty), "\n\n\n");
}

// SID and serials must not count, because they can be renumbered while the delta stays the same.
// Each case alters one field of a fresh sample, so no change carries over to the next.
TEST(Smid, WhatChangesIt)
{
    Wsk_delta orig;
    sample(orig);
    const Wsk_smid base = wsk_smid_of(orig);
    struct Case {
        const char *what;
        void (*apply)(Wsk_delta &);
        bool changes;
    };
    const Case cases[] = {
        {"SID", [](Wsk_delta &d) { d.sid = "1.7"; }, false},
        {"serials", [](Wsk_delta &d) { d.serial = 9, d.pred_serial = 4; }, false},
        {"MR lines", [](Wsk_delta &d) { d.mrs = {"MR123\n"}; }, false},
        {"type", [](Wsk_delta &d) { d.removed = true; }, false},
        {"include list", [](Wsk_delta &d) { d.include = {&d}; }, false},
        {"one comment character", [](Wsk_delta &d) { d.comments = {"fiy\n"}; }, true},
        {"user", [](Wsk_delta &d) { d.user = "bob"; }, true},
        {"one second", [](Wsk_delta &d) { d.datetime = "98/12/16 10:20:31"; }, true},
        {"statistics", [](Wsk_delta &d) { d.stats = "00002/00000/00010\n"; }, true},
        {"no comments", [](Wsk_delta &d) { d.comments.clear(); }, true},
    };
    for (const auto &c : cases) {
        Wsk_delta d;
        sample(d);
        c.apply(d);
        EXPECT_EQ(wsk_smid_of(d) != base, c.changes) << c.what;
    }
}

TEST(Smid, PrintScanCompare)
{
    Wsk_smid s(0x3f2a, 0, 0x9c1, 7);
    testing::internal::CaptureStdout();
    s.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SmID: 3f2a 0 9c1 7\n");
    // Four words of at most 8 hex digits, three blanks and the ending NUL need 36 bytes. Words are
    // printed without leading zeros.
    char buf[40];
    s.print(buf);
    EXPECT_STREQ(buf, "3f2a 0 9c1 7");

    char *mem = nullptr;
    std::size_t len = 0;
    FILE *f = open_memstream(&mem, &len);
    Wsk_smid big(0xffffffff, 0x80000000, 1, 0xdeadbeef);
    ASSERT_FALSE(big.print(f, "mem"));
    std::fclose(f);
    EXPECT_EQ(std::string(mem, len), "ffffffff 80000000 1 deadbeef");
    Wsk_smid back;
    // mem and len are valid once the stream is closed, which is why the fclose comes before any
    // reading. The buffer belongs to the test and is freed after the second scan has read it
    // through fmemopen.
    ASSERT_TRUE(back.scan(mem));
    EXPECT_TRUE(back.compare(big));
    f = fmemopen(mem, len, "r");
    Wsk_smid back2;
    ASSERT_TRUE(back2.scan(f));
    std::fclose(f);
    std::free(mem);
    EXPECT_TRUE(wsk_smid_equal(&back2, &big));
    EXPECT_FALSE(back.scan("1 2 3"));

    Wsk_smid *copy = big.copy();
    EXPECT_EQ(*copy, big);
    delete copy;
}

TEST(Smid, HashAndOrder)
{
    Wsk_smid s(0xffffffff, 2, 0, 0);
    // The sum wraps at 32 bits: 0xffffffff + 2 leaves 1.
    EXPECT_EQ(wsk_smid_hash(&s), 1u);
    Wsk_smid a(1, 5, 0, 0), b(1, 3, 0, 0), c(0x80000000, 0, 0, 0), z(0, 0, 0, 0);
    EXPECT_EQ(wsk_smid_cmp(&a, &a), 0);
    EXPECT_GT(wsk_smid_cmp(&a, &b), 0);
    EXPECT_LT(wsk_smid_cmp(&b, &a), 0);
    // The difference 0x80000000 - 0 is negative as a signed int, so c sorts before z although its
    // word is larger as an unsigned number. Callers may rely on the sign, not on unsigned order.
    EXPECT_LT(wsk_smid_cmp(&c, &z), 0);  // wrapped difference
}

TEST(Smid, HashTables)
{
    Wsk_smid k1(1, 2, 3, 4), k2(1, 2, 3, 4), k3(4, 3, 2, 1);
    Wsk_smid_int_hash ints;
    EXPECT_EQ(ints.insert(&k1, 7), 0);
    // k2 is another object with the same words as k1, so finding 7 shows that keys are compared by
    // value, not by address. A missing key gives 0, which a stored 0 could not be told from.
    EXPECT_EQ(ints.lookup(&k2), 7);
    EXPECT_EQ(ints.lookup(&k3), 0);
    EXPECT_EQ(ints.insert(&k2, 8), 1);
    char name[] = "a.c";
    Wsk_smid_str_hash strs;
    strs.insert(&k1, name);
    EXPECT_STREQ(strs.lookup(&k2), "a.c");
    {
        Wsk_smid_smidinfo_hash infos;
        auto *info = new Wsk_smidinfo;
        info->add_name(0, "a.c");
        info->add_name(0, "a.c");
        info->add_name(0, "b.c");
        info->add_name(1, "c.c");
        infos.insert(&k1, info);
        Wsk_smidinfo *found = infos.lookup(&k3);
        EXPECT_EQ(found, nullptr);
        found = infos.lookup(&k2);
        ASSERT_EQ(found, info);
        EXPECT_STREQ(found->first_name[0], "a.c");
        ASSERT_TRUE(found->more_names[0]);
        // The repeated "a.c" is dropped and the first name is held apart, so just "b.c" is left
        // here. Side 1 got a single name and has no list at all.
        EXPECT_EQ(found->more_names[0]->size(), 1u);
        EXPECT_FALSE(found->more_names[1]);
        std::unique_ptr<Wsk_smidinfo> copy(found->copy());
        EXPECT_STREQ(copy->first_name[1], "c.c");
        EXPECT_EQ((*copy->more_names[0])[0], (*found->more_names[0])[0]);
    }
    Wsk_delta d;
    sample(d);
    Wsk_smid *pooled = wsk_smid_from_delta(&d);
    EXPECT_EQ(*pooled, wsk_smid_of(d));
    EXPECT_EQ(Wsk_smid::heap()->record_size(), int(sizeof(Wsk_smid)));
    delete pooled;
}

// SmIDs of the deltas of a CSSC-made file whose dates and users were fixed afterwards.
TEST(Smid, GoldenFile)
{
    Wsk_sfile sf(LIBSCCS_TEST_DATA "/s.golden.c");
    ASSERT_FALSE(sf.buildtree(false, false));
    const std::pair<const char *, const char *> golden[] = {
        {"1.1", "a1490803 d0c95f7 944f3194 5ccf6173"},
        {"1.2", "a3a9f05c e0f2ea6b 9ac7d15d 7ba2bb83"},
        {"1.3", "fb3fd35e bd0f1657 9ccb8b53 c94a5b68"},
    };
    for (const auto &g : golden) {
        Wsk_delta *d = sf.delta_tree->find_delta(g.first);
        ASSERT_TRUE(d) << g.first;
        EXPECT_EQ(wsk_smid_of(*d).text(), g.second) << g.first;
    }
}

