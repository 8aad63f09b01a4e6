// Who is at the other end of the session's socket, whether its directory is private, and
// where the session's broker listens when nobody names its socket.
#pragma once
#include <sys/types.h>

#include <string>

// The user and process of the peer of a UNIX-domain stream; false when unknown.
bool tv_peer_cred(int fd, uid_t *uid, pid_t *pid);
// True when the peer of FD runs as USER.
bool tv_peer_is_user(int fd, uid_t user);
// Empty when DIR is a directory (not a symbolic link) of OWNER that no one else may enter
// (mode 0700); otherwise what is wrong with it.
std::string tv_private_dir_problem(const std::string &dir, uid_t owner);
// The directory of the session's socket when TALVEX_SESSION names none:
// $TMPDIR/talvex-<uid> (/tmp without TMPDIR).
std::string tv_default_bus_dir();
