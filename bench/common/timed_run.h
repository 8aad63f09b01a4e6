// Timing a program the way the benches compare tools: wall time of a whole run, standard
// output and error thrown away, the best of several runs.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char **environ;

namespace bench {

// Wall time of one run of ARGV in DIR; negative when the program cannot start or fails.
inline double timed_run(const std::vector<std::string> &argv, const std::string &dir)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (chdir(cwd) != 0 || rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// The shortest of RUNS runs, or negative when one fails.
inline double best_of(const std::vector<std::string> &argv, const std::string &dir, int runs)
{
    double b = -1;
    for (int i = 0; i < runs; ++i) {
        double t = timed_run(argv, dir);
        if (t < 0)
            return -1;
        if (b < 0 || t < b)
            b = t;
    }
    return b;
}

}  // namespace bench
