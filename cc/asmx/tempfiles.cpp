/*
 * Remembers a run's temporary files and the name of its output, and removes them on request or
 * when a caught signal ends the run. The handler reads the same list and name as ordinary code, so
 * the functions that change them hold signals_blocked while they do. The handler takes effect once
 * catch_signals has been called.
 */
#include "tempfiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "wsk_file.h"

namespace {
// Owned C strings, so that the handler reads nothing that a C++ object could be moving.
std::vector<char *> temps;
char *output_name = nullptr;

const int caught[] = {SIGHUP, SIGINT, SIGTERM};

// Keeps the handler out while the lists change.
class signals_blocked {
public:
    signals_blocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : caught)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~signals_blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    signals_blocked(const signals_blocked &) = delete;
    signals_blocked &operator=(const signals_blocked &) = delete;

private:
    sigset_t old_;
};

extern "C" void onintr(int)
{
    if (output_name)
        wsk_remove_output(output_name);
    for (char *t : temps)
        unlink(t);
    // _exit skips atexit functions and stdio flushing, which are not async-signal-safe.
    _exit(127);
}
}

std::string make_temp(const char *prefix, int *fd)
{
    const char *dir = std::getenv("TMPDIR");
    if (!dir || !*dir || access(dir, W_OK | X_OK) != 0)
        dir = "/tmp";
    std::string name = std::string(dir) + "/" + prefix + "XXXXXX";
    // Blocked before mkstemp, so that no caught signal can end the run while the file exists but
    // is not yet listed.
    signals_blocked guard;
    int d = mkstemp(name.data());
    if (d < 0)
        return std::string();
    temps.push_back(strdup(name.c_str()));
    if (fd)
        *fd = d;
    else
        close(d);
    return name;
}

void remove_temp(const std::string &name)
{
    signals_blocked guard;
    auto it = std::find_if(temps.begin(), temps.end(), [&](char *t) { return name == t; });
    if (it == temps.end())
        return;
    unlink(*it);
    std::free(*it);
    temps.erase(it);
}

void deltemps()
{
    signals_blocked guard;
    for (char *t : temps) {
        unlink(t);
        std::free(t);
    }
    temps.clear();
}

void set_output_file(const std::string &name)
{
    signals_blocked guard;
    std::free(output_name);
    output_name = name.empty() ? nullptr : strdup(name.c_str());
}

void remove_output_file()
{
    if (output_name)
        wsk_remove_output(output_name);
}

void catch_signals()
{
    for (int s : caught) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        // A run started under nohup, say, goes on ignoring the hangup.
        if (old.sa_handler == SIG_IGN)
            continue;
        struct sigaction act {};
        act.sa_handler = onintr;
        sigemptyset(&act.sa_mask);
        // Masking the whole set keeps a second caught signal from interrupting the removal.
        for (int other : caught)
            sigaddset(&act.sa_mask, other);
        sigaction(s, &act, nullptr);
    }
}
