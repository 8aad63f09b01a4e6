// Test stand-in for the distributed make: -T lists a makefile's explicit targets; otherwise a
// resources message goes to the -O descriptor and GNU make runs the build with this program as
// its shell, which writes a job-start message before each recipe command and a job-result
// message with its output after it (each message in one write of at most PIPE_BUF bytes, so
// that parallel jobs never mix). Exit 0, 1 when make failed, 2 when interrupted.
// HIVEBUILD_LOG names a file that gets the arguments, one a line. HIVEBUILD_SCRIPT names a file
// whose lines are written to the -O descriptor instead of running make:
//   rsrc HOST MAX[,HOST MAX...]     a resources message
//   start ID TARGET HOST [COMMAND]  a job-start message
//   result ID STATUS [LINE|LINE...] a job-result message (STATUS as wait() gives it)
//   other                           a message of another class
//   raw HEX                         bytes as they are
//   echo TEXT                       TEXT and a newline on standard output
//   split N                         writes the first N bytes held so far
//   cut N                           the same, and drops the rest
//   write                           writes what is held
//   pause SECONDS                   sleeps (what is held stays held)
//   exit N                          writes what is held and ends with status N
// Messages and bytes are held until split, cut, write, exit or the end of the script.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <sstream>

#include "rwpersist.h"
#include "wsk_exec.h"
#include "wsk_job.h"
#include "wsk_job_result.h"
#include "wsk_rsrc_info.h"

namespace {
volatile sig_atomic_t interrupted = 0;
volatile pid_t makePid = 0;

// The explicit targets of MAKEFILE from make's database, without pattern rules and names
// beginning with ".".
int listTargets(const std::string &makefile)
{
    std::string line = "make -pRrq";
    if (!makefile.empty())
        line += " -f " + shell_escape(makefile);
    line += " : 2>/dev/null";
    FILE *db = popen(line.c_str(), "r");
    if (!db)
        return 1;
    std::set<std::string> seen;
    bool inFiles = false, notTarget = false;
    char buf[8192];
    while (fgets(buf, sizeof buf, db)) {
        std::string text = buf;
        if (text.rfind("# Files", 0) == 0)
            inFiles = true;
        else if (text.rfind("# Finished Make data base", 0) == 0)
            inFiles = false;
        if (!inFiles)
            continue;
        if (text.rfind("# Not a target:", 0) == 0) {
            notTarget = true;
            continue;
        }
        std::size_t colon = text.find(':');
        bool rule = colon != std::string::npos && colon > 0 && text[0] != '#' && text[0] != '\t' &&
                    text[0] != '.' && text.compare(colon, 2, ":=") != 0 && text.find('%') == std::string::npos &&
                    text.find('=') > colon;
        if (rule && !notTarget && seen.insert(text.substr(0, colon)).second)
            printf("%s\n", text.substr(0, colon).c_str());
        if (text != "\n" && text[0] != '#')
            notTarget = false;
    }
    return pclose(db) == -1;
}

// OBJ as it goes on the wire.
std::string encode(RWCollectable &obj)
{
    std::vector<char> buf(1 << 20);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    RWCollectable *p = &obj;
    xdr(&xdrs, p);
    std::string bytes(buf.data(), xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return bytes;
}

void writeAll(int fd, const std::string &bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::string resources(const std::string &list)
{
    Wsk_BsToolRsrcInfoMsg msg;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        std::string entry = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!entry.empty())
            msg.getServers().append(new RWCollectableString(entry));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return encode(msg);
}

std::string hostList(int jobs)
{
    const char *hosts = getenv("HIVEBUILD_HOSTS");
    return hosts ? hosts : "localhost " + std::to_string(jobs);
}

std::string startMessage(int id, const std::string &target, const std::string &host, const std::string &command)
{
    const char *user = getenv("USER");
    Wsk_BsToolJobStartMsg msg(id, target.c_str(), host.c_str(), user ? user : "nobody");
    if (!command.empty())
        msg.appendCmd(new Wsk_HivebuildCommand(command.c_str(), 0));
    return encode(msg);
}

std::string resultMessage(int id, int status, const std::vector<std::string> &lines)
{
    Wsk_BsToolJobResultMsg msg;
    msg.setResult(id, status, 0);
    for (const std::string &line : lines)
        msg.appendOutput(line.c_str());
    return encode(msg);
}

int hexDigit(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The script mode: every line of SCRIPT, in order.
int runScript(const char *script, int fd)
{
    std::ifstream in(script);
    std::string line, held;
    auto flush = [&] {
        writeAll(fd, held);
        held.clear();
    };
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        std::string rest;
        std::getline(words >> std::ws, rest);
        std::istringstream args(rest);
        if (kind == "rsrc") {
            held += resources(rest);
        } else if (kind == "start") {
            int id;
            std::string target, host, command;
            args >> id >> target >> host;
            std::getline(args >> std::ws, command);
            held += startMessage(id, target, host, command);
        } else if (kind == "result") {
            int id, status;
            std::string text;
            args >> id >> status;
            std::getline(args >> std::ws, text);
            std::vector<std::string> lines;
            for (std::size_t at = 0; !text.empty() && at <= text.size();) {
                std::size_t bar = text.find('|', at);
                lines.push_back(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
                at = bar == std::string::npos ? text.size() + 1 : bar + 1;
            }
            held += resultMessage(id, status, lines);
        } else if (kind == "other") {
            Wsk_JobDoneMsg msg(1, 2, 3);
            held += encode(msg);
        } else if (kind == "raw") {
            for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
                held += static_cast<char>(hexDigit(rest[i]) * 16 + hexDigit(rest[i + 1]));
        } else if (kind == "echo") {
            printf("%s\n", rest.c_str());
            fflush(stdout);
        } else if (kind == "split" || kind == "cut") {
            std::size_t n = std::min<std::size_t>(std::strtoul(rest.c_str(), nullptr, 10), held.size());
            writeAll(fd, held.substr(0, n));
            held.erase(0, kind == "cut" ? std::string::npos : n);
        } else if (kind == "write") {
            flush();
        } else if (kind == "pause") {
            usleep(static_cast<useconds_t>(std::atof(rest.c_str()) * 1e6));
        } else if (kind == "exit") {
            flush();
            return std::atoi(rest.c_str());
        }
    }
    flush();
    return 0;
}

// One recipe command as make's shell: "--job TARGET -c COMMAND". The job-start message, the
// command under sh with its output captured and passed on, then the job-result message.
int runJob(int argc, char **argv)
{
    const std::string target = argc > 2 ? argv[2] : "";
    const std::string command = argc > 4 ? argv[4] : "";
    const char *fdText = getenv("HIVEBUILD_JOB_FD");
    const int fd = fdText ? std::atoi(fdText) : -1;
    const char *host = getenv("HIVEBUILD_JOB_HOST");
    const int id = static_cast<int>(getpid());
    if (fd >= 0)
        writeAll(fd, startMessage(id, target, host ? host : "localhost", command));
    int out[2];
    if (pipe(out) != 0)
        return 127;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string captured;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) {
            captured.append(buf, static_cast<std::size_t>(n));
            writeAll(1, std::string(buf, static_cast<std::size_t>(n)));
        }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (fd >= 0) {
        std::vector<std::string> lines;
        std::istringstream text(captured);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        // One write that a pipe keeps whole: drop output lines until the message fits.
        std::string message = resultMessage(id, status, lines);
        while (message.size() > PIPE_BUF && !lines.empty()) {
            lines.pop_back();
            message = resultMessage(id, status, lines);
        }
        writeAll(fd, message);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--job") == 0)
        return runJob(argc, argv);
    if (const char *log = getenv("HIVEBUILD_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    int messageFd = -1, jobs = 2;
    bool list = false;
    std::string makefile;
    std::vector<std::string> make = {"make"};
    static const std::set<std::string> makeFlags = {"-e", "-i", "-k", "-n", "-p", "-q", "-r", "-s", "-t"};
    static const std::set<std::string> ownFlags = {"-d", "-dd", "-D", "-DD", "-P"};
    static const std::set<std::string> withValue = {"-c", "-o", "-g", "-m"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "-O")
            messageFd = std::atoi(value().c_str());
        else if (arg == "-T")
            list = true;
        else if (arg == "-f")
            makefile = value();
        else if (arg == "-j")
            jobs = std::atoi(value().c_str());
        else if (withValue.count(arg))
            value();
        else if (makeFlags.count(arg))
            make.push_back(arg);
        else if (!ownFlags.count(arg))
            make.push_back(arg);  // macros and targets
    }
    if (list)
        return listTargets(makefile);
    if (const char *script = getenv("HIVEBUILD_SCRIPT"))
        return runScript(script, messageFd);
    if (messageFd >= 0) {
        const std::string hosts = hostList(jobs);
        writeAll(messageFd, resources(hosts));
        // Make's shell is this program, which reports every recipe command as a job.
        char self[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            self[n] = '\0';
            setenv("HIVEBUILD_JOB_FD", std::to_string(messageFd).c_str(), 1);
            setenv("HIVEBUILD_JOB_HOST", hosts.substr(0, hosts.find(' ')).c_str(), 1);
            make.push_back(std::string("SHELL=") + self);
            make.push_back(".SHELLFLAGS=--job $@ -c");
        }
    }
    if (!makefile.empty())
        make.insert(make.begin() + 1, {"-f", makefile});
    make.insert(make.begin() + 1, {"-j", std::to_string(jobs)});

    struct sigaction stop = {};
    stop.sa_handler = [](int sig) {
        interrupted = 1;
        if (makePid > 0)
            kill(makePid, sig);
    };
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> args;
        for (std::string &a : make)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp("make", args.data());
        perror("make");
        _exit(127);
    }
    makePid = pid;
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0) {
    }
    if (interrupted || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM)))
        return 2;
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
