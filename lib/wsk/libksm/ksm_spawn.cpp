#include "ksm_spawn.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ksm_signals.h"
#include "libutil_cat.h"
#include "wsk_exec.h"

Wsk_errp ksm_spawn(const Ksm_spawn &req, pid_t *pid)
{
    std::fflush(stdout);
    std::fflush(stderr);
    mode_t mask = wsk_child_umask();
    // The child must not note (and so lose) a signal meant to end it before it execs:
    // the signals wait until it has their default actions.
    sigset_t ending, old_mask;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
        sigaddset(&ending, sig);
    ::sigprocmask(SIG_BLOCK, &ending, &old_mask);
    pid_t child = ::fork();
    if (child == 0) {
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
            struct sigaction cur {};
            if (::sigaction(sig, nullptr, &cur) == 0 && cur.sa_handler != SIG_IGN)
                ::signal(sig, SIG_DFL);
        }
        ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        ::umask(mask);
        if (req.stdin_fd >= 0 && req.stdin_fd != 0)
            ::dup2(req.stdin_fd, 0);
        if (req.stdout_fd >= 0 && req.stdout_fd != 1)
            ::dup2(req.stdout_fd, 1);
        if (req.stderr_fd >= 0 && req.stderr_fd != 2)
            ::dup2(req.stderr_fd, 2);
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
    int fork_errno = errno;
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (child < 0)
        return wsk_make_err(WSK_E_START_COMMAND, fork_errno, libutil_text(UTIL_VFORK_FAILED), req.path);
    *pid = child;
    return nullptr;
}

Wsk_errp ksm_wait(pid_t pid, const char *path, char *const *argv)
{
    int status = 0;
    pid_t r;
    do {
        if (Wsk_signal_note::caught())
            ::kill(pid, SIGTERM);  // the command is being interrupted: so is the child
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return wsk_make_err(WSK_E_WAITPID, errno, "%s", libutil_text(UTIL_WAITPID_FAILED));
    return wsk_decode_wait(status, path, argv, nullptr);
}
