// Whole writes and reads on a descriptor, for the benches' raw peers.
#pragma once
#include <unistd.h>

#include <cstddef>

namespace bench {

// False when the descriptor fails or ends before N bytes went.
inline bool write_all(int fd, const char *p, std::size_t n)
{
    while (n > 0) {
        ssize_t done = write(fd, p, n);
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

inline bool read_all(int fd, char *p, std::size_t n)
{
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace bench
