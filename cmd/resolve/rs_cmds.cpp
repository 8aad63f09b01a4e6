// The subcommands of resolve's command loop.
#include <libintl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rs_program.h"
#include "rs_run.h"
#include "wsk_exec.h"

namespace {
// The file a version letter names.
Wsk_errp version_file(const char *word, std::string &out)
{
    Wsk_resolve *f = rs_prog().file.get();
    // Only the first letter counts, so parent works like p. For m the name is returned without
    // checking that a merge has been made.
    switch (word[0]) {
    case 'a':
        if (!f->has_ancestor())
            return wsk_make_err(WSK_E_NO_COMMON_ANCESTOR, 0,
                                gettext("Cannot specify common ancestor file; there is no common ancestor delta"));
        out = f->ancestor_tmp();
        return nullptr;
    case 'c':
        // A file that is lentout has no child version to hand out, so diff, edit and more all
        // refuse c until it is checked in.
        if (f->is_lentout())
            return wsk_make_err(WSK_E_CHILD_NOT_CHECKED_IN, 0,
                                gettext("Can't get a version of the child file until it is checked in"));
        out = f->child_tmp();
        return nullptr;
    case 'p':
        out = f->parent_tmp();
        return nullptr;
    case 'm':
        out = f->merged_tmp();
        return nullptr;
    default:
        return wsk_make_err(WSK_E_BAD_ARGUMENT, 0, gettext("Invalid argument - \"%c\""), word[0]);
    }
}

// Shared ending of accept and commit: cleans up the current file, recording the action text, then
// selects the next one. If the clean-up fails, the selection stays where it is.
Wsk_errp finish_file(const char *action)
{
    Rs_program &p = rs_prog();
    if (Wsk_errp e = p.file->clean_up(p.history.get(), action))
        return rs_failed_if(std::move(e));
    rs_select_file(0, true);
    return nullptr;
}

// The user's words for a check-in: from lentout while the merge tool shows the file, else
// from the terminal.
std::string user_comment()
{
    if (!rs_prog().bus.shows)
        return rs_read_comment();
    std::string comment;
    rs_lentout(true, &comment);
    return comment;
}

// Without check-in comments one call does all the work. With them, the child is accepted first and
// the check-in follows separately, so that the user's words can be appended to the default
// comment.
Wsk_errp accept_child()
{
    Rs_program &p = rs_prog();
    if (!p.rc.checkin_comments)
        return p.file->accept_child(true, rs_progress);
    // The user is asked only after this has succeeded, so nobody types a comment for an accept
    // that failed.
    if (Wsk_errp e = p.file->accept_child(false, rs_progress))
        return e;
    std::string comment = p.file->accept_child_def_comment() + user_comment();
    return p.file->checkin(comment.c_str(), rs_progress);
}

}  // namespace

// Runs from the command loop and also from on_saved, which builds the same argument vector. The
// letter is checked before the checked-out test, so a bad argument is reported whatever state the
// file is in.
Wsk_errp rs_accept(Wsk_cmdvect *entry, int argc, char **argv)
{
    if (argc < 2) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    if (argv[1][0] != 'c' && argv[1][0] != 'p')
        return wsk_make_err(WSK_E_BAD_ARGUMENT, 0, gettext("Invalid argument - \"%c\""), argv[1][0]);
    // Returning no error here just ends the subcommand; the file stays current.
    if (!rs_checked_out_ok())
        return nullptr;
    Rs_program &p = rs_prog();
    bool child = argv[1][0] == 'c';
    if (Wsk_errp e = child ? accept_child() : p.file->accept_parent(rs_progress))
        return rs_failed_if(std::move(e));
    return finish_file(child ? "accepted child" : "accepted parent");
}

namespace {

// Without an argument this commits the merged temporary file; with one it checks out the file,
// copies the named file over it and checks that in. Both paths end in finish_file.
Wsk_errp rs_commit(Wsk_cmdvect *, int argc, char **argv)
{
    Rs_program &p = rs_prog();
    Wsk_resolve *f = p.file.get();
    p.merged_not_committed = false;
    if (argc < 2) {
        struct stat st;
        // Whether a merge has been made is judged by the merged file being on disk, so a result
        // saved by the merge tool counts as well as one from rs_merge.
        if (stat(f->merged_tmp().c_str(), &st) != 0)
            return wsk_make_err(WSK_E_NOT_MERGED, 0,
                                gettext("File \"%s\" has not been merged.\nUse the merge subcommand first or use the "
                                        "weavediff subcommand."),
                                f->path().c_str());
        // Tested before anything is checked in, so a merge with conflict markers left in it stays
        // a temporary file the user can still edit.
        if (rs_has_markers(f->merged_tmp()))
            return wsk_make_err(WSK_E_UNRESOLVED_MARKERS, 0,
                                gettext("The file has unresolved conflicts.  Run 'edit m' and\nsearch for ^<<<<<<<"));
        if (!rs_checked_out_ok())
            return nullptr;
        if (!p.rc.checkin_comments) {
            if (Wsk_errp e = f->commit_merge(true, rs_progress))
                return rs_failed_if(std::move(e));
        } else {
            // False leaves the check-in to the checkin call below, after the user's words have
            // been read.
            if (Wsk_errp e = f->commit_merge(false, rs_progress))
                return rs_failed_if(std::move(e));
            std::string comment = f->merge_def_comment() + user_comment();
            if (Wsk_errp e = f->checkin(comment.c_str(), rs_progress))
                return rs_failed_if(std::move(e));
        }
    } else {
        if (!rs_checked_out_ok())
            return nullptr;
        // A relative name is taken from the workspace root, not the current directory: with the
        // workspace at /ws, src/a.c means /ws/src/a.c.
        std::string named = argv[1][0] == '/' ? argv[1] : std::string(p.ws->get_absname()) + "/" + argv[1];
        std::printf(gettext("Checking out %s\n"), f->relname());
        if (Wsk_errp e = f->checkout())
            return rs_failed_if(std::move(e));
        if (Wsk_errp e = rs_copy_over(named, f->path())) {
            // The checkout is undone when the copy fails, so the file is not left checked out with
            // no new content to check in.
            f->uncheckout();
            return rs_failed_if(std::move(e));
        }
        // Gives the file ordinary permissions before the check-in: a umask of 022 yields 0644.
        // Execute bits are never set by this.
        chmod(f->path().c_str(), 0666 & ~wsk_child_umask());
        std::printf(gettext("Checking in %s\n"), f->relname());
        std::string comment = f->merge_def_comment();
        if (!p.rc.checkin_comments && p.bus.shows)
            comment += user_comment();
        if (Wsk_errp e = f->checkin(comment.c_str(), nullptr))
            return rs_failed_if(std::move(e));
    }
    // Empty text replaces the last progress message in the tool's footer; when no tool shows a
    // file, it prints a blank line instead.
    if (!p.rc.autoadvance)
        rs_progress("", 1);
    return finish_file("merged");
}

// The last two words name versions and whatever stands before them goes to the diff command
// unchanged.
Wsk_errp rs_diff(Wsk_cmdvect *entry, int argc, char **argv)
{
    if (argc < 3) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    std::vector<std::string> cmd = rs_split_words(rs_prog().diff);
    // For diff -b c p, argc is 4, so only index 1 is copied as an option; c and p are read from
    // indexes 2 and 3.
    for (int i = 1; i < argc - 2; ++i)
        cmd.push_back(argv[i]);
    std::string x, y;
    // Both letters are resolved before anything runs, so one bad version stops the whole command.
    if (Wsk_errp e = version_file(argv[argc - 2], x))
        return e;
    if (Wsk_errp e = version_file(argv[argc - 1], y))
        return e;
    cmd.push_back(x);
    cmd.push_back(y);
    std::fflush(stdout);
    return rs_run_pipe(cmd, rs_split_words(rs_prog().pager), 1);
}

// Common part of edit and more, which differ only in the command they pass. The command may carry
// its own options, since it is split into words before the file name is added.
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
    // Text still buffered here would otherwise appear after the output of the program being
    // started.
    std::fflush(stdout);
    int rc = 0;
    return rs_run(cmd, -1, -1, &rc);
}

Wsk_errp rs_edit(Wsk_cmdvect *entry, int argc, char **argv)
{
    return run_on_version(entry, argc, argv, rs_prog().editor);
}

Wsk_errp rs_more(Wsk_cmdvect *entry, int argc, char **argv)
{
    return run_on_version(entry, argc, argv, rs_prog().pager);
}

}  // namespace

void rs_print_help_all()
{
    // The letters are passed as arguments, which keeps them out of the translated text. A
    // translation has to keep the order ancestor, child, parent, merged.
    std::fprintf(stderr, gettext("%s = ancestor, %s = child, %s = parent, %s = merged result\n"), "a", "c", "p", "m");
    wsk_cmdvect_help_all(rs_commands);
}

namespace {

Wsk_errp rs_help(Wsk_cmdvect *, int argc, char **argv)
{
    if (argc < 2) {
        rs_print_help_all();
        return nullptr;
    }
    for (int i = 1; i < argc; ++i) {
        Wsk_cmdvect *e = wsk_cmdvect_find(rs_commands, argv[i]);
        // An unknown name is reported and the loop goes on, so the remaining names still get their
        // help.
        if (e)
            wsk_cmdvect_help(e);
        else
            rs_report(wsk_make_err(WSK_E_BAD_SUBCOMMAND, 0, gettext("Invalid subcommand - %s"), argv[i]));
    }
    return nullptr;
}

Wsk_errp rs_history(Wsk_cmdvect *entry, int argc, char **argv)
{
    if (argc < 2) {
        wsk_cmdvect_help(entry);
        return nullptr;
    }
    Wsk_resolve *f = rs_prog().file.get();
    if (argv[1][0] == 'c')
        return f->print_child_history();
    if (argv[1][0] == 'p')
        return f->print_parent_history();
    return wsk_make_err(WSK_E_BAD_ARGUMENT, 0, gettext("Invalid argument - \"%c\""), argv[1][0]);
}

Wsk_errp rs_list(Wsk_cmdvect *, int, char **)
{
    // Prints the number stored with each entry, not its position in the list.
    for (const Rs_entry &e : rs_prog().files)
        std::printf("%d %s\n", e.number, e.name.c_str());
    return nullptr;
}

// Child and parent are always printed, the ancestor only if there is one, and the merged name only
// once that file is on disk.
Wsk_errp rs_names(Wsk_cmdvect *, int, char **)
{
    Wsk_resolve *f = rs_prog().file.get();
    std::printf(gettext("child: %s\n"), f->child_tmp().c_str());
    std::printf(gettext("parent: %s\n"), f->parent_tmp().c_str());
    if (f->has_ancestor())
        std::printf(gettext("ancestor: %s\n"), f->ancestor_tmp().c_str());
    struct stat st;
    if (stat(f->merged_tmp().c_str(), &st) == 0)
        std::printf(gettext("merged: %s\n"), f->merged_tmp().c_str());
    return nullptr;
}

Wsk_errp rs_merge(Wsk_cmdvect *, int, char **)
{
    if (!rs_checked_out_ok())
        return nullptr;
    Rs_program &p = rs_prog();
    Wsk_resolve *f = p.file.get();
    // With no ancestor there is nothing to tell which side changed, so the two versions are merged
    // directly with each other.
    if (!f->has_ancestor()) {
        std::printf("%s", gettext("Notice: No common ancestor delta\n"));
        std::fflush(stdout);
        return rs_two_way_merge(f->child_tmp(), f->parent_tmp(), f->merged_tmp());
    }
    Wsk_errp err = rs_three_way_merge(p.run_dir, f->child_tmp(), f->ancestor_tmp(), f->parent_tmp(), f->merged_tmp());
    // Makes rs_quit ask before leaving; rs_commit clears it again.
    if (!err)
        p.merged_not_committed = true;
    return err;
}

// Without an argument number stays 0, which asks rs_select_file for the next file. A typed 0 is
// refused, so the two cases cannot be confused.
Wsk_errp rs_skip(Wsk_cmdvect *, int argc, char **argv)
{
    Rs_program &p = rs_prog();
    int number = 0;
    if (argc >= 2) {
        number = std::atoi(argv[1]);
        // atoi gives 0 for text such as abc, so words that are not numbers end up here as well.
        if (number == 0 || number == -1)
            return wsk_make_err(WSK_E_BAD_NUMBER, 0, gettext("%s is not a valid number"), argv[1]);
        // The limit is the count at the start, not the files now remaining. With 5 files at the
        // start, 5 passes while 6 and -2 are refused.
        if (number > p.count_at_start || number < 0)
            return wsk_make_err(WSK_E_NO_SUCH_FILE_NUMBER, 0, gettext("No file with number %d"), number);
    }
    // Must precede the selection, while the tool still shows the old file. The shows flag survives
    // the unload, so the test below can still use it to load the newly selected file.
    if (p.bus.shows)
        rs_bus_unload();
    rs_select_file(number, false);
    if (p.bus.shows && p.file)
        return rs_weavediff(nullptr, 0, nullptr);
    return nullptr;
}

// With no words it opens the user's shell; otherwise it joins the words with single spaces, so ls
// and -l become the line ls -l.
Wsk_errp rs_sh(Wsk_cmdvect *, int argc, char **argv)
{
    std::fflush(stdout);
    if (argc < 2) {
        int rc = 0;
        return rs_run({rs_prog().shell}, -1, -1, &rc);
    }
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return wsk_system_no_quoting(line.c_str());
}

Wsk_errp rs_quit(Wsk_cmdvect *, int, char **)
{
    // Only the answer n keeps resolve running. The question comes up only if a three-way merge has
    // succeeded and no commit was tried since.
    if (rs_prog().merged_not_committed &&
        rs_ask(gettext("You have merged a file, but have not committed it.\nDo you really want to quit? (y/n): ")) == "n")
        return nullptr;
    // No return follows, so this depends on rs_finish not coming back.
    rs_finish(0);
}

// The usage texts are functions so that gettext runs when help is shown, not while the table is
// being initialised. Their leading blanks line up the descriptions: name and text before the
// description make 21 characters, as in 4 + 17 for help and 9 + 12 for weavediff. The diff text is
// longer and falls outside this.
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
}  // namespace

// accept has to stay first, because on_saved passes the first entry to rs_accept. It finds commit
// by name and uses the result unchecked, so that name must stay too. The null entry ends the table
// and has to remain last.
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
