// Path and string utilities: trimming, expansion, canonicalisation and splitting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DwPath.h"
#include "wsk_test_dir.h"

namespace {
std::string expand(const std::string &text)
{
    // The buffer holds DW_PATH_MAX bytes including the terminating NUL. A refused expansion comes
    // back as "<failed>", so it shows up as a plain mismatch in EXPECT_EQ.
    char out[DW_PATH_MAX];
    return DwExpandPath(text.c_str(), out, sizeof out) == 0 ? out : "<failed>";
}

std::string canonical(const std::string &text)
{
    char out[DW_PATH_MAX];
    return DwCanonicalizePath(text.c_str(), out);
}

std::string trimmed(const char *text)
{
    // NewStrNoWhite hands back a block that is released with std::free, so the text is copied out
    // first.
    char *t = NewStrNoWhite(text);
    std::string s = t;
    std::free(t);
    return s;
}

class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Later expectations lean on these values: HOME gives "~", V gives "/v", and U has to be
        // unset for "$U/x" to come back unchanged.
        DwCanonicalizeReset();
        ::setenv("HOME", "/home/tester", 1);
        ::setenv("V", "/v", 1);
        ::unsetenv("U");
    }
    Wsk_test_dir dir{"dwpath"};
};

TEST_F(PathTest, TrimExpandAndCanonicalize)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.str() + "/real/dir");
    // The link l points at real/dir, so l/../f must resolve to real/f. Cutting the text "l/.."
    // would give f in the test directory instead.
    fs::create_symlink(dir.str() + "/real/dir", dir.str() + "/l");
    // In the braced row V is "/v" and the text after it is "x", and a slash is expected between
    // them, giving "/v/x". The quoted and escaped rows expect their quotes and backslash to be
    // kept.
    struct Case {
        const char *what;
        std::string got, want;
    } cases[] = {
        {"trim", trimmed("  \t/tmp/x \n"), "/tmp/x"},
        {"all blank", trimmed("   "), ""},
        {"canonical", canonical("/a//b/./c/"), "/a/b/c"},
        {"relative ..", canonical("../x"), "../x"},
        {"root", canonical("/"), "/"},
        {"link then ..", canonical(dir.str() + "/l/../f"), dir.str() + "/real/f"},
        {"missing then ..", canonical("/missing/../f"), "/missing/../f"},
        {"tilde", expand("~"), "/home/tester"},
        {"tilde slash", expand("~/src"), "/home/tester/src"},
        {"unknown user", expand("~nosuchuser/x"), "~nosuchuser/x"},
        {"unset variable", expand("$U/x"), "$U/x"},
        {"braced variable", expand("${V}x"), "/v/x"},
        {"single quotes", expand("'$V'"), "'$V'"},
        {"backslash", expand("\\$V/x"), "\\$V/x"},
        {"lone dollar", expand("a$"), "a$"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(PathTest, TildeWithoutHomeUsesThePasswordDatabase)
{
    ::unsetenv("HOME");
    // This needs a password entry with an absolute home directory for the user who runs the test.
    EXPECT_NE(expand("~"), "~");
    EXPECT_EQ(expand("~").front(), '/');
}

TEST_F(PathTest, LongTextsAreRefused)
{
    // With DW_PATH_MAX characters there is no room left for the terminating NUL.
    const std::string long_text(DW_PATH_MAX, 'a');
    char out[DW_PATH_MAX];
    EXPECT_EQ(DwExpandPath(long_text.c_str(), out, sizeof out), -1);
    EXPECT_EQ(DwExpandPathLength(long_text.c_str()), -1);
    // The length counts the NUL: "/home/tester" has 12 characters, so 13 is expected.
    EXPECT_EQ(DwExpandPathLength("~"), static_cast<int>(std::string("/home/tester").size()) + 1);
    char small[8];
    // "/abcdefgh" needs 10 bytes with its NUL and the buffer has 8.
    EXPECT_EQ(DwExpandPath("/abcdefgh", small, sizeof small), -1);
    EXPECT_FALSE(AbsolutePath(long_text.c_str(), nullptr));
}

TEST_F(PathTest, SplittingNames)
{
    char *d = DwGetDirName("/a");
    EXPECT_STREQ(d, "/");
    std::free(d);
    // A name without a slash has no directory part, which is reported as null and not as ".".
    EXPECT_EQ(DwGetDirName("a"), nullptr);
    EXPECT_EQ(DwGetDirName(nullptr), nullptr);
    // The text must be a writable array, since DwFileBasename cuts the trailing slashes in place:
    // "/a/b//" becomes "/a/b".
    char text[] = "/a/b//";
    char *base = DwFileBasename(text);
    EXPECT_STREQ(base, "b");
    EXPECT_STREQ(text, "/a/b");
    XtFree(base);
    char plain[] = "dir/file";
    EXPECT_STREQ(DwGetBaseName(plain), "file");
}

TEST_F(PathTest, DirectoryAndBasename)
{
    char *dirpart = nullptr, *last = nullptr;
    // An existing directory is all directory part, so there is no last component to free.
    ASSERT_TRUE(GetDirectoryAndBasename(dir.str().c_str(), &dirpart, &last));
    EXPECT_EQ(dirpart, dir.str());
    EXPECT_EQ(last, nullptr);
    XtFree(dirpart);
    ASSERT_TRUE(GetDirectoryAndBasename((dir.str() + "/newfile").c_str(), &dirpart, &last));
    EXPECT_EQ(dirpart, dir.str());
    EXPECT_STREQ(last, "newfile");
    XtFree(dirpart);
    XtFree(last);
    // Only the last component may be absent; here its parent is absent too.
    EXPECT_FALSE(GetDirectoryAndBasename((dir.str() + "/missing/newfile").c_str(), &dirpart, &last));
    EXPECT_FALSE(GetDirectoryAndBasename("relative", &dirpart, &last));
    // The pointer still held the block freed above, so null can only have been stored by the
    // failing call.
    EXPECT_EQ(dirpart, nullptr);
}

TEST_F(PathTest, AbsolutePathsAndQuotedDirectories)
{
    char *expanded = nullptr;
    EXPECT_TRUE(AbsolutePath("~/x", &expanded));
    EXPECT_STREQ(expanded, "/home/tester/x");
    XtFree(expanded);
    EXPECT_FALSE(AbsolutePath("", &expanded));
    EXPECT_EQ(expanded, nullptr);
    // Quotes and a leading backslash are taken off before the directory is looked up.
    EXPECT_TRUE(IsaValidDirectory(("'" + dir.str() + "'").c_str()));
    EXPECT_TRUE(IsaValidDirectory(("\\" + dir.str()).c_str()));
    EXPECT_FALSE(IsaValidDirectory((dir.str() + "/none").c_str()));
}
}
