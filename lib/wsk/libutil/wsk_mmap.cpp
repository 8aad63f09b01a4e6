/*
 * Reads a regular file through a read-only mapping of one window at a time. open() maps the first
 * window; gets() and read() then advance the same position and remap when the window is used up,
 * so their calls can be mixed. An empty file gets no mapping, and both readers return null for it.
 * Chunks from read() point into the mapping and are valid until the window moves or the file is
 * closed.
 */
#include "wsk_mmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libutil_cat.h"
#include "wsk_file.h"

long Wsk_mmap::page_size()
{
    static const long size = sysconf(_SC_PAGESIZE);
    return size;
}

Wsk_mmap::Wsk_mmap(const char *name, const char *directory)
    : name_(name), directory_(directory), window_size_(2 * page_size()), page_size_(page_size())
{
}

Wsk_mmap::Wsk_mmap(const char *name, const char *directory, long window_size)
    : Wsk_mmap(name, directory)
{
    // Rounded down to whole pages: with 4096-byte pages, 10000 gives 8192 and 20000 gives 16384.
    // Less than two pages leaves the default of two.
    long pages = window_size / page_size_;
    if (pages > 1)
        window_size_ = pages * page_size_;
}

Wsk_mmap::~Wsk_mmap()
{
    // An error is dropped here; a caller that wants to see it calls close() first.
    if (fd_ >= 0)
        close();
}

const char *Wsk_mmap::get_fullname()
{
    if (fullname_.empty())
        fullname_ = directory_ && name_[0] != '/' ? std::string(directory_) + "/" + name_ : std::string(name_);
    return fullname_.c_str();
}

Wsk_errp Wsk_mmap::open()
{
    fd_ = wsk_open_regular_at(dir_fd_, name_, O_RDONLY, true);  // never waits on a FIFO
    if (fd_ < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_MMAP_OPEN_FAILED), get_fullname());
    if (::fstat(fd_, &st_) != 0) {
        Wsk_errp err = wsk_make_err(WSK_E_FSTAT, errno, libutil_text(UTIL_MMAP_FSTAT_FAILED), get_fullname());
        ::close(fd_);
        // Keeps the destructor from closing the same number again.
        fd_ = -1;
        return err;
    }
    window_offset_ = 0;
    return mmap();
}

Wsk_errp Wsk_mmap::mmap()
{
    // The system call refuses a length of zero.
    if (st_.st_size == 0)
        return nullptr;
    if (Wsk_errp err = munmap())
        return err;
    // The last window may be short: a 10000-byte file at offset 8192 maps 1808 bytes.
    off_t rest = st_.st_size - window_offset_;
    std::size_t len = rest < window_size_ ? static_cast<std::size_t>(rest) : static_cast<std::size_t>(window_size_);
    // The offset must be a multiple of the page size, which gets(), read() and rewind() see to.
    void *addr = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, window_offset_);
    if (addr == MAP_FAILED)
        return wsk_make_err(WSK_E_MMAP, errno, libutil_text(UTIL_MMAP_FAILED), get_fullname());
    start_ = pos_ = static_cast<const char *>(addr);
    mapped_len_ = len;
    return nullptr;
}

Wsk_errp Wsk_mmap::munmap()
{
    if (start_ && mapped_len_ > 0) {
        int rc = ::munmap(const_cast<char *>(start_), mapped_len_);
        // Cleared even when the call failed, so that the readers do not touch the old range.
        start_ = pos_ = nullptr;
        mapped_len_ = 0;
        if (rc != 0)
            return wsk_make_err(WSK_E_MUNMAP, errno, libutil_text(UTIL_MUNMAP_FAILED), get_fullname());
    }
    return nullptr;
}

Wsk_errp Wsk_mmap::close()
{
    if (st_.st_size > 0)
        if (Wsk_errp err = munmap())
            return err;
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0)
        return wsk_make_err(WSK_E_CLOSE, errno, libutil_text(UTIL_MMAP_CLOSE_FAILED), get_fullname());
    return nullptr;
}

Wsk_errp Wsk_mmap::rewind()
{
    if (window_offset_ != 0) {
        window_offset_ = 0;
        return mmap();
    }
    // The first window is still mapped, so moving the position is enough.
    pos_ = start_;
    return nullptr;
}

off_t Wsk_mmap::position_offset() const { return window_offset_ + (pos_ - start_); }

int Wsk_mmap::eof() const { return position_offset() >= st_.st_size; }

char *Wsk_mmap::gets(char *buf, int size, Wsk_errp *err)
{
    err->reset();
    buf[0] = '\0';
    if (st_.st_size == 0 || !start_)
        return nullptr;
    while (true) {
        const char *nl = static_cast<const char *>(std::memchr(pos_, '\n', window_end() - pos_));
        if (!nl) {
            off_t at = position_offset();
            // The new window begins at the page that holds the start of the line. With 4096-byte
            // pages, position 5000 gives offset 4096, and reading resumes 904 bytes into the
            // window.
            off_t moved = at - at % page_size_;
            // Gives up when a whole window has no newline, at the end of the file, or when the
            // move would map the same window again and loop forever.
            if (pos_ == start_ || at >= st_.st_size || moved == window_offset_)
                return nullptr;
            window_offset_ = moved;
            if ((*err = mmap()))
                return nullptr;
            pos_ = start_ + (at - moved);
            continue;
        }
        std::size_t len = nl - pos_ + 1;
        // One byte is kept for the terminator, so a SIZE of 81 takes 80 bytes with the newline.
        // The position stays put, and a larger buffer can still fetch the line.
        if (size < 1 || len > static_cast<std::size_t>(size - 1)) {
            *err = wsk_make_err(WSK_E_LINE_TOO_LONG, 0, libutil_text(UTIL_LINE_TOO_LONG), get_fullname());
            return nullptr;
        }
        std::memcpy(buf, pos_, len);
        buf[len] = '\0';
        pos_ = nl + 1;
        return buf;
    }
}

const char *Wsk_mmap::read(const char **chunk, long *len, Wsk_errp *err)
{
    err->reset();
    *chunk = nullptr;
    *len = 0;
    if (st_.st_size == 0 || !start_)
        return nullptr;
    if (pos_ == window_end()) {
        // A window that stops before the end of the file is whole pages long, so the next offset
        // is page-aligned too.
        off_t next = window_offset_ + static_cast<off_t>(mapped_len_);
        if (next >= st_.st_size)
            return nullptr;
        window_offset_ = next;
        if ((*err = mmap()))
            return nullptr;
    }
    *chunk = pos_;
    *len = window_end() - pos_;
    pos_ = window_end();
    return *chunk;
}
