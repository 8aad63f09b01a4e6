// Temporary assembly file and assembler run.
#include "asrun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "options.h"
#include "ysupport.h"

namespace {
// Creates the temporary assembly file and runs a program as a child process, waiting for it to
// end. The file's name sits in a static buffer shared by creation, removal and the signal handler;
// an empty name means there is nothing to delete. Creation fills the buffer before the handlers go
// in, and removal empties it before the old dispositions come back.
const int caught[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction saved[sizeof caught / sizeof caught[0]];
bool installed[sizeof caught / sizeof caught[0]];
char temp_name[4096];  // the handlers read it: no allocation there

void restore_signals()
{
    for (std::size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i)
        if (installed[i]) {
            sigaction(caught[i], &saved[i], nullptr);
            installed[i] = false;
        }
}

void on_signal(int sig)
{
    // The caught signal is blocked while its handler runs, so the raise below takes effect on
    // return, under the disposition that was saved.
    if (temp_name[0])
        unlink(temp_name);
    restore_signals();
    raise(sig);
}

void catch_signals()
{
    for (std::size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i) {
        sigaction(caught[i], nullptr, &saved[i]);
        // A signal that was ignored at the start, as under nohup, stays ignored; installed stays
        // false, so the restore passes it by.
        if (saved[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(caught[i], &sa, nullptr);
        installed[i] = true;
    }
}
}

std::string yMakeTempAsm()
{
    const char *tmpdir = std::getenv("TMPDIR");
    std::string dir = !yTempDir.empty() ? yTempDir : tmpdir && *tmpdir ? tmpdir : "/tmp";
    std::string path = yPlaceIn(dir, "quarnXXXXXX");
    // Equality fails too, because the terminating null needs a byte: 4095 characters is the
    // longest path.
    if (path.size() >= sizeof temp_name)
        yFatal("Unable to open %s for access %s", path.c_str(), "w");
    // mkstemp overwrites the X characters in place, so it needs a writable copy.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        yFatal("Unable to open %s for access %s", path.c_str(), "w");
    close(fd);
    std::memcpy(temp_name, name.data(), name.size());
    std::string made = temp_name;
    if (yKeepTmp) {
        temp_name[0] = '\0';  // kept: no handler removes it
    } else {
        catch_signals();
        yRemoveOnFatal(made);
    }
    return made;
}

void yRemoveTempAsm()
{
    if (yVerbose)
        std::fprintf(stderr, "rm %s\n", temp_name);
    unlink(temp_name);
    yKeptOnFatal(temp_name);
    temp_name[0] = '\0';
    restore_signals();
}

bool yRunAssembler(const std::vector<std::string> &argv)
{
    const char *program = argv[0].c_str();
    if (yVerbose) {
        for (const auto &a : argv)
            std::fprintf(stderr, "%s ", a.c_str());
        std::fputc('\n', stderr);
    }
    // Flushed before the fork, or the child would hold copies of unwritten output.
    std::fflush(nullptr);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    errno = 0;
    pid_t pid = fork();
    if (pid < 0) {
        if (errno)
            std::perror("Front end");
        yErr("Fork for exec of %s failed", program);
        return false;
    }
    if (pid == 0) {
        execv(program, args.data());
        // the parent's stdio buffers are the child's too: write past them
        std::string line = std::string("Exec of ") + program + " failed\n";
        if (write(2, line.data(), line.size())) {
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which then
        // sees status 0x7f00.
        _exit(127);
    }
    int status = 0;
    pid_t got;
    errno = 0;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
        errno = 0;
    if (got != pid) {
        int wait_errno = errno;  // perror may change it
        if (wait_errno)
            std::perror("Front end");
        yErr("Wait on %s (pid %d) returned %d, errno = %d", program, static_cast<int>(pid),
             static_cast<int>(got), wait_errno);
        return false;
    }
    // This is the raw wait status, so exit code 1 reads 0x100, and death by a signal counts as
    // failure too.
    if (status != 0) {
        yErr("Failure in %s, status = 0x%x", program, static_cast<unsigned>(status));
        return false;
    }
    return true;
}
