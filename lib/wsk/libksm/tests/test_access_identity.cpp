// A user whose login name cannot be found is refused by the access check (its own binary:
// the user look-up is made once per process, so nothing may look it up before the child).
#include <sys/wait.h>

#include "ksm_fixture.h"
#include "wsk_access.h"

namespace {
class IdentityTest : public KsmTest {};
}

TEST_F(IdentityTest, UnknownUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to become a uid without a name";
    std::string root = make_ws("ws");
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    fflush(stdout);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        if (setgid(54321) != 0 || setuid(54321) != 0)
            _exit(10);
        Wsk_workspace w(root.c_str());
        Wsk_errp e = wsk_check_access("ferryin-from", &w);  // everybody's by default
        if (!e || e->code() != WSK_E_NO_USERNAME || text_of(e) != "Could not get username for uid 54321")
            _exit(11);
        if (wsk_check_access_warning("ferryin-from", &w))
            _exit(12);
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, "Could not get username for uid 54321  (Warning 2007)\n");
}
