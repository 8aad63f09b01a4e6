// Running other programs (the shell, execv, popen, command objects), one decoding of wait
// statuses, PATH search, shell escaping and environment entries.
//
// Every child starts with the user's file-creation mask (wsk_child_umask), while the
// process itself keeps the mask that wsk_init set (0).
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "wsk_err.h"

// Mask for children: the one wsk_init replaced by 0 (or wsk_set_child_umask's), else the
// process mask.
mode_t wsk_child_umask();
void wsk_set_child_umask(mode_t mask);

// Sets the process mask to wsk_child_umask() for its lifetime, then restores the old one.
class Wsk_child_umask_scope {
public:
    Wsk_child_umask_scope();
    ~Wsk_child_umask_scope();
    Wsk_child_umask_scope(const Wsk_child_umask_scope &) = delete;
    Wsk_child_umask_scope &operator=(const Wsk_child_umask_scope &) = delete;

private:
    mode_t saved_;
};

// COMMAND through /bin/sh with its metacharacters escaped (words reach the program as they are).
Wsk_errp wsk_system(const char *command);
Wsk_errp wsk_system_with_rc(const char *command, int *rc);
Wsk_errp wsk_system_no_quoting(const char *command);
Wsk_errp wsk_system_with_rc_no_quoting(const char *command, int *rc);

// popen with the child under the user's mask.
FILE *wsk_popen(const char *command, const char *mode);
Wsk_errp wsk_pclose(FILE *stream, const char *command);
Wsk_errp wsk_pclose_with_rc(FILE *stream, const char *command, int *rc);

// Status of a shell (system, pclose): 2010 no shell (rc 127), 2011 command killed (rc 0),
// 2012 exit status (rc = status), 2009 shell killed (rc 0).
Wsk_errp wsk_decode_sh_wait(int status, const char *command, int *rc);

// PATH with an argument vector (null-terminated, element 0 the program's name).
Wsk_errp wsk_execute_cmd(const char *path, char *const argv[]);
Wsk_errp wsk_execute_cmd_with_rc(const char *path, char *const argv[], int *rc);
// The same with standard input from the descriptor INPUT.
Wsk_errp wsk_execute_cmd_with_input(const char *path, char *const argv[], int input, int *rc);
// Starts the program and leaves it running; *pid (when given) receives its id. ERROR_FD
// (when not -1) becomes its standard error.
Wsk_errp wsk_execute_cmd_bg(const char *path, char *const argv[], pid_t *pid, int error_fd = -1);
// Status of an execv child: 1028 (status 127), 2012 exit status, 2011 killed (rc 0).
Wsk_errp wsk_decode_wait(int status, const char *path, char *const argv[], int *rc);
// ERR of a command that wrote into DIRS and exited non-zero (2012) or died of a signal (2011:
// CSSC's admin may crash after its failed writes), printed, becomes error 1008 naming the first
// of DIRS whose file system has less than NEED bytes free or is read-only (`wsk_room_lacking`):
// a command that failed on a full disk. Any other ERR is returned as it is.
Wsk_errp wsk_full_disk_or(Wsk_errp err, std::initializer_list<const char *> dirs, unsigned long long need);
// The argument list as shown in messages: joined by blanks, cut with " ..." past 924 characters.
std::string wsk_arglist_text(char *const argv[]);

// True when PID is ANCESTOR or one of its descendants (a program started through a wrapper).
bool wsk_pid_descends_from(pid_t pid, pid_t ancestor);

// The state letter and parent of process PID from /proc; false when it cannot be read.
bool wsk_process_status(pid_t pid, char &state, pid_t &parent);

// Full path of NAME along PATH into OUT (1024 bytes), or error 2028 with OUT emptied.
Wsk_errp wsk_find_cmd_in_path(const char *name, char *out);

// TEXT with a backslash before each shell metacharacter; OUT needs 2 * strlen(TEXT) + 1 bytes.
char *wsk_quote_str(const char *text, char *out);
std::string wsk_quote_str(const char *text);

// WORD as one literal word for /bin/sh, whole at any length: a backslash before each of
// & ; ` ' " ! | * ? ~ < > ^ ( ) [ ] { } $ \ blank and tab, and before a "#" that begins the
// word; a newline is put in single quotes (a backslash-newline would vanish); an empty word
// is ''.
std::string shell_escape(std::string_view word);

// Replaces or adds the environment entry NAME=VALUE (nothing after "=" for a null value) and
// returns it; replaced strings and arrays stay allocated. Null for a bad name.
char *wsk_setenv(const char *name, const char *value);
// Removes NAME's entry from the environment.
void wsk_unsetenv(const char *name);

// The test seam for kills: when FORGEBAY_TEST_KILL_AT names STEP, the process sends itself
// SIGKILL there; when FORGEBAY_TEST_OOM_AT names it, it runs out of memory there.
void wsk_test_kill_point(const char *step);

// A command line run by "/bin/sh -c" in the background.
class WskCommand {
public:
    explicit WskCommand(const char *command);
    virtual ~WskCommand();
    // The child's process id, or -1 (after error()) when no child could be made.
    virtual pid_t invoke();
    // Prints FORMAT (one %s, the command line) on standard error.
    virtual void error(const char *format);

    const char *command() const { return command_.c_str(); }

private:
    std::string command_;
};
