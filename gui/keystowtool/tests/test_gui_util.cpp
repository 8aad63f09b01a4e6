// The display-free helpers of the configuring GUI: emptiness and validity tests, workspace
// tests, the args and backup lists of a named workspace, and command texts split into words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ks_gui_util.h"
#include "wsk_err_codes.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

// Fixture with three directories that differ in what makes a workspace: "ws" has its data
// directory with an args file and a backup list, "bare" has an empty data directory, and "plain"
// has none at all. The tests name them through p() and use "gone" for a path that does not exist.
class GuiUtil : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.str();
        fs::create_directories(dir / "ws" / "Keystow_wsdata" / "backup");
        fs::create_directories(dir / "bare" / "Keystow_wsdata");
        fs::create_directories(dir / "plain");
        // The VERSION line is not part of the list that is read back. The stream is a temporary
        // and closes at the end of the statement, so the text is on disk before a test reads it.
        std::ofstream(dir / "ws" / "Keystow_wsdata" / "args") << "VERSION 1\n-f ./list.flp\nsrc\ndoc/a.txt\n";
        std::ofstream(dir / "ws" / "Keystow_wsdata" / "backup" / "new") << "VERSION 1\nsrc/new.c\n";
    }
    std::string p(const std::string &rel) const { return (dir / rel).string(); }
    Wsk_test_dir tmp{"ksutil", ::testing::TempDir()};
    fs::path dir;
};

// Null and "" count as empty, but a single blank does not.
TEST(GuiUtilText, EmptyString)
{
    EXPECT_EQ(Wsk_gui_util::empty_string(nullptr), 1);
    EXPECT_EQ(Wsk_gui_util::empty_string(""), 1);
    EXPECT_EQ(Wsk_gui_util::empty_string(" "), 0);
}

// The result says whether the path is valid; the separate flag says whether it was empty, so a
// caller can tell nothing entered from a wrong path.
TEST_F(GuiUtil, ValidWorkspaceAndDirectory)
{
    struct Case {
        std::string path;
        int workspace, directory, empty;
    } cases[] = {
        {"", 0, 0, 1},
        {p("ws"), 1, 1, 0},
        {p("plain"), 0, 1, 0},
        {p("gone"), 0, 0, 0},
    };
    for (Case &c : cases) {
        // Neither 0 nor 1, so the checks below show that the call wrote the flag.
        int empty = -1;
        EXPECT_EQ(Wsk_gui_util::valid_workspace(c.path, empty), c.workspace) << c.path;
        EXPECT_EQ(empty, c.empty);
        empty = -1;
        EXPECT_EQ(Wsk_gui_util::valid_directory(c.path, empty), c.directory) << c.path;
        EXPECT_EQ(empty, c.empty);
    }
}

// The name is passed by reference and loses a trailing slash, even when the answer is false, as
// with "plain/".
TEST_F(GuiUtil, ClassIsWorkspaceDropsOneSlash)
{
    struct Case {
        std::string name, after;
        bool workspace;
    } cases[] = {
        {p("ws") + "/", p("ws"), true},
        {p("ws"), p("ws"), true},
        {p("plain/"), p("plain"), false},
        {p("gone"), p("gone"), false},
    };
    for (Case &c : cases) {
        EXPECT_EQ(Wsk_gui_util::is_workspace(c.name), c.workspace) << c.name;
        EXPECT_EQ(c.name, c.after);
    }
}

TEST_F(GuiUtil, ArgsAndUndoLists)
{
    // The old content has to be gone after a successful read, since the list is replaced and not
    // added to. The undo call below reuses it the same way.
    std::vector<std::string> lines{"stale"};
    ASSERT_EQ(Wsk_gui_util::args_strlist_from_wsname(p("ws"), &lines), nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"-f ./list.flp", "src", "doc/a.txt"}));
    ASSERT_EQ(Wsk_gui_util::undo_strlist_from_wsname(p("ws"), &lines), nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"src/new.c"});
    // A workspace without the files: empty lists.
    ASSERT_EQ(Wsk_gui_util::args_strlist_from_wsname(p("bare"), &lines), nullptr);
    EXPECT_TRUE(lines.empty());

    // An empty name: nothing, not even the null-list check.
    lines = {"kept"};
    EXPECT_EQ(Wsk_gui_util::args_strlist_from_wsname("", nullptr), nullptr);
    EXPECT_EQ(Wsk_gui_util::args_strlist_from_wsname("", &lines), nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});

    // The calls run while the table is being built, so the errors exist before the loop starts. A
    // null list is reported as an internal error, a path that is no workspace as an ordinary one.
    struct Case {
        Wsk_errp err;
        int code;
        std::string text;
    } cases[] = {
        {Wsk_gui_util::args_strlist_from_wsname(p("ws"), nullptr), WSK_E_NULL_ARGS_LIST,
         "keystowtool: Internal error in args_strlist_from_wsname(): NULL args_list."},
        {Wsk_gui_util::undo_strlist_from_wsname(p("ws"), nullptr), WSK_E_NULL_UNDO_LIST,
         "keystowtool: Internal error in undo_strlist_from_wsname(): NULL undo_list."},
        {Wsk_gui_util::args_strlist_from_wsname(p("plain"), &lines), WSK_E_NO_SUCH_WORKSPACE,
         "Workspace \"" + p("plain") + "\" does not exist"},
        {Wsk_gui_util::undo_strlist_from_wsname(p("gone"), &lines), WSK_E_NO_SUCH_WORKSPACE,
         "Workspace \"" + p("gone") + "\" does not exist"},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.err, nullptr) << c.text;
        EXPECT_EQ(c.err->code(), c.code);
        // The message is the text followed by two blanks, the code in brackets and a newline.
        EXPECT_EQ(c.err->message(), c.text + "  (Error " + std::to_string(c.code) + ")\n");
    }
}

// Runs of blanks separate words, and leading or trailing ones add none. Empty text still returns
// 1, with argc 0 and the stale word removed.
TEST(GuiUtilText, BufferToArgcArgv)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"ferryin -p /a/parent -w /a/child", {"ferryin", "-p", "/a/parent", "-w", "/a/child"}},
        {"  one   two ", {"one", "two"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        int argc = -1;
        std::vector<std::string> argv{"stale"};
        EXPECT_EQ(Wsk_gui_util::buffer_to_argc_argv(c.text, argc, argv), 1);
        EXPECT_EQ(argc, static_cast<int>(c.words.size())) << c.text;
        EXPECT_EQ(argv, c.words);
        EXPECT_EQ(Wsk_gui_util::string_to_str_list(c.text), c.words);
        // Any blank makes the text a list, whether or not it separates two words.
        EXPECT_EQ(Wsk_gui_util::string_is_list(c.text), c.text.find(' ') != std::string::npos);
    }
}

// Gives the index of the first argument that is no option. In the first row "p:" makes -p take
// "/parent", so the operand is at 4. The second row stops at "file" and does not look at the -v
// after it. With no operand the result is the number of arguments, and an unknown option gives -1.
TEST(GuiUtilText, SkipArgs)
{
    struct Case {
        std::vector<std::string> argv;
        const char *options;
        int first_operand;
    } cases[] = {
        {{"cmd", "-p", "/parent", "-v", "file"}, "p:v", 4},
        {{"cmd", "file", "-v"}, "v", 1},
        {{"cmd", "-v"}, "v", 2},
        {{"cmd", "-x", "file"}, "v", -1},
    };
    for (const Case &c : cases) {
        // optind is getopt's global position and would otherwise carry over from the row before.
        optind = 1;
        EXPECT_EQ(Wsk_gui_util::skip_args(c.argv, c.options), c.first_operand) << c.argv[1];
    }
    // It goes on from where optind stands.
    optind = 3;
    EXPECT_EQ(Wsk_gui_util::skip_args({"cmd", "-x", "-v", "file"}, "v"), 3);
}

// A full match leaves an empty text, while null means that the substring was not found.
TEST(GuiUtilText, SubstringsAndSlashes)
{
    EXPECT_STREQ(Wsk_gui_util::strip_substring_from_string("/ws/a/src/x.c", "/ws/a/"), "src/x.c");
    EXPECT_STREQ(Wsk_gui_util::strip_substring_from_string("a.c", "a.c"), "");
    EXPECT_EQ(Wsk_gui_util::strip_substring_from_string("a.c", "b"), nullptr);
    std::string path = "/ws";
    Wsk_gui_util::add_slash(path);
    EXPECT_EQ(path, "/ws/");
}

// Relative words are completed from the current directory, so the test has to move there first.
// Absolute words stay as they are, and every word, the last included, is followed by one blank.
TEST_F(GuiUtil, FullyQualifyList)
{
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(Wsk_gui_util::fully_qualify_list("ws  /abs plain"), p("ws") + " /abs " + p("plain") + " ");
    EXPECT_EQ(Wsk_gui_util::fully_qualify_list(""), "");
    // Moves out again, so that later tests do not run from inside this temporary directory.
    ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
