#include "ksm_spawn.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libutil_cat.h"
#include "wsk_exec.h"

Wsk_errp ksm_spawn(const Ksm_spawn &req, pid_t *pid)
{
    std::fflush(stdout);
    std::fflush(stderr);
    mode_t mask = wsk_child_umask();
    pid_t child = ::fork();
    if (child == 0) {
        ::umask(mask);
        if (req.stdin_fd >= 0 && req.stdin_fd != 0)
            ::dup2(req.stdin_fd, 0);
        if (req.stdout_fd >= 0 && req.stdout_fd != 1)
            ::dup2(req.stdout_fd, 1);
        const char *what = req.cwd;
        if (!req.cwd || ::chdir(req.cwd) == 0) {
            what = req.path;
            if (std::strchr(req.path, '/'))
                ::execv(req.path, req.argv);
            else
                ::execvp(req.path, req.argv);
        }
        char msg[2048];
        int n = std::snprintf(msg, sizeof msg, "%s: %s\n", what, std::strerror(errno));
        if (n > 0)
            (void)!::write(2, msg, static_cast<size_t>(n) < sizeof msg ? n : sizeof msg - 1);
        ::_exit(127);
    }
    if (child < 0)
        return wsk_make_err(1032, errno, libutil_text(50), req.path);
    *pid = child;
    return nullptr;
}

Wsk_errp ksm_wait(pid_t pid, const char *path, char *const *argv)
{
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return wsk_make_err(1029, errno, "%s", libutil_text(48));
    return wsk_decode_wait(status, path, argv, nullptr);
}
