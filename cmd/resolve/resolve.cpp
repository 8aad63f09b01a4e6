// resolve [-f] [-n] [-w ws]: settles the files a ferryin left in conflict, one at a time, in
// a command loop on standard input.
#include <libintl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ksm_services.h"
#include "libksm_cat.h"
#include "rs_run.h"
#include "wsk_cmdvect.h"
#include "wsk_exec.h"
#include "wsk_history.h"
#include "wsk_program.h"
#include "wsk_resolve.h"
#include "wsk_resolve_rc.h"
#include "wsk_startup.h"
#include "wsk_workspace.h"

// The subcommands, in the order help prints them.
extern Wsk_cmdvect rs_commands[];

namespace {
const char version_text[] = "Crewline 2.1 12/16/98";

struct Rs_entry {
    int number;
    std::string name;
};

struct Rs_program {
    std::unique_ptr<Wsk_workspace> ws;
    std::list<Rs_entry> files;
    std::list<Rs_entry>::iterator current;
    int count_at_start = 0;
    std::unique_ptr<Wsk_resolve> file;
    std::unique_ptr<Wsk_md_history> history;
    std::unique_ptr<Wsk_cmdlog> cmdlog;
    Wsk_resolve_rc rc;
    std::string pager, editor, shell, diff;
    std::string run_dir;
    bool merged_not_committed = false;
    bool finished = false;  // the current file is done; the loop takes the next
    bool start_merge_tool = false;  // -f
};

Rs_program &prog()
{
    static Rs_program p;
    return p;
}

volatile sig_atomic_t noted_signal = 0;
int signal_pipe[2] = {-1, -1};  // the handler writes a byte, so that a wait for input ends

void rs_note_signal(int sig)
{
    int saved = errno;
    noted_signal = sig;
    if (write(signal_pipe[1], "", 1) < 0) {
        // The pipe is full: a byte is waiting already.
    }
    errno = saved;
}

void print_err(Wsk_errp err)
{
    if (err)
        err->print();
}

void progress(const char *text, int)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Removes the temporary files, writes the history and command records.
void wind_up(int status)
{
    Rs_program &p = prog();
    if (p.file)
        p.file->remove_tmpfiles();
    p.file.reset();
    if (p.history)
        p.history->done();
    p.history.reset();
    if (p.ws && p.cmdlog)
        p.ws->write_cmdlog(p.cmdlog.get(), status);
    std::fflush(stdout);
}

[[noreturn]] void finish(int status)
{
    wind_up(status);
    std::exit(status);
}

void check_signal()
{
    if (int sig = noted_signal) {
        if (prog().history)
            prog().history->printf("Interrupted by signal %d\n", sig);
        if (sig == SIGQUIT) {
            // Quit leaves a core after the clean-up.
            wind_up(1);
            signal(SIGQUIT, SIG_DFL);
            raise(SIGQUIT);
        }
        finish(1);
    }
}

// One line of standard input without its newline (at most 1023 characters kept); false at
// the end of input. Read byte by byte so that programs started later see the rest.
bool read_line(std::string &line)
{
    line.clear();
    for (;;) {
        pollfd fds[] = {{0, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
        check_signal();
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return !line.empty();
        check_signal();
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
        if (line.size() < 1023)
            line += c;
    }
}

void prompt(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The answer to a question; end of input ends resolve as at the command prompt.
std::string ask(const char *question)
{
    prompt(question);
    std::string answer;
    if (!read_line(answer)) {
        std::fputs("\n", stdout);
        finish(0);
    }
    return answer;
}

// The lines typed after "Comment?" up to the end of input, "." or an empty line.
std::string read_user_comment()
{
    std::printf("Comment?\n");
    std::string text, line;
    for (;;) {
        prompt("> ");
        if (!read_line(line) || line == "." || line.empty())
            break;
        text += line + "\n";
        if (text.size() > 2047) {
            text.resize(2047);
            break;
        }
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

const char *base_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

Wsk_errp select_file(int number, bool remove_current);

// Before merging, accepting or committing: a checked-out file is checked in first. True when
// the command may go on.
bool checked_out_ok()
{
    Rs_program &p = prog();
    Wsk_resolve *f = p.file.get();
    if (!f->is_lentout())
        return true;
    std::printf("%s is checked out.  Must check in before merging.\n", f->relname());
    std::string answer = ask("Do you want to check it in? (y/n/skip) : ");
    if (answer == "skip" || answer == "s") {
        if (p.files.size() == 1) {
            std::string msg = std::string(f->relname()) + " is the only file left to resolve.\nDo you want to quit? (y/n): ";
            if (ask(msg.c_str()).compare(0, 1, "y") == 0)
                finish(0);
            return false;
        }
        print_err(select_file(0, false));
        return false;
    }
    if (answer != "y")
        return false;
    std::string comment = read_user_comment();
    if (Wsk_errp e = f->checkin(comment.c_str(), progress)) {
        print_err(std::move(e));
        return false;
    }
    int resolved = 0;
    if (Wsk_errp e = f->materialize_child(&resolved)) {
        print_err(std::move(e));
        return false;
    }
    return true;
}

void not_in_conflict_warning(const Wsk_resolve &f)
{
    wsk_issue_warning(2625, 0, gettext("File \"%s\" is not in conflict\naccording to the SCCS file.  Removing it from the conflict\nfile"),
                      f.relname());
}

Wsk_errp select_file(int number, bool remove_current)
{
    Rs_program &p = prog();
    for (;;) {
        p.finished = true;
        if (p.files.empty())
            return nullptr;
        if (p.file && p.files.size() == 1 && remove_current) {
            p.file.reset();
            p.files.clear();
            return nullptr;
        }
        auto next = p.files.begin();
        if (p.file) {
            auto old = p.current;
            next = std::next(old);
            if (number > 0) {
                auto it = p.files.begin();
                while (it != p.files.end() && it->number != number)
                    ++it;
                if (it == p.files.end())
                    print_err(wsk_make_err(2030, 0, gettext("No file with number %d"), number));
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
        number = 0;
        p.file = std::make_unique<Wsk_resolve>();
        int resolved = 0;
        if (Wsk_errp e = p.file->set_names(p.current->name.c_str(), p.ws.get(), &resolved))
            return e;
        if (!resolved)
            if (Wsk_errp e = p.file->materialize_tmpfiles(&resolved))
                return e;
        if (!resolved && p.file->is_lentout())
            checked_out_ok();
        if (!resolved && p.file && !p.file->in_conflict())
            resolved = 1;
        if (!resolved)
            return nullptr;
        not_in_conflict_warning(*p.file);
        p.ws->remove_conflict(p.current->name.c_str());
        remove_current = true;
    }
}

// The file a version letter names.
Wsk_errp version_file(const char *word, std::string &out)
{
    Wsk_resolve *f = prog().file.get();
    switch (word[0]) {
    case 'a':
        if (!f->has_ancestor())
            return wsk_make_err(2036, 0, gettext("Cannot specify common ancestor file; there is no common ancestor delta"));
        out = f->ancestor_tmp();
        return nullptr;
    case 'c':
        if (f->is_lentout())
            return wsk_make_err(2058, 0, gettext("Can't get a version of the child file until it is checked in"));
        out = f->child_tmp();
        return nullptr;
    case 'p':
        out = f->parent_tmp();
        return nullptr;
    case 'm':
        out = f->merged_tmp();
        return nullptr;
    default:
        return wsk_make_err(2037, 0, gettext("Invalid argument - \"%c\""), word[0]);
    }
}

Wsk_errp finish_file(const char *action)
{
    Rs_program &p = prog();
    if (Wsk_errp e = p.file->clean_up(p.history.get(), action))
        return e;
    return select_file(0, true);
}

Wsk_errp accept_child()
{
    Rs_program &p = prog();
    if (!p.rc.checkin_comments)
        return p.file->accept_child(true, progress);
    if (Wsk_errp e = p.file->accept_child(false, progress))
        return e;
    std::string comment = p.file->accept_child_def_comment() + read_user_comment();
    return p.file->checkin(comment.c_str(), progress);
}

Wsk_errp rs_accept(Wsk_cmdvect *entry, int argc, char **argv)
{
    if (argc < 2) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    if (argv[1][0] != 'c' && argv[1][0] != 'p')
        return wsk_make_err(2037, 0, gettext("Invalid argument - \"%c\""), argv[1][0]);
    if (!checked_out_ok())
        return nullptr;
    Rs_program &p = prog();
    bool child = argv[1][0] == 'c';
    if (Wsk_errp e = child ? accept_child() : p.file->accept_parent(progress))
        return e;
    return finish_file(child ? "accepted child" : "accepted parent");
}

Wsk_errp rs_commit(Wsk_cmdvect *, int argc, char **argv)
{
    Rs_program &p = prog();
    Wsk_resolve *f = p.file.get();
    p.merged_not_committed = false;
    if (argc < 2) {
        struct stat st;
        if (stat(f->merged_tmp().c_str(), &st) != 0)
            return wsk_make_err(2040, 0, gettext("File \"%s\" has not been merged.\nUse the merge subcommand first or use the weavediff subcommand."),
                                f->path().c_str());
        if (rs_has_markers(f->merged_tmp()))
            return wsk_make_err(2029, 0, gettext("The file has unresolved conflicts.  Run 'edit m' and\nsearch for ^<<<<<<<"));
        if (!checked_out_ok())
            return nullptr;
        if (!p.rc.checkin_comments) {
            if (Wsk_errp e = f->commit_merge(true, progress))
                return e;
        } else {
            if (Wsk_errp e = f->commit_merge(false, progress))
                return e;
            std::string comment = f->merge_def_comment() + read_user_comment();
            if (Wsk_errp e = f->checkin(comment.c_str(), progress))
                return e;
        }
    } else {
        if (!checked_out_ok())
            return nullptr;
        std::string named = argv[1][0] == '/' ? argv[1] : std::string(p.ws->get_absname()) + "/" + argv[1];
        std::printf("Checking out %s\n", f->relname());
        if (Wsk_errp e = f->checkout())
            return e;
        if (Wsk_errp e = rs_copy_over(named, f->path())) {
            f->uncheckout();
            return e;
        }
        chmod(f->path().c_str(), 0666 & ~wsk_child_umask());
        std::printf("Checking in %s\n", f->relname());
        if (Wsk_errp e = f->checkin(f->merge_def_comment().c_str(), nullptr))
            return e;
    }
    if (!p.rc.autoadvance)
        progress("", 1);
    return finish_file("merged");
}

Wsk_errp rs_diff(Wsk_cmdvect *entry, int argc, char **argv)
{
    if (argc < 3) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    std::vector<std::string> cmd = rs_split_words(prog().diff);
    for (int i = 1; i < argc - 2; ++i)
        cmd.push_back(argv[i]);
    std::string x, y;
    if (Wsk_errp e = version_file(argv[argc - 2], x))
        return e;
    if (Wsk_errp e = version_file(argv[argc - 1], y))
        return e;
    cmd.push_back(x);
    cmd.push_back(y);
    std::fflush(stdout);
    return rs_run_pipe(cmd, rs_split_words(prog().pager), 1);
}

Wsk_errp run_on_version(Wsk_cmdvect *entry, int argc, char **argv, const std::string &tool)
{
    if (argc < 2) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    std::string file;
    if (Wsk_errp e = version_file(argv[1], file))
        return e;
    std::vector<std::string> cmd = rs_split_words(tool);
    cmd.push_back(file);
    std::fflush(stdout);
    int rc = 0;
    return rs_run(cmd, -1, -1, &rc);
}

Wsk_errp rs_edit(Wsk_cmdvect *entry, int argc, char **argv)
{
    return run_on_version(entry, argc, argv, prog().editor);
}

Wsk_errp rs_more(Wsk_cmdvect *entry, int argc, char **argv)
{
    return run_on_version(entry, argc, argv, prog().pager);
}

Wsk_errp rs_weavediff(Wsk_cmdvect *, int, char **)
{
    wsk_issue_warning(2629, 0, gettext("Since a Talvex connection can't be established, weavediff can't be run"));
    return nullptr;
}

void print_help_all()
{
    std::fprintf(stderr, "%s = ancestor, %s = child, %s = parent, %s = merged result\n", "a", "c", "p", "m");
    wsk_cmdvect_help_all(rs_commands);
}

Wsk_errp rs_help(Wsk_cmdvect *, int argc, char **argv)
{
    if (argc < 2) {
        print_help_all();
        return nullptr;
    }
    for (int i = 1; i < argc; ++i) {
        Wsk_cmdvect *e = wsk_cmdvect_find(rs_commands, argv[i]);
        if (e)
            wsk_cmdvect_help(e);
        else
            print_err(wsk_make_err(2022, 0, gettext("Invalid subcommand - %s"), argv[i]));
    }
    return nullptr;
}

Wsk_errp rs_history(Wsk_cmdvect *entry, int argc, char **argv)
{
    if (argc < 2) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    Wsk_resolve *f = prog().file.get();
    if (argv[1][0] == 'c')
        return f->print_child_history();
    if (argv[1][0] == 'p')
        return f->print_parent_history();
    return wsk_make_err(2037, 0, gettext("Invalid argument - \"%c\""), argv[1][0]);
}

Wsk_errp rs_list(Wsk_cmdvect *, int, char **)
{
    for (const Rs_entry &e : prog().files)
        std::printf("%d %s\n", e.number, e.name.c_str());
    return nullptr;
}

Wsk_errp rs_names(Wsk_cmdvect *, int, char **)
{
    Wsk_resolve *f = prog().file.get();
    std::printf("child: %s\n", f->child_tmp().c_str());
    std::printf("parent: %s\n", f->parent_tmp().c_str());
    if (f->has_ancestor())
        std::printf("ancestor: %s\n", f->ancestor_tmp().c_str());
    struct stat st;
    if (stat(f->merged_tmp().c_str(), &st) == 0)
        std::printf("merged: %s\n", f->merged_tmp().c_str());
    return nullptr;
}

Wsk_errp rs_merge(Wsk_cmdvect *, int, char **)
{
    if (!checked_out_ok())
        return nullptr;
    Rs_program &p = prog();
    Wsk_resolve *f = p.file.get();
    if (!f->has_ancestor()) {
        std::printf("Notice: No common ancestor delta\n");
        std::fflush(stdout);
        return rs_two_way_merge(f->child_tmp(), f->parent_tmp(), f->merged_tmp());
    }
    Wsk_errp err = rs_three_way_merge(p.run_dir, f->child_tmp(), f->ancestor_tmp(), f->parent_tmp(), f->merged_tmp());
    if (!err)
        p.merged_not_committed = true;
    return err;
}

Wsk_errp rs_skip(Wsk_cmdvect *, int argc, char **argv)
{
    Rs_program &p = prog();
    int number = 0;
    if (argc >= 2) {
        number = std::atoi(argv[1]);
        if (number == 0 || number == -1)
            return wsk_make_err(2077, 0, gettext("%s is not a valid number"), argv[1]);
        if (number > p.count_at_start || number < 0)
            return wsk_make_err(2030, 0, gettext("No file with number %d"), number);
    }
    if (Wsk_errp e = select_file(number, false)) {
        print_err(std::move(e));
        return select_file(0, false);
    }
    return nullptr;
}

Wsk_errp rs_sh(Wsk_cmdvect *, int argc, char **argv)
{
    std::fflush(stdout);
    if (argc < 2) {
        int rc = 0;
        return rs_run({prog().shell}, -1, -1, &rc);
    }
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return wsk_system_no_quoting(line.c_str());
}

Wsk_errp rs_quit(Wsk_cmdvect *, int, char **)
{
    if (prog().merged_not_committed &&
        ask("You have merged a file, but have not committed it.\nDo you really want to quit? (y/n): ") == "n")
        return nullptr;
    finish(0);
}

const char *u_accept() { return gettext("c|p            Accept the child or parent version of the file"); }
const char *u_commit() { return gettext("[filename]     Commit the merged file"); }
const char *u_diff() { return gettext("[diff options] a|c|p|m a|c|p|m  Show diffs between the two versions"); }
const char *u_edit() { return gettext("a|c|p|m          Edit the ancestor, child, parent, or merged file"); }
const char *u_weavediff() { return gettext("            Run window-based weavediff"); }
const char *u_help() { return gettext("                 Help"); }
const char *u_history() { return gettext("c|p           Show history of child or parent file"); }
const char *u_list() { return gettext("                 List files still in conflict"); }
const char *u_names() { return gettext("                Show names of  ancestor, child, parent, and merged file"); }
const char *u_merge() { return gettext("                Merge the child file with the parent"); }
const char *u_more() { return gettext("a|c|p|m          Show contents of ancestor, child, parent, or merged file"); }
const char *u_skip() { return gettext("[number]         Skip to file numbered number or skip to next file."); }
const char *u_sh() { return gettext("[command]          Invoke the shell"); }
const char *u_quit() { return gettext("                 Quit"); }
}

Wsk_cmdvect rs_commands[] = {
    {"accept", rs_accept, u_accept, 0},
    {"commit", rs_commit, u_commit, 0},
    {"diff", rs_diff, u_diff, 0},
    {"edit", rs_edit, u_edit, 0},
    {"weavediff", rs_weavediff, u_weavediff, 0},
    {"help", rs_help, u_help, 0},
    {"history", rs_history, u_history, 0},
    {"list", rs_list, u_list, 0},
    {"names", rs_names, u_names, 0},
    {"merge", rs_merge, u_merge, 0},
    {"more", rs_more, u_more, 0},
    {"skip", rs_skip, u_skip, 0},
    {"sh", rs_sh, u_sh, 0},
    {"!", rs_sh, u_sh, 0},
    {"quit", rs_quit, u_quit, 0},
    {nullptr, nullptr, nullptr, 0},
};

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
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signal_pipe[0] = signal_pipe[1] = -1;
    struct sigaction sa {};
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
        print_help_all();
        return;
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    print_err(entry->handler(entry, int(words.size()), argv.data()));
}

void command_loop()
{
    Rs_program &p = prog();
    if (p.start_merge_tool && p.file)
        print_err(rs_weavediff(nullptr, 0, nullptr));
    while (p.file) {
        p.finished = false;
        Wsk_resolve *f = p.file.get();
        std::printf("Resolving File: %s\n", f->relname());
        struct stat st;
        if (rs_is_binary(stat(f->path().c_str(), &st) == 0 ? f->path() : f->child_tmp())) {
            std::printf("%s is a binary file. Can not merge binary files.\n", f->path().c_str());
            std::string answer;
            do
                answer = ask("Do you want to accept the child or parent version? (c/p) : ");
            while (answer != "c" && answer != "p");
            char *argv[] = {const_cast<char *>("accept"), answer.data(), nullptr};
            print_err(rs_accept(&rs_commands[0], 2, argv));
            continue;
        }
        while (!p.finished) {
            check_signal();
            std::string prompt_text = std::string(base_name(f->path())) + ": ";
            prompt(prompt_text.c_str());
            std::string line;
            if (!read_line(line)) {
                std::fputs("\n", stdout);
                finish(0);
            }
            run_command(line);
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
    Rs_program &p = prog();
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
            std::fprintf(stderr, "Usage:  %s %s\n", base_name(argv[0]), "[-f] [-n] [-w ws]");
            return 1;
        }
    }
    bool from_cwd = !ws_name && !std::getenv("KEYSTOW_WS");
    if (Wsk_errp e = wsk_determine_default_ws(ws_name, p.ws)) {
        e->print();
        return 1;
    }
    Wsk_strlist_ptr conflicts = resolve_get_conflicts(p.ws.get(), print_err);
    if (!conflicts) {
        bool missing = !p.ws->exists();
        p.ws.reset();
        return missing ? 1 : 0;
    }
    if (only_names) {
        for (Wsk_listelem *e = conflicts->first(); e != conflicts->end(); e = e->next)
            std::printf("%s\n", Wsk_strlist::text(e));
        return 0;
    }
    if (from_cwd)
        std::printf("Workspace: %s\n", p.ws->wsname());
    int n = 0;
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
    install_signals();
    p.rc.autoadvance = 1;
    p.rc.read();
    if (std::getenv("DISPLAY"))
        std::printf("To run the window-based merging tool, use the \"weavediff\" subcommand.\n");
    std::printf("Files in conflict: %d\n", n);
    if (Wsk_errp e = select_file(0, false)) {
        e->print();
        finish(1);
    }
    command_loop();
    finish(0);
}
