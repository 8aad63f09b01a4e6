// wsk_init in a staged layout: run directory, PATH and NLSPATH, programs of the suite, and the
// user's mask for children while the process mask is 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "forgebay_config.h"
#include "wsk_exec.h"
#include "wsk_startup.h"
#include "wsk_test_dir.h"

namespace {
// Optional, so that the directory is made in SetUpTestSuite and removed in TearDownTestSuite
// instead of at static construction and exit.
std::optional<Wsk_test_dir> scratch;  // for the whole suite
std::string root;

void write_file(const std::string &path, mode_t mode)
{
    std::ofstream(path) << "#!/bin/sh\n";
    // The stream is a temporary and already closed here. A new file gets no execute bits and is
    // subject to the umask, whereas chmod sets exactly the mode asked for.
    chmod(path.c_str(), mode);
}

mode_t mode_of(const std::string &path)
{
    struct stat st;
    // 07777 cannot come out of the 0777 mask, so a file that is absent never matches an expected
    // mode.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 07777;
}

class InitTest : public testing::Test {
protected:
    // Builds root/forgebay/bin as the run directory and root/bin as the place of the suite's
    // programs, two levels up and down again. It runs once, so the tests share the environment and
    // whatever wsk_init has stored.
    static void SetUpTestSuite()
    {
        scratch.emplace("libutil_init");
        root = scratch->str();
        mkdir((root + "/forgebay").c_str(), 0755);
        mkdir((root + "/forgebay/bin").c_str(), 0755);
        mkdir((root + "/bin").c_str(), 0755);
        write_file(root + "/forgebay/bin/prog", 0755);
        write_file(root + "/bin/get", 0755);
        write_file(root + "/bin/plain", 0644);
        // Cleared before wsk_init, so that the PATH and NLSPATH seen later come from it alone.
        unsetenv("PATH");
        unsetenv("GLASSHALLHOME");
        unsetenv("NLSPATH");
        unsetenv("KEYSTOW_PATH_ONLY");
        // Must come before wsk_init, which notes this mask for children and sets the process mask
        // to 0.
        umask(027);
        wsk_init((root + "/forgebay/bin/prog").c_str());
    }
    static void TearDownTestSuite() { scratch.reset(); }
};
}

TEST_F(InitTest, RunDirectoryAndEnvironment)
{
    const char *dir = nullptr;
    ASSERT_EQ(wsk_find_run_dir(&dir), nullptr);
    EXPECT_EQ(std::string(dir), root + "/forgebay/bin");
    EXPECT_STREQ(wsk_get_base_cmdname(), "prog");

    const std::string path = std::string(FORGEBAY_SCCS_DIR) + ":/usr/bin:/usr/sbin";
    EXPECT_EQ(std::string(std::getenv("PATH")), path);
    wsk_set_path();  // nothing is added twice
    EXPECT_EQ(std::string(std::getenv("PATH")), path);
    unsetenv("PATH");
    // With this variable set, its bin directory goes between the SCCS directory and /usr/bin.
    setenv("GLASSHALLHOME", "/gh", 1);
    wsk_set_path();
    EXPECT_EQ(std::string(std::getenv("PATH")), std::string(FORGEBAY_SCCS_DIR) + ":/gh/bin:/usr/bin:/usr/sbin");
    unsetenv("GLASSHALLHOME");
    // Put back because the other tests of the suite search this PATH.
    setenv("PATH", path.c_str(), 1);

    const std::string d = dir;
    EXPECT_EQ(std::string(std::getenv("NLSPATH")),
              d + "/../lib/locale/%L/LC_MESSAGES/%N.cat:" + d + "/../lib/locale/C/LC_MESSAGES/%N.cat:" +
                  "/usr/dt/lib/nls/msg/%L/%N.cat:" + d + "/../../lib/locale/%L/LC_MESSAGES/%N.cat:" + d +
                  "/../../lib/locale/C/LC_MESSAGES/%N.cat");
    char loc[1024];
    EXPECT_EQ(std::string(wsk_get_locale_dir(loc)), d + "/../lib/locale/C");
}

TEST_F(InitTest, SuiteProgramsBesideTheRunDirectoryThenPath)
{
    char out[1024];
    ASSERT_EQ(wsk_find_executable("get", out), nullptr);
    EXPECT_EQ(std::string(out), root + "/bin/get");
    // With the file gone, the same answer can only come from the remembered result of the first
    // search.
    unlink((root + "/bin/get").c_str());
    ASSERT_EQ(wsk_find_executable("get", out), nullptr);  // cached
    EXPECT_EQ(std::string(out), root + "/bin/get");

    ASSERT_EQ(wsk_find_executable("sh", out), nullptr);
    EXPECT_STREQ(out, "/usr/bin/sh");

    // The file exists with mode 0644, but without an execute bit it is passed over and reported as
    // not existing.
    auto e = wsk_find_executable("plain", out);  // not executable, not on PATH
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->message()), "prog: Could not find the \"plain\" command.  Executable \"" + root +
                                             "/bin/plain\" does not exist.\nAlso, could not find the command in "
                                             "PATH \"" + std::getenv("PATH") + "\"  (Error 2025)\n");
    // Copied into a string, as the pointer from getenv must not be relied on after unsetenv.
    std::string saved = std::getenv("PATH");
    unsetenv("PATH");
    e = wsk_find_executable("nothere", out);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::strstr(e->message(), "in PATH \"(null)\""), nullptr);
    setenv("PATH", saved.c_str(), 1);

    // This executable would win in the normal order. KEYSTOW_PATH_ONLY skips the suite's
    // directory, and ls has not been asked for before, so no remembered answer can interfere.
    write_file(root + "/bin/ls", 0755);
    setenv("KEYSTOW_PATH_ONLY", "1", 1);
    ASSERT_EQ(wsk_find_executable("ls", out), nullptr);
    EXPECT_STREQ(out, "/usr/bin/ls");
    e = wsk_find_executable("nothere", out);
    ASSERT_NE(e, nullptr);
    // With the suite's directory left out, a failure has its own code, as PATH is the one place
    // searched.
    EXPECT_EQ(e->code(), WSK_E_NOT_IN_PATH);
    unsetenv("KEYSTOW_PATH_ONLY");
}

TEST_F(InitTest, ChildrenRunWithTheUsersMask)
{
    // umask returns the previous mask, so setting 0 also shows that wsk_init had left it at 0.
    mode_t now = umask(0);
    EXPECT_EQ(now, 0u);
    EXPECT_EQ(wsk_child_umask(), 027u);
    const std::string d = root + "/masks";
    mkdir(d.c_str(), 0777);
    EXPECT_EQ(mode_of(d), 0777u);  // the library's own files get exactly their mode
    int fd = open((d + "/own").c_str(), O_WRONLY | O_CREAT, 0666);
    close(fd);
    EXPECT_EQ(mode_of(d + "/own"), 0666u);

    // The same touch runs through each of the four ways to start a child. touch asks for 0666, and
    // the user's mask 027 leaves 0640; a child started with the process mask would leave 0666.
    ASSERT_EQ(wsk_system((std::string("touch ") + d + "/system").c_str()), nullptr);
    std::string f = d + "/execv";
    char a0[] = "touch";
    char *argv[] = {a0, f.data(), nullptr};
    ASSERT_EQ(wsk_execute_cmd("/usr/bin/touch", argv), nullptr);
    FILE *p = wsk_popen(("touch " + d + "/popen").c_str(), "r");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(wsk_pclose(p, "touch"), nullptr);
    WskCommand cmd(("touch " + d + "/command").c_str());
    pid_t pid = cmd.invoke();
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (const char *name : {"system", "execv", "popen", "command"})
        EXPECT_EQ(mode_of(d + "/" + name), 0640u) << name;
    EXPECT_EQ(umask(0), 0u);  // the process mask is 0 again
}

TEST_F(InitTest, OutOfMemoryPrintsAndExits)
{
    // Volatile keeps the compiler from seeing the size, which it could otherwise reject. No
    // machine can supply 2 to the power of 62 bytes, so operator new calls the handler that prints
    // and exits.
    volatile std::size_t huge = static_cast<std::size_t>(1) << 62;
    EXPECT_EXIT(
        {
            char *p = new char[huge];
            p[0] = 1;
        },
        testing::ExitedWithCode(1), "^prog: Memory allocation failed - you may be out of swap space.\n$");
    EXPECT_EXIT(wsk_new_handler(), testing::ExitedWithCode(1), "^prog: Memory allocation failed");
}
