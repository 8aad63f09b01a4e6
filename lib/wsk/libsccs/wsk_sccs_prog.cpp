/*
 * Finds SCCS commands and runs them as checks under a time limit. The two functions share no
 * state. The check polls its child instead of blocking, so that it can kill one that overruns.
 */
#include "wsk_sccs_prog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "forgebay_config.h"
#include "wsk_startup.h"

extern char **environ;

Wsk_errp wsk_find_sccs_program(const char *prog, char *out)
{
    Wsk_errp err = wsk_find_executable(prog, out);
    if (!err)
        return nullptr;
    // The configured SCCS directory stands in for a PATH without it.
    std::string fallback = std::string(FORGEBAY_SCCS_DIR) + "/" + prog;
    // A path of 1024 characters leaves no room for the terminating NUL, so it too ends in the
    // first search's error.
    if (::access(fallback.c_str(), X_OK) != 0 || fallback.size() >= 1024)
        return err;
    std::snprintf(out, 1024, "%s", fallback.c_str());
    return nullptr;
}

Wsk_sccs_check wsk_run_sccs_check(char *const argv[], int seconds)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Descriptor 2 copies 1, so this must follow the open to reach /dev/null.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return Wsk_sccs_check::failed;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t done;
    // Zero means the child still runs; an interrupted call is repeated.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) {
        if (std::chrono::steady_clock::now() >= limit) {
            ::kill(pid, SIGKILL);
            // Reaps the killed child, which would otherwise stay a zombie.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return Wsk_sccs_check::gave_up;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal counts as failed.
    return done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Wsk_sccs_check::passed
                                                                        : Wsk_sccs_check::failed;
}
