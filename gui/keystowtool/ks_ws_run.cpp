#include "ks_ws_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>

#include "ks_text.h"
#include "ksm_spawn.h"
#include "wsk_exec.h"

namespace {

// rfind with start position 0 can match only at the beginning, so the rest of a long piece is not
// searched.
bool begins_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Closes a descriptor at the end of a scope.
class Fd {
public:
    // Holds -1 when there is nothing to close. Copying is disabled because two owners would close
    // the same descriptor number twice.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

// wait_status starts as 0, which reads as a normal exit with status 0, so started has to be tested
// as well.
bool Ks_ws_run::succeeded() const { return started && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

int ks_exit_status(const Ks_ws_run &run)
{
    return WIFEXITED(run.wait_status) ? WEXITSTATUS(run.wait_status) : 128 + WTERMSIG(run.wait_status);
}

Ks_ws_run ks_run_command(const std::vector<std::string> &argv)
{
    Ks_ws_run run;
    int fds[2];
    // A default run, with started false, reports failure on every early return. O_CLOEXEC keeps
    // both pipe ends out of unrelated programs, where a stray write end would delay end of file.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0)
        return run;
    Fd read_end(fds[0]), write_end(fds[1]);
    Fd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    std::vector<char *> args;
    // Only pointers into ARGV's strings are stored, so ARGV must stay unchanged until the spawn is
    // done.
    for (const std::string &word : argv)
        args.push_back(const_cast<char *>(word.c_str()));
    args.push_back(nullptr);
    Ksm_spawn req{argv[0].c_str(), args.data(), null_in.get(), write_end.get(), write_end.get()};
    pid_t pid = -1;
    if (ksm_spawn(req, &pid))
        return run;
    // The parent's own write end must be closed before reading, or read would never report end of
    // file.
    write_end.reset();
    std::string output;
    char buf[4096];
    for (;;) {
        // The pipe is drained before waitpid; a child with more output than the pipe holds would
        // otherwise block while the parent waits for it.
        ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buf, static_cast<size_t>(n));
    }
    pid_t r;
    do
        r = ::waitpid(pid, &run.wait_status, 0);
    while (r < 0 && errno == EINTR);
    // If waitpid fails, the run counts as not started, whatever output was read.
    run.started = r == pid;
    run.pieces = ks_output_pieces(output);
    return run;
}

Ks_ws_run ks_run_printed(const std::vector<std::string> &argv, const char *trailer)
{
    if (std::getenv("KEYSTOW_GUI_DEBUG"))
        std::fprintf(stderr, "%s%s", ks_command_line(argv).c_str(), trailer);
    return ks_run_command(argv);
}

std::string ks_command_line(const std::vector<std::string> &argv)
{
    std::string line;
    for (const std::string &word : argv)
        line += (line.empty() ? "" : " ") + shell_escape(word);
    return line + " 2>&1";
}

std::vector<std::string> ks_output_pieces(const std::string &output)
{
    std::vector<std::string> pieces;
    std::string::size_type at = 0;
    while (at < output.size()) {
        std::string::size_type end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        // A line of 1500 characters plus its newline gives pieces of 1023 and 478, and only the
        // second ends with a newline.
        end = std::min(end, at + KS_PIECE_MAX);
        pieces.push_back(output.substr(at, end - at));
        at = end;
    }
    return pieces;
}

std::string ks_run_failure(const Ks_ws_run &run, const std::string &command_line)
{
    if (!run.started)
        return ks_printf(gettext("Could not execute \"%s\""), command_line.c_str());
    if (run.succeeded())
        return "";
    if (WIFEXITED(run.wait_status))
        return ks_printf(gettext("Command \"%s\"\nexited with status %d"), command_line.c_str(),
                         WEXITSTATUS(run.wait_status));
    int rc = 0;
    Wsk_errp err = wsk_decode_sh_wait(run.wait_status, command_line.c_str(), &rc);
    return err ? err->message() : "";
}

void ks_append_error(std::string &error, const std::string &text)
{
    // The size test also keeps the unsigned subtraction from wrapping. With 8190 characters held,
    // one more is taken from TEXT.
    if (error.size() < KS_ERROR_TEXT_MAX)
        error.append(text, 0, KS_ERROR_TEXT_MAX - error.size());
}

std::string ks_delete_messages(const std::vector<std::string> &pieces)
{
    std::string text;
    for (const std::string &piece : pieces)
        if (begins_with(piece, "workspace:"))
            ks_append_error(text, piece + "\n");
    return text;
}

std::string ks_all_messages(const std::vector<std::string> &pieces)
{
    std::string text;
    for (const std::string &piece : pieces)
        ks_append_error(text, piece + "\n");
    return text;
}
