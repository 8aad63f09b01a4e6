// Helpers of the child-process tests: an application context without a display, a loop that
// runs until a condition holds, and what /proc says about processes.
#pragma once
#include <X11/Intrinsic.h>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// One application context for the whole test binary, made without opening a display.
inline XtAppContext testAppContext()
{
    static XtAppContext app = [] {
        XtToolkitInitialize();
        return XtCreateApplicationContext();
    }();
    return app;
}

// Processes events until DONE() holds; false when a minute passed first (a hang, not a timing).
inline bool runLoopUntil(const std::function<bool()> &done)
{
    XtAppContext app = testAppContext();
    bool expired = false;
    XtIntervalId timer = XtAppAddTimeOut(
        app, 60000, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &expired);
    while (!done() && !expired)
        XtAppProcessEvent(app, XtIMAll);
    if (!expired)
        XtRemoveTimeOut(timer);
    return !expired;
}

// True when PID names no process, not even a zombie.
inline bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The number of processes of process group PGRP that have not ended (zombies left out).
inline int liveProcessesInGroup(pid_t pgrp)
{
    int count = 0;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        std::istringstream rest(text.substr(text.rfind(')') + 1));
        char state;
        long parent, group;
        if (rest >> state >> parent >> group && group == pgrp && state != 'Z')
            ++count;
    }
    closedir(proc);
    return count;
}

// The SIGCHLD handler function in force.
inline void *childSignalHandler()
{
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) ? reinterpret_cast<void *>(now.sa_sigaction)
                                       : reinterpret_cast<void *>(now.sa_handler);
}

// A SIGCHLD handler of "other code", counting its signals, in force while the object lives.
class OtherChildHandler {
public:
    OtherChildHandler()
    {
        calls() = 0;
        struct sigaction action = {};
        action.sa_handler = [](int) { ++calls(); };
        sigemptyset(&action.sa_mask);
        sigaction(SIGCHLD, &action, &saved_);
        handler_ = reinterpret_cast<void *>(action.sa_handler);
    }
    ~OtherChildHandler() { sigaction(SIGCHLD, &saved_, nullptr); }
    void *handler() const { return handler_; }
    static volatile sig_atomic_t &calls()
    {
        static volatile sig_atomic_t n = 0;
        return n;
    }

private:
    struct sigaction saved_;
    void *handler_;
};

// Descriptors open in this process.
inline int openDescriptors()
{
    int count = 0;
    DIR *fds = opendir("/proc/self/fd");
    while (readdir(fds))
        ++count;
    closedir(fds);
    return count;
}
