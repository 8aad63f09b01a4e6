// The allocator, the file table, table growth and the lint configuration of the core tables.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "ckalloc.h"
#include "lint_test_env.h"
#include "sym.h"
#include "types.h"

namespace {
class Support : public LintTest {};

TEST_F(Support, BlocksAreAlignedAndSized)
{
    struct Case {
        std::size_t length;
        std::size_t chunk;
    };
    // The lengths lie on both sides of the point where blocks per chunk drop from 10 to 1: 99
    // still gives 10, 100 gives 1. Length 0 must also yield an aligned pointer that is not null.
    for (Case c : {Case{0, 10}, Case{99, 10}, Case{100, 1}}) {
        SCOPED_TRACE(c.length);
        auto *p = static_cast<unsigned char *>(ckalloc(true, c.length));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(ckalloc_chunk_blocks(c.length), c.chunk);
        for (std::size_t i = 0; i < c.length; ++i)
            ASSERT_EQ(p[i], 0);
        // Writing the whole requested length shows that every byte of it is usable before the
        // block goes back.
        std::memset(p, 0xab, c.length);
        ckfree(p);
    }
}

TEST_F(Support, DoubleFreeIsHarmless)
{
    void *a = ckalloc(false, 40);
    ckfree(a);
    ckfree(a);
    // Had the second free queued the block again, both of these requests of the same size would
    // get it, and two owners would share one block.
    void *b = ckalloc(false, 40);
    void *c = ckalloc(false, 40);
    EXPECT_EQ(b, a);  // the block came back once
    EXPECT_NE(c, a);
    ckfree(b);
    ckfree(c);
}

TEST_F(Support, FileNames)
{
    // No file has been added yet, so 5 and -1 lie outside the table and give the placeholder. Row
    // 0 still has a name of its own, until the first fl_new_file takes that row.
    EXPECT_STREQ(fl_get_name(5), "<badfilename?>");
    EXPECT_STREQ(fl_get_short_name(-1), "<badfilename?>");
    EXPECT_STREQ(fl_get_name(0), "command line:");
    int a = fl_new_file("/no/such/a.c");
    EXPECT_EQ(a, 0);
    EXPECT_STREQ(fl_get_name(a), "/no/such/a.c");
    int h = fl_new_file("a.h");
    fl_row(h).realname = "inc/a.h";
    EXPECT_STREQ(fl_get_name(h), "a.h");  // a name that differs from its real name
    // A level above 0 and an includer make the row a header; fl_get_cfile then goes from row h to
    // its includer, row 0.
    fl_row(h).level = 1;
    fl_row(h).includer = a;
    EXPECT_EQ(fl_get_cfile(h), a);
    EXPECT_EQ(fl_is_hdr(h), 1);
    EXPECT_EQ(fl_is_hdr(9), 0);
}

TEST_F(Support, SystemHeaderSelection)
{
    int c = fl_new_file("a.c");
    auto header = [c](const char *real) {
        int h = fl_new_file(real);
        fl_row(h).level = 1;
        fl_row(h).includer = c;
        return h;
    };
    int sys = header("/usr/include/stdio.h"), mine = header("/home/me/inc/my.h");
    EXPECT_FALSE(fl_is_sys_hdr(c));
    EXPECT_TRUE(fl_is_sys_hdr(sys));
    // With no directory saved, a header under a home directory counts as a system header too.
    EXPECT_TRUE(fl_is_sys_hdr(mine));
    fl_save_sys_hdr_dir("/home/me");
    EXPECT_FALSE(fl_is_sys_hdr(mine));
    EXPECT_TRUE(fl_is_sys_hdr(sys));
    // "%user" swaps the two verdicts of the step before: my.h becomes a system header and stdio.h
    // stops being one.
    fl_save_sys_hdr_dir("%user");
    EXPECT_TRUE(fl_is_sys_hdr(mine));
    EXPECT_FALSE(fl_is_sys_hdr(sys));
    fl_save_sys_hdr_dir("%all");
    EXPECT_FALSE(fl_is_sys_hdr(sys));
    fl_save_sys_hdr_dir("no%/usr");
    EXPECT_TRUE(fl_is_sys_hdr(sys));
}

TEST_F(Support, ContextIsCutAtItsSize)
{
    std::string path = testing::TempDir() + "lint_context.c";
    // The file holds one line longer than the limit of 200 and a last line without a newline.
    std::ofstream(path) << "first\n" << std::string(300, 'x') << "\nlast";
    int row = fl_new_file(path.c_str());
    std::string text;
    const char *name;
    ASSERT_TRUE(fl_get_context(row, 2, 0, text, 200, &name));
    // A limit of 200 gives 199 characters, 198 of the line and the newline, which is kept even
    // when the line is cut.
    EXPECT_EQ(text, std::string(198, 'x') + "\n");
    // The 2 is the offset where the text starts: "first" without its first two characters is
    // "rst".
    ASSERT_TRUE(fl_get_context(row, 1, 2, text, 200, &name));
    EXPECT_EQ(text, "rst\n");
    ASSERT_TRUE(fl_get_context(row, 3, 0, text, 200, &name));
    EXPECT_EQ(text, "last\n");
    // A line past the end returns false, yet still leaves a lone newline in the text.
    EXPECT_FALSE(fl_get_context(row, 9, 0, text, 200, &name));
    EXPECT_EQ(text, "\n");
    std::remove(path.c_str());
}

TEST_F(Support, TablesDoubleAndClear)
{
    // The table starts full, in static storage that must not be passed to realloc or free. Growth
    // therefore has to copy the four elements to the heap, double 4 to 8 and clear the new half.
    static int initial[4] = {1, 2, 3, 4};
    Table_desc t{4, 4, sizeof(int), TD_ZERO, initial, "test table"};
    EXPECT_EQ(td_enlarge(&t, 5), 4);
    EXPECT_EQ(t.capacity, 8);
    auto *words = static_cast<int *>(t.storage);
    EXPECT_EQ(words[3], 4);
    EXPECT_EQ(words[7], 0);
    EXPECT_NE(t.storage, static_cast<void *>(initial));
    std::free(t.storage);
}

TEST_F(Support, InternedNames)
{
    const char *a = st_lookup("counter");
    EXPECT_EQ(st_lookup("counter"), a);
    // The length counts the terminating null: seven letters and the null make 8 and find the same
    // pointer, while 7 names a shorter string.
    EXPECT_EQ(st_nlookup("counter", 8), a);
    EXPECT_NE(st_nlookup("counter", 7), a);
}

TEST_F(Support, NodesCarryTheirCoordinate)
{
    ND1 *n = tr_newnode(ICON);
    EXPECT_EQ(n->coord.line, 0);
    t1free(n);
}

TEST_F(Support, InternalErrorBeforeAndAfterErrors)
{
    testing::internal::CaptureStderr();
    int status = 0;
    try {
        ac_cerror("bad dope[] OP %s\n", "x");
    } catch (const Lint_exit &e) {
        status = e.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "internal compiler error: bad dope[] OP x\n\n");
    EXPECT_EQ(status, 10);
    // Once an error is on record, the internal error prints nothing itself; the report gains the
    // line about previous errors instead of the out-of-memory text.
    msg_put_err_new(E_BAD_FLAG, "0", "s", "-Nq", nullptr);
    testing::internal::CaptureStderr();
    try {
        ac_cerr(E_OUT_OF_MEMORY);
    } catch (const Lint_exit &e) {
        status = e.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, 10);
    EXPECT_EQ(report(), "error: bad flag: -Nq\nerror: cannot recover from previous errors\n");
}
}
