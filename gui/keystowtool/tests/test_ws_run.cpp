// Running the workspace program's commands and reading their output: the readers each command
// uses, the parent command's operation, and the wait status that decides success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ks_ws_run.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(WsRun, CreateReader)
{
    // 11 + 1100 + 1 = 1112 characters, enough to be cut into two pieces.
    const std::string long_message = "workspace: " + std::string(1100, 'x') + "\n";
    // Paths add nothing to the text; messages are kept whole and gain a newline if they lack one.
    // An unexpected line replaces the result with a complaint about that line.
    struct Case {
        const char *what;
        std::string output;
        const char *text;
        bool unexpected;
    } cases[] = {
        {"paths only", "/a/w1\n/a/w2\n", "", false},
        {"a message and its continuation", "workspace: cannot create\n  because it exists\n",
         "workspace: cannot create\n  because it exists\n", false},
        {"paths, then a message", "/a/w1\nworkspace: warning\n", "workspace: warning\n", false},
        {"a last line without newline", "workspace: no newline", "workspace: no newline\n", false},
        {"an unexpected first line", "oops\nworkspace: later\n", "keystowtool: \"oops\" doesn't start with a /",
         true},
        {"an unexpected line after a path", "/a/w1\nrelative\n", "keystowtool: \"relative\" doesn't start with a /",
         true},
    };
    for (const Case &c : cases) {
        Ks_create_reader reader;
        // A false result from add means that reading should stop, so in the "oops" case the later
        // message never reaches the text.
        for (const std::string &piece : ks_output_pieces(c.output))
            if (!reader.add(piece))
                break;
        EXPECT_EQ(reader.text(), c.text) << c.what;
        EXPECT_EQ(reader.unexpected(), c.unexpected) << c.what;
    }

    // A cut long line: its first piece gets a newline and the rest is classified again.
    Ks_create_reader reader;
    const Pieces pieces = ks_output_pieces(long_message);
    // Both pieces are indexed below, so the test must stop here if the count differs.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), KS_PIECE_MAX);
    EXPECT_TRUE(reader.add(pieces[0]));
    // The second piece is only a run of x, with neither a slash nor the message prefix in front,
    // and is refused although it belongs to the same line.
    EXPECT_FALSE(reader.add(pieces[1]));
    EXPECT_TRUE(reader.unexpected());
}

TEST(WsRun, ChildReader)
{
    // Before the first message a line leaves only its newline, so "junk\n" becomes "\n". From the
    // message on, each line is kept whole.
    struct Case {
        const char *what;
        Pieces pieces;
        const char *text;
    } cases[] = {
        {"nothing", {}, ""},
        {"a line that is no message", {"made it\n"}, "\n"},
        {"a message and what follows it", {"junk\n", "workspace: refused\n", "more\n"},
         "\nworkspace: refused\nmore\n"},
    };
    for (const Case &c : cases) {
        Ks_child_reader reader;
        for (const std::string &piece : c.pieces)
            reader.add(piece);
        EXPECT_EQ(reader.text(), c.text) << c.what;
    }
}

TEST(WsRun, DeleteAndMoveMessages)
{
    // The delete form keeps only pieces that begin with "workspace:", with or without a space
    // after it, while the other form keeps the rm line too. Each kept piece gets one more newline,
    // which leaves a blank line after it.
    const Pieces pieces{"workspace: access refused\n", "rm: something\n", "workspace:x\n"};
    EXPECT_EQ(ks_delete_messages(pieces), "workspace: access refused\n\nworkspace:x\n\n");
    EXPECT_EQ(ks_all_messages(pieces), "workspace: access refused\n\nrm: something\n\nworkspace:x\n\n");
    EXPECT_EQ(ks_all_messages({}), "");
}

TEST(WsRun, ErrorTextIsCapped)
{
    // 20 pieces of 11 + 1000 characters make 20220, more than the cap. The size must equal the cap
    // exactly for all three ways of collecting text.
    const Pieces many(20, "workspace: " + std::string(1000, 'y'));
    EXPECT_EQ(ks_all_messages(many).size(), KS_ERROR_TEXT_MAX);
    EXPECT_EQ(ks_delete_messages(many).size(), KS_ERROR_TEXT_MAX);
    Ks_child_reader reader;
    for (const std::string &piece : many)
        reader.add(piece);
    EXPECT_EQ(reader.text().size(), KS_ERROR_TEXT_MAX);
}

TEST(WsRun, DetermineOp)
{
    // The first flag alone gives unparent, the second alone gives parent, and both give reparent.
    // Both are bools, so swapped arguments would compile and exchange the first two.
    EXPECT_EQ(determine_op(false, false), WSK_REPARENT_NONE);
    EXPECT_EQ(determine_op(false, true), WSK_REPARENT_PARENT);
    EXPECT_EQ(determine_op(true, false), WSK_REPARENT_UNPARENT);
    EXPECT_EQ(determine_op(true, true), WSK_REPARENT_REPARENT);
}

TEST(WsRun, CommandLineEscapesEachWord)
{
    // The semicolon and the space are escaped, so the path stays one word. The closing 2>&1 is
    // left unescaped because the shell must act on it to merge the error output.
    EXPECT_EQ(ks_command_line({"/bin/workspace", "create", "/t/a;touch x", "/t/b"}),
              "/bin/workspace create /t/a\\;touch\\ x /t/b 2>&1");
}

TEST(WsRun, StatusDecides)
{
    // The failure "*" stands for any text that is not empty, used for the signal case, whose
    // wording is not pinned here.
    struct Case {
        const char *script;
        bool succeeded;
        std::string output, failure;
    } cases[] = {
        {"echo out; echo err >&2", true, "out\nerr\n", ""},
        {"echo warning; exit 0", true, "warning\n", ""},
        {"exit 1", false, "", "Command \"C\"\nexited with status 1"},
        {"kill -9 $$", false, "", "*"},
    };
    for (const Case &c : cases) {
        const Ks_ws_run run = ks_run_command({"/bin/sh", "-c", c.script});
        // A command that ran and failed still counts as started; only succeeded tells the two
        // apart.
        EXPECT_TRUE(run.started) << c.script;
        EXPECT_EQ(run.succeeded(), c.succeeded) << c.script;
        std::string output;
        // The pieces are joined first, so the check does not depend on where the output was
        // divided.
        for (const std::string &piece : run.pieces)
            output += piece;
        EXPECT_EQ(output, c.output) << c.script;
        const std::string failure = ks_run_failure(run, "C");
        if (c.failure == "*")
            EXPECT_FALSE(failure.empty()) << c.script;
        else
            EXPECT_EQ(failure, c.failure) << c.script;
    }
    // A program that cannot be executed exits 127 with the reason on its output.
    const Ks_ws_run missing = ks_run_command({"/nonexistent/workspace", "create"});
    EXPECT_FALSE(missing.succeeded());
    ASSERT_FALSE(missing.pieces.empty());
    EXPECT_NE(missing.pieces[0].find("/nonexistent/workspace"), std::string::npos);
    // A run that was never carried out gets its own text instead of an exit status.
    EXPECT_EQ(ks_run_failure(Ks_ws_run{}, "C"), "Could not execute \"C\"");
}

}  // namespace
