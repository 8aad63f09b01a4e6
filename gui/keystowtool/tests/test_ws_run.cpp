// Running the workspace program's commands and reading their output: the readers of delete
// and move, and the wait status that decides success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ks_ws_run.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(WsRun, DeleteAndMoveMessages)
{
    // The delete reader keeps the pieces that begin with "workspace:", with or without a blank
    // after the colon, and drops the rm line. Both readers add a newline to each piece kept, hence
    // the empty lines in the results.
    const Pieces pieces{"workspace: access refused\n", "rm: something\n", "workspace:x\n"};
    EXPECT_EQ(ks_delete_messages(pieces), "workspace: access refused\n\nworkspace:x\n\n");
    EXPECT_EQ(ks_all_messages(pieces), "workspace: access refused\n\nrm: something\n\nworkspace:x\n\n");
    EXPECT_EQ(ks_all_messages({}), "");
}

TEST(WsRun, ErrorTextIsCapped)
{
    // Each piece has 11 + 1000 = 1011 characters, 20220 for the twenty. The total must stay above
    // KS_ERROR_TEXT_MAX, or the exact sizes expected below would not be reached.
    const Pieces many(20, "workspace: " + std::string(1000, 'y'));
    EXPECT_EQ(ks_all_messages(many).size(), KS_ERROR_TEXT_MAX);
    EXPECT_EQ(ks_delete_messages(many).size(), KS_ERROR_TEXT_MAX);
}

TEST(WsRun, CommandLineEscapesEachWord)
{
    // The blanks between words and the closing 2>&1 stay unescaped, since the shell has to act on
    // them; only characters inside a word get a backslash.
    EXPECT_EQ(ks_command_line({"/bin/workspace", "create", "/t/a;touch x", "/t/b"}),
              "/bin/workspace create /t/a\\;touch\\ x /t/b 2>&1");
}

TEST(WsRun, StatusDecides)
{
    struct Case {
        const char *script;
        bool succeeded;
        // A failure of "*" accepts any text that is not empty, used where the shell is ended by a
        // signal.
        std::string output, failure;
    } cases[] = {
        {"echo out; echo err >&2", true, "out\nerr\n", ""},
        {"echo warning; exit 0", true, "warning\n", ""},
        {"exit 1", false, "", "Command \"C\"\nexited with status 1"},
        {"kill -9 $$", false, "", "*"},
    };
    for (const Case &c : cases) {
        const Ks_ws_run run = ks_run_command({"/bin/sh", "-c", c.script});
        // Started says only that the command was launched, so it holds for the failing rows too;
        // the exit status alone decides succeeded(), whatever was printed.
        EXPECT_TRUE(run.started) << c.script;
        EXPECT_EQ(run.succeeded(), c.succeeded) << c.script;
        // The pieces are joined before comparing, so the test does not depend on where the output
        // was split.
        std::string output;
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
    // Guards the access to pieces[0] below.
    ASSERT_FALSE(missing.pieces.empty());
    EXPECT_NE(missing.pieces[0].find("/nonexistent/workspace"), std::string::npos);
    // A default-made run, for which no command was launched, gets a message of its own instead of
    // an exit status.
    EXPECT_EQ(ks_run_failure(Ks_ws_run{}, "C"), "Could not execute \"C\"");
}

}  // namespace
