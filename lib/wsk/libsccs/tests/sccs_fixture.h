// Test helpers: scratch directories, files, and the SCCS commands run without a shell.
#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "wsk_test_dir.h"

namespace fx {

inline std::string sccs_dir()
{
    const char *d = std::getenv("FORGEBAY_SCCS_DIR");
    return d && *d ? d : "/usr/lib/x86_64-linux-gnu/cssc";
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::string &path, const std::string &text)
{
    ::chmod(path.c_str(), 0644);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string tmp_parent()
{
    const char *t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// A fresh directory under TMPDIR (or /tmp), removed with its content at the end.
class Scratch : public Wsk_test_dir {
public:
    Scratch() : Wsk_test_dir("libsccs", tmp_parent()) {}
    std::string operator/(const std::string &name) const { return path(name); }
    std::string dir = str();
};

struct Result {
    int status = -1;  // exit status, or -1 when killed or not started
    std::string out;  // standard output
    std::string err;  // standard error (small: read after the output)
};

// Runs ARGV in DIR with TZ=UTC; standard input is /dev/null.
inline Result run(const std::string &dir, const std::vector<std::string> &argv)
{
    Result r;
    int fds[2], efds[2];
    if (::pipe(fds) != 0)
        return r;
    if (::pipe(efds) != 0)
        return r;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(efds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::close(efds[0]);
        ::close(efds[1]);
        int nul = ::open("/dev/null", O_RDONLY);
        ::dup2(nul, 0);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::setenv("TZ", "UTC", 1);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    ::close(efds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        r.out.append(buf, std::size_t(n));
    ::close(fds[0]);
    while ((n = ::read(efds[0], buf, sizeof buf)) > 0)
        r.err.append(buf, std::size_t(n));
    ::close(efds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The id of a process that has ended and been reaped.
inline pid_t dead_pid()
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// An SCCS command of the configured tool directory.
inline Result sccs(const std::string &dir, const std::string &tool, std::vector<std::string> args)
{
    args.insert(args.begin(), sccs_dir() + "/" + tool);
    return run(dir, args);
}

}  // namespace fx

namespace fx {

// TEXT with every "^A" replaced by the byte 0x01.
inline std::string ctl(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == 'A') {
            out += '\001';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Makes DIR/s.NAME with CSSC: the first text by "admin -i", then one delta per further
// text, each with its comment. Returns the s-file path; fails the test on a tool error.
inline std::string cssc_history(const std::string &dir, const std::string &name,
                                const std::vector<std::string> &texts,
                                const std::vector<std::string> &comments = {})
{
    std::string sfile = "s." + name;
    write_file(dir + "/" + name + ".init", texts.at(0));
    Result r = sccs(dir, "admin", {"-i" + name + ".init", "-y" + std::string(comments.empty() ? "initial" : comments[0]), sfile});
    if (r.status != 0)
        throw std::runtime_error("admin -i: " + r.err);
    ::unlink((dir + "/" + name + ".init").c_str());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        r = sccs(dir, "get", {"-e", sfile});
        if (r.status != 0)
            throw std::runtime_error("get -e: " + r.err);
        write_file(dir + "/" + name, texts[i]);
        std::string comment = i < comments.size() ? comments[i] : "change " + std::to_string(i);
        r = sccs(dir, "delta", {"-y" + comment, sfile});
        if (r.status != 0)
            throw std::runtime_error("delta: " + r.err);
    }
    return dir + "/" + sfile;
}

}  // namespace fx
