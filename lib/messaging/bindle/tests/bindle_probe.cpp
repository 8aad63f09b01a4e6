// Drives the process-wide settings of the messaging library for the black-box tests:
//   bindle_probe base | base-twice DIR | auth | warn [--cb] TEXT | daemon-msg TEXT | trace
//   bindle_probe daemon ready|exit3|kill [DIR]
#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void print_warning(const char *text, void *) { std::printf("callback: %s\n", text); }

void print_syslog(const char *text) { std::printf("syslog: %s\n", text); }

// Returns the exit code main passes on: 0 after reporting ready, 3 for any mode other than ready
// and kill, so exit3 has no branch of its own.
int daemon_mode(const std::string &mode, const char *directory)
{
    Bindle::bindle.daemon_init("bindle_probe", directory);
    if (directory) {
        // The daemon's own directory: a relative file lands there.
        char here[4096];
        if (FILE *f = std::fopen("cwd", "w")) {
            std::fputs(getcwd(here, sizeof here) ? here : "?", f);
            std::fclose(f);
        }
    }
    if (mode == "ready") {
        Bindle::bindle.daemon_ready();
        // Keeps the process alive for another 100 ms after it has reported ready, so its end does
        // not coincide with the report.
        usleep(100000);
        return 0;
    }
    // SIGKILL cannot be caught, so the process dies here by signal and the return below is not
    // reached.
    if (mode == "kill")
        raise(SIGKILL);
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    Bindle &b = Bindle::bindle;
    if (cmd == "base") {
        Bindle::bindle.set_warning_cb(print_warning, nullptr);
        std::printf("%s\n", b.base());
    } else if (cmd == "base-twice" && argc == 3) {
        Bindle::bindle.set_warning_cb(print_warning, nullptr);
        b.base();
        // DIR is named only after a first base() without arguments; the line printed next shows
        // which directory holds then.
        b.base(argv[2], 0700);
        std::printf("%s\n", b.base());
    } else if (cmd == "auth") {
        std::printf("%d\n", b.auth_style());
    } else if (cmd == "warn" && argc >= 3) {
        if (std::strcmp(argv[2], "--cb") == 0)
            Bindle::bindle.set_warning_cb(print_warning, nullptr);
        // The text is the last argument, with or without --cb; "warn --cb" alone warns with "--cb"
        // itself. The "%s" keeps percent signs in the text literal.
        GErr::warn("%s", argv[argc - 1]);
    } else if (cmd == "daemon-msg" && argc == 3) {
        GErr::set_syslog_sink(print_syslog);
        GErr::isdaemon("bindle_probe");
        GErr::string_out(argv[2]);
    } else if (cmd == "trace") {
        BINDLE_TRACE(LogBindle, "probe %s", "line");
        BINDLE_TRACE(LogBindle, "probe %s", "again");
        log_dump();
    } else if (cmd == "daemon" && (argc == 3 || argc == 4)) {
        return daemon_mode(argv[2], argc == 4 ? argv[3] : nullptr);
    } else {
        std::fprintf(stderr, "usage: bindle_probe base|base-twice DIR|auth|warn [--cb] TEXT|daemon-msg TEXT|trace|"
                             "daemon ready|exit3|kill [DIR]\n");
        // Also reached by a known command that lacks its argument, such as base-twice without DIR.
        return 64;
    }
    std::fflush(stdout);
    return 0;
}
