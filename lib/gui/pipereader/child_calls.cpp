/*
 * Holds the replaceable pipe and fork calls, and prepares descriptors in a child.
 */
#include "child_calls.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeClosingOnExec(int fds[2]) { return pipe2(fds, O_CLOEXEC); }

constexpr ChildCalls defaultCalls{pipeClosingOnExec, ::fork};
ChildCalls calls = defaultCalls;
}

ChildCalls &childCalls() { return calls; }

void resetChildCalls() { calls = defaultCalls; }

void dupOnto(int fd, int target)
{
    // dup2 onto the same number changes nothing, so close-on-exec has to be cleared by hand.
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}
