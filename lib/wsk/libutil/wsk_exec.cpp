/*
 * Runs other programs and turns their wait status into errors and return codes. Commands go either
 * through the shell (system, popen, WskCommand) or straight to execv through start_cmd, and
 * children get the umask from wsk_child_umask. Each route has its own decoder, since a shell
 * reports a killed command in its exit status. The rest supports this work: quoting, PATH search,
 * changes to the environment and process look-ups in /proc.
 */
#include "wsk_exec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libutil_cat.h"
#include "wsk_file.h"
#include "wsk_path_util.h"
#include "wsk_startup.h"
#include "wsk_timing.h"

extern char **environ;

namespace {
// While this is false, child_mask means nothing and children get the process's own umask.
bool child_mask_set = false;
mode_t child_mask = 0;

// Also the size that callers of wsk_find_cmd_in_path must give their output buffer.
constexpr std::size_t path_max = 1024;
constexpr std::size_t arglist_max = 924;

// Writes an error's text on descriptor 2 (no stdio: used in a forked child).
void write_error(const Wsk_err &e) { wsk_write_fully(STDERR_FILENO, e.message(), std::strlen(e.message())); }

// Entry index of NAME in the environment, or -1.
int env_index(const char *name, std::size_t len)
{
    if (!environ)
        return -1;
    // The "=" right after the name makes the match exact: "PA" does not find "PATH=/bin".
    for (int i = 0; environ[i]; ++i)
        if (std::strncmp(environ[i], name, len) == 0 && environ[i][len] == '=')
            return i;
    return -1;
}

int env_count()
{
    int n = 0;
    while (environ && environ[n])
        ++n;
    return n;
}
}

mode_t wsk_child_umask()
{
    if (child_mask_set)
        return child_mask;
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

void wsk_set_child_umask(mode_t mask)
{
    child_mask = mask;
    child_mask_set = true;
}

// For calls that fork inside the C library: the parent takes on the child's mask for the length of
// the scope, the child inherits it, and the destructor restores the old one.
Wsk_child_umask_scope::Wsk_child_umask_scope() : saved_(::umask(wsk_child_umask())) {}

Wsk_child_umask_scope::~Wsk_child_umask_scope() { ::umask(saved_); }

// OUT needs 2 * strlen(text) + 1 bytes, since every character may gain a backslash. Blanks are not
// quoted, so the shell still splits words: "ls *.c" becomes "ls \*.c".
char *wsk_quote_str(const char *text, char *out)
{
    static const char special[] = "\"#$&'()*;<>?[\\]^`{|}";
    char *o = out;
    for (const char *p = text; *p; ++p) {
        if (std::strchr(special, *p))
            *o++ = '\\';
        *o++ = *p;
    }
    *o = '\0';
    return out;
}

std::string wsk_quote_str(const char *text)
{
    std::string out(2 * std::strlen(text) + 1, '\0');
    wsk_quote_str(text, out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Unlike wsk_quote_str, this makes one shell word, so blanks and tabs are escaped as well. An
// empty word becomes '' because it would otherwise vanish from the command line.
std::string shell_escape(std::string_view word)
{
    if (word.empty())
        return "''";
    static const char backslashed[] = "&;`'\"!|*?~<>^()[]{}$\\ \t";
    std::string out;
    out.reserve(2 * word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        // The shell removes a backslash followed by a newline, so a newline has to go inside
        // single quotes instead.
        if (c == '\n') {
            out += "'\n'";
            continue;
        }
        // strchr also finds the terminator, so a null character in the view is excluded first. "#"
        // starts a comment only at the beginning of a word and is escaped only there.
        if ((c != '\0' && std::strchr(backslashed, c)) || (c == '#' && i == 0))
            out += '\\';
        out += c;
    }
    return out;
}

// The high byte is the shell's exit status and the low byte tells how the shell itself ended.
// Status 0x0200 gives rc 2. Status 0x8900 is exit status 137, the shell's way of saying that
// signal 9 killed the command. Status 9 means that the shell itself was killed. In both signal
// cases rc is 0, so the caller must look at the returned error.
Wsk_errp wsk_decode_sh_wait(int status, const char *command, int *rc)
{
    int high = (status >> 8) & 0xff;
    int low = status & 0xff;
    int code = 0;
    Wsk_errp err;
    // Tested first because 127 is what system and popen report when the shell cannot be executed.
    if (high == 127) {
        err = wsk_make_err(WSK_E_SHELL_NOT_RUN, 0, libutil_text(UTIL_SHELL_NOT_EXECUTED), command);
        code = 127;
    } else if (low == 0 || high != 0) {
        if (high == 0) {
            code = 0;
        } else if (high & 0x80) {
            err = wsk_make_err(WSK_E_COMMAND_KILLED, 0, libutil_text(UTIL_SHELL_COMMAND_KILLED), command, high - 128);
            code = 0;
        } else {
            err = wsk_make_err(WSK_E_COMMAND_FAILED, 0, libutil_text(UTIL_SHELL_COMMAND_EXIT_STATUS), command, high);
            code = high;
        }
    } else {
        err = wsk_make_err(WSK_E_SHELL_KILLED, 0, libutil_text(UTIL_SHELL_KILLED_BY_SIGNAL), command, low & 0x7f);
        code = 0;
    }
    if (rc)
        *rc = code;
    return err;
}

Wsk_errp wsk_system_with_rc_no_quoting(const char *command, int *rc)
{
    int status;
    {
        Wsk_child_umask_scope mask;
        // Flushes all output streams, so that text this process has already written comes out
        // before the command's.
        std::fflush(nullptr);
        status = std::system(command);
    }
    if (status == -1) {  // no child could be made: the shell did not run
        if (rc)
            *rc = 127;
        return wsk_make_err(WSK_E_SHELL_NOT_RUN, 0, libutil_text(UTIL_SHELL_NOT_EXECUTED), command);
    }
    return wsk_decode_sh_wait(status, command, rc);
}

// Special characters in COMMAND reach the program as plain text: no expansion, pipes or
// redirection. Callers that want those use the no_quoting form.
Wsk_errp wsk_system_with_rc(const char *command, int *rc)
{
    std::string quoted = wsk_quote_str(command);
    return wsk_system_with_rc_no_quoting(quoted.c_str(), rc);
}

Wsk_errp wsk_system(const char *command) { return wsk_system_with_rc(command, nullptr); }

Wsk_errp wsk_system_no_quoting(const char *command)
{
    return wsk_system_with_rc_no_quoting(command, nullptr);
}

FILE *wsk_popen(const char *command, const char *mode)
{
    // The child is created before popen returns, so the mask is needed only for this call.
    Wsk_child_umask_scope mask;
    std::fflush(nullptr);
    return ::popen(command, mode);
}

Wsk_errp wsk_pclose_with_rc(FILE *stream, const char *command, int *rc)
{
    // Waits for the command to end and closes the stream, which must not be used afterwards.
    int status = ::pclose(stream);
    if (status == -1) {
        if (rc)
            *rc = 127;
        return wsk_make_err(WSK_E_SHELL_NOT_RUN, 0, libutil_text(UTIL_SHELL_NOT_EXECUTED), command);
    }
    return wsk_decode_sh_wait(status, command, rc);
}

Wsk_errp wsk_pclose(FILE *stream, const char *command) { return wsk_pclose_with_rc(stream, command, nullptr); }

std::string wsk_arglist_text(char *const argv[])
{
    std::string text;
    for (int i = 0; argv && argv[i]; ++i) {
        // Counts the argument and the blank before it. Arguments are added whole or not at all, so
        // the text has at most 924 characters plus " ...". A first argument that is too long
        // leaves " ..." alone.
        std::size_t add = std::strlen(argv[i]) + (text.empty() ? 0 : 1);
        if (text.size() + add > arglist_max) {
            text += " ...";
            break;
        }
        if (!text.empty())
            text += ' ';
        text += argv[i];
    }
    return text;
}

// For programs started without a shell, so an exit status above 128 is an ordinary one: 137 gives
// rc 137 here. 127 is read as a failed execv, because that is how the child in start_cmd leaves.
Wsk_errp wsk_decode_wait(int status, const char *path, char *const argv[], int *rc)
{
    int high = (status >> 8) & 0xff;
    int low = status & 0xff;
    int code;
    Wsk_errp err;
    if (low == 0 || high != 0) {
        code = high;
        if (high == 127)
            err = wsk_make_err(WSK_E_EXECV, 0, libutil_text(UTIL_EXECV_FAILED), path);
        else if (high != 0)
            err = wsk_make_err(WSK_E_COMMAND_FAILED, 0, libutil_text(UTIL_COMMAND_EXIT_STATUS),
                               wsk_arglist_text(argv).c_str(), high);
    } else {
        code = 0;
        // The mask drops the core dump flag: status 0x8b gives signal 11.
        err = wsk_make_err(WSK_E_COMMAND_KILLED, 0, libutil_text(UTIL_COMMAND_KILLED), wsk_arglist_text(argv).c_str(),
                           low & 0x7f);
    }
    if (rc)
        *rc = code;
    return err;
}

// Replaces a command's failure by a "no space" error when one of DIRS lacks room for NEED. Only
// failed or killed commands are looked into; other errors and success pass through. The first
// directory found short decides, and the original error is printed first because only the new one
// is returned.
Wsk_errp wsk_full_disk_or(Wsk_errp err, std::initializer_list<const char *> dirs, unsigned long long need)
{
    if (!err || (err->code() != WSK_E_COMMAND_FAILED && err->code() != WSK_E_COMMAND_KILLED))
        return err;
    for (const char *dir : dirs)
        if (int syserr = wsk_room_lacking(dir, need)) {
            err->print();
            return wsk_make_err(WSK_E_WRITE, syserr, libutil_text(UTIL_WRITE_NO_SPACE), dir);
        }
    return err;
}

namespace {
// Starts PATH with standard input from INPUT and standard error on ERROR (-1: inherited).
Wsk_errp start_cmd(const char *path, char *const argv[], int input, pid_t *pid, int error = -1)
{
    // The child may print; nothing buffered in the parent must be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    // Worked out before the fork, so the child has only to set it.
    mode_t mask = wsk_child_umask();
    // In the parent the stopwatch covers the fork alone, not the time the command runs.
    wsk_timing_start(wsk_exec_timing());
    pid_t child = ::fork();
    if (child == 0) {
        ::umask(mask);
        // -1 means inherited, and 0 already is standard input, so neither needs a dup2.
        if (input > 0)
            ::dup2(input, STDIN_FILENO);
        if (error >= 0 && error != STDERR_FILENO)
            ::dup2(error, STDERR_FILENO);
        ::execv(path, argv);
        // Reached only when execv fails. errno is saved before building the message can change it.
        // The parent learns of the failure from exit status 127, as its own start_cmd has already
        // returned success.
        int e = errno;
        auto err = wsk_make_err(WSK_E_EXECV, e, libutil_text(UTIL_START_EXECV_FAILED), path);
        write_error(*err);
        ::_exit(127);
    }
    // Saved at once, since stopping the stopwatch may change errno.
    int fork_errno = errno;
    wsk_timing_stop(wsk_exec_timing());
    if (child < 0)
        return wsk_make_err(WSK_E_START_COMMAND, fork_errno, libutil_text(UTIL_VFORK_FAILED), path);
    if (pid)
        *pid = child;
    return nullptr;
}
}

// Returns without waiting, so the caller needs the pid to collect the child later.
Wsk_errp wsk_execute_cmd_bg(const char *path, char *const argv[], pid_t *pid, int error_fd)
{
    return start_cmd(path, argv, -1, pid, error_fd);
}

Wsk_errp wsk_execute_cmd_with_input(const char *path, char *const argv[], int input, int *rc)
{
    pid_t child = -1;
    // If the child cannot be started, *rc is left unset.
    if (auto err = start_cmd(path, argv, input, &child))
        return err;
    int status = 0;
    pid_t r;
    // A signal handled by this process can interrupt the wait, which is then simply repeated.
    do
        r = ::waitpid(child, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return wsk_make_err(WSK_E_WAITPID, errno, "%s", libutil_text(UTIL_WAITPID_FAILED));
    return wsk_decode_wait(status, path, argv, rc);
}

Wsk_errp wsk_execute_cmd_with_rc(const char *path, char *const argv[], int *rc)
{
    return wsk_execute_cmd_with_input(path, argv, -1, rc);
}

Wsk_errp wsk_execute_cmd(const char *path, char *const argv[])
{
    return wsk_execute_cmd_with_rc(path, argv, nullptr);
}

// write may take only part of the data, so the loop moves on by what was accepted. Interrupted
// writes are repeated; any other error, or a write of nothing, gives false, and part of the data
// may then already be out.
bool wsk_write_fully(int fd, const char *p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

Wsk_errp wsk_find_cmd_in_path(const char *name, char *out)
{
    // A name with a slash is taken as it stands, without checking that the file exists.
    if (std::strchr(name, '/')) {
        std::snprintf(out, path_max, "%s", name);
        return nullptr;
    }
    const char *path = std::getenv("PATH");
    if (path) {
        for (const std::string &dir : wsk_colon_list(path)) {
            // Empty PATH elements are skipped, so they do not stand for the current directory
            // here.
            if (dir.empty())
                continue;
            std::string cand = dir + "/" + name;
            struct stat st;
            // A directory can pass the access test too, hence the check for a regular file. The
            // length test leaves room for the terminator.
            if (cand.size() < path_max && ::access(cand.c_str(), R_OK | X_OK) == 0 &&
                ::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                std::memcpy(out, cand.c_str(), cand.size() + 1);
                return nullptr;
            }
        }
    }
    out[0] = '\0';
    return wsk_make_err(WSK_E_NOT_IN_PATH, 0, libutil_text(UTIL_COMMAND_NOT_IN_PATH), name, path ? path : "(null)");
}

// Returns the new "NAME=value" text, which environ points at from now on, so the caller must not
// free it. A null value gives "NAME=". Null comes back for a missing or empty name, one that
// contains "=", or when memory runs out.
char *wsk_setenv(const char *name, const char *value)
{
    if (!name || !*name || std::strchr(name, '='))
        return nullptr;
    std::size_t len = std::strlen(name);
    int i = env_index(name, len);
    if (i < 0) {
        // A new array with room for the entry; the old one may still be in use elsewhere.
        int n = env_count();
        char **arr = static_cast<char **>(std::malloc(sizeof(char *) * (n + 2)));
        if (!arr)
            return nullptr;
        for (int k = 0; k < n; ++k)
            arr[k] = environ[k];
        // The new slot starts as null, so the environment is still properly ended if the
        // allocation of the entry below fails.
        arr[n] = nullptr;
        arr[n + 1] = nullptr;
        environ = arr;
        i = n;
    }
    std::size_t vlen = value ? std::strlen(value) : 0;
    // Name, "=", value and terminator: "A" with "bc" takes 1 + 2 + 2 = 5 bytes.
    char *entry = static_cast<char *>(std::malloc(len + vlen + 2));
    if (!entry)
        return nullptr;
    std::memcpy(entry, name, len);
    entry[len] = '=';
    if (vlen)
        std::memcpy(entry + len + 1, value, vlen);
    entry[len + 1 + vlen] = '\0';
    environ[i] = entry;
    return entry;
}

// Copies the entries to keep into a new array, so repeated entries of NAME all go and the old
// array stays intact for anyone still reading it. If memory runs out, the variable stays set.
void wsk_unsetenv(const char *name)
{
    if (!name || !*name)
        return;
    std::size_t len = std::strlen(name);
    if (env_index(name, len) < 0)
        return;
    int n = env_count();
    char **arr = static_cast<char **>(std::malloc(sizeof(char *) * (n + 1)));
    if (!arr)
        return;
    int k = 0;
    for (int j = 0; j < n; ++j)
        if (!(std::strncmp(environ[j], name, len) == 0 && environ[j][len] == '='))
            arr[k++] = environ[j];
    arr[k] = nullptr;
    environ = arr;
}

WskCommand::WskCommand(const char *command) : command_(command ? command : "") {}

WskCommand::~WskCommand() = default;

// Starts the command in a shell and returns its pid without waiting, or -1 when the fork fails. If
// the shell cannot be executed, the parent still gets a pid and the child ends with 127.
pid_t WskCommand::invoke()
{
    std::fflush(stdout);
    std::fflush(stderr);
    mode_t mask = wsk_child_umask();
    pid_t child = ::fork();
    if (child == 0) {
        ::umask(mask);
        char sh[] = "/bin/sh", opt[] = "-c";
        char *argv[] = {sh, opt, command_.data(), nullptr};
        ::execvp(sh, argv);
        error(libutil_text(UTIL_START_EXEC_FAILED));
        ::_exit(127);
    }
    if (child < 0) {
        error(libutil_text(UTIL_START_VFORK_FAILED));
        return -1;
    }
    return child;
}

// FORMAT must take exactly one string, the command. The flush matters in the child, because _exit
// does not write out stdio buffers.
void WskCommand::error(const char *format)
{
    std::fprintf(stderr, format, command_.c_str());
    std::fflush(stderr);
}

// Lets a test stop the program at a named step; with neither variable set it does nothing.
void wsk_test_kill_point(const char *step)
{
    const char *at = std::getenv("FORGEBAY_TEST_KILL_AT");
    if (at && std::strcmp(at, step) == 0) {
        // SIGKILL cannot be caught, so buffered output would be lost without this flush.
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }
    const char *oom = std::getenv("FORGEBAY_TEST_OOM_AT");
    if (oom && std::strcmp(oom, step) == 0)
        wsk_new_handler();
}

bool wsk_process_status(pid_t pid, char &state, pid_t &parent)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The command name in parentheses may hold blanks and parentheses itself.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    // After the last ")" come the state and the parent's pid: for "12 (a) b) S 1" this reads S and
    // 1. The result is false if either is missing.
    std::istringstream rest(line.substr(close + 1));
    return static_cast<bool>(rest >> state >> parent);
}

bool wsk_pid_descends_from(pid_t pid, pid_t ancestor)
{
    // Climbs from child to parent, as each look-up overwrites pid with the parent's. A process
    // counts as its own descendant. The climb ends at pid 1, so an ancestor of 1 is never matched,
    // and after 32 processes at the latest.
    for (int depth = 0; depth < 32 && pid > 1; ++depth) {
        if (pid == ancestor)
            return true;
        char state;
        if (!wsk_process_status(pid, state, pid))
            return false;
    }
    return false;
}
