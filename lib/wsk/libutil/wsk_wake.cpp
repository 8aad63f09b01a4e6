#include "wsk_wake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// The pipe is made before any handler can raise it (a static of this unit's load), so that
// the handler never makes one.
struct Wake_pipe {
    int fds[2] = {-1, -1};
    Wake_pipe()
    {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            fds[0] = fds[1] = -1;
    }
};
Wake_pipe wake_pipe;

long now_ms()
{
    struct timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void wsk_wake_reset()
{
    char buf[64];
    while (wake_pipe.fds[0] >= 0 && ::read(wake_pipe.fds[0], buf, sizeof buf) > 0) {
    }
}

void wsk_wake_raise()
{
    const int saved = errno;
    if (wake_pipe.fds[1] >= 0)
        (void)!::write(wake_pipe.fds[1], "!", 1);  // a full pipe is raised already
    errno = saved;
}

int wsk_wake_fd() { return wake_pipe.fds[0]; }

bool wsk_wake_raised()
{
    struct pollfd p {wake_pipe.fds[0], POLLIN, 0};
    return wake_pipe.fds[0] >= 0 && ::poll(&p, 1, 0) == 1;
}

bool wsk_pause_ms(long ms)
{
    const long end = now_ms() + (ms > 0 ? ms : 0);
    for (;;) {
        const long left = end - now_ms();
        if (left <= 0)
            return true;
        struct pollfd p {wake_pipe.fds[0], POLLIN, 0};
        const int r = ::poll(&p, wake_pipe.fds[0] >= 0 ? 1 : 0, int(left > 1000000 ? 1000000 : left));
        if (r > 0)
            return false;
        if (r < 0 && errno != EINTR)
            return true;
    }
}
