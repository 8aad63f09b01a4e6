// Test stand-in for the distributed make: -T lists a makefile's explicit targets; otherwise a
// resources message goes to the -O descriptor and GNU make runs the build. Exit 0, 1 when make
// failed, 2 when interrupted. HIVEBUILD_LOG names a file that gets the arguments, one a line.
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

#include "rwpersist.h"
#include "wsk_exec.h"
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

void writeResources(int fd, int jobs)
{
    Wsk_BsToolRsrcInfoMsg msg;
    const char *hosts = getenv("HIVEBUILD_HOSTS");
    std::string list = hosts ? hosts : "localhost " + std::to_string(jobs);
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
    FILE *out = fdopen(fd, "w");
    if (!out)
        return;
    XDR xdrs;
    xdrstdio_create(&xdrs, out, XDR_ENCODE);
    RWCollectable *obj = &msg;
    xdr(&xdrs, obj);
    xdr_destroy(&xdrs);
    fclose(out);
}
}

int main(int argc, char **argv)
{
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
    if (messageFd >= 0)
        writeResources(messageFd, jobs);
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
