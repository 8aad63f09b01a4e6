// The snapshot file's reading side and the misuse checks, on small files made by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <climits>
#include <unistd.h>

#include "libsnt_cat.h"
#include "wsk_snapmark.h"
#include "wsk_sndata.h"

namespace {
// A file in a directory of the test, removed with it.
class SnapmarkFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "snapmark-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/snap";
    }
    void TearDown() override
    {
        // The file goes first because rmdir() removes only an empty directory.
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a test opens it.
    void write(const std::string &text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string dir_, path_;
};
}  // namespace

// The first three texts fail for different reasons under one code: no line at all, no leading
// "VERSION", and no blank before a number. "VERSION 1 extra" is accepted because the number is
// read only up to the next non-digit.
TEST_F(SnapmarkFile, VersionLine)
{
    struct Case {
        const char *text;
        int code;  // 0: accepted
    } cases[] = {{"", 2008},           {"VERSON 1\n", 2008}, {"VERSION\n", 2008},
                 {"VERSION 2\n", 2046}, {"VERSION 1\n", 0},   {"VERSION 1 extra\n", 0}};
    for (const Case &c : cases) {
        write(c.text);
        Wsk_snapmark sm;
        sm.set_name(path_.c_str());
        Wsk_errp e = sm.read_header();
        EXPECT_EQ(e ? e->code() : 0, c.code) << c.text;
        if (c.code == 2046) {
            EXPECT_NE(std::string(e->message()).find("compatible with version 1, but the file is version 2"),
                      std::string::npos);
        }
        // A refused header leaves the stream open, so the close has real work in the failing cases
        // too.
        EXPECT_EQ(sm.close(), nullptr);
    }
}

TEST_F(SnapmarkFile, SignificantLinesAndTheHeaderWorkspace)
{
    // The root is resolved to an absolute path because read_header() takes the first significant
    // line as a workspace only when it starts with '/'.
    char root[PATH_MAX];
    ASSERT_NE(realpath(dir_.c_str(), root), nullptr);
    write("VERSION 1\n# Snapmark File\n#\n\n" + std::string(root) + "\n\n#sdata=01/02/03 04:05:06\n"
          "#leaf=1 2 3 4\nsrc/a.c (previously 1.2) 98/01/02 03:04:05 me 1 2 3 4 5 6 7 8\n#CS=0000000000000001\n");
    Wsk_snapmark sm;
    sm.set_name(path_.c_str());
    ASSERT_EQ(sm.read_header(), nullptr);
    ASSERT_NE(sm.ws(), nullptr);
    EXPECT_STREQ(sm.ws()->get_absname(), root);
    struct Expected {
        const char *begins;
        bool sdata, leaf;
    } lines[] = {{"#sdata=", true, false}, {"#leaf=", false, true}, {"src/a.c", false, false}};
    // The two '#' lines are returned although other comments are skipped, and each call clears the
    // flag that the previous line set.
    for (const Expected &x : lines) {
        const char *l = sm.getline();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(std::string(l).rfind(x.begins, 0), 0u) << l;
        EXPECT_EQ(sm.is(Wsk_snapmark::on_sdata_line), x.sdata) << l;
        EXPECT_EQ(sm.is(Wsk_snapmark::on_leaf_line), x.leaf) << l;
    }
    EXPECT_EQ(sm.getline(), nullptr);  // the checksum line is a comment
    EXPECT_FALSE(sm.is(Wsk_snapmark::on_sdata_line) || sm.is(Wsk_snapmark::on_leaf_line));
    EXPECT_EQ(sm.close(), nullptr);
}

// The first significant line has no leading '/', so read_header() seeks back to just after the
// version line and the entry is still there for read().
TEST_F(SnapmarkFile, WithoutAWorkspaceLineTheFirstEntryIsReadAgain)
{
    write("VERSION 1\n# header\nsrc/a.c (previously 1.2) 98/01/02 03:04:05 me 1 2 3 4 5 6 7 8\n");
    Wsk_snapmark sm;
    sm.set_name(path_.c_str());
    ASSERT_EQ(sm.read_header(), nullptr);
    EXPECT_EQ(sm.ws(), nullptr);
    std::unique_ptr<Wsk_sndata> entry;
    ASSERT_EQ(sm.read(entry), nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "src/a.c");
    // The text is taken up to the blank, so the closing parenthesis stays on it.
    EXPECT_EQ(entry->sid_text, "1.2)");
    ASSERT_EQ(sm.read(entry), nullptr);
    EXPECT_EQ(entry, nullptr);  // the end
    EXPECT_EQ(sm.close(), nullptr);
}

TEST_F(SnapmarkFile, UseBeforeOpening)
{
    Wsk_snapmark sm;
    sm.set_name(path_.c_str());
    // Starts non-null so that the check below shows read() clearing it even when it fails.
    std::unique_ptr<Wsk_sndata> entry = std::make_unique<Wsk_sndata>();
    Wsk_errp e = sm.read(entry);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), 5002);
    EXPECT_NE(std::string(e->message()).find(path_), std::string::npos);
    EXPECT_EQ(entry, nullptr);
    Wsk_sndata data;
    // write() checks for a stream before it makes the entry's text, while write_data() makes the
    // text first and fails in put(); both give the same code.
    Wsk_errp written = sm.write(data), copied = sm.write_data(data);
    for (const Wsk_errp *w : {&written, &copied}) {
        ASSERT_NE(*w, nullptr);
        EXPECT_EQ((*w)->code(), 5006);
    }
    // Closing with nothing open succeeds, also twice.
    EXPECT_EQ(sm.close(), nullptr);
    EXPECT_EQ(sm.close(), nullptr);
}

TEST_F(SnapmarkFile, PreviewWritesNothing)
{
    Wsk_snapmark sm;
    sm.set_flag(Wsk_snapmark::preview);
    sm.set_name(path_.c_str());
    Wsk_sndata data;
    // With preview set no stream is opened here, so close() finds nothing to do and the file must
    // not exist at the end.
    EXPECT_EQ(sm.write_header(nullptr), nullptr);
    EXPECT_EQ(sm.write_data(data), nullptr);
    EXPECT_EQ(sm.close(), nullptr);
    EXPECT_EQ(sm.write_cs(), nullptr);
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
}

TEST(SnapmarkCatalogue, NeedsNlspath)
{
    const char *old = std::getenv("NLSPATH");
    // Copied before unsetenv(), which may invalidate the pointer from getenv().
    const std::string saved = old ? old : "";
    unsetenv("NLSPATH");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(libsnt_init());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Set NLSPATH before opening catalogue file\n");
    // Set again only if it was set before, so an unset variable stays unset for later tests.
    if (old)
        setenv("NLSPATH", saved.c_str(), 1);
    libsnt_fini();
}
