// Run-directory search, environment-list extension, version check and program context.
// Nothing here runs wsk_init: the run directory stays unknown in this process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cmdname.h"
#include "wsk_test_dir.h"
#include "wsk_startup.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// Writes a one-line script and gives it exactly MODE: chmod is not subject to the umask, which a
// mode passed at creation would be. The temporary stream is closed at the end of its statement, so
// the text is on file before the mode changes.
void write_file(const std::string &path, mode_t mode)
{
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
}

// Builds a fresh tree for each test: one real program and links to it that are absolute, relative,
// and relative through "..", so that the searches have to follow chains of mixed kinds.
class RunDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        mkdir((dir + "/real").c_str(), 0755);
        write_file(dir + "/real/prog", 0755);
        mkdir((dir + "/a").c_str(), 0755);
        mkdir((dir + "/a/b").c_str(), 0755);
        // a/b/l2 -> (absolute) dir/l1 -> (relative) real/prog
        symlink("real/prog", (dir + "/l1").c_str());
        symlink((dir + "/l1").c_str(), (dir + "/a/b/l2").c_str());
        symlink("../../l1", (dir + "/a/b/l3").c_str());
    }

    // The run directory of NAME from CWD with PATH, or "error <errno>".
    std::string run_dir(const char *name, const std::string &cwd, const char *path)
    {
        char cwdbuf[1024], out[1024];
        // The directory goes into a writable buffer because find_run_directory may fill it in when
        // it is empty.
        std::snprintf(cwdbuf, sizeof cwdbuf, "%s", cwd.c_str());
        const char *base = nullptr;
        char *file = nullptr;
        // Cleared so that the number in "error <errno>" cannot be left over from an earlier call.
        errno = 0;
        if (find_run_directory(name, cwdbuf, out, &base, &file, path) != 0)
            return "error " + std::to_string(errno);
        // Set on success only: after a failure both members still hold the names from the last
        // call that worked.
        last_base = base;
        last_file = file;
        return out;
    }
    Wsk_test_dir tmp_{"libutil_start"};
    // dir is initialised from tmp_, so tmp_ has to stay declared before it.
    std::string dir = tmp_.str(), last_base, last_file;
};
}

// Each case gives the name as typed, the directory it is typed in and PATH, then the directory and
// file name expected after all links are followed. The l3 case shows that ".." is kept as text:
// dir/a/b joined with the target ../../l1, then with real/prog, gives dir/a/b/../../real.
TEST_F(RunDirTest, LinksNamesAndPath)
{
    struct Case {
        std::string name, cwd, path, expect, file;
    } cases[] = {
        {dir + "/real/prog", "/", "", dir + "/real", "prog"},
        {dir + "/a/b/l2", "/", "", dir + "/real", "prog"},  // absolute then relative link
        {dir + "/a/b/l3", "/", "", dir + "/a/b/../../real", "prog"},
        {"./prog", dir + "/real", "", dir + "/real", "prog"},
        {"real/prog", dir, "", dir + "/real", "prog"},
        {"b/l2", dir + "/a", "", dir + "/real", "prog"},
        {"prog", "/", "/nonexistent:" + dir + "/real", dir + "/real", "prog"},
        {"prog", dir + "/real", "/nonexistent::/bin", dir + "/real", "prog"},  // empty element: cwd
        {"prog", dir, "/nonexistent:real", dir + "/real", "prog"},              // relative element
        {"l2", "/", dir + "/a/b", dir + "/real", "prog"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run_dir(c.name.c_str(), c.cwd, c.path.c_str()), c.expect) << c.name << " from " << c.cwd;
        EXPECT_EQ(last_file, c.file) << c.name;
    }
    run_dir((dir + "/a/b/l2").c_str(), "/", "");
    // The base name is the last part of the name as typed, "l2", while the file name checked in
    // the loop is that of the link's final target, "prog".
    EXPECT_EQ(last_base, "l2");
}

// Each earlier PATH element holds a "prog" that must be passed over: d1 has a directory and d2 a
// file with mode 0644. d3 has mode 0700, so execute permission for the owner is enough. dir/real
// would match too, but comes later and must not be reached.
TEST_F(RunDirTest, FirstOwnerExecutableNonDirectoryOnPathWins)
{
    mkdir((dir + "/d1").c_str(), 0755);
    mkdir((dir + "/d1/prog").c_str(), 0755);  // a directory
    mkdir((dir + "/d2").c_str(), 0755);
    write_file(dir + "/d2/prog", 0644);  // not executable
    mkdir((dir + "/d3").c_str(), 0755);
    write_file(dir + "/d3/prog", 0700);
    std::string path = dir + "/d1:" + dir + "/d2:" + dir + "/d3:" + dir + "/real";
    EXPECT_EQ(run_dir("prog", "/", path.c_str()), dir + "/d3");
}

TEST_F(RunDirTest, Failures)
{
    EXPECT_EQ(run_dir("prog", "/", "/nonexistent"), "error " + std::to_string(ENOENT));
    // An empty name is an invalid argument, not a failed search, so it gives EINVAL where the
    // unknown name above gives ENOENT.
    EXPECT_EQ(run_dir("", "/", ""), "error " + std::to_string(EINVAL));
    char cwd[1024] = "/", out[1024];
    EXPECT_EQ(find_run_directory(nullptr, cwd, out, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    // A null output buffer is refused by the return value; errno is not checked for this case.
    EXPECT_EQ(find_run_directory("x", cwd, nullptr, nullptr, nullptr, nullptr), -1);
    // A directory named by its path is an error of its own, whereas a directory met during the
    // PATH search is skipped.
    EXPECT_EQ(run_dir((dir + "/real").c_str(), "/", ""), "error " + std::to_string(EISDIR));
    // The name has 1101 characters, more than the 1024-byte buffers used here can hold, and must
    // be refused instead of cut.
    std::string longname = "/" + std::string(1100, 'x');
    EXPECT_EQ(run_dir(longname.c_str(), "/", ""), "error " + std::to_string(ENAMETOOLONG));
    // Two links that point at each other. The call has to come back, and any result but dir
    // passes; no particular error number is required.
    symlink("loop2", (dir + "/loop1").c_str());
    symlink("loop1", (dir + "/loop2").c_str());
    EXPECT_NE(run_dir((dir + "/loop1").c_str(), "/", ""), dir);
}

// The test changes the directory of the whole process, so it notes the old one first and goes back
// at the end; later tests would otherwise run from dir/real.
TEST_F(RunDirTest, EmptyCwdBufferIsFilled)
{
    char old[1024];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((dir + "/real").c_str()), 0);
    // The empty string asks find_run_directory to put the current directory in the buffer. The
    // second call below then gets the buffer already filled.
    char cwd[1024] = "", out[1024];
    EXPECT_EQ(find_run_directory("./prog", cwd, out, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(cwd), dir + "/real");
    EXPECT_EQ(std::string(out), dir + "/real");
    // No PATH: the current directory.
    EXPECT_EQ(find_run_directory("prog", cwd, out, nullptr, nullptr, nullptr), 0);
    // The answer is the text "." and not the full path that cwd now holds.
    EXPECT_STREQ(out, ".");
    ASSERT_EQ(chdir(old), 0);
}

// The command name is shared by the whole process, so the test clears it first, to get the "this
// program" wording, and clears it again at the end. With no name set, the message also lacks the
// usual "cmd: " prefix.
TEST(RunDir, UnknownBeforeInit)
{
    wsk_set_full_cmdname(nullptr);
    const char *d = nullptr;
    auto e = wsk_find_run_dir(&d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_RUN_DIR_UNKNOWN);
    EXPECT_STREQ(e->message(),
                 "Internal error: Cannot find the directory in which command \"this program\"\nis located because "
                 "wsk_find_run_dir_init() has not been called  (Error 2076)\n");
    // With a name set the call still fails, but the message must now quote that name.
    wsk_set_full_cmdname("nosuchprog_anywhere");
    e = wsk_find_run_dir(&d);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::strstr(e->message(), "command \"nosuchprog_anywhere\"\nis located"), nullptr);
    wsk_set_full_cmdname(nullptr);
}

struct AppendCase {
    const char *assignment, *list, *expect;
};

// Elements are compared whole and added in list order. For "PATH=/bin" with
// "/usr/bin:/bin:/usr/sbin", /bin is already there, so the other two are added. The first element
// after an empty value gets no colon before it, and text without "=" is left as it is.
TEST(EnvList, AppendsMissingElementsOnly)
{
    const AppendCase cases[] = {
        {"PATH=", "/usr/ccs/bin", "PATH=/usr/ccs/bin"},
        {"PATH=", "/usr/bin:/usr/sbin", "PATH=/usr/bin:/usr/sbin"},
        {"PATH=/bin", "/usr/bin:/bin:/usr/sbin", "PATH=/bin:/usr/bin:/usr/sbin"},
        {"PATH=/usr/bin/x:/a", "/usr/bin", "PATH=/usr/bin/x:/a:/usr/bin"},  // exact elements only
        {"PATH=/a:/usr/bin", "/usr/bin", "PATH=/a:/usr/bin"},
        {"NOEQUALS", "/x", "NOEQUALS"},
    };
    for (const auto &c : cases) {
        std::string a = c.assignment;
        maybe_append_str_to_env_var(a, c.list);
        EXPECT_EQ(a, c.expect) << c.assignment << " + " << c.list;
    }
    // A null list adds nothing.
    std::string a = "PATH=/a";
    maybe_append_str_to_env_var(a, nullptr);
    EXPECT_EQ(a, "PATH=/a");
}

TEST(Version, AnyArgumentBeginningWithDashV)
{
    // "-Vx" is found in the last place, after an option and a plain word, while the lower-case
    // "-v" does not count. The output starts with argv[0] in full, path included.
    char p[] = "/bin/keystow", a[] = "ferryin", c[] = "-c", v[] = "-Vx", n[] = "-v";
    char *with[] = {p, a, c, v, nullptr};
    CaptureStdout();
    EXPECT_EQ(wsk_check_if_invoked_for_version(4, with, "Crewline 2.1 12/16/98"), 1);
    EXPECT_EQ(GetCapturedStdout(), "/bin/keystow: Crewline 2.1 12/16/98\n");
    char *without[] = {p, a, n, nullptr};
    CaptureStdout();
    EXPECT_EQ(wsk_check_if_invoked_for_version(3, without, "x"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(Context, KeepsArgumentsAndIsCurrent)
{
    EXPECT_EQ(Wsk_cleanup::access(), nullptr);
    char a0[] = "prog", a1[] = "one";
    char *argv[] = {a0, a1, nullptr};
    // Taken before the context is made, so its start time cannot be earlier.
    time_t before = time(nullptr);
    {
        Wsk_cleanup ctx(2);
        EXPECT_GE(ctx.start_time(), before);
        // Without NLSPATH, init reports the problem on standard error; the test captures that text
        // and checks that the context is set up all the same.
        unsetenv("NLSPATH");
        testing::internal::CaptureStderr();
        ctx.init("prog", 2, argv);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Internal error: Set NLSPATH before opening catalogue file\n");
        EXPECT_EQ(Wsk_cleanup::access(), &ctx);
        EXPECT_EQ(ctx.argc(), 2);
        // These comparisons are between pointers, so they show that the context hands back the
        // caller's own strings and not copies. The strings must therefore live as long as the
        // context is used.
        EXPECT_EQ(ctx.argv()[0], a0);
        EXPECT_EQ(ctx.argv()[1], a1);
        EXPECT_EQ(ctx.argv()[2], nullptr);
        EXPECT_STREQ(ctx.name(), "prog");
    }
    // Leaving the block destroys the context, after which there must be no current one.
    EXPECT_EQ(Wsk_cleanup::access(), nullptr);
}
