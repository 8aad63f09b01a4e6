/*
 * Starts one child process at a time and reports its end through a virtual method. The public
 * spawn variants all come down to spawn(), which runs beforeFork, forks, and then splits: the
 * child runs afterForkChild and the exec, while the parent records the pid, registers endReport
 * with the child notifiers and runs afterForkParent. When the child ends, endReport clears pid_
 * and calls childExit. pid_ is the shared state: non-zero means a child is running and a second
 * spawn is refused.
 */
#include "ExecuteCommand.h"

#include <cerrno>
#include <cstdarg>
#include <unistd.h>
#include <vector>

#include "ChildNotifiers.h"
#include "child_calls.h"
#include "child_watch.h"
#include "wsk_exec.h"

namespace {
// The argument strings from ARG up to the terminating null, then that null.
std::vector<char *> argumentVector(const char *arg, va_list ap)
{
    std::vector<char *> argv;
    for (; arg; arg = va_arg(ap, const char *))
        argv.push_back(const_cast<char *>(arg));
    argv.push_back(nullptr);
    return argv;
}
}

ExecuteCommand::~ExecuteCommand()
{
    // Still reaped when it ends, without a report.
    if (pid_)
        childWatch(pid_, nullptr);
}

int ExecuteCommand::spawn(Exec how, const char *path, char *const argv[], char *const envp[])
{
    if (pid_) {
        errno = EBUSY;
        return -1;
    }
    if (!beforeFork())
        return -1;
    pid_t pid;
    {
        Wsk_child_umask_scope mask;
        pid = childCalls().fork();
        if (pid == 0) {
            afterForkChild();
            if (how == Exec::path)
                execv(path, argv);
            else if (how == Exec::environment)
                execve(path, argv, envp);
            else
                execvp(path, argv);
            failedExec(path, argv);
            // _exit rather than exit, so the child runs none of the atexit handlers and flushes
            // none of the stdio buffers it inherited from the parent.
            _exit(1);
        }
    }
    if (pid < 0) {
        // Kept across the hook, whose cleanup may change errno; the caller must see the error of
        // the fork.
        int error = errno;
        afterForkFailed();
        errno = error;
        return -1;
    }
    // Set before the notifier and the hook, so running() is already true inside afterForkParent.
    pid_ = pid;
    genericChildNotifier(endReport, this, pid);
    afterForkParent(pid);
    return pid;
}

void ExecuteCommand::endReport(void *self, int, int status)
{
    auto command = static_cast<ExecuteCommand *>(self);
    // Cleared before the hook, so childExit may start the next child without getting EBUSY.
    command->pid_ = 0;
    command->childExit(status);
}

int ExecuteCommand::spawnv(const char *path, char *const argv[]) { return spawn(Exec::path, path, argv, nullptr); }

int ExecuteCommand::spawnve(const char *path, char *const argv[], char *const envp[])
{
    return spawn(Exec::environment, path, argv, envp);
}

int ExecuteCommand::spawnvp(const char *file, char *const argv[]) { return spawn(Exec::search, file, argv, nullptr); }

int ExecuteCommand::spawnList(Exec how, const char *path, const char *arg, va_list ap)
{
    std::vector<char *> argv = argumentVector(arg, ap);
    char *const *envp = how == Exec::environment ? va_arg(ap, char *const *) : nullptr;
    return spawn(how, path, argv.data(), envp);
}

int ExecuteCommand::spawnl(const char *path, const char *arg, ...)
{
    va_list ap;
    va_start(ap, arg);
    int pid = spawnList(Exec::path, path, arg, ap);
    va_end(ap);
    return pid;
}

int ExecuteCommand::spawnle(const char *path, const char *arg, ...)
{
    va_list ap;
    va_start(ap, arg);
    int pid = spawnList(Exec::environment, path, arg, ap);
    va_end(ap);
    return pid;
}

int ExecuteCommand::spawnlp(const char *file, const char *arg, ...)
{
    va_list ap;
    va_start(ap, arg);
    int pid = spawnList(Exec::search, file, arg, ap);
    va_end(ap);
    return pid;
}

bool ExecuteCommand::beforeFork() { return true; }
void ExecuteCommand::afterForkParent(int) {}
void ExecuteCommand::afterForkFailed() {}
void ExecuteCommand::afterForkChild() {}
void ExecuteCommand::failedExec(const char *, char *const[]) {}
void ExecuteCommand::childExit(int) {}
