// A file read line by line or in chunks through a sliding mapped window.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "wsk_err.h"
#include "wsk_path.h"

class Wsk_mmap {
public:
    // NAME and DIRECTORY are not copied. DIRECTORY only completes a relative name in messages.
    Wsk_mmap(const char *name, const char *directory);
    // WINDOW_SIZE in bytes, used as whole pages when that is more than one page.
    Wsk_mmap(const char *name, const char *directory, long window_size);
    Wsk_mmap(const Wsk_mmap &) = delete;
    Wsk_mmap &operator=(const Wsk_mmap &) = delete;
    ~Wsk_mmap();

    // A relative name is opened in the directory of the descriptor FD (not kept open here).
    void set_dir_fd(int fd) { dir_fd_ = fd; }
    Wsk_errp open();
    Wsk_errp close();
    Wsk_errp mmap();
    Wsk_errp munmap();
    Wsk_errp rewind();

    // The next line with its newline, or null at the end (text after the last newline is
    // never returned), for a line longer than the window, or on an error (*ERR, 2000 for a
    // line that does not fit in SIZE - 1 bytes).
    char *gets(char *buf, int size, Wsk_errp *err);
    // The unread rest of the window (then the next window), or null and 0 at the end.
    const char *read(const char **chunk, long *len, Wsk_errp *err);
    int eof() const;
    const char *get_fullname();

    long window_size() const { return window_size_; }
    // The file's size as the open found it.
    long file_size() const { return long(st_.st_size); }
    static long page_size();

private:
    off_t position_offset() const;
    const char *window_end() const { return start_ + mapped_len_; }

    const char *name_;
    const char *directory_;
    std::string fullname_;
    int fd_ = -1;
    int dir_fd_ = AT_FDCWD;
    struct stat st_ = {};
    off_t window_offset_ = 0;
    long window_size_;
    std::size_t mapped_len_ = 0;
    long page_size_;
    const char *start_ = nullptr;
    const char *pos_ = nullptr;
};
