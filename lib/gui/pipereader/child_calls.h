// The calls that start a child with its output on a pipe: replaceable by tests, so that a
// failing pipe or fork can be shown.
#pragma once
#include <sys/types.h>

struct ChildCalls {
    int (*makePipe)(int fds[2]);  // both ends close on exec
    pid_t (*fork)();
};

// The calls in use; tests assign to the members and put the defaults back with reset().
ChildCalls &childCalls();
void resetChildCalls();

// In a child: FD becomes descriptor TARGET, kept across exec (also when FD already is TARGET).
void dupOnto(int fd, int target);
// Closes FD when it is open and sets it to -1.
void closeDescriptor(int &fd);
