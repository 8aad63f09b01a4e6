/*
 * Copies files by writing mapped windows of the source, makes and remembers directories, and
 * decides whether an output path may be replaced, written into or left alone. Both file copies run
 * through copy_contents and remove the new file when a step after its creation fails.
 * wsk_target_kind is the common test behind wsk_rename_over, wsk_remove_output and, through the
 * latter, Wsk_unlink_guard. wsk_read_regular opens through wsk_open_regular_at, which checks the
 * file type on the open descriptor rather than on the path. The set in made_dirs is the state here
 * that outlives a call.
 */
#include "wsk_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "libutil_cat.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_timing.h"

namespace {
// Owns one descriptor and closes it on scope exit; a negative value means there is nothing to
// close. Copying is deleted because two owners would close the same number twice, the second time
// perhaps after it was reused.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Gives up ownership, so that the caller can close the descriptor itself and look at the
    // result; the destructor then does nothing.
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The window mapping of a copy; every window reuses the first one's address.
class Window {
public:
    ~Window() { unmap(); }
    void *addr = MAP_FAILED;
    // Length of the first, largest mapping. munmap must cover it even after a shorter last window
    // was mapped over its start.
    std::size_t reserved = 0;
    void unmap()
    {
        if (addr != MAP_FAILED)
            ::munmap(addr, reserved);
        // Marks the mapping as gone, so that a second unmap, such as the destructor's, does
        // nothing.
        addr = MAP_FAILED;
    }
};

// Writes SIZE bytes of IN to OUT, one window at a time. With SIZE 600000 the windows start at 0,
// 262144 and 524288, and the last one is 75712 bytes long. SIZE comes from the caller's fstat, so
// bytes appended to the source later are not copied. DEST and SRC serve only the messages.
Wsk_errp copy_contents(const char *dest, const char *src, int in, int out, off_t size)
{
    std::size_t window = size < WSK_COPY_WINDOW ? static_cast<std::size_t>(size) : WSK_COPY_WINDOW;
    Window map;
    map.addr = ::mmap(nullptr, window, PROT_READ, MAP_SHARED, in, 0);
    if (map.addr == MAP_FAILED) {
        // An empty source gives a window of length 0, which mmap refuses; that is a complete copy
        // and not an error.
        if (size == 0)
            return nullptr;
        return wsk_make_err(WSK_E_MMAP, errno, libutil_text(UTIL_COPY_MMAP_SOURCE), src);
    }
    map.reserved = window;
    off_t offset = 0;
    while (true) {
        // A short write is followed by one for the rest, which tells why (ENOSPC, ...).
        const char *data = static_cast<const char *>(map.addr);
        for (std::size_t done = 0; done < window;) {
            // Cleared so that a write returning 0 without setting errno can be told from a real
            // system error; it then gets the "no space" message.
            errno = 0;
            ssize_t n = ::write(out, data + done, window - done);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                if (errno)
                    return wsk_make_err(WSK_E_WRITE, errno, libutil_text(UTIL_WRITE_FAILED), dest);
                return wsk_make_err(WSK_E_WRITE, 0, libutil_text(UTIL_WRITE_NO_SPACE), dest);
            }
            done += static_cast<std::size_t>(n);
        }
        // The window just written was the last. A size that is an exact multiple also ends here:
        // 524288 stops after the second window, with no empty third one.
        if (size - offset == static_cast<off_t>(window))
            return nullptr;
        offset += window;
        if (size - offset < static_cast<off_t>(window))
            window = static_cast<std::size_t>(size - offset);
        // MAP_FIXED puts the next window over the old one in a single step. The offset stays a
        // multiple of WSK_COPY_WINDOW, as only the last window is shorter, and so meets mmap's
        // demand for page alignment.
        void *again = ::mmap(map.addr, window, PROT_READ, MAP_SHARED | MAP_FIXED, in, offset);
        if (again == MAP_FAILED)
            return wsk_make_err(WSK_E_MMAP, errno, libutil_text(UTIL_COPY_MMAP_TARGET), src);
    }
}

// Compares device and inode, so hard links and symbolic links to the same file match as well. A
// PATH that cannot be looked at, such as a missing destination, is no match.
bool same_file_as(const char *path, const struct stat &st)
{
    struct stat other;
    return ::stat(path, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

}  // namespace

// The change time catches a rewrite that put the old modification time back, since setting file
// times updates it. A PATH that can no longer be looked at counts as changed.
bool wsk_unchanged_since(const char *path, const struct stat &read)
{
    struct stat now;
    return ::stat(path, &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino &&
           now.st_size == read.st_size && now.st_mtim.tv_sec == read.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == read.st_mtim.tv_nsec && now.st_ctim.tv_sec == read.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == read.st_ctim.tv_nsec;
}

namespace {

// Directories known to exist, keyed by the path as the caller spelled it: "a/b" and "a/b/" are
// separate entries.
std::unordered_set<std::string> &made_dirs()
{
    static std::unordered_set<std::string> dirs;
    return dirs;
}
}

Wsk_errp wsk_copy_file(const char *dest, const char *src)
{
    Wsk_timing *timer = wsk_copy_timing();
    wsk_timing_start(timer);
    Wsk_errp err;
    Fd in(::open(src, O_RDONLY));
    struct stat st;
    if (in.get() < 0) {
        err = wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_COPY_OPEN_SOURCE), src);
    } else if (::fstat(in.get(), &st) != 0) {
        err = wsk_make_err(WSK_E_FSTAT, errno, libutil_text(UTIL_COPY_FSTAT_SOURCE), src);
    } else if (same_file_as(dest, st)) {
        // creat would truncate the source itself.
        err = wsk_make_err(WSK_E_CREATE, EINVAL, libutil_text(UTIL_CREATE_FAILED), dest);
    } else {
        Fd out(::creat(dest, st.st_mode & 07777));
        if (out.get() < 0) {
            err = wsk_make_err(WSK_E_CREATE, errno, libutil_text(UTIL_CREATE_FAILED), dest);
        } else {
            err = copy_contents(dest, src, in.get(), out.get(), st.st_size);
            // Close may report a delayed write error, so its result counts, but an earlier error
            // from the copy is kept as the first cause. The release comes first so that the
            // destructor does not close the number again.
            errno = 0;
            if (::close(out.release()) != 0 && errno != 0 && !err)
                err = wsk_make_err(WSK_E_CLOSE, errno, libutil_text(UTIL_CLOSE_FAILED), dest);
            if (err)
                ::unlink(dest);
        }
    }
    wsk_timing_stop(timer);
    return err;
}

Wsk_errp wsk_copy_to_temp(std::string &tmpl, const char *src)
{
    Wsk_timing *timer = wsk_copy_timing();
    wsk_timing_start(timer);
    Wsk_errp err;
    Fd in(::open(src, O_RDONLY));
    struct stat st;
    if (in.get() < 0) {
        err = wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_COPY_OPEN_SOURCE), src);
    } else if (::fstat(in.get(), &st) != 0) {
        err = wsk_make_err(WSK_E_FSTAT, errno, libutil_text(UTIL_COPY_FSTAT_SOURCE), src);
    } else {
        // mkstemp writes the chosen name into TMPL itself, which is how the caller learns it.
        Fd out(::mkstemp(tmpl.data()));
        if (out.get() < 0) {
            err = wsk_make_err(WSK_E_CREATE, errno, libutil_text(UTIL_CREATE_FAILED), tmpl.c_str());
        } else {
            // mkstemp creates the file with mode 0600, so the source's bits are set explicitly,
            // and before any data is written.
            if (::fchmod(out.get(), st.st_mode & 07777) != 0)
                err = wsk_make_err(WSK_E_CREATE, errno, libutil_text(UTIL_CREATE_FAILED), tmpl.c_str());
            if (!err)
                err = copy_contents(tmpl.c_str(), src, in.get(), out.get(), st.st_size);
            errno = 0;
            if (::close(out.release()) != 0 && errno != 0 && !err)
                err = wsk_make_err(WSK_E_CLOSE, errno, libutil_text(UTIL_CLOSE_FAILED), tmpl.c_str());
            if (err)
                ::unlink(tmpl.c_str());
        }
    }
    wsk_timing_stop(timer);
    return err;
}

Wsk_errp wsk_copy_link(const char *dest, const char *src)
{
    // One byte more than the longest accepted target is requested, so that a target that is too
    // long shows up as n > WSK_PATH_MAX instead of being cut silently. The other extra byte is for
    // the terminator, which readlink does not write.
    char target[WSK_PATH_MAX + 2];
    ssize_t n = ::readlink(src, target, WSK_PATH_MAX + 1);
    if (n < 0)
        return wsk_make_err(WSK_E_READLINK, errno, libutil_text(UTIL_READLINK_FAILED), src);
    if (n > WSK_PATH_MAX)
        return wsk_make_err(WSK_E_READLINK, ENAMETOOLONG, libutil_text(UTIL_READLINK_FAILED), src);
    target[n] = '\0';
    if (::symlink(target, dest) != 0)
        return wsk_make_err(WSK_E_SYMLINK, errno, libutil_text(UTIL_SYMLINK_FAILED), target, dest);
    return nullptr;
}

// Tries DIR itself first and climbs only on ENOENT, so the usual case costs one mkdir. For "a/b/c"
// with only "a" present, the first mkdir fails, the recursion makes "a/b", and the second attempt
// makes "a/b/c"; MADE_NOW then holds "a/b", "a/b/c".
Wsk_errp wsk_create_dirs(const char *dir, std::vector<std::string> *made_now)
{
    // New directories get the user's mask, not the process's (0).
    const mode_t mode = 0777 & ~wsk_child_umask();
    if (std::strcmp(dir, ".") == 0 || std::strcmp(dir, "/") == 0)
        return nullptr;
    auto &made = made_dirs();
    // A remembered directory is answered without a system call, and is not reported in MADE_NOW
    // again.
    if (made.count(dir))
        return nullptr;
    if (::mkdir(dir, mode) == 0) {
        made.insert(dir);
        if (made_now)
            made_now->emplace_back(dir);
        return nullptr;
    }
    if (errno == EEXIST) {
        made.insert(dir);
        return nullptr;
    }
    if (errno != ENOENT)
        return wsk_make_err(WSK_E_MKDIR, errno, libutil_text(UTIL_MKDIR_FAILED), dir);
    char parent[WSK_PATH_MAX];
    wsk_parse_filename(dir, parent, nullptr);
    // The recursion ends here: "." and "/" cannot be made, so ENOENT below them is final.
    if (std::strcmp(parent, ".") == 0 || std::strcmp(parent, "/") == 0)
        return wsk_make_err(WSK_E_MKDIR, ENOENT, libutil_text(UTIL_MKDIR_NO_PARENT), dir);
    if (Wsk_errp err = wsk_create_dirs(parent, made_now))
        return err;
    if (::mkdir(dir, mode) == 0) {
        if (made_now)
            made_now->emplace_back(dir);
    } else if (errno != EEXIST) {  // "a/b/" exists once "a/b" is made
        return wsk_make_err(WSK_E_MKDIR, errno, libutil_text(UTIL_MKDIR_AFTER_PARENTS), dir);
    }
    made.insert(dir);
    return nullptr;
}

Wsk_errp wsk_create_file_dirs(const char *path, std::vector<std::string> *made)
{
    char dir[WSK_PATH_MAX];
    wsk_parse_filename(path, dir, nullptr);
    return wsk_create_dirs(dir, made);
}

// Uses lstat, so a symbolic link is judged as the link and not by what it points to. A failed
// lstat also gives replace; the rename or unlink that follows then reports its own error.
Wsk_target_kind wsk_target_kind(const char *target)
{
    struct stat st;
    if (::lstat(target, &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return Wsk_target_kind::replace;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
        return Wsk_target_kind::write_into;
    return Wsk_target_kind::leave;
}

int wsk_open_regular(const char *path, int flags, mode_t mode)
{
    return wsk_open_regular_at(AT_FDCWD, path, flags, false, mode);
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
// terminal from becoming the controlling one. Once fstat has shown a regular file, O_NONBLOCK is
// taken off again, so the caller gets an ordinary blocking descriptor.
int wsk_open_regular_at(int dir_fd, const char *path, int flags, bool follow, mode_t mode)
{
    int fd = ::openat(dir_fd, path, flags | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW) | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    // Zeroed so that the S_ISDIR test below has a defined mode when fstat fails; the result is
    // then EINVAL.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after the close, which could overwrite errno.
        errno = e;
        return -1;
    }
    return fd;
}

// OUT is emptied first, and after a read error it may hold the part read so far, so its text
// counts only when true is returned.
bool wsk_read_regular(const char *path, std::string &out)
{
    out.clear();
    Fd fd(wsk_open_regular(path, O_RDONLY));
    if (fd.get() < 0)
        return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

int wsk_remove_output(const char *target)
{
    // EPERM is this function's own answer for a target that must stay; other values come from
    // unlink.
    if (wsk_target_kind(target) != Wsk_target_kind::replace) {
        errno = EPERM;
        return -1;
    }
    return ::unlink(target);
}

// Expects TARGET to exist, since the open has no O_CREAT. Partial writes, common on a FIFO, are
// continued from where they stopped, and interrupted calls are repeated.
bool wsk_write_into(const char *target, const char *src)
{
    Fd in(::open(src, O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    Fd out(::open(target, O_WRONLY | O_CLOEXEC));
    if (out.get() < 0)
        return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                return false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
    // Closed by hand so that an error reported only at close makes the result false.
    return ::close(out.release()) == 0;
}

Wsk_errp wsk_not_replaced_err(const char *target)
{
    return wsk_make_err(WSK_E_RENAME, 0, libutil_text(UTIL_NOT_A_REGULAR_FILE), target);
}

Wsk_errp wsk_rename_over(const char *tmp, const char *target, const char *failed_format)
{
    if (wsk_target_kind(target) != Wsk_target_kind::replace)
        return wsk_not_replaced_err(target);
    if (::rename(tmp, target) != 0)
        return wsk_make_err(WSK_E_RENAME, errno, failed_format, tmp, target);
    return nullptr;
}

// Goes through wsk_remove_output, so a path that names a device or FIFO is left in place. An empty
// path means that no file was made yet.
Wsk_unlink_guard::~Wsk_unlink_guard()
{
    if (!keep && !path.empty())
        wsk_remove_output(path.c_str());
}

int wsk_room_lacking(const char *dir, unsigned long long bytes)
{
    struct statvfs fs;
    if (::statvfs(dir, &fs) != 0)
        return 0;
    if (fs.f_flag & ST_RDONLY)
        return EROFS;
    // A total of 0 inodes is taken as a file system that does not count them, so a free count of 0
    // matters only beside a non-zero total.
    bool no_inode = fs.f_files != 0 && fs.f_favail == 0;
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize. With 100 blocks of
    // 4096, 409600 bytes still fit and 409601 give ENOSPC.
    return no_inode || (unsigned long long)(fs.f_bavail) * fs.f_frsize < bytes ? ENOSPC : 0;
}
