/*
 * Reaps watched children outside signal context. The SIGCHLD handler leaves a byte in a
 * non-blocking pipe; childWatchReap empties that pipe, asks about each record through waitFor and
 * then lets reaped run the callbacks. Holds and records together decide how long the handler
 * stays: uninstallWhenIdle puts the earlier disposition back once both are gone. childWatchWait
 * takes the same path for one child, but blocks until it ends.
 */
#include "child_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
struct Watched {
    pid_t pid;
    ChildExitCallback callback;
    int groupSignal = 0;
};

std::vector<Watched> &watched()
{
    static std::vector<Watched> list;
    return list;
}

int holds = 0;
bool installed = false;
struct sigaction previous;
int noticePipe[2] = {-1, -1};

void pipeReaderChildExitHandler(int sig, siginfo_t *info, void *context)
{
    // write and the earlier handler may change errno under the code that was interrupted.
    int saved = errno;
    const char byte = 0;
    // A full pipe already holds a notice.
    [[maybe_unused]] ssize_t written = write(noticePipe[1], &byte, 1);
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(sig, info, context);
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        previous.sa_handler(sig);
    errno = saved;
}

bool install()
{
    if (installed)
        return true;
    // Made once and kept open by pipeReaderReset, so the descriptor handed out by
    // childWatchNoticeFd stays good across installs. Non-blocking ends keep the handler from
    // hanging on a full pipe and let drainNotices stop at an empty one.
    if (noticePipe[0] < 0 && pipe2(noticePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_sigaction = pipeReaderChildExitHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &previous);
    installed = true;
    return true;
}

// The SIGCHLD disposition found before the handler is back; the next hold or watch installs it
// again.
void pipeReaderReset()
{
    sigaction(SIGCHLD, &previous, nullptr);
    previous = {};
    installed = false;
}

void uninstallWhenIdle()
{
    if (installed && holds == 0 && watched().empty())
        pipeReaderReset();
}

void drainNotices()
{
    char bytes[64];
    while (noticePipe[0] >= 0 && read(noticePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Removes PID's record and runs its callback.
void reaped(pid_t pid, int status)
{
    auto &list = watched();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->pid == pid) {
            // The callback is moved out and the record erased first, because the callback may
            // itself change the list.
            ChildExitCallback callback = std::move(it->callback);
            list.erase(it);
            if (callback)
                callback(pid, status);
            return;
        }
    }
}

// waitpid on W's pid, after the group signal once the child has ended; true when the child was
// reaped (or is gone: its status is lost, 0).
bool waitFor(const Watched &w, int options, int &status)
{
    pid_t pid = w.pid;
    if (w.groupSignal) {
        siginfo_t info = {};
        int r;
        do
            r = waitid(P_PID, pid, &info, WEXITED | WNOWAIT | options);
        while (r < 0 && errno == EINTR);
        // With WNOHANG and a child still running, waitid returns 0 and si_pid stays 0, so no
        // signal is sent.
        if (r == 0 && info.si_pid == pid)
            kill(-pid, w.groupSignal);
    }
    pid_t r;
    do
        r = waitpid(pid, &status, options);
    while (r < 0 && errno == EINTR);
    // Counted as ended, or the record would never leave the list and the handler would stay
    // installed.
    if (r < 0 && errno == ECHILD)
        status = 0;
    return r == pid || (r < 0 && errno == ECHILD);
}
}

bool childWatchHold()
{
    if (!install())
        return false;
    ++holds;
    return true;
}

void childWatchRelease()
{
    if (holds > 0)
        --holds;
    uninstallWhenIdle();
}

void childWatch(pid_t pid, ChildExitCallback callback)
{
    for (auto &w : watched()) {
        if (w.pid == pid) {
            w.callback = std::move(callback);
            return;
        }
    }
    install();
    watched().push_back({pid, std::move(callback)});
}

std::size_t childWatchCount() { return watched().size(); }

void childWatchSignalGroupAtEnd(pid_t pid, int sig)
{
    for (auto &w : watched())
        if (w.pid == pid)
            w.groupSignal = sig;
}

void childWatchReap()
{
    // Drained before asking: a child that ends later leaves a new byte and brings another call.
    // Draining afterwards could swallow the notice of a child already passed over.
    drainNotices();
    std::vector<std::pair<pid_t, int>> ended;
    for (const auto &w : watched()) {
        int status;
        if (waitFor(w, WNOHANG, status))
            ended.emplace_back(w.pid, status);
    }
    // Callbacks may start or drop children: the list is walked before any of them runs.
    for (const auto &[pid, status] : ended)
        reaped(pid, status);
    uninstallWhenIdle();
}

void childWatchWait(pid_t pid)
{
    for (const auto &w : watched()) {
        if (w.pid == pid) {
            int status;
            if (waitFor(w, 0, status))
                reaped(pid, status);
            // reaped may have erased the record, which leaves the loop's iterators invalid.
            break;
        }
    }
    uninstallWhenIdle();
}

int childWatchNoticeFd() { return noticePipe[0]; }
