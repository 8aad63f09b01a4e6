// resolve [-f] [-n] [-w ws]: settles the files a ferryin left in conflict, one at a time, in
// a command loop on standard input.
#include <fcntl.h>
#include <libintl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ksm_services.h"
#include "libksm_cat.h"
#include "rs_program.h"
#include "rs_run.h"
#include "tv.h"
#include "wsk_exec.h"
#include "wsk_program.h"
#include "wsk_startup.h"
#include "wsk_timing.h"

namespace {
// Takes the user through a workspace's list of conflicting files and runs the commands typed for
// each. main fills the one Rs_program that rs_prog() hands out, rs_select_file makes a file
// current, and command_loop reads lines and passes them to the handlers in rs_commands. Selecting
// a file sets `finished`, which sends the loop round to the new current file; a null `file` ends
// the loop. The signal handler only notes a signal, and check_signal acts on it between waits.
// Once the loop runs, endings go through wind_up, so that temporary files are removed and the
// records written.
const char version_text[] = "Crewline 2.1 12/16/98";

// Set by the handler and read by check_signal; zero means that no signal has come. Only the last
// signal is kept if several arrive before the check.
volatile sig_atomic_t noted_signal = 0;
int signal_pipe[2] = {-1, -1};  // the handler writes a byte, so that a wait for input ends

// Does only what is allowed inside a signal handler: it stores the number and writes one byte. The
// number is stored first, so it is already there when the byte wakes a poll.
void rs_note_signal(int sig)
{
    // The handler may run between a failed call and the test of its errno, so errno must come out
    // unchanged.
    int saved = errno;
    noted_signal = sig;
    if (write(signal_pipe[1], "", 1) < 0) {
        // The pipe is full: a byte is waiting already.
    }
    errno = saved;
}

// Removes the temporary files, writes the history and command records.
void wind_up(int status)
{
    // Runs outside the signal handler, since it frees memory and uses stdio. The file and the
    // history are reset once dealt with, so a second call passes them over.
    Rs_program &p = rs_prog();
    if (p.file)
        p.file->remove_tmpfiles();
    p.file.reset();
    rs_bus_quit();
    if (p.history)
        p.history->done();
    p.history.reset();
    if (p.ws && p.cmdlog)
        p.ws->write_cmdlog(p.cmdlog.get(), status);
    std::fflush(stdout);
}

void check_signal()
{
    // Returns only when no signal is noted. Otherwise the run ends here, which is why callers
    // place it just before and just after each poll.
    if (int sig = noted_signal) {
        if (rs_prog().history)
            rs_prog().history->printf("Interrupted by signal %d\n", sig);
        if (sig == SIGQUIT) {
            // Quit leaves a core after the clean-up.
            wind_up(1);
            // The default action must be back before the raise, or the signal would merely be
            // noted again by rs_note_signal.
            signal(SIGQUIT, SIG_DFL);
            raise(SIGQUIT);
        }
        rs_finish(1);
    }
}

// One line of standard input without its newline (at most 1023 characters kept); false at
// the end of input. Read byte by byte so that programs started later see the rest.
bool read_line(std::string &line)
{
    // A last line without a newline still counts: for "abc" and then end of input, this call
    // returns true and the next one false.
    line.clear();
    for (;;) {
        // A signal that arrives after check_signal but before poll would not interrupt the poll;
        // its byte in the pipe makes the poll return at once. The pipe is never read, because the
        // check that follows ends the run.
        pollfd fds[] = {{0, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
        check_signal();
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return !line.empty();
        check_signal();
        // Also taken after EINTR, when revents still holds its initial zeros.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char c;
        ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        // Characters beyond the limit are dropped but still read up to the newline, so the rest of
        // a long line is not taken for the next command.
        if (line.size() < 1023)
            line += c;
    }
}

// Waits for standard input or the bus; true when the bus is readable.
bool wait_for_input()
{
    const Rs_bus &b = rs_prog().bus;
    for (;;) {
        // poll ignores a negative descriptor, so without a bus connection the third slot stays
        // silent.
        pollfd fds[] = {{0, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}, {b.connected ? tv_fd() : -1, POLLIN, 0}};
        check_signal();
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            return false;
        check_signal();
        // The bus is looked at before standard input, so when both are ready its message is
        // handled first and the typed line waits.
        if (fds[2].revents)
            return true;
        // A failed poll also returns false; the caller then goes on to read_line, which meets the
        // end of input or the error itself.
        if (fds[0].revents)
            return false;
    }
}

void prompt(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

const char *base_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void not_in_conflict_warning(const Wsk_resolve &f)
{
    wsk_issue_warning(
        WSK_E_NOT_IN_CONFLICT, 0,
        gettext("File \"%s\" is not in conflict\naccording to the SCCS file.  Removing it from the conflict\nfile"),
        f.relname());
}
}  // namespace

Rs_program &rs_prog()
{
    static Rs_program p;
    return p;
}

// Prints an error and lets the run go on, except when wsk_no_room holds for its system error: then
// it does not return. Null is accepted, so a command's result can be passed straight in.
void rs_report(Wsk_errp err)
{
    if (!err)
        return;
    err->print();
    if (wsk_no_room(err->system_error()))
        rs_finish(1);
}

[[noreturn]] void rs_finish(int status)
{
    const std::list<Rs_entry> &files = rs_prog().files;
    // A failure outweighs the status asked for: quitting with 0 while one listed entry is marked
    // failed exits with 1. Refused entries need their own flag because they have left the list by
    // now.
    if (rs_prog().refused_entries ||
        std::any_of(files.begin(), files.end(), [](const Rs_entry &e) { return e.failed; }))
        status = 1;
    wind_up(status);
    std::exit(status);
}

// Marks the current entry as failed and hands the error back unchanged, so it can wrap a call.
// `current` is used only with a file open and a list that is not empty, since otherwise it may
// point at no entry.
Wsk_errp rs_failed_if(Wsk_errp err)
{
    Rs_program &p = rs_prog();
    if (err && p.file && !p.files.empty())
        p.current->failed = true;
    return err;
}

// The answer to a question; end of input ends resolve as at the command prompt.
std::string rs_ask(const char *question)
{
    prompt(question);
    std::string answer;
    if (!read_line(answer)) {
        std::fputs("\n", stdout);
        rs_finish(0);
    }
    return answer;
}

// The lines typed after "Comment?" up to the end of input, "." or an empty line.
std::string rs_read_comment()
{
    std::printf("%s", gettext("Comment?\n"));
    std::string text, line;
    for (;;) {
        prompt("> ");
        if (!read_line(line) || line == "." || line.empty())
            break;
        text += line + "\n";
        // The limit is on the whole comment, newlines included; the line that passes it is cut and
        // ends the reading.
        if (text.size() > 2047) {
            text.resize(2047);
            break;
        }
    }
    // Only the last newline goes: the lines "a" and "b" give "a\nb".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void rs_select_file(int number, bool remove_current);

namespace {
// Checks the current file in with COMMENT and extracts the child's text again.
bool check_in_current(const std::string &comment)
{
    // Both steps must succeed for the command to go on, as it would otherwise work on a text that
    // does not match the new delta. Only a failed check-in marks the entry as failed.
    Wsk_resolve *f = rs_prog().file.get();
    if (Wsk_errp e = rs_failed_if(f->checkin(comment.c_str(), rs_progress))) {
        rs_report(std::move(e));
        return false;
    }
    int resolved = 0;
    if (Wsk_errp e = f->materialize_child(&resolved)) {
        rs_report(std::move(e));
        return false;
    }
    return true;
}

// The checked-out question asked by lentout: 2 checks in with its comment, 0 goes to the
// next file, 3 (and any failure) leaves the command undone.
bool checked_out_with_tool()
{
    std::string comment;
    switch (rs_lentout(false, &comment)) {
    case 2:
        return check_in_current(comment);
    case 0:
        // The current file has changed here, so the result is false: the command was meant for the
        // file before.
        rs_select_file(0, false);
        return false;
    default:
        return false;
    }
}
}  // namespace

// Before merging, accepting or committing: a checked-out file is checked in first. True when
// the command may go on.
bool rs_checked_out_ok()
{
    Rs_program &p = rs_prog();
    Wsk_resolve *f = p.file.get();
    if (!f->is_lentout())
        return true;
    if (p.bus.shows)
        return checked_out_with_tool();
    std::printf(gettext("%s is checked out.  Must check in before merging.\n"), f->relname());
    std::string answer = rs_ask(gettext("Do you want to check it in? (y/n/skip) : "));
    if (answer == "skip" || answer == "s") {
        // With one entry left, moving on would wrap round to the same file, so leaving is offered
        // instead.
        if (p.files.size() == 1) {
            std::string msg = std::string(f->relname()) + " is the only file left to resolve.\nDo you want to quit? (y/n): ";
            if (rs_ask(msg.c_str()).compare(0, 1, "y") == 0)
                rs_finish(0);
            return false;
        }
        rs_select_file(0, false);
        return false;
    }
    // Only a plain "y" checks in; an empty answer or "yes" leaves the command undone.
    if (answer != "y")
        return false;
    return check_in_current(rs_read_comment());
}

// Makes another entry current, opening files until one is really in conflict or the list is empty.
// NUMBER 0 means the entry after the current one, wrapping at the end: from the last of three it
// goes to the first. REMOVE_CURRENT drops the old entry from this run's list. It destroys the
// Wsk_resolve held in p.file, so pointers to it taken before the call are dead afterwards.
void rs_select_file(int number, bool remove_current)
{
    Rs_program &p = rs_prog();
    for (;;) {
        p.finished = true;
        if (p.files.empty())
            return;
        // The last entry has no successor to move to; the null file left here is what ends
        // command_loop.
        if (p.file && p.files.size() == 1 && remove_current) {
            p.file.reset();
            p.files.clear();
            return;
        }
        auto next = p.files.begin();
        if (p.file) {
            auto old = p.current;
            // Taken before the erase below, which invalidates `old` but no other list iterator. An
            // unknown number is reported and this successor is used.
            next = std::next(old);
            if (number > 0) {
                auto it = p.files.begin();
                while (it != p.files.end() && it->number != number)
                    ++it;
                if (it == p.files.end())
                    rs_report(wsk_make_err(WSK_E_NO_SUCH_FILE_NUMBER, 0, gettext("No file with number %d"), number));
                else
                    next = it;
            }
            if (next == p.files.end())
                next = p.files.begin();
            if (remove_current)
                p.files.erase(old);
            p.file.reset();
        }
        p.current = next;
        p.merged_not_committed = false;
        // The number holds for the first round only; later rounds, after an entry has dropped out,
        // simply go on to the next one.
        number = 0;
        p.file = std::make_unique<Wsk_resolve>();
        int resolved = 0;
        Wsk_errp err = p.file->set_names(p.current->name.c_str(), p.ws.get(), &resolved);
        if (!err && !resolved)
            err = p.file->materialize_tmpfiles(&resolved);
        if (err) {
            // The entry stays in the conflicts file; this run goes on without it.
            rs_report(std::move(err));
            p.refused_entries = true;
            remove_current = true;
            continue;
        }
        // A "skip" answer calls rs_select_file again from inside, so p.file may be another file
        // afterwards, or null; the test below therefore looks at p.file afresh.
        if (!resolved && p.file->is_lentout())
            rs_checked_out_ok();
        if (!resolved && p.file && !p.file->in_conflict())
            resolved = 1;
        if (!resolved)
            return;
        not_in_conflict_warning(*p.file);
        // Unlike an entry refused for an error, this one is also taken out of the workspace's own
        // list, so a later run does not offer it again.
        p.ws->remove_conflict(p.current->name.c_str());
        remove_current = true;
    }
}

namespace {
// The program context; it also closes the library catalogue.
class Rs_cleanup : public Wsk_cleanup {
public:
    using Wsk_cleanup::Wsk_cleanup;
    ~Rs_cleanup() override { libksm_fini(); }
};

std::string env_or(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? v : fallback;
}

void install_signals()
{
    // Non-blocking, so a full pipe cannot hang the handler, and closed on exec, so started
    // programs do not inherit it. Should the pipe fail, poll ignores the -1 and signals are
    // noticed through EINTR.
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signal_pipe[0] = signal_pipe[1] = -1;
    struct sigaction sa {};
    // SA_RESTART is not set, so a waiting poll or read returns with EINTR and the signal gets
    // checked.
    sa.sa_handler = rs_note_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM})
        sigaction(sig, &sa, nullptr);
}

void run_command(const std::string &line)
{
    std::vector<std::string> words = rs_split_words(line);
    if (words.empty() || words[0][0] == '#')
        return;
    if (words.size() > 16)
        words.resize(16);
    Wsk_cmdvect *entry = wsk_cmdvect_find(rs_commands, words[0].c_str());
    if (!entry) {
        rs_print_help_all();
        return;
    }
    std::vector<char *> argv;
    // The pointers lead into the strings of `words`, which must not be changed or resized until
    // the handler returns.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    rs_report(entry->handler(entry, int(words.size()), argv.data()));
}

void command_loop()
{
    Rs_program &p = rs_prog();
    if (p.start_merge_tool && p.file)
        rs_report(rs_weavediff(nullptr, 0, nullptr));
    while (p.file) {
        // Set back to false for each file; rs_select_file makes it true, which ends the inner loop
        // even if the same file was chosen again.
        p.finished = false;
        Wsk_resolve *f = p.file.get();
        if (p.bus.last_event)
            std::printf("\n");
        p.bus.last_event = false;
        std::printf(gettext("Resolving File: %s\n"), f->relname());
        // The child's text as the s-file gives it (a kill may have cut the clear file); a
        // checked-out file's text is the user's.
        if (rs_is_binary(f->is_lentout() ? f->path() : f->child_tmp())) {
            std::printf(gettext("%s is a binary file. Can not merge binary files.\n"), f->path().c_str());
            std::string answer;
            do
                answer = rs_ask(gettext("Do you want to accept the child or parent version? (c/p) : "));
            while (answer != "c" && answer != "p");
            char *argv[] = {const_cast<char *>("accept"), answer.data(), nullptr};
            rs_report(rs_accept(&rs_commands[0], 2, argv));
            // Whatever accept did, the outer loop looks at p.file again; if the same file is still
            // current, the question is repeated.
            continue;
        }
        while (!p.finished) {
            check_signal();
            // After a bus message the prompt is left out once if the flag was set while receiving
            // it.
            if (!p.bus.last_event) {
                std::string prompt_text = std::string(base_name(f->path())) + ": ";
                prompt(prompt_text.c_str());
            }
            p.bus.last_event = false;
            if (wait_for_input()) {
                rs_bus_receive();
                continue;
            }
            std::string line;
            if (!read_line(line)) {
                std::fputs("\n", stdout);
                rs_finish(0);
            }
            if (std::getenv("KEYSTOW_TIMING")) {
                Wsk_timing timing("       To resolve file:");
                timing.start();
                run_command(line);
                timing.stop();
                timing.print();
            } else {
                run_command(line);
            }
            std::fflush(stdout);
        }
    }
}
}

int main(int argc, char **argv)
{
    if (int status = wsk_program_start(argc, argv, version_text, "keystow"); status >= 0)
        return status;
    static Rs_cleanup context(argc);
    context.init("resolve", argc, argv);
    Rs_program &p = rs_prog();
    p.cmdlog = std::make_unique<Wsk_cmdlog>(argc, argv);
    const char *run_dir = nullptr;
    if (Wsk_errp e = wsk_find_run_dir(&run_dir)) {
        libksm_print_cwd_error();
        return 255;
    }
    p.run_dir = run_dir;

    opterr = 0;
    bool only_names = false;
    const char *ws_name = nullptr;
    for (int c; (c = getopt(argc, argv, "fnw:")) != -1;) {
        switch (c) {
        case 'f':
            p.start_merge_tool = true;
            break;
        case 'n':
            only_names = true;
            break;
        case 'w':
            ws_name = optarg;
            break;
        default:
            std::fprintf(stderr, gettext("Usage:  %s %s\n"), base_name(argv[0]), "[-f] [-n] [-w ws]");
            return 1;
        }
    }
    bool from_cwd = !ws_name && !std::getenv("KEYSTOW_WS");
    if (Wsk_errp e = wsk_determine_default_ws(ws_name, p.ws)) {
        e->print();
        return 1;
    }
    // A missing workspace or a conflicts file that cannot be read is an error; no conflicts is none.
    static bool conflicts_unknown = false;
    // The callback has no captures, so it records the failure in a static variable; that tells a
    // null list caused by an error, exit 1, from one without conflicts, exit 0.
    Wsk_strlist_ptr conflicts = resolve_get_conflicts(p.ws.get(), [](Wsk_errp e) {
        conflicts_unknown = true;
        rs_report(std::move(e));
    });
    if (!conflicts) {
        p.ws.reset();
        return conflicts_unknown ? 1 : 0;
    }
    if (only_names) {
        for (Wsk_listelem *e = conflicts->first(); e != conflicts->end(); e = e->next)
            std::printf("%s\n", Wsk_strlist::text(e));
        return 0;
    }
    if (from_cwd)
        std::printf(gettext("Workspace: %s\n"), p.ws->wsname());
    int n = 0;
    // Numbers start at 1, leaving 0 free to mean "next" in rs_select_file. They are not
    // reassigned: when file 2 of three goes, 1 and 3 keep theirs.
    for (Wsk_listelem *e = conflicts->first(); e != conflicts->end(); e = e->next)
        p.files.push_back({++n, Wsk_strlist::text(e)});
    p.count_at_start = n;
    if (Wsk_errp e = p.ws->get_md_history(p.history)) {
        e->print();
        return 1;
    }
    p.history->set_args(argc, argv);
    if (Wsk_errp e = p.history->start(false, p.ws.get())) {
        e->print();
        return 1;
    }
    p.pager = env_or("PAGER", "more");
    p.editor = env_or("EDITOR", "vi");
    p.shell = env_or("SHELL", "/bin/sh");
    p.diff = env_or("DIFF", "diff -w ");
    // Installed only now: the returns above need no winding up, and until this point signals keep
    // the action they had.
    install_signals();
    p.rc.autoadvance = 1;
    p.rc.read();
    p.bus.impossible = !std::getenv("DISPLAY");
    if (std::getenv("DISPLAY") && !p.start_merge_tool)
        std::printf("%s", gettext("To run the window-based merging tool, use the \"weavediff\" subcommand.\n"));
    std::printf(gettext("Files in conflict: %d\n"), n);
    // If every entry turns out refused or settled, no file is left open, command_loop returns at
    // once and rs_finish sets the exit status.
    rs_select_file(0, false);
    command_loop();
    rs_finish(0);
}

