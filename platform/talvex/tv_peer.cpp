/*
 * Asks the kernel for the identity of a socket's peer and checks the ownership and mode of the
 * session directory, both against a given user.
 */
#include "tv_peer.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool tv_peer_cred(int fd, uid_t *uid, pid_t *pid)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, recorded when the connection was made, so the peer
    // cannot choose them.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    *uid = cred.uid;
    *pid = cred.pid;
    return true;
}

bool tv_peer_is_user(int fd, uid_t user)
{
    uid_t uid;
    pid_t pid;
    return tv_peer_cred(fd, &uid, &pid) && uid == user;
}

std::string tv_private_dir_problem(const std::string &dir, uid_t owner)
{
    struct stat st;
    // lstat does not follow a link, which lets the next test see one.
    if (lstat(dir.c_str(), &st) != 0)
        return dir + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return dir + " is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return dir + " is not a directory";
    if (st.st_uid != owner)
        return dir + " belongs to another user";
    // The mask includes the setuid, setgid and sticky bits, so 01700 is refused as well as 0750.
    if ((st.st_mode & 07777) != 0700)
        return dir + " is open to others (its mode must be 0700)";
    return {};
}

std::string tv_default_bus_dir()
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/talvex-" + std::to_string(geteuid());
}
