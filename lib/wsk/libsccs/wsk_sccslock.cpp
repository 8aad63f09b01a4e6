#include "wsk_sccslock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstdint>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "libsccs_cat.h"
#include "wsk_exec.h"
#include "wsk_wake.h"
#include "wsk_xfile.h"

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
    int fd = ::open(lockfile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// A file system that processes of other hosts may have open (or one not known).
bool shared_with_other_hosts(const std::string &dir)
{
    struct statfs fs;
    if (::statfs(dir.c_str(), &fs) != 0)
        return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:
    case V9FS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Descriptor FD of the process whose /proc directory is PROC is open for writing (or its
// mode cannot be read).
bool open_for_writing(const std::string &proc, const char *fd)
{
    std::FILE *info = std::fopen((proc + "/fdinfo/" + fd).c_str(), "r");
    if (!info)
        return true;
    unsigned long flags = 0;
    bool known = false;
    char line[128];
    while (!known && std::fgets(line, sizeof line, info))
        known = std::sscanf(line, "flags: %lo", &flags) == 1;
    std::fclose(info);
    return !known || (flags & O_ACCMODE) != O_RDONLY;
}

// Whether a process has the empty z-file of state ST open for writing: an SCCS command
// holds the file it links as its z-file open until it has written its pid into it.
enum class Writer { seen, none, unknown };

// The empty files the host's processes hold open for writing, gathered once (a look at every
// process costs far more than the z-files judged) and good for every z-file that was last
// changed before the gathering began: the command that links one holds it open from before
// its link until it writes into it, so a writer of such a file was among the processes seen.
class Open_empty_files {
public:
    Writer writer_of(const struct stat &st)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!gathered_ || !before_gathering(st))
            gather();
        if (!listed_)
            return Writer::unknown;
        auto writers = written_.find({st.st_dev, st.st_ino});
        if (writers != written_.end())
            for (const std::string &proc : writers->second)
                if (holds_for_writing(proc, st))  // it may have ended since
                    return Writer::seen;
        // Only the z-file's owner can have made it: a process of another user that cannot be
        // looked into is no writer, one of the owner leaves it unknown.
        return hidden_owners_.count(st.st_uid) ? Writer::unknown : Writer::none;
    }

private:
    // File times lag the clock by up to a tick: a margin well past one.
    static constexpr long margin_ns = 100L * 1000 * 1000;

    bool before_gathering(const struct stat &st) const
    {
        auto ns = [](const struct timespec &t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
        return ns(st.st_ctim) + margin_ns < ns(began_);
    }

    // What the processes of PROCS (their /proc directories) hold.
    struct Found {
        std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> written;
        std::set<uid_t> hidden_owners;
    };
    static void scan(const std::vector<std::string> &procs, std::size_t from, std::size_t to, Found &found)
    {
        for (std::size_t i = from; i < to; ++i) {
            const std::string &proc = procs[i];
            DIR *fds = ::opendir((proc + "/fd").c_str());
            if (!fds) {
                struct stat owner;
                if (errno != ENOENT && ::stat(proc.c_str(), &owner) == 0)
                    found.hidden_owners.insert(owner.st_uid);
                continue;
            }
            while (struct dirent *fd = ::readdir(fds)) {
                struct stat file;
                if (fd->d_name[0] != '.' && ::fstatat(::dirfd(fds), fd->d_name, &file, 0) == 0 &&
                    S_ISREG(file.st_mode) && file.st_size == 0 && open_for_writing(proc, fd->d_name))
                    found.written[{file.st_dev, file.st_ino}].push_back(proc);
            }
            ::closedir(fds);
        }
    }

    void gather()
    {
        gathered_ = true;
        listed_ = false;
        written_.clear();
        hidden_owners_.clear();
        ::clock_gettime(CLOCK_REALTIME, &began_);
        DIR *dir = ::opendir("/proc");
        if (!dir)
            return;
        listed_ = true;
        std::vector<std::string> procs;
        while (struct dirent *ent = ::readdir(dir))
            if (std::strspn(ent->d_name, "0123456789") == std::strlen(ent->d_name))
                procs.push_back(std::string("/proc/") + ent->d_name);
        ::closedir(dir);
        // A few threads share a long list (all signals blocked: they only read /proc).
        const std::size_t parts = std::min<std::size_t>(4, procs.size() / 256 + 1);
        std::vector<Found> found(parts);
        sigset_t all, old;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &old);
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < parts; ++k)
            threads.emplace_back(scan, std::cref(procs), procs.size() * k / parts, procs.size() * (k + 1) / parts,
                                 std::ref(found[k]));
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        scan(procs, 0, procs.size() / parts, found[0]);
        for (std::thread &t : threads)
            t.join();
        for (Found &part : found) {
            for (auto &[file, holders] : part.written)
                written_[file].insert(written_[file].end(), holders.begin(), holders.end());
            hidden_owners_.insert(part.hidden_owners.begin(), part.hidden_owners.end());
        }
    }

    // The process whose /proc directory is PROC holds the file of state ST open for writing.
    static bool holds_for_writing(const std::string &proc, const struct stat &st)
    {
        DIR *fds = ::opendir((proc + "/fd").c_str());
        if (!fds)
            return false;
        bool holds = false;
        for (struct dirent *fd; !holds && (fd = ::readdir(fds));) {
            struct stat file;
            holds = fd->d_name[0] != '.' && ::fstatat(::dirfd(fds), fd->d_name, &file, 0) == 0 &&
                    file.st_dev == st.st_dev && file.st_ino == st.st_ino && open_for_writing(proc, fd->d_name);
        }
        ::closedir(fds);
        return holds;
    }

    std::mutex mutex_;  // the lock takers of several threads share it
    bool gathered_ = false, listed_ = false;
    struct timespec began_ {};
    std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> written_;  // the /proc directories
    std::set<uid_t> hidden_owners_;
};

Writer blank_lock_writer(const char *lockfile, const struct stat &st)
{
    if (shared_with_other_hosts(dname(lockfile)))
        return Writer::unknown;
    static Open_empty_files open_files;
    return open_files.writer_of(st);
}

// Removes LOCKFILE when it is still the file of state BEFORE. Two commands may find one dead
// lock at once: each holds it open and takes its turn under flock, so that the one that comes
// second sees the lock the first has taken since as a different file (an open file's inode
// is not reused) and leaves it.
bool remove_unchanged(const char *lockfile, const struct stat &before)
{
    struct stat held, now;
    const int fd = ::open(lockfile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Unreadable (another user's): only the check of its state is left.
        return errno == EACCES && ::stat(lockfile, &now) == 0 && same_file(before, now) &&
               ::unlink(lockfile) == 0;
    }
    bool removed = false;
    if (::fstat(fd, &held) == 0 && same_file(before, held)) {
        // A file system without flock (EBADF, ENOLCK) keeps the check alone; a lock held by
        // another breaker is left to it.
        const bool turn = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR);
        removed = turn && ::stat(lockfile, &now) == 0 && same_file(held, now) && ::unlink(lockfile) == 0;
    }
    ::close(fd);
    return removed;
}

// Removes LOCKFILE when it is a lock of this host whose process is gone, an empty one
// whose writer is gone, or one whose holder cannot be judged past the age of PARAMS, and
// it did not change since it was read; BEFORE is its state before the reading.
bool break_dead(const char *lockfile, const struct stat &before, const Wsk_lock_params &params)
{
    std::string text, host;
    long pid = 0;
    bool dead;
    if (!read_lock(lockfile, text)) {
        dead = errno != ENOENT && age_ms(before) >= params.age_ms;
    } else if (text.empty()) {
        const Writer writer = before.st_size == 0 ? blank_lock_writer(lockfile, before) : Writer::seen;
        dead = writer == Writer::none || (writer == Writer::unknown && age_ms(before) >= params.age_ms);
    } else {
        dead = parse_lock(text, pid, host) && host == host_name() && process_gone(pid);
    }
    return dead && remove_unchanged(lockfile, before);
}

// After a failed attempt: breaks a dead lock of this host (true), else waits for a young
// lock to age (false; *CUT when a noted signal ended the wait).
bool break_or_age(const char *lockfile, const Wsk_lock_params &params, bool *cut)
{
    struct stat before;
    if (::stat(lockfile, &before) != 0)
        return true;  // gone already: try again at once
    if (break_dead(lockfile, before, params))
        return true;
    long age = (long(std::time(nullptr)) - long(before.st_mtime)) * 1000;
    if (age < 0)
        *cut = !wsk_pause_ms(params.age_ms);
    else if (age < params.age_ms)
        *cut = !wsk_pause_ms(params.age_ms - age);
    return false;
}

// The temporary file PID links to LOCKFILE: "PID.TIME" beside it, and the thread's id for
// another thread of the process, which may lock in the same directory.
std::string lock_temp_name(const char *lockfile, pid_t pid)
{
    std::string temp = dname(lockfile) + "/" + std::to_string(unsigned(pid)) + "." +
                       std::to_string(long(std::time(nullptr)));
    if (::gettid() != ::getpid())
        temp += "." + std::to_string(long(::gettid()));
    return temp;
}

}  // namespace

namespace {

// Tests shorten the waits for a held SCCS lock: FORGEBAY_TEST_LOCK_WAIT="ATTEMPTS RETRY_MS AGE_MS".
Wsk_lock_params initial_lock_params()
{
    Wsk_lock_params params;
    const char *wait = std::getenv("FORGEBAY_TEST_LOCK_WAIT");
    int attempts = 0;
    long retry_ms = 0, age_ms = 0;
    if (wait && std::sscanf(wait, "%d %ld %ld", &attempts, &retry_ms, &age_ms) == 3 && attempts > 0 &&
        retry_ms >= 0 && age_ms >= 0)
        params = {attempts, retry_ms, age_ms};
    return params;
}

}  // namespace

Wsk_lock_params &wsk_lock_params()
{
    static Wsk_lock_params params = initial_lock_params();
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
    const std::string temp = lock_temp_name(lockfile, pid);
    // A system error other than a held lock (a missing directory, say) does not pass with
    // waiting: it ends the attempts.
    const int fatals = sccs_fatal_count();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (onelock(pid, temp.c_str(), lockfile) == 0)
            return 0;
        if (sccs_fatal_count() != fatals)
            return -1;
        bool cut = false;
        if (break_or_age(lockfile, params, &cut) && onelock(pid, temp.c_str(), lockfile) == 0)
            return 0;
        if (sccs_fatal_count() != fatals || cut)
            return -1;
        if (attempt + 1 < attempts && !wsk_pause_ms(params.retry_ms))
            return -1;
    }
    return -1;
}

int lock_once(const char *lockfile, pid_t pid)
{
    return onelock(pid, lock_temp_name(lockfile, pid).c_str(), lockfile) == 0 ? 0 : -1;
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

// The NAME a lock or a lock holder's file z.NAME, x.NAME, q.NAME, p.NAME.smoosh.tmp is of,
// else empty.
std::string left_for(const std::string &entry)
{
    if (entry.size() < 3 || entry[1] != '.')
        return {};
    if (entry[0] == 'z' || entry[0] == 'x' || entry[0] == 'q')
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
    const std::string z = dir + "/z." + name;
    struct stat st;
    const bool dead_lock = ::lstat(z.c_str(), &st) == 0;
    if (dead_lock && (!break_dead(z.c_str(), st, wsk_lock_params()) || ::lstat(z.c_str(), &st) == 0))
        return;  // held, of a form not ours to judge, or taken again
    // Without a lock nobody writes these: a killed command left them (CSSC refuses to
    // rewrite a p-file while its q-file is there).
    for (const std::string &rewrite : {dir + "/p." + name + smoosh_suffix, dir + "/q." + name})
        if (::lstat(rewrite.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(rewrite.c_str());
    const std::string x = dir + "/x." + name;
    const bool xfile = ::lstat(x.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (::lstat(sfile.c_str(), &st) != 0) {
        if (xfile)
            wsk_put_back_xfile(sfile);
        return;
    }
    if (xfile)
        ::unlink(x.c_str());  // a copy cut short: the s-file stands
    // A command killed under its lock after the s-file took its delta leaves the delta's checkout.
    if (dead_lock)
        wsk_end_stale_checkouts(sfile);
}

namespace {

// The pid of NAME when it is the temporary of a z-file lock ("PID.TIME", "PID.TIME.TID"),
// else 0.
pid_t lock_temporary_pid(const std::string &name)
{
    char *end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    if (pid <= 0 || end == name.c_str() || *end != '.' || !std::isdigit(static_cast<unsigned char>(end[1])))
        return 0;
    for (const char *p = end + 1; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.')
            return 0;
    return static_cast<pid_t>(pid);
}

// The s-file whose new copy NAME is ("S.s.NAME.XXXXXX", written under its z-file), else "".
std::string sfile_of_new_copy(const std::string &name)
{
    constexpr std::size_t suffix = 7;  // ".XXXXXX"
    if (name.compare(0, 4, "S.s.") != 0 || name.size() <= 4 + suffix || name[name.size() - suffix] != '.')
        return "";
    return name.substr(2, name.size() - 2 - suffix);
}

}  // namespace

Wsk_dead_lock_scan::Wsk_dead_lock_scan(const std::string &dir, const std::function<void(const std::string &)> &each)
    : dir_(dir)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *ent = ::readdir(d)) {
        const std::string entry = ent->d_name;
        std::string name = left_for(entry);
        if (!name.empty()) {
            if (entry[0] == 'x')
                xfiles_.insert(name);
            names_.insert(std::move(name));
        }
        if (lock_temporary_pid(entry) || !sfile_of_new_copy(entry).empty())
            temporaries_.push_back(entry);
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
        if (xfiles_.count(name) || ::stat((dir_ + "/s." + name).c_str(), &st) == 0)
            wsk_break_dead_locks(dir_ + "/s." + name);
}

void Wsk_dead_lock_scan::drop_dead_temporaries() const
{
    std::vector<std::pair<std::string, std::string>> copies;  // s-file, copy
    for (const std::string &name : temporaries_) {
        const std::string path = dir_ + "/" + name;
        if (pid_t pid = lock_temporary_pid(name)) {
            std::string text;
            if (read_lock(path.c_str(), text) && (text.empty() || text == wsk_lock_text(pid)) && process_gone(pid))
                ::unlink(path.c_str());
        } else {
            copies.emplace_back(sfile_of_new_copy(name), name);
        }
    }
    for (const auto &[sfile, copy] : copies) {
        const std::string z = dir_ + "/z." + sfile.substr(2);
        if (lockit(z.c_str(), 1, ::getpid()) != 0)
            continue;
        ::unlink((dir_ + "/" + copy).c_str());
        unlockit(z.c_str(), ::getpid());
    }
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
