/*
 * Turns a DwComment into text and delivers it by mail, through lp or to dead.letter, and collects
 * the output of report commands. DwMailComment builds the message once with DwCommentMail and
 * hands that same text to the mailer for both recipients. DwPrintListing and DwCommandOutput start
 * child processes and hold a ChildSignalScope while they wait for them. No state is kept between
 * calls.
 */
#include "CommentText.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "wsk_exec.h"
#include "wsk_mailer.h"

namespace {
const char unable[] = "Unable to get information.\n";

// A private temporary file: its name and descriptor (-1 when it cannot be made).
struct TempFile {
    std::string name = "/tmp/comments.XXXXXX";
    // mkstemp writes the final name over the X's, so name must be declared, and thus initialised,
    // before fd.
    int fd = ::mkstemp(name.data());
    ~TempFile()
    {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
        }
    }
};

// The child-status signal blocked and at its default action while a command runs.
class ChildSignalScope {
public:
    // A SIGCHLD handler elsewhere in the program could reap the child first, and an ignored
    // SIGCHLD would discard its status; either would make the wait here fail.
    ChildSignalScope()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &set, &oldMask_);
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        ::sigaction(SIGCHLD, &dflt, &oldAction_);
    }
    // The old action returns before the old mask, so a signal let through by unblocking meets the
    // program's own handler.
    ~ChildSignalScope()
    {
        ::sigaction(SIGCHLD, &oldAction_, nullptr);
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }

private:
    sigset_t oldMask_;
    struct sigaction oldAction_;
};

bool mail_to(const std::string &address, const std::string &text)
{
    if (!wsk_mail_address_ok(address.c_str()))
        return false;
    Wsk_errp err = wsk_send_mail(address.c_str(), text);
    return !err;
}
}

bool DwHasComment(const std::string &text) { return text.find_first_not_of(" \t\n") != std::string::npos; }

std::string DwCommentMail(const DwComment &c)
{
    std::string m = "To: " + c.address + "\n";
    // With application "calc", no version and topic "general" the line reads: Subject: calc
    // "(version N/A)" general comments.
    m += "Subject: " + (c.appName.empty() ? std::string("(application name N/A)") : c.appName) + " \"" +
         (c.version.empty() ? std::string("(version N/A)") : c.version) + "\" " + c.topic + " comments\n";
    if (!c.copyTo.empty())
        m += "Cc: " + c.copyTo + "\n";
    m += "----start of comment section below----\n" + c.text + "\n\n";
    if (!c.systemInfo.empty()) {
        m += "Content-type: text/plain\nContent-Description: SystemInfo\n";
        // The locale is named unless it is "C" or contains "en_" or "EN_": "de_DE" gets the line,
        // "en_US" does not.
        if (c.locale != "C" && c.locale.find("en_") == std::string::npos && c.locale.find("EN_") == std::string::npos)
            m += "Origin-locale: " + c.locale + "\n";
        m += "\n" + c.systemInfo;
    }
    return m;
}

std::string DwCommentListing(const DwComment &c)
{
    std::string l;
    if (!c.fax.empty())
        l += c.fax + "\n\n";
    // Unlike in the mail, an empty name or version gets no substitute text here.
    l += "Comments sent from " + c.appName + " version " + c.version + " on topic " + c.topic + "\n\n";
    l += "User Comments\n==============\n" + c.text + "\n\n" + c.systemInfo;
    return l;
}

bool DwMailComment(const DwComment &c)
{
    const std::string text = DwCommentMail(c);
    if (!mail_to(c.address, text))
        return false;
    // False can also mean that the first mail went out and just the copy failed.
    return c.copyTo.empty() || mail_to(c.copyTo, text);
}

// The listing goes to one temporary file that lp reads by name, and lp's output and errors go to
// the other. A missing lp also returns 0, with the search error as OUTPUT.
int DwPrintListing(const std::string &listing, std::string &output)
{
    TempFile file, out;
    if (file.fd < 0 || out.fd < 0)
        return -1;
    if (::write(file.fd, listing.data(), listing.size()) != static_cast<ssize_t>(listing.size()))
        return -1;
    char lp[1024];
    if (Wsk_errp err = wsk_find_cmd_in_path("lp", lp)) {
        output = err->message();
        return 0;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ChildSignalScope signals;
    const pid_t child = ::fork();
    // The child leaves through _exit when exec fails, so it runs none of the exit handlers it
    // inherited from the parent.
    if (child == 0) {
        ::dup2(out.fd, STDOUT_FILENO);
        ::dup2(out.fd, STDERR_FILENO);
        ::execl(lp, "lp", file.name.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (child > 0) {
        int status;
        // A wait interrupted by another signal is repeated; otherwise the output could be read
        // before lp has finished.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Opening by name starts at the beginning, whereas out.fd shares its offset with the child and
    // stands after what lp wrote.
    std::ifstream in(out.name);
    std::string line;
    output.clear();
    while (std::getline(in, line))
        output += line + " ";
    return 0;
}

// PROGRAM is just tested for execute permission; what runs is COMMAND, through popen's shell.
std::string DwCommandOutput(const char *program, const char *command)
{
    if (::access(program, X_OK) != 0)
        return unable;
    ChildSignalScope signals;
    FILE *p = ::popen(command, "r");
    if (!p)
        return unable;
    std::string text;
    char line[1000];
    // A line longer than 999 characters arrives in pieces, which join up again in text.
    while (std::fgets(line, sizeof line, p))
        text += line;
    ::pclose(p);
    return text;
}

const char *DwDisplayConnection(const char *displayName, const char *node)
{
    const char *colon = displayName ? std::strchr(displayName, ':') : nullptr;
    if (!colon || !node || !*node)
        return "unknown";
    // The host part must equal NODE exactly: with node "alpha", ":0" and "alpha:0" are local,
    // "alpha.site:0" is remote.
    if (colon == displayName || std::string(displayName, colon) == node)
        return "local";
    return "remote";
}

void DwSaveDeadLetter(const std::string &text)
{
    if (text.empty())
        return;
    std::ofstream here("dead.letter", std::ios::app);
    if (here) {
        here << text;
        return;
    }
    if (const char *home = std::getenv("HOME"))
        std::ofstream(std::string(home) + "/dead.letter", std::ios::app) << text;
}
