/*
 * Exercises the hash tables of wsk_hash.h through their public calls: sizing and growth, ownership
 * of keys and values, chain order, string helpers, and the tables for directory names and
 * descriptors. Counting_hash boxes ints, so a test chooses a bucket by choosing the key, and its
 * delete hooks report into a Counts object that the test holds. The expected orders rest on two
 * rules: a new entry goes to the front of its chain, and growth moves a chain from its front. The
 * directory tests use real files in a temporary directory and probe descriptors with fcntl.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "wsk_hash.h"
#include "wsk_test_dir.h"

namespace {
// Keys and values are boxed ints; counts every destruction.
struct Counts {
    int keys = 0, values = 0;
};

class Counting_hash : public Wsk_hash {
public:
    // The hint of 50 gives 64 buckets, so small int keys land in the bucket of their own number.
    explicit Counting_hash(Counts *c, int hint = 50) : Wsk_hash(nullptr, hint), c_(c) {}
    // The entries must go here: once this destructor has finished, virtual calls no longer reach
    // key_delete and value_delete of this class.
    ~Counting_hash() override { delete_hash(); }
    int keys_equal(const void *a, const void *b) const override
    {
        return *static_cast<const int *>(a) == *static_cast<const int *>(b);
    }
    // The int is its own hash, which makes the bucket predictable: with mask 63, keys 0, 64 and
    // 128 all give index 0.
    int key_hash(const void *k) const override { return *static_cast<const int *>(k); }
    void key_delete(void *k) const override
    {
        // The hooks are const, so the tally lives outside the object and is reached through a
        // pointer.
        ++c_->keys;
        delete static_cast<int *>(k);
    }
    void value_delete(void *v) const override
    {
        ++c_->values;
        delete static_cast<int *>(v);
    }

private:
    // Not owned. It must outlive the table, because the destructor still counts through it.
    Counts *c_;
};

// F_GETFD changes nothing and fails on a number that is not an open descriptor.
bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1; }
}

TEST(Hash, SizeHintGivesBucketsMaskAndThreshold)
{
    struct Case {
        int hint, buckets, threshold;
    };
    // Buckets are the hint rounded up to a power of two, at least 1. The threshold is 80 percent
    // of the hint, not of the buckets, cut to an integer and at least 1: 50 gives 40, 3 gives 2.4
    // and so 2, 64 gives 51.2 and so 51, while 1 gives 0.8 and is raised to 1.
    const Case cases[] = {{50, 64, 40}, {0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {3, 4, 2}, {64, 64, 51}, {65, 128, 52}};
    for (const auto &c : cases) {
        Counts n;
        Counting_hash h(&n, c.hint);
        EXPECT_EQ(h.bucket_count(), c.buckets) << c.hint;
        EXPECT_EQ(h.index_mask(), c.buckets - 1) << c.hint;
        EXPECT_EQ(h.growth_threshold(), c.threshold) << c.hint;
        EXPECT_EQ(h.item_count(), 0);
    }
}

TEST(Hash, GrowsOncePastEightyPercentOfTheHint)
{
    Wsk_str_int_hash h;
    EXPECT_EQ(h.bucket_count(), 64);
    std::vector<std::string> keys;
    for (int i = 1; i <= 200; ++i) {
        keys.push_back("key" + std::to_string(i));
        ASSERT_EQ(h.insert(wsk_strdup(keys.back().c_str()), i), 0);
        // The insertion that finds more entries than the threshold grows the table. With threshold
        // 40 the 41st still fits and the 42nd finds 41 entries, so buckets and threshold double to
        // 128 and 80. The next steps come the same way at insertions 82 and 162.
        int expected_buckets = i <= 41 ? 64 : i <= 81 ? 128 : i <= 161 ? 256 : 512;
        ASSERT_EQ(h.bucket_count(), expected_buckets) << "after insertion " << i;
        if (i == 42) {
            EXPECT_EQ(h.growth_threshold(), 80);
            EXPECT_EQ(h.index_mask(), 127);
        }
    }
    EXPECT_EQ(h.item_count(), 200);
    // Three growths have relinked the entries by now, so this shows that none was lost or left in
    // a bucket where lookup would miss it.
    for (int i = 1; i <= 200; ++i)
        EXPECT_EQ(h.lookup(keys[i - 1].c_str()), i);
}

TEST(Hash, LookupOfAnAbsentKeyGivesTheDefault)
{
    // The default belongs to the table: 0 or the constructor argument for ints, null for strings,
    // and -1 for descriptors, since 0 would be a valid descriptor.
    Wsk_str_int_hash zero;
    Wsk_str_int_hash seven(7);
    Wsk_str_str_hash strs;
    Wsk_dirfd_cache fds(10);
    EXPECT_EQ(zero.lookup("nope"), 0);
    EXPECT_EQ(seven.lookup("nope"), 7);
    EXPECT_EQ(strs.lookup("nope"), nullptr);
    EXPECT_EQ(fds.lookup("/nope"), -1);
    EXPECT_FALSE(seven.contains("nope"));
}

TEST(Hash, InsertReplaceRemoveOwnership)
{
    // Declared outside the inner block so that the counts can be read after the table's destructor
    // has run.
    Counts n;
    {
        Counting_hash h(&n);
        EXPECT_EQ(h.insert(new int(1), new int(10)), 0);

        // Equal to the stored key in value but at another address, so a match here proves that
        // keys are compared through keys_equal.
        int *dup_key = new int(1), *dup_value = new int(11);
        EXPECT_EQ(h.insert(dup_key, dup_value), 1);  // refused: the caller keeps both
        EXPECT_EQ(*static_cast<int *>(h.lookup(dup_key)), 10);
        EXPECT_EQ(n.keys + n.values, 0);

        int *new_value = new int(12);
        EXPECT_EQ(h.replace(dup_key, new_value), 1);  // old value destroyed once, old key kept
        EXPECT_EQ(n.values, 1);
        EXPECT_EQ(n.keys, 0);
        EXPECT_EQ(h.lookup(dup_key), new_value);
        EXPECT_EQ(h.replace(dup_key, new_value), 1);  // the same value again is not destroyed
        EXPECT_EQ(n.values, 1);
        // The table kept its first key and refused 11, so both boxes still belong to the test.
        // Only new_value has passed to the table.
        delete dup_key;
        delete dup_value;

        EXPECT_EQ(h.replace(new int(2), new int(20)), 0);  // absent: entered
        EXPECT_EQ(h.insert(new int(3), nullptr), 0);       // null values are never destroyed
        EXPECT_EQ(h.item_count(), 3);

        // Probe keys may live on the stack: remove destroys the key the table holds, not the one
        // it is given.
        int two = 2, nine = 9;
        EXPECT_EQ(h.remove(&two), 1);
        EXPECT_EQ(n.keys, 1);
        // The first of these two was 10, destroyed by replace; the second is 20, removed with key
        // 2.
        EXPECT_EQ(n.values, 2);
        EXPECT_EQ(h.remove(&two), 0);
        EXPECT_EQ(h.remove(&nine), 0);
        EXPECT_EQ(h.item_count(), 2);
    }
    // The destructor destroyed the two remaining keys and the one non-null value.
    EXPECT_EQ(n.keys, 3);
    // Keys 1, 2 and 3 make three. The values are 10, 20 and 12, the last one going with key 1 in
    // the destructor.
    EXPECT_EQ(n.values, 3);
}

TEST(Hash, IterateSumsAndMayRemoveTheCurrentEntry)
{
    Counts n;
    Counting_hash h(&n);
    // Keys 0, 64 and 128 share bucket 0; 5 is alone.
    for (int k : {0, 64, 128, 5})
        h.insert(new int(k), new int(k + 1));
    // The callback is a lambda without captures passed as a plain function, so the table and the
    // record of visits travel through the user pointer.
    struct Ctx {
        Counting_hash *h;
        std::vector<int> seen;
    } ctx{&h, {}};
    int sum = h.iterate(
        [](void *k, void *v, void *u) {
            auto *c = static_cast<Ctx *>(u);
            int key = *static_cast<int *>(k);
            c->seen.push_back(key);
            // Key and value are both read before remove, which destroys the two boxes that k and v
            // point to. The walk in turn must not need the current entry after the callback
            // returns.
            int r = *static_cast<int *>(v);
            if (key != 5)
                c->h->remove(k);
            return r;
        },
        &ctx);
    // iterate adds up what the callback returns: 1 for key 0, 65 for 64, 129 for 128 and 6 for 5.
    EXPECT_EQ(sum, 1 + 65 + 129 + 6);
    EXPECT_EQ(ctx.seen, (std::vector<int>{128, 64, 0, 5}));  // front of chain first
    EXPECT_EQ(h.item_count(), 1);
    EXPECT_EQ(n.keys, 3);

    // Key 5 is the last one left, which brings both counts to 4. The destructor calls delete_hash
    // again later, so a repeated call has to work.
    h.delete_hash();
    EXPECT_EQ(h.item_count(), 0);
    EXPECT_EQ(n.keys, 4);
    EXPECT_EQ(n.values, 4);
    EXPECT_EQ(h.insert(new int(1), nullptr), 0);  // still usable
}

TEST(Hash, GrowthMovesChainsFrontFirst)
{
    // Hint 1: one bucket, threshold 1; the third insertion grows the table to 2 buckets.
    Counts n;
    Counting_hash h(&n, 1);
    for (int k : {2, 4, 1})
        h.insert(new int(k), nullptr);
    // The single chain was 1 4 2; moved front first, 1 goes to bucket 1 and 4 then 2 are
    // pushed on bucket 0, leaving 2 in front.
    std::vector<int> order;
    h.iterate(
        [](void *k, void *, void *u) {
            static_cast<std::vector<int> *>(u)->push_back(*static_cast<int *>(k));
            return 0;
        },
        &order);
    EXPECT_EQ(h.bucket_count(), 2);
    EXPECT_EQ(h.growth_threshold(), 2);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1}));
    // Thirty more keys make 33 entries. Threshold and buckets now double together through 4, 8 and
    // 16 to 32, and the last insertion finds 32 entries, which is not yet more than 32.
    for (int k = 10; k < 40; ++k)  // a small table grows in proportion, not on every insertion
        h.insert(new int(k), nullptr);
    EXPECT_EQ(h.bucket_count(), 32);
}

TEST(Hash, StringHashAndCompare)
{
    struct Case {
        const char *s;
        int hash;
    };
    // The hash is the sum of the bytes taken as signed chars, so order does not matter: abc and
    // cba both give 97 + 98 + 99 = 294. Byte 0xe9 counts as 233 - 256 = -23, and 0xff as -1, which
    // turns 97 into 96.
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"abc", 294},
        {"cba", 294},
        {"\xe9", -23},
        {"a\xff", 96},
        {"\x80\x80", -256},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wsk_str_hash(c.s), c.hash) << c.s;

    // A negative hash still selects a bucket and is found again.
    Wsk_str_int_hash h;
    // Two bytes of -23 sum to -46. Masking with 63 gives index 18, where a remainder would have
    // given a negative index.
    h.insert(wsk_strdup("\xe9\xe9"), 5);
    EXPECT_EQ(h.lookup("\xe9\xe9"), 5);
    EXPECT_EQ(h.remove("\xe9\xe9"), 1);

    // An array has its own address, so the comparison with the literal has to look at the text.
    // The result is 1 for equal, the reverse of strcmp, and two nulls count as equal.
    char x[] = "same";
    EXPECT_EQ(wsk_str_compare(x, x), 1);
    EXPECT_EQ(wsk_str_compare(x, "same"), 1);
    EXPECT_EQ(wsk_str_compare(x, "other"), 0);
    EXPECT_EQ(wsk_str_compare(nullptr, nullptr), 1);
    EXPECT_EQ(wsk_str_compare(x, nullptr), 0);
    EXPECT_EQ(wsk_str_compare(nullptr, x), 0);

    EXPECT_EQ(wsk_strdup(nullptr), nullptr);
    char *d = wsk_strdup("text");
    EXPECT_STREQ(d, "text");
    wsk_str_delete(d);
    wsk_str_delete(nullptr);

    // The null entry ends the array, as no length is passed. Both the strings and the malloc block
    // are handed over, and the test frees neither.
    auto **arr = static_cast<char **>(std::malloc(3 * sizeof(char *)));
    arr[0] = wsk_strdup("a");
    arr[1] = wsk_strdup("b");
    arr[2] = nullptr;
    wsk_char_array_free(arr);
    wsk_char_array_free(nullptr);
}

TEST(Hash, StringTables)
{
    Wsk_str_str_hash s;
    s.set("k", "v1");
    s.set("k", "v2");
    EXPECT_STREQ(s.lookup("k"), "v2");
    EXPECT_EQ(s.item_count(), 1);
    // insert returns 0, so the table now owns this key and remove disposes of it; the test must
    // not free it.
    char *key = wsk_strdup("k2");
    EXPECT_EQ(s.insert(key, wsk_strdup("x")), 0);
    EXPECT_EQ(s.remove("k2"), 1);

    Wsk_str_int_hash i;
    i.set("n", 3);
    i.set("n", 4);
    EXPECT_EQ(i.lookup("n"), 4);
    EXPECT_EQ(i.item_count(), 1);
}

TEST(DirHash, HoldsTheSccsNamesOfOneDirectory)
{
    Wsk_test_dir tmp("wsk_hash");
    const std::string &dir = tmp.str();
    // A name is held when it starts with a lower case s, p or x directly followed by a dot.
    // Nothing need follow the dot, so "s." counts, while "s", "sx.c" and "S.main.c" fail on one of
    // the two characters.
    for (const char *name : {"s.main.c", "p.main.c", "x.main.c", "s.", "main.c", "s", "sx.c", "q.main.c", "S.main.c"}) {
        int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    // Static because the hooks are lambdas without captures. They are set to zero by hand since
    // statics keep their values when the test is repeated in one process.
    static int starts, stops;
    starts = stops = 0;
    wsk_rddir_timing_hooks.start = [] { ++starts; };
    wsk_rddir_timing_hooks.stop = [] { ++stops; };
    {
        Wsk_dir_hash h(dir.c_str());
        EXPECT_STREQ(h.path(), dir.c_str());
        EXPECT_EQ(h.item_count(), 4);
        for (const char *name : {"s.main.c", "p.main.c", "x.main.c", "s."})
            EXPECT_EQ(h.lookup(name), 1) << name;
        for (const char *name : {"main.c", "s", "sx.c", "q.main.c", "S.main.c", ".", ".."})
            EXPECT_EQ(h.lookup(name), 0) << name;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    // The hooks are global, so they are cleared before another table is built here or in a later
    // test.
    wsk_rddir_timing_hooks = {};

    // A directory that cannot be found gives an empty table rather than a failure.
    Wsk_dir_hash missing((dir + "/none").c_str());
    EXPECT_EQ(missing.item_count(), 0);
    EXPECT_EQ(missing.lookup("s.main.c"), 0);
}

TEST(DirfdCache, ClosesTheOldestBeyondItsCapacity)
{
    Wsk_test_dir tmp("wsk_hash");
    const std::string &root = tmp.str();
    std::vector<std::string> dirs;
    for (int i = 0; i < 11; ++i) {
        dirs.push_back(root + "/d" + std::to_string(i));
        ASSERT_EQ(mkdir(dirs.back().c_str(), 0755), 0);
    }
    std::vector<int> fds;
    {
        Wsk_dirfd_cache cache(10);
        for (int i = 0; i < 10; ++i) {
            // Neither a descriptor nor one of the cache's own answers -1 and -2, so a call that
            // leaves fd alone is noticed.
            int fd = -99;
            EXPECT_EQ(cache.get_dir_fd(dirs[i].c_str(), &fd), nullptr);
            EXPECT_GE(fd, 0);
            fds.push_back(fd);
        }
        int again = -99;
        EXPECT_EQ(cache.get_dir_fd(dirs[3].c_str(), &again), nullptr);  // cached, not reopened
        EXPECT_EQ(again, fds[3]);
        EXPECT_EQ(cache.item_count(), 10);

        int eleventh = -99;
        EXPECT_EQ(cache.get_dir_fd(dirs[10].c_str(), &eleventh), nullptr);
        EXPECT_GE(eleventh, 0);
        // The number is closed and not in use again, so the eleventh directory was given a
        // different one. Had the oldest been closed before the new open, the system could have
        // handed out the same number and this check would fail.
        EXPECT_FALSE(fd_open(fds[0]));  // the oldest went
        EXPECT_EQ(cache.lookup(dirs[0].c_str()), -1);
        EXPECT_EQ(cache.item_count(), 10);
        for (int i = 1; i < 10; ++i)
            EXPECT_TRUE(fd_open(fds[i])) << i;
        fds.push_back(eleventh);
    }
    for (int i = 1; i < 11; ++i)
        EXPECT_FALSE(fd_open(fds[i])) << i;  // the destructor closed the rest
}

TEST(DirfdCache, MissingDirectoriesAreRememberedAsMinusTwo)
{
    Wsk_test_dir tmp("wsk_hash");
    const std::string &root = tmp.str();
    std::string file = root + "/plain";
    int f = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(f, 0);
    close(f);

    // Room for two entries, so the two missing paths fill it and the two real directories below
    // push them out.
    Wsk_dirfd_cache cache(2);
    for (const std::string &p : {root + "/absent", file + "/sub"}) {  // ENOENT, ENOTDIR
        int fd = 0;
        EXPECT_EQ(cache.get_dir_fd(p.c_str(), &fd), nullptr);
        // A missing directory is an answer, not an error: the call returns null and gives -2. In
        // lookup, -2 means known to be missing and -1 means not in the cache.
        EXPECT_EQ(fd, -2) << p;
        EXPECT_EQ(cache.lookup(p.c_str()), -2);
    }
    // Pushing both out of the cache closes nothing; a real descriptor survives.
    int keep = -1;
    EXPECT_EQ(cache.get_dir_fd(root.c_str(), &keep), nullptr);
    int other = -1;
    EXPECT_EQ(cache.get_dir_fd("/", &other), nullptr);
    EXPECT_EQ(cache.lookup((root + "/absent").c_str()), -1);
    EXPECT_EQ(cache.lookup((file + "/sub").c_str()), -1);
    EXPECT_TRUE(fd_open(keep));
    EXPECT_TRUE(fd_open(other));
}

TEST(DirfdCache, OtherOpenFailuresAreErrors)
{
    Wsk_test_dir tmp("wsk_hash");
    const std::string &root = tmp.str();
    std::string loop = root + "/loop";
    // The link names itself, so following it never reaches a directory.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);  // opening it fails with ELOOP

    Wsk_dirfd_cache cache(10);
    int fd = 0;
    Wsk_errp e = cache.get_dir_fd(loop.c_str(), &fd);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(e->code(), WSK_E_OPEN_READ);
    EXPECT_EQ(e->system_error(), ELOOP);
    std::string expected = "Open of \"" + loop + "\" for reading failed  (Error 1001) - " + std::strerror(ELOOP) +
                           "  (System error " + std::to_string(ELOOP) + ")\n";
    EXPECT_EQ(e->message(), expected);
    // With no entry left behind, a later call for the same path has to try the open again.
    EXPECT_EQ(cache.item_count(), 0);  // not remembered
}
