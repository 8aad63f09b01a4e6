// The create runners: what a create's output leaves as error text and which workspaces it
// records, the create child's two commands, and the child and parent it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ks_create_run.h"
#include "ks_ws_run.h"

namespace {

// Runs real shell commands through the create runners and checks how each output line is
// classified: as a workspace path, as a message, or as something unexpected. Wsk_gui_create takes
// one command and records workspaces in ws_list; Wsk_gui_createchild runs two commands that share
// one error text. Tables pair a small script with the expected text, exit status and recording.
// The last tests cover the name list, word skipping and the child and parent without running a
// command.
std::vector<std::string> names(const Wsk_wslist *list)
{
    std::vector<std::string> out;
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next)
        out.push_back(Wsk_wslist::item(e)->wsname());
    return out;
}

// A command that prints OUTPUT (a printf format) and exits with CODE.
std::vector<std::string> script(const std::string &output, int code)
{
    // The output ends up inside single quotes as a printf format, so a "\\n" in a table becomes a
    // line break only when printf runs, and the text may hold no single quote.
    return {"/bin/sh", "-c", "printf '" + output + "'; exit " + std::to_string(code)};
}

// ERROR is EXPECTED, or begins with it when EXPECTED ends with "*".
void expect_text(const std::string &error, const std::string &expected, const char *what)
{
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test;
    // the "*" itself is cut off first.
    if (!expected.empty() && expected.back() == '*')
        EXPECT_EQ(error.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << what << ": " << error;
    else
        EXPECT_EQ(error, expected) << what;
}

// The result tells whether the output could be classified, not whether the command succeeded: exit
// codes 1 and 3 still return true. Workspaces are recorded only when the lines were acceptable and
// the command exited with 0.
TEST(CreateRun, RunCmd)
{
    const std::string long_message = "workspace: " + std::string(1100, 'x') + "\\n";
    struct Case {
        const char *what;
        std::string output;
        int code;
        bool ran;
        const char *error;
        int exit_status;
        bool recorded;
    } cases[] = {
        {"paths only", "/a/w1\\n/a/w2\\n", 0, true, "", 0, true},
        {"a message and its continuation", "workspace: cannot create\\n  because it exists\\n", 1, true,
         "workspace: cannot create\n  because it exists\n", 1, false},
        {"paths, then a warning", "/a/w1\\nworkspace: warning\\n", 0, true, "workspace: warning\n", 0, true},
        {"a last line without newline", "workspace: no newline", 0, true, "workspace: no newline\n", 0, true},
        {"an unexpected first line", "oops\\nworkspace: later\\n", 0, false,
         "keystowtool: \"oops\" doesn't start with a /", 99, false},
        {"an unexpected line after a path", "/a/w1\\nrelative\\n", 0, false,
         "keystowtool: \"relative\" doesn't start with a /", 99, false},
        {"a failure without output", "", 3, true, "Command \"/bin/sh -c *", 3, false},
    };
    for (const Case &c : cases) {
        Wsk_gui_create created;
        std::string error;
        // No script exits with 99, so finding 99 afterwards means that run_cmd left the status
        // alone, as it does when it refuses a line.
        int exit_status = 99;
        EXPECT_EQ(created.run_cmd(script(c.output, c.code), error, exit_status, "/a/w1 /a/w2"), c.ran) << c.what;
        expect_text(error, c.error, c.what);
        EXPECT_EQ(exit_status, c.exit_status) << c.what;
        EXPECT_EQ(created.ws_list != nullptr, c.recorded) << c.what;
    }

    // A cut long message: its first piece gets a newline and the rest is classified again.
    Wsk_gui_create created;
    std::string error;
    int exit_status = 0;
    EXPECT_FALSE(created.run_cmd(script(long_message, 0), error, exit_status, "/a/w1"));
    // "workspace: " is 11 characters, so a first piece of 1023 holds 1012 of the x's. The
    // remaining 88 begin neither with a slash nor with the message prefix and are refused as a
    // line of their own.
    EXPECT_EQ(error, "keystowtool: \"" + std::string(1100 - (1023 - 11), 'x') + "\" doesn't start with a /");

    // A program that does not exist: exit 127 with the reason, and nothing is recorded.
    created.ws_list.reset();
    error.clear();
    // List and error text were emptied above, so what is found afterwards comes from this run
    // alone.
    created.run_cmd({"/nonexistent/workspace", "create", "/a/w1"}, error, exit_status, "/a/w1");
    EXPECT_EQ(exit_status, 127);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(created.ws_list, nullptr);
}

TEST(CreateRun, RunCmds)
{
    // A line that is no message leaves just a newline in the error text. From the first
    // "workspace:" line on, everything is kept: "junk", "workspace: refused", "more" becomes an
    // empty line followed by the last two.
    struct Case {
        const char *what;
        std::vector<std::string> first, second;
        const char *error;
    } cases[] = {
        {"the second prints a line that is no message", script("", 0), script("ran\\n", 0), "\n"},
        {"the first fails without output", script("", 1), script("workspace: second ran\\n", 0),
         "Command \"/bin/sh -c *"},
        {"the first prints a line that is no message", script("made it\\n", 0), script("", 0), "\n"},
        {"a message and what follows it", script("junk\\nworkspace: refused\\nmore\\n", 1), script("", 0),
         "\nworkspace: refused\nmore\n"},
        {"the second prints a message", script("", 0), script("workspace: not a workspace\\n", 1),
         "workspace: not a workspace\n"},
    };
    for (const Case &c : cases) {
        Wsk_gui_createchild made;
        std::string error;
        made.run_cmds(c.first, c.second, error);
        expect_text(error, c.error, c.what);
    }

    // The take-all flag belongs to one run: a second run classifies its first line again.
    Wsk_gui_createchild made;
    std::string error;
    made.run_cmds(script("workspace: refused\\n", 1), script("", 0), error);
    EXPECT_EQ(error, "workspace: refused\n");
    // The error text belongs to the caller and is emptied here, so that the second run is judged
    // alone.
    error.clear();
    made.run_cmds(script("not a message\\n", 0), script("", 0), error);
    EXPECT_EQ(error, "\n");

    // The error text stops at its limit.
    Wsk_gui_createchild capped;
    error.clear();
    // Each message has 1011 characters, so twenty of them offer 20220, more than the text may
    // hold; it must end at exactly KS_ERROR_TEXT_MAX.
    for (int i = 0; i < 20; ++i)
        capped.check_for_error("workspace: " + std::string(1000, 'y'), error);
    EXPECT_EQ(error.size(), KS_ERROR_TEXT_MAX);
}

TEST(CreateRun, NamesOfTheField)
{
    Wsk_gui_create created;
    // A blank field returns false just as a filled one does, so the return value does not tell
    // whether names were found; ws_list does, as it stays null until there is a name.
    EXPECT_FALSE(created.add_names_ws_list("   "));
    EXPECT_EQ(created.ws_list, nullptr);
    EXPECT_FALSE(created.add_names_ws_list(" /a/w1  /a/w2\t/b/w3 "));
    // Runs of spaces, tabs and blanks at either end separate names and never produce empty ones.
    ASSERT_NE(created.ws_list, nullptr);
    EXPECT_EQ(names(created.ws_list.get()), (std::vector<std::string>{"/a/w1", "/a/w2", "/b/w3"}));
    Wsk_workspace more("/c/w4", nullptr);
    // Added at the end of the list that the field's names began.
    created.add_ws_list(&more);
    EXPECT_EQ(names(created.ws_list.get()).back(), "/c/w4");
}

// Blanks before a word and after it are skipped with it, so "  a  b c" less one word is "b c". A
// count of 0 returns the text unchanged, and a count beyond the last word gives an empty string.
TEST(CreateRun, SkipWords)
{
    const struct {
        const char *text;
        int count;
        const char *rest;
    } cases[] = {
        {"a b c", 0, "a b c"}, {"  a  b c", 1, "b c"}, {"a b c", 2, "c"}, {"a b c", 3, ""}, {"a b", 5, ""}, {"", 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(Wsk_gui_create::skip_words(c.text, c.count), c.rest) << c.text << " " << c.count;
}

TEST(CreateRun, ChildAndParent)
{
    Wsk_gui_createchild made;
    EXPECT_EQ(made.child, nullptr);
    EXPECT_FALSE(made.add_ws("/a/child"));
    EXPECT_FALSE(made.add_new_p_ws("/a/parent"));
    EXPECT_STREQ(made.child->wsname(), "/a/child");
    EXPECT_STREQ(made.parent->wsname(), "/a/parent");
    // print_ws writes to stderr, so the stream is captured around the call; the name comes without
    // a newline.
    testing::internal::CaptureStderr();
    Wsk_gui_createchild::print_ws(made.child.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/a/child");
}

}  // namespace
