// Children reaped by their own process ids, outside the signal handler.
//
// The process-wide SIGCHLD handler only writes a byte into a notice pipe (and runs the handler
// function that was in force before it, if any). childWatchReap, run by an event loop when the
// notice pipe is readable, asks waitpid about each watched child without blocking and runs the
// callback of every child that has ended. No waitpid(-1): other code of the program may wait
// for its own children.
//
// The handler is installed while a child is watched or a hold is taken; once neither is left,
// the SIGCHLD disposition found before it is back.
#pragma once
#include <cstddef>
#include <functional>
#include <sys/types.h>

using ChildExitCallback = std::function<void(pid_t pid, int status)>;

// Installs the handler for as long as the hold is kept. False (errno set) when the notice pipe
// cannot be made.
bool childWatchHold();
void childWatchRelease();

// Watches PID; CALLBACK (may be empty) runs once, with the wait status, when the child is
// reaped. Watching a watched PID replaces its callback: an empty one leaves an orphan that is
// still reaped.
void childWatch(pid_t pid, ChildExitCallback callback);
std::size_t childWatchCount();
// Once the watched PID has ended, and before it is reaped (so that its process group cannot be
// another's yet), SIG goes to its process group: a process the leader was forking when the
// group was signalled (and which so missed it) gets it too.
void childWatchSignalGroupAtEnd(pid_t pid, int sig);

// Drains the notice pipe and reaps every watched child that has ended.
void childWatchReap();
// Waits for the watched PID to end and reaps it.
void childWatchWait(pid_t pid);

// The notice pipe's read end (non-blocking, close-on-exec), or -1 while no hold was ever taken.
int childWatchNoticeFd();
