// The workspace program's subcommands over workspaces: access, children, create, delete,
// help, history, locks, move, name, parent.
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdname.h"
#include "ksm_services.h"
#include "libksm_cat.h"
#include "ksm_signals.h"
#include "wsk_access.h"
#include "wsk_cmdlock.h"
#include "ws_cmds.h"
#include "wsk_history.h"
#include "wsk_links.h"
#include "wsk_metadata.h"
#include "wsk_wslife.h"

// Runs the workspace subcommands as handlers that a command table calls with an entry and its
// arguments. Apart from help, the handlers reset optind, parse options with getopt and turn the
// operands into names; several fall back on the default workspace when there are none. Where an
// existing workspace is needed, existing_ws opens it. A failure tied to one name usually goes to
// ws_print_error, which marks the shared program object as failed and lets a loop go on, while a
// returned error ends the command. That shared object also carries the command log and the
// workspace to log in.
Ws_program &ws_program()
{
    // Built at the first call and shared from then on, so a status or logging workspace set by one
    // function is seen by the others.
    static Ws_program prog;
    return prog;
}

// Does not return, and callers rely on that: ws_access goes on to use a pointer that would be null
// if control came back. Flushing stdout first keeps earlier output ahead of the help text.
void ws_usage_exit(const Wsk_cmdvect *entry)
{
    std::fflush(stdout);
    wsk_cmdvect_help(entry);
    std::exit(1);
}

// Accepts a null error as success, so a loop can pass a result straight in. A real error sets the
// status to 1 and nothing here sets it back, so a later success does not hide it.
void ws_print_error(Wsk_errp err)
{
    if (!err)
        return;
    err->print();
    ws_program().status = 1;
}

// Records the command in one workspace's history, then in the command log. Arguments must be set
// before start, and finish comes before the log line because its result decides the logged status.
// A failure before finish leaves the log unwritten.
Wsk_errp ws_history_entry(Wsk_workspace *ws)
{
    Ws_program &prog = ws_program();
    std::unique_ptr<Wsk_md_history> history;
    if (Wsk_errp e = ws->get_md_history(history))
        return e;
    history->set_args(prog.argc, prog.argv);
    if (Wsk_errp e = history->start(false, ws))
        return e;
    Wsk_errp err = history->finish();
    // Logged even when finish failed, then as 1; otherwise the status so far is used, which is 1
    // if an earlier name of the same command had an error.
    ws->write_cmdlog(prog.cmdlog.get(), err ? 1 : prog.status);
    return err;
}

namespace {
// Lets a possibly null name reach printf, strcmp or a std::string comparison, none of which accept
// a null pointer.
const char *nz(const char *s) { return s ? s : ""; }

// The operands after the options.
std::vector<const char *> operands(int argc, char **argv)
{
    std::vector<const char *> names;
    // Only right once getopt has returned -1, for then optind is the first operand. For "children
    // -r a b" it is 2 and the result is a, b. The pointers still belong to argv.
    for (int i = optind; i < argc; ++i)
        names.push_back(argv[i]);
    return names;
}

// The workspace of a command given no name: KEYSTOW_WS, else the one holding the current
// directory; else error 2020.
Wsk_errp default_ws_name(std::string &out)
{
    char buf[WSK_PATH_MAX];
    getenv_keystow_ws(buf);
    // The directory search runs only when the environment gave nothing, so KEYSTOW_WS wins even
    // inside another workspace.
    if (!*buf)
        wsk_find_containing_ws(buf, ".");
    if (!*buf)
        return wsk_make_err(WSK_E_USAGE, 0, "%s", gettext("You must specify a workspace name"));
    out = buf;
    return nullptr;
}

// The names to work on: the operands, or the default workspace.
Wsk_errp names_or_default(int argc, char **argv, std::vector<std::string> &names, bool *named = nullptr)
{
    for (const char *n : operands(argc, argv))
        names.push_back(n);
    // Noted before the default is added, since afterwards the list is never empty. ws_locks and
    // ws_parent behave differently for a name the user typed and one that was found.
    if (named)
        *named = !names.empty();
    if (!names.empty())
        return nullptr;
    std::string d;
    if (Wsk_errp e = default_ws_name(d))
        return e;
    names.push_back(d);
    return nullptr;
}

// A workspace object for NAME that must exist: error 2016 otherwise.
Wsk_errp existing_ws(const std::string &name, std::unique_ptr<Wsk_workspace> &out)
{
    Wsk_errp err;
    // The constructor reports through err, and the object may be used only when that is null. It
    // can also succeed for a name with no workspace behind it, as ws_create needs, hence the
    // separate exists test.
    auto ws = std::make_unique<Wsk_workspace>(name.c_str(), &err);
    if (err)
        return err;
    if (!ws->exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, gettext("Workspace \"%s\" does not exist"), name.c_str());
    // OUT is filled on success only, so callers must check the error before they use it.
    out = std::move(ws);
    return nullptr;
}

// NAME without its trailing slashes (a symbolic link named "link/" is the directory).
std::string bare_name(const char *name)
{
    std::string s = name;
    // The size test keeps the root: "link//" becomes "link" but "/" stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The target of the symbolic link NAME, relative targets taken from the link's directory;
// false when NAME is no symbolic link.
bool link_target(const char *name, std::string &target)
{
    std::string n = bare_name(name);
    struct stat st;
    // lstat looks at the link itself, where stat would report on its target and never show a link.
    if (::lstat(n.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    char buf[WSK_PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept back for the one added below.
    ssize_t len = ::readlink(n.c_str(), buf, sizeof buf - 1);
    if (len < 0)
        return false;
    buf[len] = '\0';
    target = buf;
    // A relative target counts from the link's own directory: "a/link" pointing to "../b" gives
    // "a/../b". A link name without a slash lies in the current directory, so its target is used
    // as it is.
    if (target[0] != '/') {
        std::size_t slash = n.find_last_of('/');
        if (slash != std::string::npos)
            target = n.substr(0, slash + 1) + target;
    }
    return true;
}

// One line from standard input, without its newline; false at the end of the input.
bool read_answer(std::string &answer)
{
    // The prompts end without a newline, so they might stay in the buffer while the program waits
    // for the answer.
    std::fflush(stdout);
    char buf[1024];
    if (!std::fgets(buf, sizeof buf, stdin))
        return false;
    answer = buf;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    return true;
}

// Headers between the blocks of several workspaces.
void block_header(const std::vector<std::string> &names, std::size_t i, bool blank_between)
{
    // A single workspace gets no header, which keeps its output plain.
    if (names.size() < 2)
        return;
    if (blank_between && i > 0)
        std::printf("\n");
    std::printf("%s:\n", names[i].c_str());
}
}

// --- access ---

Wsk_errp ws_access(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool list = false;
    const char *query = nullptr;
    // getopt keeps its place in a global, so each handler sets it back. Scanning starts at 1
    // because argv[0] is the subcommand word.
    optind = 1;
    for (int c; (c = getopt(argc, argv, "lq:")) != -1;) {
        if (c == 'l')
            list = true;
        else if (c == 'q')
            query = optarg;
        else
            ws_usage_exit(entry);
    }
    std::string op, value;
    if (query) {
        // Splits at the last equals sign, so the operation may contain one itself: "a=b=c" asks
        // about operation "a=b" for "c". A query without any is a usage error.
        const char *eq = std::strrchr(query, '=');
        if (!eq)
            ws_usage_exit(entry);
        op.assign(query, eq);
        value = eq + 1;
    }
    // With -q the exit status is the answer, 0 or 1, so a failure needs a value of its own. It
    // ends the program at once with 2, and the statements after a fatal call are not reached.
    auto fatal = [](Wsk_errp e) {
        e->print();
        std::fflush(stdout);
        std::exit(2);
    };
    std::vector<std::string> names;
    if (Wsk_errp e = names_or_default(argc, argv, names)) {
        if (query)
            fatal(std::move(e));
        return e;
    }
    Ws_program &prog = ws_program();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Differs from block_header in that the blank line also comes before the first block.
        if (names.size() > 1)
            std::printf("\n%s:\n", names[i].c_str());
        std::unique_ptr<Wsk_workspace> ws;
        if (Wsk_errp e = existing_ws(names[i], ws)) {
            if (query)
                fatal(std::move(e));
            ws_print_error(std::move(e));
            continue;
        }
        if (list)
            if (Wsk_errp e = ws->print_accesslist())
                ws_print_error(std::move(e));
        if (query) {
            int granted = 0;
            if (Wsk_errp e = ws->access_granted(op.c_str(), value.c_str(), &granted))
                fatal(std::move(e));
            std::printf(granted ? gettext("%s has access to %s workspace %s\n")
                                : gettext("%s does not have access to %s workspace %s\n"),
                        value.c_str(), op.c_str(), names[i].c_str());
            // 1 means access is granted and 0 that it is not. Each name overwrites the status, so
            // with several names the last one decides.
            prog.status = granted ? 1 : 0;
        }
    }
    return nullptr;
}

// --- children ---

Wsk_errp ws_children(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool recursive = false;
    optind = 1;
    for (int c; (c = getopt(argc, argv, "r")) != -1;) {
        if (c == 'r')
            recursive = true;
        else
            ws_usage_exit(entry);
    }
    std::vector<std::string> names;
    if (Wsk_errp e = names_or_default(argc, argv, names))
        return e;
    for (std::size_t i = 0; i < names.size(); ++i) {
        block_header(names, i, true);
        std::unique_ptr<Wsk_workspace> ws;
        Wsk_errp e = existing_ws(names[i], ws);
        // After a failed existing_ws the pointer is still empty, so the workspace is only touched
        // when there is no error. Either outcome then goes through the same ws_print_error call.
        if (!e)
            e = ws->print_children(recursive, 0);
        ws_print_error(std::move(e));
    }
    return nullptr;
}

// --- create ---

Wsk_errp ws_create(Wsk_cmdvect *entry, int argc, char **argv)
{
    optind = 1;
    // An empty option string accepts no option at all, so anything but -1 means the user gave one.
    if (getopt(argc, argv, "") != -1)
        ws_usage_exit(entry);
    std::vector<const char *> names = operands(argc, argv);
    if (names.empty())
        ws_usage_exit(entry);
    for (const char *name : names) {
        Wsk_errp err;
        // Built directly rather than through existing_ws, which would refuse a name that has no
        // workspace yet.
        Wsk_workspace ws(name, &err);
        if (!err)
            err = ws.create_ws();
        // A name that cannot be created does not stop the ones after it, whereas a history failure
        // below ends the command.
        if (err) {
            ws_print_error(std::move(err));
            continue;
        }
        if (Wsk_errp e = ws_history_entry(&ws))
            return e;
    }
    return nullptr;
}

// --- delete ---

namespace {
// One workspace on its way to deletion, together with the lock it is held under. Members are
// destroyed in reverse order, so the hold goes first, while its workspace object still exists.
// Dropping the object is how ws_delete gives a lock back.
struct Doomed {
    std::string name;
    std::unique_ptr<Wsk_workspace> ws;
    Wsk_delete_hold hold;
};
}

namespace {
// NAME is either end of a move cut short: named as such, and with FORCE the move is
// finished (run again from the start when its copy had not arrived), which removes the old
// name. The new root stays the workspace: its deletion is refused until asked again. False
// when NAME is no such end.
bool finish_leftover(const char *name, bool force)
{
    Wsk_errp err;
    Wsk_workspace named(name, &err);
    Wsk_move_leftover left;
    if (err || !named.unfinished_move(nullptr, left))
        return false;
    // True when NAME is the move's destination. For a move from /a to /b that was cut short,
    // naming /a gives false and /b gives true.
    const bool new_root = left.from != nz(named.get_absname());
    if (!force) {
        // Without force nothing is changed; the state is only reported. The old root whose copy
        // has arrived gets its own message, the other cases the general one. Returning true tells
        // ws_delete that this name is dealt with.
        ws_print_error(left.arrived && !new_root ? named.leftover_error(left.to) : wsk_unfinished_move_error(left));
        return true;
    }
    Wsk_workspace from(left.from.c_str(), &err);
    std::unique_ptr<Wsk_workspace> dest;
    if (!err)
        dest = std::make_unique<Wsk_workspace>(left.to.c_str(), &err);
    // The copy had not arrived, so the whole move runs again under the same access check as
    // ws_move. Once it has arrived, finish_move is enough.
    if (!err && !left.arrived) {
        err = wsk_check_access("workspace-move", &from);
        if (!err)
            err = from.move_ws(dest.get());
        if (!err)
            wsk_issue_warning(WSK_E_MOVE_UNFINISHED, 0, libksm_text(KSM_MOVE_FINISHED_NOT_DELETED), left.from.c_str(),
                              left.to.c_str());
    } else if (!err) {
        err = from.finish_move(dest.get());
    }
    // The move succeeded, yet this is reported as an error on purpose: the user asked to delete
    // the new root, which still stands. The status becomes 1 and the message tells how matters
    // are.
    if (!err && new_root)
        err = wsk_make_err(WSK_E_MOVE_UNFINISHED, 0, libksm_text(KSM_MOVE_FINISHED_AT_NEW), left.to.c_str(),
                           left.from.c_str(), left.to.c_str());
    ws_print_error(std::move(err));
    return true;
}

// NAME is no workspace but what a creation cut short left there: with FORCE that goes, else it
// is named. False when NAME holds no such thing.
bool drop_unfinished_creation(const char *name, bool force)
{
    Wsk_errp err;
    Wsk_workspace named(name, &err);
    // False sends ws_delete on to its normal path, where a bad name is reported by existing_ws.
    if (err || !named.unfinished_creation())
        return false;
    if (force)
        ws_print_error(named.drop_unfinished_creation());
    else
        ws_print_error(wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0,
                                    gettext("\"%s\" is no workspace: its creation did not finish.\n"
                                            "Run \"workspace delete -f %s\" to remove what it left"),
                                    nz(named.get_absname()), name));
    return true;
}
}  // namespace

Wsk_errp ws_delete(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool force = false, md_only = false;
    optind = 1;
    for (int c; (c = getopt(argc, argv, "fd")) != -1;) {
        if (c == 'f')
            force = true;
        else if (c == 'd')
            md_only = true;
        else
            ws_usage_exit(entry);
    }
    std::vector<const char *> names = operands(argc, argv);
    if (names.empty())
        return wsk_make_err(WSK_E_USAGE, 0, "%s", gettext("You must specify a workspace name"));

    // Each workspace is held under a write lock from its checks to its deletion; a refusal
    // or a "no" gives the lock back and changes nothing. An interrupt (at the question, or
    // during a removal) gives every lock back before the program ends by it.
    Wsk_signal_note signals;
    Wsk_lock_wait_ends_at_any_signal no_wait_after_a_signal;
    // Neither std::exit nor an end by signal runs the destructors of local objects, so the held
    // workspaces are cleared by hand first. Without a caught signal it does nothing.
    auto end_if_signalled = [](std::vector<std::unique_ptr<Doomed>> &held) {
        if (!Wsk_signal_note::caught())
            return;
        held.clear();
        Wsk_signal_note::end_by_signal();
        std::exit(1);
    };
    // Deletion has two passes. The first checks, locks and asks about each name and collects the
    // accepted ones here; the second deletes them. No ordinary deletion starts before the last
    // question is answered.
    std::vector<std::unique_ptr<Doomed>> kept;
    for (const char *name : names) {
        end_if_signalled(kept);
        auto d = std::make_unique<Doomed>();
        d->name = name;
        // Tried before existing_ws because the remains of a broken move or creation need other
        // treatment than a whole workspace. A true result covers reported errors too, so the name
        // is skipped either way.
        if (finish_leftover(name, force) || drop_unfinished_creation(name, force))
            continue;
        if (Wsk_errp e = existing_ws(name, d->ws)) {
            ws_print_error(std::move(e));
            continue;
        }
        bool again = false;  // the same workspace under another name: already held
        // Compares absolute names, and does so before locking, so the command does not ask for a
        // lock it already has.
        for (const auto &k : kept)
            again = again || !std::strcmp(nz(k->ws->get_absname()), nz(d->ws->get_absname()));
        if (again)
            continue;
        // The lock comes before the remaining checks and the question, so that what they find
        // still holds at the deletion. From here on each continue destroys d, and the lock goes
        // with it.
        if (Wsk_errp e = d->ws->lock_for_delete(d->hold)) {
            ws_print_error(std::move(e));
            continue;
        }
        if (Wsk_errp e = wsk_check_access("workspace-delete", d->ws.get())) {
            ws_print_error(std::move(e));
            continue;
        }
        std::string target;
        // Tests the name as typed, and the error tells the user which target to delete instead.
        if (link_target(name, target)) {
            ws_print_error(
                wsk_make_err(WSK_E_DELETE_SYMLINK, 0,
                             gettext("Cannot delete a workspace that is a symbolic link.\nRun \"workspace delete %s\""),
                             target.c_str()));
            continue;
        }
        // With -d both this check and the question below are skipped; with -f only the question
        // is.
        if (!md_only)
            if (Wsk_errp e = wsk_check_no_inner_ws(d->ws->get_absname(), nz(d->ws->wsname()))) {
                ws_print_error(std::move(e));
                continue;
            }
        if (!force && !md_only) {
            std::printf(gettext("%s: confirm to remove all of \"%s\"? (y/n): "), nz(wsk_get_base_cmdname()),
                        nz(d->ws->get_absname()));
            std::string answer;
            // Just "y" or "Y" agrees. The end of input counts as a refusal, so a command run
            // without a terminal does not delete by accident.
            bool yes = read_answer(answer) && (answer == "y" || answer == "Y");
            // This workspace is not in kept yet, so clearing kept would miss it. It must be
            // released here before the next line can end the program.
            if (Wsk_signal_note::caught())
                d.reset();
            end_if_signalled(kept);
            if (!yes)
                continue;
        }
        kept.push_back(std::move(d));
    }
    end_if_signalled(kept);
    for (auto &d : kept) {
        // Counts the accepted workspaces, not the names given, so refused names cause no header.
        if (kept.size() > 1)
            std::printf("%s:\n", d->name.c_str());
        Wsk_errp err = d->ws->delete_ws(md_only, d->hold);
        // Comes before the error is printed, so an interrupted removal ends by its signal and not
        // with a message. Clearing kept inside its own loop is harmless because the call does not
        // return after that.
        end_if_signalled(kept);
        ws_print_error(std::move(err));
    }
    return nullptr;
}

// --- help ---

Wsk_errp ws_help(Wsk_cmdvect *, int, char **)
{
    wsk_cmdvect_help_all(ws_commands);
    return nullptr;
}

// --- history ---

Wsk_errp ws_history(Wsk_cmdvect *entry, int argc, char **argv)
{
    optind = 1;
    if (getopt(argc, argv, "") != -1)
        ws_usage_exit(entry);
    std::vector<std::string> names;
    if (Wsk_errp e = names_or_default(argc, argv, names))
        return e;
    for (std::size_t i = 0; i < names.size(); ++i) {
        block_header(names, i, false);
        std::unique_ptr<Wsk_workspace> ws;
        Wsk_errp e = existing_ws(names[i], ws);
        if (!e)
            e = ws->print_history();
        ws_print_error(std::move(e));
    }
    return nullptr;
}

// --- locks ---

Wsk_errp ws_locks(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool remove = false;
    optind = 1;
    for (int c; (c = getopt(argc, argv, "r")) != -1;) {
        if (c == 'r')
            remove = true;
        else
            ws_usage_exit(entry);
    }
    // Tells a typed name from the default workspace; only a typed one brings the warning below.
    bool named = false;
    std::vector<std::string> names;
    if (Wsk_errp e = names_or_default(argc, argv, names, &named))
        return e;
    for (std::size_t i = 0; i < names.size(); ++i) {
        block_header(names, i, false);
        std::unique_ptr<Wsk_workspace> ws;
        if (Wsk_errp e = existing_ws(names[i], ws)) {
            ws_print_error(std::move(e));
            continue;
        }
        // print_locks fills this in, and it bounds the number the user may enter.
        int count = 0;
        if (Wsk_errp e = ws->print_locks(&count)) {
            ws_print_error(std::move(e));
            continue;
        }
        if (!remove)
            continue;
        // Returned rather than printed, so with -r a workspace without locks ends the command and
        // later names are not visited.
        if (count == 0)
            return wsk_make_err(WSK_E_NO_LOCKS, 0, gettext("Workspace \"%s\" has no locks"), nz(ws->wsname()));
        if (named)
            wsk_issue_warning(WSK_E_REMOVING_RUNNING_LOCK, 0, "%s",
                              gettext("Removing a command's lock while the command is running may corrupt SCCS "
                                      "files\n in either the parent or the child workspace."));
        std::printf("%s", gettext("Enter the number of the lock to remove: "));
        std::string answer;
        // The result can be ignored: at the end of input the answer stays empty, strtol finds no
        // digits and the test below refuses it.
        read_answer(answer);
        char *end = nullptr;
        // strtol reports overflow only through errno and leaves it alone on success, so an old
        // value must be cleared first.
        errno = 0;
        long n = std::strtol(answer.c_str(), &end, 10);
        // With three locks 1 to 3 pass, while "0", "4", "x" and a number too large for long are
        // refused. The bound by count also makes the cast to int below lossless.
        if (end == answer.c_str() || errno || n < 1 || n > count)
            return wsk_make_err(WSK_E_NO_SUCH_LOCK, 0, gettext("Lock \"%s\" does not exist for workspace \"%s\""),
                                answer.c_str(), nz(ws->wsname()));
        ws_print_error(ws->release_lock(static_cast<int>(n)));
    }
    return nullptr;
}

// --- move ---

Wsk_errp ws_move(Wsk_cmdvect *entry, int argc, char **argv)
{
    optind = 1;
    if (getopt(argc, argv, "") != -1)
        ws_usage_exit(entry);
    std::vector<const char *> names = operands(argc, argv);
    if (names.size() != 2)
        ws_usage_exit(entry);
    Wsk_errp err;
    // The destination need not exist, so it is built directly and only a constructor error stops
    // the command.
    auto to = std::make_unique<Wsk_workspace>(names[1], &err);
    if (err)
        return err;
    std::unique_ptr<Wsk_workspace> from;
    {
        // A move cut short by a kill is finished by running it again.
        auto old = std::make_unique<Wsk_workspace>(names[0], &err);
        Wsk_move_leftover left;
        // Asked before existing_ws, because after a broken move the old name may no longer count
        // as a workspace. An error from building the old object is not lost: existing_ws builds it
        // again and reports it.
        if (!err && old->unfinished_move(to->get_absname(), left)) {
            // Access is checked where the workspace is now: at the old root if it still exists,
            // else at the new one.
            if (Wsk_errp e = wsk_check_access("workspace-move", old->exists() ? old.get() : to.get()))
                return e;
            if (Wsk_errp e = old->move_ws(to.get()))
                return e;
            // The old root is no longer the place to log in after a move, so ownership of the new
            // one passes to the program object.
            ws_program().logging_ws = std::move(to);
            return nullptr;
        }
    }
    if (Wsk_errp e = existing_ws(names[0], from))
        return e;
    if (Wsk_errp e = wsk_check_access("workspace-move", from.get()))
        return e;
    std::string target;
    // Looks at the source name only. Moving a link would leave the question of whether the link or
    // the directory behind it is meant, so it is refused.
    if (link_target(names[0], target))
        return wsk_make_err(WSK_E_MOVE_TO_SYMLINK, 0,
                            gettext("Cannot move workspace to \"%s\"\nbecause \"%s\" is a symlink, not a "
                                    "workspace.\nUse a workspace name that is not a symlink."),
                            names[1], names[0]);
    if (Wsk_errp e = from->move_ws(to.get()))
        return e;
    ws_program().logging_ws = std::move(to);
    return nullptr;
}

// --- name ---

Wsk_errp ws_name(Wsk_cmdvect *entry, int argc, char **argv)
{
    optind = 1;
    if (getopt(argc, argv, "") != -1)
        ws_usage_exit(entry);
    char buf[WSK_PATH_MAX];
    // Unlike default_ws_name this ignores KEYSTOW_WS and reports where the current directory lies.
    // Outside a workspace it prints nothing and still succeeds.
    wsk_find_containing_ws(buf, ".");
    if (*buf)
        std::printf("%s\n", buf);
    return nullptr;
}

// --- parent ---

Wsk_errp ws_parent(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool force = false, recursive = false, unlink = false;
    const char *new_name = nullptr;
    optind = 1;
    for (int c; (c = getopt(argc, argv, "frup:")) != -1;) {
        switch (c) {
        case 'f': force = true; break;
        case 'r': recursive = true; break;
        case 'u': unlink = true; break;
        case 'p': new_name = optarg; break;
        default: ws_usage_exit(entry);
        }
    }
    std::unique_ptr<Wsk_workspace> new_parent;
    // -u wins over -p: the new parent is then not even opened, so a bad name there raises no
    // error.
    if (new_name && !unlink) {
        // The new parent is opened and checked once, before any child is touched, so a bad parent
        // changes nothing.
        if (Wsk_errp e = existing_ws(new_name, new_parent))
            return e;
        if (Wsk_errp e = wsk_check_access("workspace-reparent-to", new_parent.get()))
            return e;
    }
    bool named = false;
    std::vector<std::string> names;
    if (Wsk_errp e = names_or_default(argc, argv, names, &named))
        return e;
    // Without a new parent or -u the command only prints parents and needs no access check.
    bool change = new_parent || unlink;
    for (std::size_t i = 0; i < names.size(); ++i) {
        block_header(names, i, true);
        std::unique_ptr<Wsk_workspace> ws;
        if (Wsk_errp e = existing_ws(names[i], ws)) {
            ws_print_error(std::move(e));
            continue;
        }
        if (!change) {
            ws_print_error(ws->print_parent(recursive, 0));
            continue;
        }
        Wsk_errp e = wsk_check_access("workspace-reparent", ws.get());
        // With -u the new parent pointer is null, which is how reparent is told to leave the
        // workspace without one.
        if (!e)
            e = ws->reparent(new_parent.get(), force);
        if (e) {
            ws_print_error(std::move(e));
            continue;
        }
        // The default workspace is a list of one and is handed to the program object for logging.
        // Workspaces named by the user may be several, so each gets its own history entry here.
        if (!named)
            ws_program().logging_ws = std::move(ws);
        else if (Wsk_errp he = ws_history_entry(ws.get()))
            ws_print_error(std::move(he));
    }
    return nullptr;
}
