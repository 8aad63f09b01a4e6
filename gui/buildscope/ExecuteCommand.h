// A child process of the build GUI, with hooks around fork and exec and a report of its end
// inside the Xt loop (the child notifiers). One child at a time; it runs under the user's
// file-creation mask.
#pragma once
#include <cstdarg>
#include <sys/types.h>

class ExecuteCommand {
public:
    ExecuteCommand() = default;
    virtual ~ExecuteCommand();
    ExecuteCommand(const ExecuteCommand &) = delete;
    ExecuteCommand &operator=(const ExecuteCommand &) = delete;

    // The child's pid, or -1 (errno set): EBUSY while a child runs (no hook runs), the error
    // of beforeFork or of the fork. The exec call is execv, execve or execvp.
    int spawnv(const char *path, char *const argv[]);
    int spawnve(const char *path, char *const argv[], char *const envp[]);
    int spawnvp(const char *file, char *const argv[]);
    // The same with the argument strings, ended by a null pointer (for spawnle, envp follows).
    int spawnl(const char *path, const char *arg, ...);
    int spawnle(const char *path, const char *arg, ...);
    int spawnlp(const char *file, const char *arg, ...);

    bool running() const { return pid_ != 0; }

protected:
    // Before the fork; false (errno set) stops the spawn.
    virtual bool beforeFork();
    virtual void afterForkParent(int pid);
    // The fork failed after beforeFork succeeded.
    virtual void afterForkFailed();
    // In the child, before the exec.
    virtual void afterForkChild();
    // In the child, when the exec returned; the child then exits with status 1.
    virtual void failedExec(const char *path, char *const argv[]);
    // In the Xt loop: the child has ended with wait status STATUS.
    virtual void childExit(int status);

private:
    enum class Exec { path, environment, search };
    int spawn(Exec how, const char *path, char *const argv[], char *const envp[]);
    // The argument strings from ARG to the null (and for Exec::environment, envp after it).
    int spawnList(Exec how, const char *path, const char *arg, va_list ap);
    static void endReport(void *self, int pid, int status);

    int pid_ = 0;
};
