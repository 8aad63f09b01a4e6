// Starting the session's broker for the first program of a session that has none.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tv.h"
#include "tv_peer.h"

extern char **environ;

namespace {

// True when a broker of this user answers on PATH.
bool broker_listens(const std::string &path)
{
    sockaddr_un addr {};
    if (path.size() >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool up = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && tv_peer_is_user(fd, geteuid());
    close(fd);
    return up;
}

// Runs "<RUN_DIR>/tvbroker" and waits until it has gone to the background (it listens then).
// What it says on its error output before that is passed on to ours.
void start_broker(const std::string &run_dir)
{
    const std::string program = run_dir + "/tvbroker";
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t pid;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (failed != 0) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), std::strerror(failed));
    } else {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        // The background broker keeps the pipe open: read only what is there now.
        fcntl(err[0], F_SETFL, O_NONBLOCK);
        char buf[4096];
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
            if (fwrite(buf, 1, std::size_t(n), stderr) != std::size_t(n))
                break;
    }
    close(err[0]);
}

}  // namespace

char *tv_open_session(const char *run_dir)
{
    const char *named = std::getenv("TALVEX_SESSION");
    if (named && *named)
        return tv_open();
    const std::string dir = tv_default_bus_dir(), path = dir + "/bus";
    if (!broker_listens(path) && run_dir && *run_dir)
        start_broker(run_dir);
    if (!tv_private_dir_problem(dir, geteuid()).empty())
        return tv_open();  // fails as with no session named
    setenv("TALVEX_SESSION", path.c_str(), 1);
    char *procid = tv_open();
    if (!procid)
        unsetenv("TALVEX_SESSION");
    return procid;
}
