// The Transactions window's runner without a display: line assembly, the counted lines of
// ferryin's output, the command and its shown form, outcomes, and the child's pipe.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ks_file_list.h"
#include "child_calls.h"
#include "ks_trans_run.h"

namespace {

// Feeds the chunks in turn, as separate reads from a pipe would deliver them, and collects what
// the sink receives. The closing flush is needed for a last line without a newline, which feed
// keeps back while it waits for the rest.
std::vector<std::string> assemble(const std::vector<std::string> &chunks)
{
    Ks_line_buffer buffer;
    std::vector<std::string> lines;
    auto sink = [&lines](const std::string &line) { lines.push_back(line); };
    for (const std::string &c : chunks)
        buffer.feed(c.data(), c.size(), sink);
    buffer.flush(sink);
    return lines;
}

TEST(TransRun, LinesAreCutOnlyAtTheBufferLimit)
{
    using V = std::vector<std::string>;
    // The "b" that ends the first chunk waits for "c\n" and comes out as "bc\n"; "last" appears
    // only through the flush.
    EXPECT_EQ(assemble({"a\nb", "c\n", "last"}), (V{"a\n", "bc\n", "last"}));
    // A chunk that would overflow together with a pending part does not cut it early.
    const std::string pending(1000, 'x');
    // The 1000 pending characters and the 3 new ones make 1003, which fits in one piece of at most
    // 1024.
    EXPECT_EQ(assemble({pending, "yy\n"}), (V{pending + "yy\n"}));
    const std::string longline(3000, 'z');
    const V pieces = assemble({longline + "\n"});
    // With its newline the line has 3001 characters, so it comes out as 1024 + 1024 + 953. The
    // assertion also guards the indexing below.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), Ks_line_buffer::limit);
    std::string whole;
    // Joining the pieces shows that a cut neither drops a character nor adds a newline of its own.
    for (const std::string &p : pieces)
        whole += p;
    EXPECT_EQ(whole, longline + "\n");
}

TEST(TransRun, LineSplitMarksEachPieceCutAtTheLimit)
{
    Ks_line_buffer buffer;
    std::vector<std::pair<std::size_t, bool>> seen;
    // The flag is read inside the sink because it describes the line being handed over at that
    // moment; after feed returns, it could no longer be matched to a piece.
    auto sink = [&](const std::string &line) { seen.emplace_back(line.size(), buffer.line_split()); };
    // The 2100 characters and their newline make 2101, that is 1024 + 1024 + 53. "short\n" gives
    // 6, and the 4 of "tail" come from the flush.
    const std::string chunk = std::string(2100, 'z') + "\nshort\n" + "tail";
    buffer.feed(chunk.data(), chunk.size(), sink);
    buffer.flush(sink);
    using V = std::vector<std::pair<std::size_t, bool>>;
    // A cut piece is marked; the end of its line and the lines after it are not.
    EXPECT_EQ(seen, (V{{1024, true}, {1024, true}, {53, false}, {6, false}, {4, false}}));
}

TEST(TransRun, CountedLines)
{
    // The numbers in expect fill the changes, creates, updates, conflicts and renames in that
    // order, so the table depends on the order in which Ks_trans_counts declares them.
    struct Case {
        const char *line;
        Ks_line_kind kind;
        Ks_trans_counts expect;
    } cases[] = {
        {"update parent's name history: f\n", Ks_line_kind::counted, {0, 0, 1, 0, 0}},
        {"create: a\n", Ks_line_kind::counted, {0, 1, 0, 0, 0}},
        {"conflict: a\n", Ks_line_kind::counted, {0, 0, 0, 1, 0}},
        {"rename from: a\n", Ks_line_kind::counted, {0, 0, 0, 0, 1}},
        {"update: Keystow_wsdata/nametable\n", Ks_line_kind::plain, {}},
        {"update: src/Keystow_wsdata\n", Ks_line_kind::counted, {0, 0, 1, 0, 0}},
        {"created: a\n", Ks_line_kind::plain, {}},
        {"Ferrying in contents changes: 3\n", Ks_line_kind::summary, {3, 0, 0, 0, 0}},
        {"Ferrying in name changes: 2\n", Ks_line_kind::summary, {2, 0, 0, 0, 0}},
        {"Use \"resolve -w /t/C\" to resolve conflicts.\n", Ks_line_kind::resolve_hint, {}},
    };
    for (const Case &c : cases) {
        // Fresh counts for each case show the effect of one line alone; a plain line must leave
        // all five at zero.
        Ks_trans_counts counts;
        EXPECT_EQ(ks_ferryin_line(c.line, false, counts), c.kind) << c.line;
        EXPECT_EQ(counts.n_changes, c.expect.n_changes) << c.line;
        EXPECT_EQ(counts.n_creates, c.expect.n_creates) << c.line;
        EXPECT_EQ(counts.n_updates, c.expect.n_updates) << c.line;
        EXPECT_EQ(counts.n_conflicts, c.expect.n_conflicts) << c.line;
        EXPECT_EQ(counts.n_renames, c.expect.n_renames) << c.line;
    }
    // The second argument selects the preview wording, "Would ferry in" in place of "Ferrying in",
    // and the number still lands in n_changes.
    Ks_trans_counts preview;
    EXPECT_EQ(ks_ferryin_line("Would ferry in contents changes: 4\n", true, preview), Ks_line_kind::summary);
    EXPECT_EQ(preview.n_changes, 4);
}

TEST(TransRun, CommandAndItsShownForm)
{
    // Nearly everything is set at once to pin the order of the arguments: child, parent, comment,
    // the flags, -f with its file, and the names last. The argv words stay raw, while the shown
    // form is quoted for a shell.
    Ks_ferryin_request r;
    r.program = "/s/bin/ferryin";
    r.child = "/t/C";
    r.parent = "/t/a b";
    r.comment = "it's";
    r.skip_backups = r.verbose = r.preview = r.quiet = r.skip_gets = r.force_conflicts = true;
    r.flps = {"/t/flp"};
    r.files = {"src/", "x;y"};
    const Ks_command c = ks_ferryin_command(r);
    EXPECT_EQ(c.argv, (std::vector<std::string>{"/s/bin/ferryin", "-w", "/t/C", "-p", "/t/a b", "-c", "it's",
                                                "-n", "-v", "-q", "-g", "-C", "-B", "-f", "/t/flp", "src/", "x;y"}));
    EXPECT_EQ(c.shown, "/s/bin/ferryin -w /t/C -p /t/a\\ b -c 'it'\\''s' -n -v -q -g -C -B -f /t/flp src/ x\\;y");
    // Unset options must leave no trace: an empty comment adds no -c and an empty flps list adds
    // no -f.
    Ks_ferryin_request bare;
    bare.program = "f";
    bare.child = "c";
    bare.parent = "p";
    EXPECT_EQ(ks_ferryin_command(bare).shown, "f -w c -p p");
}

TEST(TransRun, UndoAndFerryoutLines)
{
    // One set of counts runs through all five lines, so the two summaries add up to 2 + 1 = 3
    // changes. An "update:" line is plain for undo and leaves n_updates at 0.
    Ks_trans_counts undo;
    EXPECT_EQ(ks_trans_line("remove: a.c\n", Ks_program::undo, false, undo), Ks_line_kind::counted);
    EXPECT_EQ(ks_trans_line("restore: b.c\n", Ks_program::undo, false, undo), Ks_line_kind::counted);
    EXPECT_EQ(ks_trans_line("update: c.c\n", Ks_program::undo, false, undo), Ks_line_kind::plain);
    EXPECT_EQ(ks_trans_line("Undoing contents changes: 2\n", Ks_program::undo, false, undo), Ks_line_kind::summary);
    EXPECT_EQ(ks_trans_line("Would undo name changes: 1\n", Ks_program::undo, true, undo), Ks_line_kind::summary);
    EXPECT_EQ((std::vector<int>{undo.n_removes, undo.n_restores, undo.n_changes, undo.n_updates}),
              (std::vector<int>{1, 1, 3, 0}));
    // Ferryout counts updates as ferryin does, but its resolve line is plain, where
    // ks_ferryin_line reports resolve_hint.
    Ks_trans_counts out;
    EXPECT_EQ(ks_trans_line("Ferrying out contents changes: 5\n", Ks_program::ferryout, false, out),
              Ks_line_kind::summary);
    EXPECT_EQ(ks_trans_line("Use \"resolve -w C\" to resolve conflicts.\n", Ks_program::ferryout, false, out),
              Ks_line_kind::plain);
    EXPECT_EQ(ks_trans_line("update: a\n", Ks_program::ferryout, false, out), Ks_line_kind::counted);
    EXPECT_EQ(out.n_changes, 5);
    EXPECT_EQ(out.n_updates, 1);
}

// Splitting undoes the quoting of the shown command form and refuses whatever a shell would act on
// or expand: separators, substitutions, wildcards, a leading tilde, comments and redirections. An
// open quote or a trailing backslash is refused too.
TEST(TransRun, ShellWords)
{
    using V = std::vector<std::string>;
    // In the second case 'it', \' and 's' join to the single word it's. Inside double quotes \$
    // becomes $, but \n keeps its backslash.
    const struct {
        const char *line;
        bool ok;
        V words;
    } cases[] = {
        {"\t/b/ferryin -w /t/C -p /t/P a\\ b.c\n", true, {"/b/ferryin", "-w", "/t/C", "-p", "/t/P", "a b.c"}},
        {"x 'it'\\''s' \"q \\$ \\n\"", true, {"x", "it's", "q $ \\n"}},
        {"a\\;b \\&", true, {"a;b", "&"}},
        {"a ; touch pwned", false, {}},
        {"a && b", false, {}},
        {"a $(x)", false, {}},
        {"a \"$HOME\"", false, {}},
        {"a `x`", false, {}},
        {"a *.c", false, {}},
        {"~/x", false, {}},
        {"a #c", false, {}},
        {"a 'open", false, {}},
        {"a \\", false, {}},
        {"a > f", false, {}},
    };
    for (const auto &c : cases) {
        V words;
        EXPECT_EQ(ks_shell_words(c.line, words), c.ok) << c.line;
        // The words are compared only after success; what a refused line leaves in the vector is
        // not part of the contract.
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

// A pasted command is accepted only if its program, -w child and -p parent match the given ones in
// that order and at least one file name follows.
TEST(TransRun, SelectFilesFromCmd)
{
    const std::string ok = "\t/b/ferryin -w /t/C -p /t/P a\\ b.c d/e.c\n";
    std::vector<std::string> files;
    ASSERT_TRUE(select_files_from_cmd(ok, "/b/ferryin", "/t/C", "/t/P", files));
    EXPECT_EQ(files, (std::vector<std::string>{"a b.c", "d/e.c"}));
    // Each line breaks one rule: a separator, another program, child or parent, an option among
    // the files, an absolute path, a path that climbs out with "..", swapped options, no files, or
    // no parent.
    for (const char *line : {"/b/ferryin -w /t/C -p /t/P a.c; touch pwned", "/x/ferryin -w /t/C -p /t/P a.c",
                             "/b/ferryin -w /t/D -p /t/P a.c", "/b/ferryin -w /t/C -p /t/Q a.c",
                             "/b/ferryin -w /t/C -p /t/P -C a.c", "/b/ferryin -w /t/C -p /t/P /etc/passwd",
                             "/b/ferryin -w /t/C -p /t/P ../x.c", "/b/ferryin -w /t/C -p /t/P d/../../x",
                             "/b/ferryin -p /t/P -w /t/C a.c", "/b/ferryin -w /t/C -p /t/P",
                             "/b/ferryin -w /t/C a.c"})
        EXPECT_FALSE(select_files_from_cmd(line, "/b/ferryin", "/t/C", "/t/P", files)) << line;
    // Dots matter only when ".." is a whole path component, so "..x" and "a..b" are ordinary
    // names.
    EXPECT_TRUE(select_files_from_cmd("/b/ferryin -w /t/C -p /t/P ..x/a..b", "/b/ferryin", "/t/C", "/t/P", files));
}

// Returns the raw wait status, not the exit code, because ks_outcome has to tell an exit from a
// death by signal.
int status_of(const char *script)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // execl takes variable arguments, so the terminator needs the cast to be passed as a
        // pointer.
        execl("/bin/sh", "sh", "-c", script, static_cast<char *>(nullptr));
        // Reached only when the exec fails. _exit keeps the forked copy from running the test
        // program's exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(TransRun, Outcomes)
{
    // A normal exit gives its own code. 137 is 128 + 9, the way a shell reports a child killed by
    // signal 9, so it gives -2 just like a real kill. A true first argument wins over the status
    // and gives -1.
    EXPECT_EQ(ks_outcome(false, status_of("exit 0")), 0);
    EXPECT_EQ(ks_outcome(false, status_of("exit 4")), 4);
    EXPECT_EQ(ks_outcome(false, status_of("exit 137")), -2);
    EXPECT_EQ(ks_outcome(false, status_of("kill -9 $$")), -2);
    EXPECT_EQ(ks_outcome(true, status_of("exit 0")), -1);
    EXPECT_EQ(ks_ferryin_outcome_text(7, false), "Ferryin exited: 7 - unknown exit code");
    EXPECT_EQ(ks_ferryin_outcome_text(-1, true), "Ferryin preview failed due to user stopping the process");
}

TEST(TransRun, ChildRunsInItsOwnGroupWithBothStreamsOnThePipe)
{
    Ks_child child;
    ASSERT_EQ(child.start({"/bin/sh", "-c", "echo out; echo err >&2; ps -o pgid= -p $$"}), "");
    std::string out;
    // A read that finds nothing yet is not the end, so the loop waits and tries again until the
    // pipe is closed.
    while (child.read_available(out) != Ks_child::Read::end)
        child.wait_readable(100);
    int status = -1;
    // The end of the pipe does not prove that the process has exited, so reap is polled every 10
    // ms until it delivers the status.
    while (!child.reap(status))
        usleep(10000);
    EXPECT_EQ(ks_outcome(false, status), 0);
    // "out\nerr\n" is exactly 8 characters; what follows is the group number printed by ps, whose
    // leading blanks stoi skips.
    EXPECT_EQ(out.substr(0, 8), "out\nerr\n");
    EXPECT_NE(std::stoi(out.substr(8)), getpgrp());

    // Starting succeeds even for a program that does not exist: the failure arrives later as a
    // line on the pipe and exit code 1, so callers must read the output to learn the reason.
    Ks_child missing;
    ASSERT_EQ(missing.start({"/nonexistent/ferryin"}), "");
    out.clear();
    while (missing.read_available(out) != Ks_child::Read::end)
        missing.wait_readable(100);
    while (!missing.reap(status))
        usleep(10000);
    EXPECT_EQ(out, "Could not execute \"/nonexistent/ferryin\"\n");
    EXPECT_EQ(ks_outcome(false, status), 1);
}

TEST(TransRun, FailedForkIsTheStartError)
{
    // The replacement sets errno as a real failed fork does, because the error text is built from
    // it.
    childCalls().fork = [] {
        errno = EAGAIN;
        return pid_t(-1);
    };
    Ks_child child;
    const std::string error = child.start({"/bin/true"});
    // Restored before the checks, so that later tests fork for real whatever these find.
    resetChildCalls();
    EXPECT_NE(error.find("Cannot start command \"/bin/true\" because vfork failed"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EAGAIN)), std::string::npos) << error;
}

TEST(TransRun, ReadsAPipeAboveFdSetSize)
{
    // Descriptor 1500 lies above the 1024 that an fd_set commonly holds, so waiting with select
    // would fail here. A descriptor must be below the soft limit, hence 1501. Where the hard limit
    // forbids that, the test is skipped.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur <= 1500 && limit.rlim_max > 1500) {
        limit.rlim_cur = 1501;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur <= 1500)
        GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(dup2(ends[0], 1500), 1500);
    close(ends[0]);
    ASSERT_EQ(write(ends[1], "data\n", 5), 5);
    // With the writing end closed before the read, a single read_available call returns both the
    // data and the end. The 5 bytes fit in the pipe's buffer, so the write cannot block.
    close(ends[1]);
    Ks_child reader;
    reader.adopt_fd(1500);
    ASSERT_TRUE(reader.wait_readable(1000));
    std::string out;
    EXPECT_EQ(reader.read_available(out), Ks_child::Read::end);
    EXPECT_EQ(out, "data\n");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

TEST(TransRun, FileListNamesLieUnderTheWorkspace)
{
    // The process id keeps simultaneous runs apart.
    const fs::path top = fs::temp_directory_path() / ("ks_file_list." + std::to_string(getpid()));
    fs::create_directories(top / "ws/src");
    // "wsX" begins with the same characters as "ws", so a plain comparison of string prefixes
    // would wrongly place wsX/y inside the workspace.
    fs::create_directories(top / "wsX");
    std::ofstream(top / "ws/src/a.c") << "a\n";
    std::ofstream(top / "wsX/y") << "y\n";
    // This link sits inside the workspace but leads out of it, so out/y must be refused although
    // its text looks right.
    fs::create_symlink(top / "wsX", top / "ws/out");
    const std::string ws = (top / "ws").string();
    // An empty name means that the path is not under the workspace. The workspace itself is ".",
    // and a directory gets a trailing slash.
    const struct {
        std::string path, name;
    } cases[] = {
        {ws, "."},
        {ws + "/", "."},
        {ws + "/src", "src/"},
        {ws + "/src/a.c", "src/a.c"},
        {ws + "/src/b.c", "src/b.c"},  // known only by its s-file
        {(top / "wsX/y").string(), ""},
        {ws + "/../wsX/y", ""},
        {ws + "/out/y", ""},
        {"/etc/passwd", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ks_file_list_name(ws, c.path), c.name) << c.path;
    // The checks above are EXPECTs, so a failed one still reaches this clean-up.
    fs::remove_all(top);

    // A trailing slash is ignored on either side, so "src" finds "src/" and "a.c/" finds "a.c"; a
    // mere prefix such as "sr" does not match.
    const std::vector<std::string> items = {"src/", "a.c"};
    EXPECT_TRUE(ks_file_list_has(items, "src"));
    EXPECT_TRUE(ks_file_list_has(items, "src/"));
    EXPECT_TRUE(ks_file_list_has(items, "a.c/"));
    EXPECT_FALSE(ks_file_list_has(items, "sr"));
}

}  // namespace
