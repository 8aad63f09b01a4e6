/*
 * Checks the support library against real files, directories and links instead of mocks. The path
 * tests build a small tree below a Wsk_test_dir and compare results with absolute names in it.
 * Where the working directory matters, In_dir moves the process into the tree and back at the end
 * of the scope. The string-file test compares the number of utrows files in /tmp before and after
 * its calls.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ut_support.h"
#include "wsk_test_dir.h"

namespace {

// Changes into DIR for the scope.
struct In_dir {
    // The old directory is read before the change, because the destructor returns to it. EXPECT is
    // used since gtest's ASSERT macros cannot return from a constructor or destructor.
    explicit In_dir(const std::string &dir)
    {
        char buf[1024];
        old = ::getcwd(buf, sizeof buf);
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    ~In_dir() { EXPECT_EQ(::chdir(old.c_str()), 0); }
    std::string old;
};

void make_exec(const std::string &path)
{
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), 0755);
}

// Counts the entries of /tmp that begin with "utrows", the prefix tmpfileInTmp gives its files. An
// unreadable /tmp counts as 0.
int utrows_files()
{
    int n = 0;
    if (DIR *d = ::opendir("/tmp")) {
        while (struct dirent *de = ::readdir(d))
            n += std::strncmp(de->d_name, "utrows", 6) == 0;
        ::closedir(d);
    }
    return n;
}

}  // namespace

TEST(Canonicalize, Table)
{
    Wsk_test_dir t("gui_support");
    ::mkdir(t.path("w").c_str(), 0755);
    ::mkdir(t.path("w/x").c_str(), 0755);
    ::mkdir(t.path("w/a").c_str(), 0755);
    ::mkdir(t.path("target").c_str(), 0755);
    ::mkdir(t.path("target/sub").c_str(), 0755);
    ::symlink(t.path("target/sub").c_str(), t.path("w/link").c_str());
    // Relative cases resolve from w. Being declared after t, this object is destroyed first, so
    // the process has left the tree before t goes away.
    In_dir in(t.path("w"));
    // The result is ignored here, as earlier tests may have left something to reset.
    canonicalizeReset();
    // In the third case x cancels against the following "..", which leaves "../../y"; that needs
    // ../x to exist, so it is created before the loop runs.
    const std::pair<std::string, std::string> cases[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/..", "/"},
        {"../x/../../y", "../../y"},  // ../x exists
        {"a/..", ""},
        {"./.hidden/./f", ".hidden/f"},
        {"link/../f", t.path("target/f")},          // ".." inside the link's target
        {"missing/../f", "missing/../f"},           // source unchanged
        {t.path("w/x/../a"), t.path("w/a")},
    };
    ::mkdir(t.path("x").c_str(), 0755);
    for (const auto &[src, want] : cases) {
        char out[1024];
        EXPECT_EQ(std::string(canonicalizePath(src.c_str(), out)), want) << src;
    }
    // A result that would not fit is refused, nothing written past the buffer.
    std::string long_path = "/" + std::string(1100, 'a');
    char out[1024];
    // With 1101 characters neither the canonical form nor an unchanged copy fits into 1024 bytes,
    // so the empty result is the expected one.
    EXPECT_EQ(std::string(canonicalizePath(long_path.c_str(), out)), "");
    EXPECT_GT(canonicalizeReset(), 0);
    EXPECT_EQ(canonicalizeReset(), 0);
}

TEST(PathNames, DirnameBasenameDirectory)
{
    struct Case {
        const char *path, *dirname, *basename;
    };
    const Case cases[] = {{"/usr", "/", "usr"}, {"/", nullptr, ""}, {"a", nullptr, "a"},
                          {"a/", "a", ""},     {"/a/b", "/a", "b"}};
    for (const Case &c : cases) {
        char *d = getDirname(c.path);
        // A missing dirname is compared as the text <null>, since a std::string must not be built
        // from a null pointer.
        EXPECT_EQ(d ? std::string(d) : "<null>", c.dirname ? c.dirname : "<null>") << c.path;
        std::free(d);
        EXPECT_STREQ(getBasename(c.path), c.basename) << c.path;
    }
    EXPECT_EQ(getDirname(nullptr), nullptr);
    EXPECT_EQ(getBasename(nullptr), nullptr);

    Wsk_test_dir t("gui_support");
    std::string d = t.path("d/");
    ::mkdir(t.path("d").c_str(), 0755);
    EXPECT_EQ(ut_is_directory(d.data()), 1);
    // Going through c_str() drops the slash that was overwritten with a NUL; d itself still has
    // its old size.
    EXPECT_EQ(std::string(d.c_str()), t.path("d"));
    char root[] = "/";
    EXPECT_EQ(ut_is_directory(root), 1);
    EXPECT_STREQ(root, "/");
    char none[] = "";
    EXPECT_EQ(ut_is_directory(none), 0);
}

TEST(StringFile, FormatsAndTemporaryFiles)
{
    const int before = utrows_files();
    char *a = mprintf("%s-%d", std::string(500, 'x').c_str(), 7);
    char *b = mprintf("%s", "short");
    // 500 letters, the dash and the digit make 502. Both strings are alive together, so the second
    // call must neither disturb the first nor pick up its longer text.
    EXPECT_EQ(std::strlen(a), 502u);
    EXPECT_STREQ(b, "short");
    std::free(a);
    std::free(b);
    FILE *f = tmpfileInTmp();
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(utrows_files(), before);
    char name[1024], home[1024];
    EXPECT_EQ(ut_get_user(name, home), 0);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST(FindYourself, SearchPathsAndLinks)
{
    Wsk_test_dir t("gui_support");
    ::mkdir(t.path("bin").c_str(), 0755);
    ::mkdir(t.path("real").c_str(), 0755);
    make_exec(t.path("prog"));
    make_exec(t.path("bin/prog"));
    make_exec(t.path("real/tool"));
    ::symlink("../real/tool", t.path("bin/tool").c_str());
    ::symlink("loop2", t.path("bin/loop1").c_str());
    ::symlink("loop1", t.path("bin/loop2").c_str());

    char cwd[1024], dir[1024];
    auto find = [&](const char *name, const char *path) {
        // The callee takes cwd as a writable buffer, so it is filled afresh for each search.
        std::strcpy(cwd, t.c_str());
        return fyu_find_exec_dir(name, cwd, dir, nullptr, nullptr, path);
    };
    // A leading ":" is the working directory, tried first.
    std::string search = ":" + t.path("bin");
    ASSERT_EQ(find("prog", search.c_str()), 0);
    EXPECT_EQ(std::string(dir), t.str());
    // The process is not in the tree yet, so "." has to be taken relative to the cwd argument.
    ASSERT_EQ(find("prog", "."), 0);
    EXPECT_EQ(std::string(dir), t.str());
    search = t.path("bin");
    ASSERT_EQ(find("tool", search.c_str()), 0);
    // The link's relative target is joined to the link's own directory without being simplified.
    EXPECT_EQ(std::string(dir), t.path("bin/../real"));
    errno = 0;
    // loop1 and loop2 point at each other, so following them has to end in failure.
    EXPECT_EQ(find("loop1", search.c_str()), -1);
    EXPECT_EQ(find("absent", search.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fyu_find_exec_dir("", cwd, dir, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);

    In_dir in(t.str());
    EXPECT_EQ(fyuIscwd(t.c_str()), 1);
    EXPECT_EQ(fyuIscwd("/"), 0);
    EXPECT_EQ(fyuIscwd(t.path("absent").c_str()), -1);
}
