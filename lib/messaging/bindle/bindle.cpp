/*
 * Holds the process-wide set-up of the messaging library in one static object, Bindle::bindle,
 * whose constructor also starts the trace log. The socket directory and the credential style are
 * each settled once: base() and auth_style() return a value set earlier, else work one out from
 * the environment and keep it, so the setters have to be called before the first read. daemon_init
 * forks twice and leaves the parents waiting in a chain, so that the command which started the
 * daemon exits with a code telling whether daemon_ready was reached.
 */
#include "bindle.h"

#include "bindle_log.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const char bindle_version[] = "bindle: Bindle 1.25 98/11/17";
// Nothing here refers to this string; the attribute makes the compiler keep it in the object file.
static const char bindle_ident[] __attribute__((used)) = "@(#)bindle: Bindle 1.25 98/11/17";

extern log_map bindle_log_map;

Bindle Bindle::bindle;

namespace {

const char *const readme_lines[] = {
    "This directory contains UNIX sockets used by the Orrelware Forgebay",
    "",
    "If processes that created the sockets die, the socket file remains in this",
    "directory. This directory, if it is in /tmp, will get safely cleaned up upon",
    "reboot.",
    "",
    "Alternatively, you might be tempted to 'rm -f *' in this directory but",
    "BE CAREFUL! If you remove the socket file and the process that created",
    "it is still running, you might at some indeterminate later time get an",
    "error message like:",
    "    warning: Service::listen(): couldn't register --",
    "    Transport::svc_register(): bind(\"UN:/tmp/*/bindle.*.socket\") failed --",
    "    Address already in use",
    "    fatal error: MyServiceSM::svc_register(): registration failed",
    "In order to avoid this make sure that Forgebay has been fully terminated",
    "before proceeding with the cleanup.",
    "If perchance you still get this message, look for the first number in the",
    "socket filename, for instance, bindle.3565.4.socket. That is the pid of the",
    "creator process, and it is probably still running in the background. It",
    "needs to be terminated.",
};

// Never follows a link nor writes into an existing file; failures are not reported.
void write_readme(const std::string &directory)
{
    std::string path = directory + "/README";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
    if (fd < 0)
        return;
    std::string text;
    for (const char *line : readme_lines)
        text.append(line).append("\n");
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    close(fd);
}

std::optional<std::string> short_program_name()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    if (!std::getline(comm, name) || name.empty())
        return std::nullopt;
    return name.substr(0, 15);
}

std::string default_base()
{
    // With TMPDIR "/var/tmp/", user ann and DISPLAY ":0.1" the result is "/var/tmp/bindle.ann.:0":
    // slashes at both ends are stripped, and the display loses its last dot and what follows.
    std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp/";
    size_t first = tmp.find_first_not_of('/');
    tmp = first == std::string::npos ? std::string() : tmp.substr(first, tmp.find_last_not_of('/') - first + 1);
    struct passwd *pw = getpwuid(getuid());
    if (!pw)
        GErr::fatal("Bindle::base(): no password entry for uid %d", static_cast<int>(getuid()));
    std::string display;
    if (const char *d = std::getenv("DISPLAY")) {
        display = d;
        size_t dot = display.rfind('.');
        if (dot != std::string::npos && dot != 0)
            display.erase(dot);
        display.insert(0, ".");
    }
    return "/" + tmp + "/bindle." + pw->pw_name + display;
}

// Another user could have made the directory first and then serve or read our sockets.
void require_private_directory(const std::string &directory)
{
    struct stat st;
    // The directory must belong to the real user and grant nothing to group or others: mode 0700
    // passes, 0750 ends in the fatal error.
    if (lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        GErr::fatal("Bindle::base(): \"%s\" is not a private directory", directory.c_str());
}

volatile sig_atomic_t daemon_ready_seen;
volatile sig_atomic_t daemon_gone_seen;

void note_ready(int) { daemon_ready_seen = 1; }
void note_gone(int) { daemon_gone_seen = 1; }

// Waits for the child and returns the caller's exit code (the child's, 7 when it died abnormally).
int wait_for_child(pid_t pid, int signaled_code)
{
    int status = 0;
    pid_t got;
    // A handled signal can interrupt waitpid without the child having ended, so that case is tried
    // again.
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0) {
        GErr::warn("daemon_init(): waitpid(%d) failed -- %s", static_cast<int>(pid), GErr::sysmsg());
        return 6;
    }
    if (got != pid) {
        GErr::warn("daemon_init(): waitpid() failed -- expected %d, got %d", static_cast<int>(pid),
                   static_cast<int>(got));
        return 6;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        if (signaled_code == 7)
            GErr::warn("daemon_init(): child (pid %d) signaled with %d", static_cast<int>(pid), WTERMSIG(status));
        return signaled_code;
    }
    GErr::warn("daemon_init(): child (pid %d) died with wait status %x", static_cast<int>(pid), status);
    return 7;
}

} // namespace

Bindle::Bindle()
{
    // The map has to be linked before log_init, which looks up the category names of the control
    // file in the linked maps.
    _log_link(&bindle_log_map);
    prog_name_ = short_program_name();
    // The trace control file is read only when the environment names it.
    log_init("TLBINDLE", nullptr, nullptr);
    initialized_ = true;
}

bool Bindle::create_directory(const std::string &path, mode_t mode)
{
    if (path.empty())
        return false;
    size_t slash = path.find_last_of('/');
    // Parents come first: for "/tmp/a/b" the calls make "/tmp", "/tmp/a" and then the path itself.
    // The parents' results are dropped, so true means that the last directory is new.
    if (slash != std::string::npos && slash > 0)
        create_directory(path.substr(0, slash), mode);
    if (mkdir(path.c_str(), mode) == 0)
        return true;
    if (errno != EEXIST)
        GErr::fatal("Bindle::mkdirp(\"%s\"): mkdirp() failed -- %s", path.c_str(), GErr::sysmsg());
    return false;
}

void Bindle::mkdirp(const char *directory, mode_t mode)
{
    std::string path = directory ? directory : "";
    // With "/a/b/" the recursion would make "/a/b", the outer mkdir would then report it as
    // existing, and the new directory would get no README.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (create_directory(path, mode ? mode : 0700))
        write_readme(path);
}

const char *Bindle::base()
{
    if (!base_) {
        const char *env = std::getenv("TLBINDLE_BASE");
        std::string directory = env ? env : default_base();
        mkdirp(directory.c_str(), 0);
        require_private_directory(directory);
        base_ = directory;
        BINDLE_TRACE(LogBindle, "Bindle::base(): \"%s\"", base_->c_str());
    }
    return base_->c_str();
}

void Bindle::base(const char *directory, mode_t mode)
{
    if (!directory) {
        GErr::warn("Bindle::base(char *): NULL base, will use default");
        return;
    }
    // Also true once base() has worked out a default, so a program has to choose its directory
    // before anything asks for it.
    if (base_) {
        GErr::warn("Bindle::base(char *): can set only once -- ignoring \"%s\" in preference to \"%s\"",
                   directory, base_->c_str());
        return;
    }
    base_ = directory;
    if (mkdir(directory, mode) != 0 && errno != EEXIST)
        GErr::fatal("Bindle::mkdirp(\"%s\"): mkdirp() failed -- %s", directory, GErr::sysmsg());
}

AuthStyle Bindle::auth_style()
{
    if (auth_style_ == Auth_UNSET) {
        const char *value = std::getenv("_TLBINDLE_AUTH");
        if (!value || std::strcmp(value, "NONE") == 0)
            auth_style_ = Auth_NONE;
        else if (std::strcmp(value, "NULL") == 0)
            auth_style_ = Auth_NULL;
        else if (std::strcmp(value, "SYS") == 0)
            auth_style_ = Auth_SYS;
        else
            GErr::fatal("Bindle::auth_style(): unrecognized value '%s' for $%s", value, "_TLBINDLE_AUTH");
    }
    return auth_style_;
}

// Reading the style settles it too, so this has to come before the first auth_style() call;
// afterwards it panics.
void Bindle::auth_style(AuthStyle style)
{
    if (auth_style_ != Auth_UNSET)
        GErr::panic("Bindle::auth_style(): can be set only once");
    auth_style_ = style;
}

// Three processes take part: the launcher, a middle process and the daemon. The middle one waits
// for daemon_ready or the daemon's end, and the launcher passes on its exit code: 0 when ready, 5
// for a failed fork, 6 for a failed wait, 8 for a failed setpgid, 11 when a signal killed the
// daemon first, else the daemon's own code.
bool Bindle::daemon_init(const char *identity, const char *directory)
{
    GErr::isdaemon(identity);
    std::signal(SIGTTOU, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTSTP, SIG_IGN);

    pid_t first = fork();
    if (first < 0) {
        GErr::warn("daemon_init(): couldn't fork (1) -- %s", GErr::sysmsg());
        std::exit(5);
    }
    if (first > 0)
        std::exit(wait_for_child(first, 7));

    // Takes the middle process out of the launcher's process group. The daemon is then born into
    // this group without leading it, which setsid in daemon_fd_cleanup requires.
    if (setpgid(0, 0) != 0) {
        GErr::warn("daemon_init(): setpgrp() failed -- %s", GErr::sysmsg());
        std::exit(8);
    }
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGUSR1, note_ready);
    std::signal(SIGCHLD, note_gone);
    sigset_t both, saved;
    sigemptyset(&both);
    sigaddset(&both, SIGUSR1);
    sigaddset(&both, SIGCHLD);
    // Blocked before the fork, since the daemon may signal or die before the middle process waits;
    // sigsuspend opens both signals and sleeps in one step, so none is lost between the test and
    // the sleep.
    sigprocmask(SIG_BLOCK, &both, &saved);

    pid_t daemon = fork();
    if (daemon < 0) {
        GErr::warn("daemon_init(): couldn't fork (2) -- %s", GErr::sysmsg());
        std::exit(5);
    }
    if (daemon > 0) {
        sigset_t open_mask = saved;
        sigdelset(&open_mask, SIGUSR1);
        sigdelset(&open_mask, SIGCHLD);
        while (!daemon_ready_seen && !daemon_gone_seen)
            sigsuspend(&open_mask);
        // Ready is tested first, so a daemon that reported and then exited still counts as
        // started.
        if (daemon_ready_seen)
            std::exit(0);
        std::exit(wait_for_child(daemon, 11));
    }

    if (!fds_cleaned_)
        daemon_fd_cleanup();
    // The daemon inherited the middle process's handlers and blocked signals; the defaults go back
    // in before the old mask lets signals through.
    std::signal(SIGUSR1, SIG_DFL);
    std::signal(SIGCHLD, SIG_DFL);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (directory && chdir(directory) != 0)
        GErr::warn("daemon_init(): chdir(\"%s\") failed -- %s", directory, GErr::sysmsg());
    daemon_ = true;
    return true;
}

// Has an effect only in the daemon, whose parent is the middle process waiting in daemon_init; the
// launching command does not return until this is sent or the daemon ends.
void Bindle::daemon_ready()
{
    if (daemon_)
        kill(getppid(), SIGUSR1);
}

void Bindle::daemon_fd_cleanup()
{
    fds_cleaned_ = true;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        GErr::panic("daemon_fd_cleanup(): getrlimit(RLIMIT_NOFILE) failed -- %s", GErr::sysmsg());
    // A limit of 1024 closes 0 to 1023. The next open then gets the lowest free number, 0, which
    // the check below insists on.
    if (limit.rlim_cur > 0)
        close_range(0, static_cast<unsigned>(limit.rlim_cur - 1), 0);
    const char *path = "/dev/console";
    int fd = open(path, O_WRONLY | O_NOCTTY);
    if (fd < 0) {
        path = "/dev/null";
        fd = open(path, O_RDWR);
    }
    if (fd < 0)
        GErr::panic("daemon_fd_cleanup(): open(\"%s\") failed -- %s", path, GErr::sysmsg());
    if (fd != 0)
        GErr::panic("daemon_fd_cleanup(): didn't work -- first fd is %d", fd);
    dup2(0, 1);
    dup2(0, 2);
    setsid();
}
