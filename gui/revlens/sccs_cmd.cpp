/*
 * Runs one program in a child process and keeps a record of it: the line as shown, its output, its
 * error text and its wait status. execute() forks, collects standard output through a pipe and
 * standard error through an unlinked temporary file, then waits for the child. refuse() fills the
 * same fields without running anything, and append() joins two records into one.
 */
#include "sccs_cmd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rlUtil.h"
#include "wsk_exec.h"
#include "wsk_sccs_prog.h"

namespace {
// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

std::string program_path(const std::string &word)
{
    if (word.find('/') != std::string::npos)
        return word;
    char out[1024];
    // A non-zero result means not found; the bare word is then left for execvp to look up in PATH.
    return wsk_find_sccs_program(word.c_str(), out) ? word : out;
}

std::string read_all(int fd)
{
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and errors other than an interrupted read both return what has arrived so
        // far.
        if (n <= 0)
            return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}
}  // namespace

Sccs_cmd::Sccs_cmd(std::vector<Cmd_word> words) : words_(std::move(words)) {}

void Sccs_cmd::print(std::FILE *out) const
{
    std::string args;
    for (std::size_t i = 2; i < words_.size(); ++i)
        args += (i > 2 ? " " : "") + words_[i].shown;
    const std::string line = cmd.empty() ? shown_line() : cmd.substr(0, cmd.size() - 1);
    std::fprintf(out, "--Sccs_cmd::print()---\n");
    std::fprintf(out, " cmd = %s\n", line.c_str());
    std::fprintf(out, " subcmd = %s\n", words_.size() > 1 ? words_[1].shown.c_str() : "");
    std::fprintf(out, " args = %s\n", args.c_str());
    std::fprintf(out, " results = %s\n", results.c_str());
    std::fprintf(out, " errors = %s\n", errors.c_str());
    std::fprintf(out, " ret_stat = %d\n", ret_stat);
}

Sccs_cmd Sccs_cmd::refused(std::vector<Cmd_word> words, std::string errors, int status)
{
    Sccs_cmd c(std::move(words));
    c.refuse(std::move(errors), status);
    return c;
}

void Sccs_cmd::refuse(std::string text, int status)
{
    cmd = shown_line() + "\n";
    results.clear();
    errors = std::move(text);
    ret_stat = status;
}

Sccs_cmd Sccs_cmd::shell(const std::string &line)
{
    return Sccs_cmd({Cmd_word("/bin/sh", ""), Cmd_word("-c", ""), Cmd_word(line, line)});
}

std::string Sccs_cmd::shown_line() const
{
    std::string line;
    for (const auto &w : words_) {
        // shell("ls -l") runs /bin/sh -c with that line but shows only "ls -l". A word that is
        // empty in both forms is kept.
        if (w.shown.empty() && w.arg != w.shown)
            continue;  // a word the line does not show (the shell's own)
        if (!line.empty())
            line += ' ';
        line += w.shown;
    }
    return line + shown_suffix;
}

int Sccs_cmd::execute(const std::string &dir)
{
    // The process stays in this directory after the run.
    if (::chdir(dir.c_str()) != 0)
        return -1;
    return execute();
}

int Sccs_cmd::execute()
{
    cmd = shown_line() + "\n";
    results.clear();
    errors.clear();
    std::string err_name;
    // With a file instead of a second pipe, the child cannot block on its error output while the
    // parent drains standard output. The name is removed at once; the open descriptor keeps the
    // file alive.
    Fd err_file(rl_make_temp(err_name));
    if (err_file.fd < 0)
        return ret_stat = -2;
    ::unlink(err_name.c_str());
    int out_pipe[2];
    if (output_fd < 0 && ::pipe(out_pipe) != 0)
        return ret_stat = -2;
    const std::string program = program_path(words_.at(0).arg);
    std::vector<char *> argv;
    for (auto &w : words_)
        argv.push_back(const_cast<char *>(w.arg.c_str()));
    argv.push_back(nullptr);
    const mode_t mask = umask >= 0 ? static_cast<mode_t>(umask) : wsk_child_umask();
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        if (output_fd < 0) {
            ::close(out_pipe[0]);
            ::close(out_pipe[1]);
        }
        return ret_stat = -2;
    }
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(output_fd >= 0 ? output_fd : out_pipe[1], 1);
        ::dup2(err_file.fd, 2);
        if (output_fd < 0) {
            ::close(out_pipe[0]);
            ::close(out_pipe[1]);
        }
        ::umask(mask);
        ::execvp(program.c_str(), argv.data());
        // Reached only when the exec fails. Descriptor 2 is already the error file, so this text
        // ends up in errors.
        std::fprintf(stderr, "%s: %s\n", program.c_str(), std::strerror(errno));
        ::_exit(127);
    }
    if (output_fd < 0) {
        ::close(out_pipe[1]);
        // The parent's write end is closed by now, or the read would never see end of file.
        // Reading comes before waitpid because a child facing a full pipe could not exit.
        Fd reader(out_pipe[0]);
        results = read_all(reader.fd);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // This is the raw wait status, not the exit code: on Linux an exit code of 1 is stored as 256.
    ret_stat = status;
    if (ret_stat != 0) {
        ::lseek(err_file.fd, 0, SEEK_SET);
        errors = read_all(err_file.fd);
    }
    return ret_stat;
}

void Sccs_cmd::append(const Sccs_cmd &next)
{
    cmd += next.cmd;
    results += next.results;
    errors += next.errors;
    // The joined record carries the status of the later command only.
    ret_stat = next.ret_stat;
}
