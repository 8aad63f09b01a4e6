// Find-yourself: the program's own directory from argv[0], the working directory and PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ut_support.h"
#include "wsk_startup.h"

namespace {

constexpr std::size_t path_max = 1024;
char working_dir[path_max];
char exec_dir[path_max];
char cmd_name[path_max];
// The environment keeps the "PWD=" text it was given: two buffers used in turn.
char pwd_text[2][path_max + 5];
int pwd_next = 0;

// Text of 1024 characters or more is stored as an empty string, which the getters take as not
// known.
void save(char *buf, const char *text)
{
    if (std::strlen(text) < path_max)
        std::strcpy(buf, text);
    else
        buf[0] = '\0';
}

// A PWD that names the current directory is preferred, as it keeps the symbolic links in the
// user's path. Otherwise getcwd decides, and PWD is corrected if it was set.
int fyuReadWorkingDir()
{
    const char *pwd = std::getenv("PWD");
    if (pwd && fyuIscwd(pwd) == 1) {
        save(working_dir, pwd);
        return 0;
    }
    char cwd[path_max + 1];
    if (!::getcwd(cwd, sizeof cwd))
        return -1;
    save(working_dir, cwd);
    if (pwd) {
        char *text = pwd_text[pwd_next];
        pwd_next ^= 1;
        // The longest text fits exactly: 4 for "PWD=", 1024 from cwd and the final null make 1029
        // bytes.
        std::snprintf(text, sizeof pwd_text[0], "PWD=%s", cwd);
        ::putenv(text);
    }
    return 0;
}

}  // namespace

// Gives 1, 0 or, when either stat fails, -1, so callers must compare with 1.
int fyuIscwd(const char *path)
{
    struct stat here, there;
    if (::stat(".", &here) != 0 || ::stat(path, &there) != 0)
        return -1;
    return here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

int fyuChdir(const char *path)
{
    if (::chdir(path) != 0)
        return -1;
    // -1 from here means that the directory has changed but could not be read.
    return fyuReadWorkingDir();
}

const char *fyuGetWorkingDir()
{
    if (!working_dir[0] && fyuReadWorkingDir() != 0)
        return nullptr;
    return working_dir[0] ? working_dir : nullptr;
}

void fyuSaveWorkingDir(const char *path) { save(working_dir, path); }

const char *fyuFindExecDir(const char *argv0, const char *cwd_hint)
{
    // The first success is final: later calls get the same directory whatever their arguments.
    if (exec_dir[0])
        return exec_dir;
    if (cwd_hint && cwd_hint[0] == '/' && fyuIscwd(cwd_hint) == 1)
        fyuSaveWorkingDir(cwd_hint);
    const char *wd = fyuGetWorkingDir();
    if (!wd)
        return nullptr;
    // The search takes a writable buffer, so it gets a copy and working_dir stays as it is.
    char cwd[path_max];
    save(cwd, wd);
    if (fyu_find_exec_dir(argv0, cwd, exec_dir, nullptr, nullptr, std::getenv("PATH")) != 0) {
        // Cleared, or the next call would return a partial result as found.
        exec_dir[0] = '\0';
        return nullptr;
    }
    save(cmd_name, argv0);
    return exec_dir;
}

const char *fyuGetExecDir() { return exec_dir[0] ? exec_dir : nullptr; }

const char *fyuGetCmdName() { return cmd_name[0] ? cmd_name : nullptr; }

int fyu_find_exec_dir(const char *name, char *cwd, char *dir, const char **name_part, char **resolved,
                      const char *search_path)
{
    if (find_run_directory(name, cwd, dir, name_part, resolved, search_path) != 0)
        return -1;
    // "/usr/bin/." becomes "/usr/bin"; a bare "/." is left alone.
    std::size_t n = std::strlen(dir);
    if (n > 2 && std::strcmp(dir + n - 2, "/.") == 0)
        dir[n - 2] = '\0';
    return 0;
}
