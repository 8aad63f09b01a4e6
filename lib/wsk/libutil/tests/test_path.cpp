// Absolute paths, dot removal, name building and "~" expansion on a real temporary tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cmdname.h"
#include "wsk_path.h"
#include "wsk_test_dir.h"

namespace {
class PathTest : public testing::Test {
protected:
    void SetUp() override
    {
        // getcwd returns the buffer it was given on success and null on failure, so comparing the
        // pointers checks the call.
        ASSERT_EQ(getcwd(old_cwd_, sizeof old_cwd_), old_cwd_);
        wsk_set_full_cmdname(nullptr);
    }
    // Runs before the members are destroyed, so the process has left the temporary tree by the
    // time tmp_ goes away.
    void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }
    std::string p(const std::string &rel) const { return tmp_.path(rel); }
    void mkdirs(const std::string &rel) const { ASSERT_EQ(std::system(("mkdir -p " + p(rel)).c_str()), 0); }
    // open creates the file but no directories, so mkdirs must have made the parent first.
    void touch(const std::string &rel) const { close(open(p(rel).c_str(), O_CREAT | O_WRONLY, 0644)); }

    std::string abspath(const std::string &path) const
    {
        char out[WSK_PATH_MAX];
        // Null becomes "<null>", which keeps a refusal distinct from an empty result.
        return wsk_abspath(path.c_str(), out, sizeof out) ? out : "<null>";
    }
    std::string labspath(const std::string &path) const
    {
        char out[WSK_PATH_MAX];
        return wsk_labspath(path.c_str(), out, sizeof out) ? out : "<null>";
    }

    Wsk_test_dir tmp_{"wsk_path"};
    std::string dir_ = tmp_.str();
    char old_cwd_[WSK_PATH_MAX];
};
}

TEST_F(PathTest, AbspathOfTheRoot)
{
    // ".." at the root stays at the root, and it also cancels a component that does not exist, as
    // in "/no_such_dir_here/..".
    for (const char *path : {"/", "/.", "/..", "/tmp/..", "/no_such_dir_here/..", "//", "/./../."})
        EXPECT_EQ(abspath(path), "/") << path;
}

TEST_F(PathTest, AbspathFollowsLinksToThePhysicalPath)
{
    mkdirs("real/sub");
    touch("real/sub/f.c");
    ASSERT_EQ(symlink(p("real").c_str(), p("abs_link").c_str()), 0);
    // A relative target counts from the directory that holds the link, not from the current
    // directory. In the same way real/file_link, with target "sub/f.c", leads to real/sub/f.c.
    ASSERT_EQ(symlink("real/sub", p("rel_link").c_str()), 0);
    ASSERT_EQ(symlink("sub/f.c", p("real/file_link").c_str()), 0);
    EXPECT_EQ(abspath(p("abs_link/sub/f.c")), p("real/sub/f.c"));
    EXPECT_EQ(abspath(p("rel_link/")), p("real/sub"));
    // Links are expanded before ".." is applied: rel_link is real/sub, whose parent is real.
    // Removing the dots from the text first would give the temporary directory itself.
    EXPECT_EQ(abspath(p("rel_link/..")), p("real"));  // ".." of the physical directory
    EXPECT_EQ(abspath(p("real/file_link")), p("real/sub/f.c"));
    EXPECT_EQ(abspath(p("real//sub/./f.c")), p("real/sub/f.c"));

    // The directory is entered through a link, yet the relative names below must come out under
    // real.
    ASSERT_EQ(chdir(p("abs_link/sub").c_str()), 0);
    EXPECT_EQ(abspath("f.c"), p("real/sub/f.c"));
    EXPECT_EQ(abspath("."), p("real/sub"));
    EXPECT_EQ(abspath("../sub/f.c"), p("real/sub/f.c"));
}

TEST_F(PathTest, AbspathKeepsAnUnresolvedRestVerbatim)
{
    mkdirs("a");
    touch("a/file");
    // Once a component is missing there is nothing left to resolve, so the rest is kept as text.
    // Dots and a trailing slash are still tidied: "missing/./x/../y" becomes "missing/y", and
    // "a/missing/../../a" climbs out of a and back into it.
    EXPECT_EQ(abspath(p("a/missing/x/y.c")), p("a/missing/x/y.c"));
    EXPECT_EQ(abspath(p("a/missing/")), p("a/missing"));
    EXPECT_EQ(abspath(p("a/missing/./x/../y")), p("a/missing/y"));
    EXPECT_EQ(abspath(p("a/missing/../../a")), p("a"));
    EXPECT_EQ(abspath(p("a/file/../b")), p("a/file/../b"));  // a regular file stops the walk
}

TEST_F(PathTest, AbspathStopsExpandingAfterTwentyLinks)
{
    mkdirs("target");
    // l0 -> l1 -> ... -> l24 -> target
    for (int i = 0; i < 25; ++i) {
        // The last link, l24, points to the directory and each of the others to its successor.
        std::string to = i == 24 ? "target" : "l" + std::to_string(i + 1);
        ASSERT_EQ(symlink(to.c_str(), p("l" + std::to_string(i)).c_str()), 0);
    }
    // Following twenty links from l0 ends at l20, which is returned as it stands. From l5 the
    // twentieth link is l24 itself, so target is just within reach.
    EXPECT_EQ(abspath(p("l0")), p("l20"));
    EXPECT_EQ(abspath(p("l5")), p("target"));
    // A loop ends too.
    ASSERT_EQ(symlink("loop_b", p("loop_a").c_str()), 0);
    ASSERT_EQ(symlink("loop_a", p("loop_b").c_str()), 0);
    // Each step swaps the two names, and after twenty steps, an even number, the path is back at
    // loop_a.
    EXPECT_EQ(abspath(p("loop_a")), p("loop_a"));
}

TEST_F(PathTest, AbspathRefusesATooSmallBuffer)
{
    // The path has 10 characters and needs 11 bytes with its null, so 8 cannot hold it.
    char out[8];
    EXPECT_EQ(wsk_abspath("/usr/lib/x", out, sizeof out), nullptr);
}

TEST_F(PathTest, LabspathNeverExpandsLinks)
{
    mkdirs("real/sub");
    ASSERT_EQ(symlink(p("real").c_str(), p("link").c_str()), 0);
    EXPECT_EQ(labspath(p("link/sub")), p("link/sub"));
    // ".." is removed from the text alone, so this is the directory holding sub by name, where
    // wsk_abspath would answer with real.
    EXPECT_EQ(labspath(p("link/sub/..")), p("link"));
    EXPECT_EQ(labspath(p("link/missing/x")), p("link/missing/x"));
    // The missing component is cancelled by the ".." after it, so nothing of it remains in the
    // result.
    EXPECT_EQ(labspath(p("link/missing/../x")), p("link/x"));
    ASSERT_EQ(chdir(p("real").c_str()), 0);
    EXPECT_EQ(labspath("sub/"), p("real/sub"));
    EXPECT_EQ(labspath("/"), "/");
    EXPECT_EQ(labspath("/.."), "/");
}

TEST(PathRemoveDots, Cases)
{
    // An empty expected output marks a case that must be refused. A relative path that cancels out
    // becomes ".", an absolute one "/", and a leading ".." has nothing to cancel, so "../x/.." is
    // an error.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"}, {"./", "."},     {"a/b/..", "a"},   {"a/..", "."},
        {"/", "/"},              {"/a/..", "/"},  {"//a//b/", "/a/b"}, {"../x/..", ""},
        {"./a/./b", "a/b"},      {"a/../b/../c", "c"},
    };
    for (const auto &c : cases) {
        // The buffer starts as "junk", so an empty string after a refusal shows that the function
        // cleared it.
        char out[WSK_PATH_MAX] = "junk";
        Wsk_errp err = wsk_path_remove_dots(c.in, out);
        if (*c.out) {
            EXPECT_EQ(err, nullptr) << c.in;
        } else {
            ASSERT_NE(err, nullptr) << c.in;
        }
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(PathRemoveDots, TooManyDotDots)
{
    wsk_set_full_cmdname(nullptr);
    // Each input climbs above its start: "x/y/../../../z" goes down two levels and up three. "/.."
    // is refused here too, although wsk_abspath and wsk_labspath turn it into "/".
    for (const char *in : {"a/../..", "..", "/..", "x/y/../../../z"}) {
        char out[WSK_PATH_MAX] = "junk";
        Wsk_errp err = wsk_path_remove_dots(in, out);
        ASSERT_NE(err, nullptr) << in;
        EXPECT_EQ(err->code(), WSK_E_TOO_MANY_DOTDOTS);
        EXPECT_EQ(std::string(err->message()),
                  "Filename \"" + std::string(in) + "\" has too many \"..\" path components in it  (Error 2006)\n");
        EXPECT_STREQ(out, "");
    }
}

// A result that would not fit the output is refused (a shorter one, from a longer path, is not).
TEST(PathRemoveDots, TooLong)
{
    // The longest name that fits, since the terminating null takes the last byte.
    const std::string fits = std::string(WSK_PATH_MAX - 1, 'a');
    for (const std::string &in : {fits + "/b", "/" + fits, fits + "x", std::string(3000, 'a')}) {
        char out[WSK_PATH_MAX] = "junk";
        Wsk_errp err = wsk_path_remove_dots(in.c_str(), out);
        ASSERT_NE(err, nullptr) << in.size();
        EXPECT_EQ(err->code(), WSK_E_NAME_TOO_LONG);
        EXPECT_STREQ(out, "");
    }
    char out[WSK_PATH_MAX];
    // The limit applies to the result, not the input. "/.." reduces the first path to ".", and
    // dropping "x/../" from the second leaves a name that fills the buffer exactly.
    EXPECT_EQ(wsk_path_remove_dots((fits + "/..").c_str(), out), nullptr);
    EXPECT_EQ(wsk_path_remove_dots(("x/../" + fits).c_str(), out), nullptr);
    EXPECT_EQ(std::string(out), fits);
}

TEST(PathNames, ParseFilename)
{
    // The directory is never empty: it is "/" for a file in the root and "." for a bare name. A
    // trailing slash means an empty base, so "/a/" splits into "/a" and "".
    struct Case {
        const char *in, *dir, *base;
    } cases[] = {
        {"/x", "/", "x"}, {"x", ".", "x"}, {"a/b/c.c", "a/b", "c.c"}, {"/a/", "/a", ""}, {"a/b", "a", "b"},
    };
    for (const auto &c : cases) {
        char dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
        wsk_parse_filename(c.in, dir, base);
        EXPECT_STREQ(dir, c.dir) << c.in;
        EXPECT_STREQ(base, c.base) << c.in;
        wsk_parse_filename(c.in, nullptr, base);  // outputs are optional
        wsk_parse_filename(c.in, dir, nullptr);
        // Either output may be the input's own buffer.
        char own[WSK_PATH_MAX];
        std::strcpy(own, c.in);
        wsk_parse_filename(own, own, base);
        EXPECT_STREQ(own, c.dir) << c.in;
        EXPECT_STREQ(base, c.base) << c.in;
        // The call above overwrote own with the directory, so the input is copied in again before
        // the base is written over it.
        std::strcpy(own, c.in);
        wsk_parse_filename(own, dir, own);
        EXPECT_STREQ(dir, c.dir) << c.in;
        EXPECT_STREQ(own, c.base) << c.in;
    }
}

TEST(PathNames, LongNamesAreEmptyNeverOverrun)
{
    // Guards after each buffer: a write past WSK_PATH_MAX bytes shows in them.
    struct Guarded {
        char buf[WSK_PATH_MAX];
        char guard[64];
    };
    // The lengths lie around the points where a result stops fitting. If WSK_PATH_MAX is 1024, a
    // 1000-byte directory gives an SCCS name of 1011 bytes, which fits. At 1017 the name has 1028
    // bytes and is refused while the directory still fits, and from 1024 the directory is refused
    // as well.
    for (std::size_t dir_len : {1000u, 1016u, 1017u, 1023u, 1024u, 1030u, 4096u}) {
        const std::string dir = "/" + std::string(dir_len - 1, 'd');
        const std::string path = dir + "/f.c";
        Guarded d{}, b{}, s{};
        std::memset(d.guard, 'G', sizeof d.guard);
        std::memset(b.guard, 'G', sizeof b.guard);
        std::memset(s.guard, 'G', sizeof s.guard);
        wsk_parse_filename(path.c_str(), d.buf, b.buf);
        // A part that does not fit comes back empty, not cut short, and the base is still
        // delivered. A shortened path could name a different file.
        EXPECT_EQ(std::string(d.buf), dir.size() < WSK_PATH_MAX ? dir : "") << dir_len;
        EXPECT_STREQ(b.buf, "f.c");
        const std::string sccs = dir + "/SCCS/s.f.c";
        wsk_make_sccs_name(path.c_str(), s.buf, 's', 0, "SCCS", nullptr);
        EXPECT_EQ(std::string(s.buf), sccs.size() < WSK_PATH_MAX ? sccs : "") << dir_len;
        for (const Guarded *g : {&d, &b, &s})
            EXPECT_EQ(std::string(g->guard, sizeof g->guard), std::string(sizeof g->guard, 'G')) << dir_len;
        // The std::string form has no fixed buffer, so it returns the directory at every length,
        // 4096 included.
        std::string sd, sb;
        wsk_parse_filename(path, sd, sb);
        EXPECT_EQ(sd, dir);
    }
}

TEST(PathNames, PathCatJoinsWithOneSlash)
{
    struct Case {
        const char *buf, *add, *out;
    } cases[] = {
        {"", "a/b", "a/b"}, {"/x", "y", "/x/y"}, {"/x/", "y", "/x/y"}, {"/x", "/y", "/x/y"}, {"/x/", "/y", "/x/y"},
        {"/", "y", "/y"},
    };
    // The join happens in buf itself, so it needs room for both parts. An empty buf gets no slash
    // in front of the addition, and slashes on both sides are merged into one.
    for (const auto &c : cases) {
        char buf[WSK_PATH_MAX];
        std::strcpy(buf, c.buf);
        EXPECT_STREQ(wsk_path_cat(buf, c.add), c.out) << c.buf << " + " << c.add;
    }
}

TEST(PathNames, MakeSccsName)
{
    char out[WSK_PATH_MAX];
    EXPECT_STREQ(wsk_make_sccs_name("src/main.c", out, 's', 0, "SCCS", nullptr), "src/SCCS/s.main.c");
    EXPECT_STREQ(wsk_make_sccs_name("main.c", out, 'p', 0, "SCCS", nullptr), "SCCS/p.main.c");
    // The directory in the last argument is put in front only when the flag before "SCCS" is 1;
    // with 0, as on the next line, it has no effect.
    EXPECT_STREQ(wsk_make_sccs_name("src/main.c", out, 's', 1, "SCCS", "/ws"), "/ws/src/SCCS/s.main.c");
    EXPECT_STREQ(wsk_make_sccs_name("src/main.c", out, 's', 0, "SCCS", "/ws"), "src/SCCS/s.main.c");
    // Without a subdirectory name the file stays in its own directory, and "p." goes in front of
    // the whole base, including its "s.".
    EXPECT_STREQ(wsk_make_sccs_name("SCCS/s.main.c", out, 'p', 0, nullptr, nullptr), "SCCS/p.s.main.c");
    EXPECT_STREQ(wsk_make_sccs_name("/main.c", out, 's', 0, "SCCS", nullptr), "/SCCS/s.main.c");
}

TEST(PathNames, MakeGname)
{
    // The SCCS directory and the "s." are taken out, then the prefix is stripped if it ends at a
    // whole component: "/ws2" is not inside "/ws" and keeps its full path. A file with no
    // directory left gets "./", but not when a prefix was removed.
    struct Case {
        const char *sfile, *prefix, *out;
    } cases[] = {
        {"/ws/src/SCCS/s.a.c", "/ws", "src/a.c"},
        {"/ws2/src/SCCS/s.a.c", "/ws", "/ws2/src/a.c"},
        {"/ws/SCCS/s.a.c", "/ws", "a.c"},
        {"src/SCCS/s.a.c", nullptr, "src/a.c"},
        {"SCCS/s.a.c", nullptr, "./a.c"},
    };
    for (const auto &c : cases) {
        char out[WSK_PATH_MAX];
        EXPECT_STREQ(wsk_make_gname(c.sfile, out, c.prefix), c.out) << c.sfile;
    }
}

TEST_F(PathTest, FullyQualify)
{
    struct passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // Copied at once, because the getpwnam call that follows may reuse the storage pw points to.
    std::string own_home = pw->pw_dir;
    std::string root_home = getpwnam("root")->pw_dir;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/abs/x", "/abs/x"},
        {"rel/x", dir_ + "/rel/x"},
        {"~", own_home},
        {"~/x", own_home + "/x"},
        {"~root/x", root_home + "/x"},
        {"~root", root_home},
        {"~no_such_login_here/x", ""},
        {"~no_such_login_here", ""},
    };
    // HOME is set to a directory that none of the cases expects, so a "~" expanded from it instead
    // of the password entry would fail.
    setenv("HOME", "/somewhere/else", 1);
    for (const auto &c : cases) {
        char out[WSK_PATH_MAX] = "unchanged";
        // The return value is the buffer even for an unknown login, so the empty string in it is
        // the sign of failure.
        EXPECT_EQ(wsk_fully_qualify(c.in.c_str(), out), out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
    ASSERT_EQ(chdir("/"), 0);
    char out[WSK_PATH_MAX];
    // Joining to a current directory of "/" must not produce "//x".
    EXPECT_STREQ(wsk_fully_qualify("x", out), "/x");
}

TEST(PathNames, FullyQualifyUsingHome)
{
    std::string pw_home = getpwuid(getuid())->pw_dir;
    char out[WSK_PATH_MAX];
    setenv("HOME", "/home/other", 1);
    EXPECT_STREQ(wsk_fully_qualify_using_home("~/x", out), "/home/other/x");
    EXPECT_STREQ(wsk_fully_qualify_using_home("~", out), "/home/other");
    // With HOME unset, the home directory from the password entry takes its place.
    unsetenv("HOME");
    EXPECT_EQ(std::string(wsk_fully_qualify_using_home("~/x", out)), pw_home + "/x");
}

TEST_F(PathTest, ReadableDirAndChdir)
{
    mkdirs("d");
    touch("f");
    EXPECT_EQ(wsk_is_readable_dir(p("d").c_str()), 1);
    // A file that can be read still counts as 0, because it is not a directory.
    EXPECT_EQ(wsk_is_readable_dir(p("f").c_str()), 0);
    EXPECT_EQ(wsk_is_readable_dir(p("none").c_str()), 0);

    EXPECT_EQ(wsk_fchdir_supported(), 1);
    // A descriptor of -1 means that the name is used for the change.
    EXPECT_EQ(wsk_chdir(p("d").c_str(), -1), nullptr);
    char cwd[WSK_PATH_MAX];
    EXPECT_EQ(std::string(getcwd(cwd, sizeof cwd)), p("d"));

    int fd = open(dir_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // With a real descriptor the name is not looked up: no directory called "some name" was made,
    // yet the call succeeds. It serves to identify the directory in messages, as the "closed" case
    // below shows.
    EXPECT_EQ(wsk_chdir("some name", fd), nullptr);
    EXPECT_EQ(std::string(getcwd(cwd, sizeof cwd)), dir_);
    close(fd);

    Wsk_errp err = wsk_chdir(p("none").c_str(), -1);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_CHDIR);
    EXPECT_EQ(err->system_error(), ENOENT);
    EXPECT_EQ(std::string(err->message()).rfind("Chdir to \"" + p("none") + "\" failed", 0), 0u);

    // 9999 is expected not to be an open descriptor, which gives EBADF. A failure here has its own
    // code, separate from that of a change by name.
    err = wsk_chdir("closed", 9999);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_FCHDIR);
    EXPECT_EQ(err->system_error(), EBADF);
    EXPECT_EQ(std::string(err->message()).rfind("Fchdir to \"closed\" failed", 0), 0u);
}

TEST(PathNames, HostUserAndTimezone)
{
    ASSERT_NE(wsk_hostname(), nullptr);
    EXPECT_GT(std::strlen(wsk_hostname()), 0u);
    // Both sides are pointers, so this checks for the same storage, not just equal text.
    EXPECT_EQ(wsk_hostname(), wsk_hostname());  // cached

    char login[WSK_PATH_MAX], home[WSK_PATH_MAX];
    EXPECT_EQ(wsk_get_user(login, home), nullptr);
    struct passwd *pw = getpwuid(getuid());
    EXPECT_STREQ(login, pw->pw_name);
    EXPECT_STREQ(home, pw->pw_dir);
    // Either output may be left out; with both null the call still succeeds.
    EXPECT_EQ(wsk_get_user(nullptr, nullptr), nullptr);

    setenv("TZ", "EST5EDT", 1);
    // tzset loads the new TZ value into the C library, so it must follow each setenv.
    tzset();
    // Apart from tm_isdst the fields are zero in both, so the flag alone has to select the name.
    struct tm winter = {}, summer = {};
    winter.tm_isdst = 0;
    summer.tm_isdst = 1;
    EXPECT_STREQ(wsk_get_timezone(&winter), "EST");
    EXPECT_STREQ(wsk_get_timezone(&summer), "EDT");
    setenv("TZ", "UTC", 1);
    tzset();
}
