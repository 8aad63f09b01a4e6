/*
 * Copies an s-file through memory: read or take fills the bytes, scan derives the name history,
 * conflict flag and root deltas from them, and create or write_temp writes the same bytes out.
 * Since scan and write share one buffer, what was learned about the file matches what is written,
 * even if the source changes meanwhile. wsk_smart_copy_file runs the whole sequence and hands over
 * its results only after the new file is in place. The two stopwatches are shared by all copies.
 */
#include "wsk_smart_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "libksm_cat.h"
#include "libutil_cat.h"
#include "wsk_file.h"
#include "wsk_path.h"
#include "wsk_path_util.h"
#include "wsk_sdata.h"
#include "wsk_timing.h"
#include "wsk_transaction.h"

namespace {

// Null until wsk_smart_copy_init_timing runs; timed sections before that are given a null
// stopwatch.
std::unique_ptr<Wsk_timing> copy_timer, scan_timer;

// Opens a new file named from TMPL (the trailing XXXXXX replaced) with MODE, as mkstemp
// would but without a later chmod.
int open_new(std::string &tmpl, unsigned mode)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}() ^ unsigned(::getpid())};
    // For "d/T.s.foo.XXXXXX" this is the index of the first X. A template shorter than six
    // characters starts at 0 and then fails the comparison.
    std::size_t at = tmpl.size() >= 6 ? tmpl.size() - 6 : 0;
    if (tmpl.compare(at, std::string::npos, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = at; i < tmpl.size(); ++i)
            tmpl[i] = letters[random() % (sizeof letters - 1)];
        // O_EXCL makes a name already in use fail with EEXIST, the one error that is retried, up
        // to 100 names. The mode governs later opens only, so the descriptor is writable even when
        // the mode is 0444.
        int fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A new file of DIR without a name holding BYTES, open for linking: -1 when the system makes
// no such file or the writing failed.
int write_unnamed(const char *dir, const std::string &bytes, unsigned mode)
{
    // O_TMPFILE takes the directory, not a file name. The kernel discards the file when its last
    // descriptor closes, so a process killed before linking leaves nothing behind.
    int fd = ::open(dir, O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    if (fd >= 0 && !wsk_write_fully(fd, bytes.data(), bytes.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file FD the name DST (which must not exist).
bool link_unnamed(int fd, const char *dst)
{
    // linkat needs a path, and the /proc entry is a symbolic link to the open file;
    // AT_SYMLINK_FOLLOW makes it link the file itself instead of that link. An existing DST makes
    // it fail, never be replaced.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, dst, AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

void wsk_smart_copy_init_timing()
{
    copy_timer = std::make_unique<Wsk_timing>("    To smart copy files:");
    scan_timer = std::make_unique<Wsk_timing>("    To do smarts():");
}

void wsk_smart_copy_print_timing()
{
    wsk_timing_print(copy_timer.get());
    wsk_timing_print(scan_timer.get());
}

Wsk_errp Wsk_smart_copy::read(const char *src, bool timed)
{
    // A null stopwatch is passed for untimed reads, as the stopwatches are shared and not for use
    // by a thread beside the transaction's.
    Wsk_timed timing(timed ? copy_timer.get() : nullptr);
    path_ = src;
    bytes_.clear();
    name_history_.clear();
    conflict_ = false;
    roots_.reset();
    read_ = false;
    int fd = wsk_open_regular_at(AT_FDCWD, src, O_RDONLY, true);  // never waits on a FIFO
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_COPY_OPEN_SOURCE), src);
    if (::fstat(fd, &status_) != 0) {
        // Saved first, because close may change errno.
        int e = errno;
        ::close(fd);
        return wsk_make_err(WSK_E_FSTAT, e, libutil_text(UTIL_COPY_FSTAT_SOURCE), src);
    }
    mode_ = status_.st_mode & 07777;
    bytes_.resize(std::size_t(status_.st_size));
    std::size_t got = 0;
    while (got < bytes_.size()) {
        ssize_t n = ::read(fd, &bytes_[got], bytes_.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return wsk_make_err(WSK_E_OPEN_READ, e, libutil_text(UTIL_COPY_OPEN_SOURCE), src);
        }
        // End of file before the expected size: the file shrank after fstat.
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    // True only when the full size seen by fstat arrived. After a short read, read_status gives
    // null and still_read_from false, though the bytes that came are kept and scanned.
    read_ = got == bytes_.size();
    bytes_.resize(got);
    return scan(timed);
}

Wsk_errp Wsk_smart_copy::take(const char *src, std::string bytes)
{
    path_ = src;
    bytes_ = std::move(bytes);
    mode_ = 0444;
    // There is no file status behind these bytes, so still_read_from must answer false for them.
    read_ = false;
    return scan(true);
}

bool Wsk_smart_copy::still_read_from(const char *src) const
{
    return read_ && path_ == src && wsk_unchanged_since(src, status_);
}

std::size_t Wsk_smart_copy::footprint() const
{
    std::size_t n = sizeof *this + path_.capacity() + bytes_.capacity();
    for (const std::string &line : name_history_)
        n += sizeof line + line.capacity();
    return n;
}

Wsk_errp Wsk_smart_copy::scan(bool timed)
{
    name_history_.clear();
    conflict_ = false;
    roots_.reset();
    // An empty file has no head to parse; the fields just reset stay empty and roots stays null.
    if (bytes_.empty())
        return nullptr;
    Wsk_timed scanning(timed ? scan_timer.get() : nullptr);
    Wsk_data_delta_text data;
    if (Wsk_errp e = wsk_roots_from_bytes(path_.c_str(), bytes_, &roots_, &data))
        return e;
    name_history_ = wsk_data_values(data, wsk_attr_name_history);
    conflict_ = wsk_data_records_conflict(data);
    return nullptr;
}

Wsk_errp Wsk_smart_copy::write_temp(std::string &tmpl) const
{
    Wsk_timed timed(copy_timer.get());
    int fd = open_new(tmpl, mode_);
    if (fd < 0)
        return wsk_make_err(WSK_E_CREATE, errno, libutil_text(UTIL_CREATE_FAILED), tmpl.c_str());
    wsk_set_incomplete_file(tmpl.c_str());
    Wsk_errp err;
    // Cleared so that a failed write which leaves errno at 0 can be told apart and reported as
    // lack of space.
    errno = 0;
    if (!wsk_write_fully(fd, bytes_.data(), bytes_.size()))
        err = errno ? wsk_make_err(WSK_E_WRITE, errno, libutil_text(UTIL_WRITE_FAILED), tmpl.c_str())
                    : wsk_make_err(WSK_E_WRITE, 0, libutil_text(UTIL_WRITE_NO_SPACE), tmpl.c_str());
    errno = 0;
    // An earlier write error is kept in preference to the close error.
    if (::close(fd) != 0 && errno != 0 && !err)
        err = wsk_make_err(WSK_E_CLOSE, errno, libutil_text(UTIL_CLOSE_FAILED), tmpl.c_str());
    if (err)
        ::unlink(tmpl.c_str());
    wsk_set_incomplete_file(nullptr);
    return err;
}

// First tries an unnamed file linked at DST, then falls back to a named temporary and a rename.
// before_named runs after the bytes are written and before DST appears, and at most once whichever
// way is taken.
Wsk_errp Wsk_smart_copy::create(const char *dir, const char *dst, std::string tmpl,
                                const std::function<Wsk_errp()> &before_named, const char *rename_failed) const
{
    bool before_ran = false;
    {
        Wsk_timed timed(copy_timer.get());
        int fd = write_unnamed(dir, bytes_, mode_);
        if (fd >= 0) {
            Wsk_errp err = before_named();
            bool linked = !err && link_unnamed(fd, dst);
            ::close(fd);
            // An error of before_named ends the call here; only a failed link goes on to the
            // fallback.
            if (err || linked)
                return err;
            before_ran = true;
        }
    }
    if (Wsk_errp e = write_temp(tmpl))
        return e;
    // Already run if the unnamed file was written but could not be linked, so it is not repeated.
    Wsk_errp err = before_ran ? nullptr : before_named();
    if (!err)
        err = wsk_rename_over(tmpl.c_str(), dst, rename_failed);
    if (err)
        ::unlink(tmpl.c_str());
    return err;
}

Wsk_errp wsk_smart_copy_file(const char *dst, const char *src, const char *canname, std::unique_ptr<Wsk_name_tree> &tree,
                             std::unique_ptr<Wsk_sfile> &roots, int *conflict)
{
    Wsk_smart_copy copy;
    if (Wsk_errp e = copy.read(src))
        return e;
    if (copy.empty())
        return nullptr;
    // Built before anything is written, so a bad name history fails with DST untouched.
    auto names = std::make_unique<Wsk_name_tree>();
    if (Wsk_errp e = names->build_name_tree(src, copy.name_history(), canname, false))
        return e;
    std::string dir, base;
    wsk_parse_filename(std::string(dst), dir, base);
    // The temporary lies in DST's own directory, which keeps the fallback rename within one file
    // system. With dir "d" and base "s.foo" the template is "d/T.s.foo.XXXXXX".
    if (Wsk_errp e = copy.create(dir.c_str(), dst, dir + "/T." + base + ".XXXXXX", [] { return Wsk_errp(); },
                                 libksm_text(KSM_RENAME_TMP_FAILED)))
        return e;
    if (copy.conflict())
        *conflict = 1;
    tree = std::move(names);
    roots = copy.release_roots();
    return nullptr;
}
