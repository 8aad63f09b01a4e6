#include "wsk_sccslock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "libsccs_cat.h"
#include "wsk_exec.h"

namespace {

// Per thread: a transaction may lock files on several threads at once.
thread_local int fatal_count = 0;
thread_local int fatal_errno = 0;
thread_local char fatal_buf[128];

// Asked once a process: every lock and unlock names it.
const std::string &host_name()
{
    static const std::string name = [] {
        char buf[HOST_NAME_MAX + 1] = {};
        if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0])
            return std::string("localhost");
        for (char *p = buf; *p; ++p)
            if (*p == ' ' || *p == '\n' || *p == '\t')
                *p = '_';
        return std::string(buf);
    }();
    return name;
}

// The content of a z-file (at most 512 bytes; more counts as unknown).
bool read_lock(const char *lockfile, std::string &out)
{
    int fd = ::open(lockfile, O_RDONLY);
    if (fd < 0)
        return false;
    char buf[513];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n < 0)
        return false;
    out.assign(buf, std::size_t(n));
    return true;
}

// Parses "PID HOST\n", or the bare pid an SCCS command writes (taken as of this host: the
// suite runs its SCCS commands here); false for any other form.
bool parse_lock(const std::string &text, long &pid, std::string &host)
{
    if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos) {
        pid = std::atol(text.c_str());
        host = host_name();
        return pid > 0;
    }
    if (text.size() > 512 || text.empty() || text.back() != '\n')
        return false;
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == 0 || i > 9 || i >= text.size() || text[i] != ' ')
        return false;
    pid = std::atol(text.substr(0, i).c_str());
    host = text.substr(i + 1, text.size() - i - 2);
    if (pid <= 0 || host.empty() || host.find_first_of(" \t\n") != std::string::npos)
        return false;
    return true;
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void sleep_ms(long ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// PID has ended: no such process, or one that only waits to be reaped.
bool process_gone(long pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    char state;
    pid_t parent;
    return wsk_process_status(pid_t(pid), state, parent) && (state == 'Z' || state == 'X');
}

// Milliseconds since the z-file of state ST was last written (negative for a future time).
long age_ms(const struct stat &st)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (long(now.tv_sec) - long(st.st_mtim.tv_sec)) * 1000 + (now.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
}

// An empty or unreadable z-file of state ST that may still get its holder's pid.
bool young_blank(const char *lockfile, const struct stat &st, const Wsk_lock_params &params)
{
    std::string text;
    return (!read_lock(lockfile, text) || text.empty()) && age_ms(st) < params.blank_ms;
}

// Removes LOCKFILE when it is a lock of this host whose process is gone, or an empty or
// unreadable one past its grace, and it did not change since it was read; BEFORE is its
// state before the reading.
bool break_dead(const char *lockfile, const struct stat &before)
{
    std::string text, host;
    long pid = 0;
    bool dead;
    if (!read_lock(lockfile, text))
        dead = errno != ENOENT && age_ms(before) >= wsk_lock_params().blank_ms;
    else if (text.empty())
        dead = before.st_size == 0 && age_ms(before) >= wsk_lock_params().blank_ms;
    else
        dead = parse_lock(text, pid, host) && host == host_name() && process_gone(pid);
    if (!dead)
        return false;
    struct stat now;
    return ::stat(lockfile, &now) == 0 && same_file(before, now) && ::unlink(lockfile) == 0;
}

// After a failed attempt: breaks a dead lock of this host (true), else waits for a young
// lock to age (false).
bool break_or_age(const char *lockfile, const Wsk_lock_params &params)
{
    struct stat before;
    if (::stat(lockfile, &before) != 0)
        return true;  // gone already: try again at once
    if (break_dead(lockfile, before))
        return true;
    if (young_blank(lockfile, before, params)) {
        // Its holder writes its pid at once, or was killed first.
        sleep_ms(params.blank_ms - std::max(0L, age_ms(before)));
        return break_dead(lockfile, before);
    }
    long age = (long(std::time(nullptr)) - long(before.st_mtime)) * 1000;
    if (age < 0)
        sleep_ms(params.age_ms);
    else if (age < params.age_ms)
        sleep_ms(params.age_ms - age);
    return false;
}

}  // namespace

Wsk_lock_params &wsk_lock_params()
{
    static Wsk_lock_params params;
    return params;
}

std::string wsk_lock_text(pid_t pid) { return std::to_string(long(pid)) + " " + host_name() + "\n"; }

int onelock(pid_t pid, const char *tempname, const char *lockfile)
{
    int fd = ::open(tempname, O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            return -1;
        if (err == EMFILE || err == ENFILE) {
            ::unlink(tempname);
            return -1;
        }
        // EACCES: an unwritable directory does not pass with waiting.
        return xmsg(tempname, "lockit");
    }
    // Only a lock that exists (EEXIST from the link) is waited for: a full disk, a read-only
    // or failing file system does not pass with waiting.
    std::string text = wsk_lock_text(pid);
    ssize_t n = ::write(fd, text.data(), text.size());
    int err = n < 0 ? errno : n != ssize_t(text.size()) ? ENOSPC : 0;
    if (::close(fd) != 0 && !err)
        err = errno;
    int rc = -1;
    if (!err && ::link(tempname, lockfile) == 0)
        rc = 0;
    else if (!err && errno != EEXIST)
        err = errno;
    ::unlink(tempname);
    if (err) {
        errno = err;
        return xmsg(tempname, "lockit");
    }
    return rc;
}

int lockit(const char *lockfile, int attempts, pid_t pid)
{
    const Wsk_lock_params params = wsk_lock_params();
    std::string temp = dname(lockfile) + "/" + std::to_string(unsigned(pid)) + "." +
                       std::to_string(long(std::time(nullptr)));
    // Another thread of the process locking in the same directory takes a name of its own.
    if (::gettid() != ::getpid())
        temp += "." + std::to_string(long(::gettid()));
    // A system error other than a held lock (a missing directory, say) does not pass with
    // waiting: it ends the attempts.
    const int fatals = sccs_fatal_count();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (onelock(pid, temp.c_str(), lockfile) == 0)
            return 0;
        if (sccs_fatal_count() != fatals)
            return -1;
        if (break_or_age(lockfile, params) && onelock(pid, temp.c_str(), lockfile) == 0)
            return 0;
        if (sccs_fatal_count() != fatals)
            return -1;
        if (attempt + 1 < attempts)
            sleep_ms(params.retry_ms);
    }
    return -1;
}

namespace {

const std::string smoosh_suffix = ".smoosh.tmp";

// The NAME of an s-file s.NAME, else empty.
std::string sfile_name(const std::string &sfile)
{
    std::size_t slash = sfile.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return sfile.size() - base >= 3 && sfile.compare(base, 2, "s.") == 0 ? sfile.substr(base + 2) : std::string();
}

// The NAME a lock or a lock holder's file z.NAME, x.NAME, p.NAME.smoosh.tmp is of, else empty.
std::string left_for(const std::string &entry)
{
    if (entry.size() < 3 || entry[1] != '.')
        return {};
    if (entry[0] == 'z' || entry[0] == 'x')
        return entry.substr(2);
    if (entry[0] == 'p' && entry.size() > 2 + smoosh_suffix.size() &&
        entry.compare(entry.size() - smoosh_suffix.size(), std::string::npos, smoosh_suffix) == 0)
        return entry.substr(2, entry.size() - 2 - smoosh_suffix.size());
    return {};
}

}  // namespace

void wsk_break_dead_locks(const std::string &sfile)
{
    const std::string dir = dname(sfile);
    const std::string name = sfile_name(sfile);
    if (name.empty())
        return;
    const std::string z = dir + "/z." + name, x = dir + "/x." + name;
    struct stat st;
    if (::lstat(z.c_str(), &st) == 0) {
        const Wsk_lock_params params = wsk_lock_params();
        bool gone = false;
        if (young_blank(z.c_str(), st, params)) {
            sleep_ms(params.blank_ms - std::max(0L, age_ms(st)));
            gone = ::lstat(z.c_str(), &st) != 0;
        }
        if (!gone && !break_dead(z.c_str(), st))
            return;  // held, or of a form not ours to judge
        if (::lstat(z.c_str(), &st) == 0)
            return;
    }
    // Without a lock nobody writes the x-file or a p-file's rewrite: one there was left by a
    // killed command.
    for (const std::string &left : {x, dir + "/p." + name + smoosh_suffix})
        if (::lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(left.c_str());
}

Wsk_dead_lock_scan::Wsk_dead_lock_scan(const std::string &dir, const std::function<void(const std::string &)> &each)
    : dir_(dir)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *ent = ::readdir(d)) {
        const std::string entry = ent->d_name;
        std::string name = left_for(entry);
        if (!name.empty())
            names_.insert(std::move(name));
        if (each)
            each(entry);
    }
    ::closedir(d);
}

void Wsk_dead_lock_scan::break_dead_locks(const std::string &sfile) const
{
    if (names_.count(sfile_name(sfile)))
        wsk_break_dead_locks(sfile);
}

void Wsk_dead_lock_scan::break_all_dead_locks() const
{
    struct stat st;
    for (const std::string &name : names_)
        if (::stat((dir_ + "/s." + name).c_str(), &st) == 0)
            wsk_break_dead_locks(dir_ + "/s." + name);
}

int mylock(const char *lockfile, pid_t pid)
{
    std::string text;
    return read_lock(lockfile, text) && text == wsk_lock_text(pid) ? 1 : 0;
}

int unlockit(const char *lockfile, pid_t pid)
{
    if (!mylock(lockfile, pid))
        return -1;
    return ::unlink(lockfile);
}

int xmsg(const char *file, const char *func)
{
    int err = errno;
    switch (err) {
    case ENOENT:
        std::snprintf(fatal_buf, sizeof fatal_buf, libsccs_text(SCCS_LOCK_NONEXISTENT), file);
        break;
    case EACCES:
        std::snprintf(fatal_buf, sizeof fatal_buf, libsccs_text(SCCS_LOCK_DIR_UNWRITABLE), file);
        break;
    case EMFILE:
    case ENFILE:
        std::snprintf(fatal_buf, sizeof fatal_buf, "%s", libsccs_text(SCCS_LOCK_NO_FILE));
        break;
    case EFBIG:
        std::snprintf(fatal_buf, sizeof fatal_buf, "%s", libsccs_text(SCCS_LOCK_WRITE_ERROR));
        break;
    case ENOSPC:
        std::snprintf(fatal_buf, sizeof fatal_buf, "%s", libsccs_text(SCCS_LOCK_NO_SPACE));
        break;
    default:
        std::snprintf(fatal_buf, sizeof fatal_buf, libsccs_text(SCCS_LOCK_ERRNO), err, func);
        break;
    }
    fatal(fatal_buf);
    fatal_errno = err;
    return -1;
}

int fatal(const char *text)
{
    ++fatal_count;
    fatal_errno = 0;
    if (text != fatal_buf)
        std::snprintf(fatal_buf, sizeof fatal_buf, "%s", text);
    return -1;
}

int sccs_fatal_count() { return fatal_count; }

int sccs_fatal_errno() { return fatal_errno; }

const char *sccs_fatal_text() { return fatal_buf; }

std::string cat(std::initializer_list<const char *> parts)
{
    std::string out;
    for (const char *p : parts)
        if (p)
            out += p;
    return out;
}

std::string dname(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}
