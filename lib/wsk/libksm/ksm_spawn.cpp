/*
 * Starts a program by fork and exec with chosen descriptors, directory and mask, and waits for it
 * in a way that a noted signal can cut short. The pid from ksm_spawn goes to ksm_wait or
 * ksm_wait_shell, which collect the status through ksm_reap and differ only in how they decode it.
 * After a wake-up ksm_reap asks the child to end and later kills it, but still waits until it can
 * be collected.
 */
#include "ksm_spawn.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ksm_signals.h"
#include "libutil_cat.h"
#include "wsk_exec.h"
#include "wsk_wake.h"

Wsk_errp ksm_spawn(const Ksm_spawn &req, pid_t *pid)
{
    // Text the parent has buffered must come out before anything the child writes to the same
    // place.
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
        // The parent makes the same call after the fork; whichever runs first, the group exists
        // before either goes on.
        if (req.own_group)
            ::setpgid(0, 0);
        ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        ::umask(mask);
        if (req.stdin_fd >= 0 && req.stdin_fd != 0)
            ::dup2(req.stdin_fd, 0);
        if (req.stdout_fd >= 0 && req.stdout_fd != 1)
            ::dup2(req.stdout_fd, 1);
        if (req.stderr_fd >= 0 && req.stderr_fd != 2)
            ::dup2(req.stderr_fd, 2);
        // Names the step that failed for the message below: the directory when chdir fails, the
        // program when exec does.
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
        // When the message was cut, n is the length it would have had, so at most 2047 bytes are
        // written.
        if (n > 0)
            (void)!::write(2, msg, static_cast<size_t>(n) < sizeof msg ? n : sizeof msg - 1);
        ::_exit(127);
    }
    // Kept now, as the calls before the error is built may change errno.
    int fork_errno = errno;
    if (child > 0 && req.own_group)
        ::setpgid(child, child);  // before any signal can be sent to the group
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (child < 0)
        return wsk_make_err(WSK_E_START_COMMAND, fork_errno, libutil_text(UTIL_VFORK_FAILED), req.path);
    *pid = child;
    return nullptr;
}

namespace {
constexpr long grace_ms = 5000;
}

bool ksm_reap(pid_t pid, int *status)
{
    // One poll a wait, one waitpid once the child has ended (a pidfd turns readable): the same
    // calls in every run. Without pidfds (an old kernel), a look every 20 ms.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // A child that leads its own group has a group id equal to its pid; a negative pid then
    // signals the whole group.
    const bool group = ::getpgid(pid) == pid;
    auto send = [&](int sig) { ::kill(group ? -pid : pid, sig); };
    int sent = 0;  // 1 terminate, 2 kill
    long waited = 0;
    pid_t r = 0;
    for (;;) {
        if (pidfd < 0) {
            r = ::waitpid(pid, status, WNOHANG);
            if (r != 0 && !(r < 0 && errno == EINTR))
                break;
        }
        // The wake-up is watched only until the terminate is sent. It stays raised, so polling it
        // further would return at once each time; poll skips a descriptor of -1.
        struct pollfd fds[2] = {{pidfd, POLLIN, 0}, {sent == 0 ? wsk_wake_fd() : -1, POLLIN, 0}};
        // After a terminate, the 5000 ms of grace are 50 rounds of 100 ms, or 250 rounds of 20 ms
        // without a pidfd. With a pidfd, the wait has no time limit before the terminate or after
        // the kill.
        const int step = pidfd < 0 ? 20 : sent == 1 ? 100 : -1;
        const int n = ::poll(fds, 2, step);
        if (n > 0 && fds[0].revents)
            break;  // ended
        if (n > 0 && fds[1].revents) {
            send(SIGTERM);
            sent = 1;
        } else if (sent == 1 && (waited += step) >= grace_ms) {
            send(SIGKILL);
            sent = 2;
        }
    }
    if (pidfd >= 0) {
        do
            r = ::waitpid(pid, status, 0);
        while (r < 0 && errno == EINTR);
    }
    // Callers build their error from the errno of waitpid, which close could overwrite.
    const int saved = errno;
    if (pidfd >= 0)
        ::close(pidfd);
    errno = saved;
    return r == pid;
}

Wsk_errp ksm_wait(pid_t pid, const char *path, char *const *argv)
{
    int status = 0;
    if (!ksm_reap(pid, &status))
        return wsk_make_err(WSK_E_WAITPID, errno, "%s", libutil_text(UTIL_WAITPID_FAILED));
    return wsk_decode_wait(status, path, argv, nullptr);
}

Wsk_errp ksm_wait_shell(pid_t pid, const char *command)
{
    int status = 0;
    if (!ksm_reap(pid, &status))
        return wsk_make_err(WSK_E_WAITPID, errno, "%s", libutil_text(UTIL_WAITPID_FAILED));
    return wsk_decode_sh_wait(status, command, nullptr);
}
