// Start-up of the code-management programs: command name, out-of-memory handler, process
// mask, the run directory (the directory of the running program), PATH and NLSPATH, the
// locale, programs of the suite found beside the run directory, and the program context.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "cmdname.h"
#include "wsk_err.h"

// Line-buffers stdout, records ARGV0, installs the out-of-memory handler, sets the process
// mask to 0 (the old one stays the mask of children), finds the run directory and extends
// PATH and NLSPATH.
void wsk_init(const char *argv0);
// The start-up of the graphical programs: all that wsk_init does, but the process keeps the
// user's file-creation mask, which is also the children's.
void wsk_init_gui(const char *argv0);
// Calls the installed out-of-memory handler (the library's prints and exits 1).
void wsk_new_handler();

// Run-directory search. CWD (1024 bytes) is used when it begins with "/", else filled with
// getcwd. DIR (1024 bytes) receives the directory; *BASE (optional) points at the last
// component of NAME, *FILE (optional) at the program's file name stored after DIR's
// terminator. PATH is searched for a bare NAME. Result 0, or -1 with errno set.
extern "C" int find_run_directory(const char *name, char *cwd, char *dir, const char **base,
                                  char **file, const char *path);

// The run directory, cached after the first success; null when it cannot be found.
const char *wsk_find_run_dir_init(const char *argv0);
// *DIR becomes the run directory, or error 2076.
Wsk_errp wsk_find_run_dir(const char **dir);
// Full path (into OUT, 1024 bytes) of the suite program PROG: the run directory's ../../bin,
// else PATH (only PATH when KEYSTOW_PATH_ONLY is set). Error 2025 when found nowhere.
Wsk_errp wsk_find_executable(const char *prog, char *out);
// The message directory of the current locale beside the run directory ("C" when missing).
char *wsk_get_locale_dir(char *out);

void wsk_i18n_path_init();
void wsk_set_path();
// Appends to the assignment NAME=value each element of the colon-separated LIST that the
// value does not already hold.
void maybe_append_str_to_env_var(std::string &assignment, const char *list);

// Prints "<argv0>: <version>" on stdout at the first argument beginning with "-V"; result 1
// then, else 0.
int wsk_check_if_invoked_for_version(int argc, char **argv, const char *version);

// The program context: arguments and start time, and the utility catalogue kept open.
class Wsk_cleanup {
public:
    explicit Wsk_cleanup(int argc);
    virtual ~Wsk_cleanup();
    Wsk_cleanup(const Wsk_cleanup &) = delete;
    Wsk_cleanup &operator=(const Wsk_cleanup &) = delete;

    // Opens the utility catalogue, keeps the argument pointers and becomes the current context.
    void init(const char *progname, int argc, char **argv);
    static Wsk_cleanup *access();

    const char *name() const { return name_.empty() ? nullptr : name_.c_str(); }
    int argc() const { return argc_; }
    char **argv() { return argv_.data(); }
    std::time_t start_time() const { return start_; }

private:
    int argc_;
    std::vector<char *> argv_;
    std::time_t start_;
    std::string name_;
};
