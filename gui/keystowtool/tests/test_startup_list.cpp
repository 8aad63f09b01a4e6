// The start-up load list, its command line, the list-output reader and the rc reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "ks_props.h"
#include "ks_startup.h"
#include "wsk_test_dir.h"

namespace {

// Empty when getcwd fails, as it does for a path that does not fit in the buffer with its
// terminating null.
std::string cwd()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

TEST(StartupList, KeepsTheNamedWordsAsGiven)
{
    // The list is state of the whole process, so this first check holds only while nothing earlier
    // in the same process has set it.
    EXPECT_TRUE(get_startup_load_list().empty());
    set_startup_load_list({"a b", "c"});
    EXPECT_EQ(get_startup_load_list(), (std::vector<std::string>{"a b", "c"}));
    // An empty list clears the earlier words rather than leaving them, and the next test starts
    // without them.
    set_startup_load_list({});
    EXPECT_TRUE(get_startup_load_list().empty());
}

TEST(StartupList, ChoosesItsSourceAndBuildsTheCommand)
{
    const std::string here = cwd();
    // The rows show the order of the sources: args win over keystow_ws (row 3), which wins over
    // containing (row 5). The wspath directories are added to whichever source was taken, and
    // empty parts between colons are dropped.
    struct Case {
        std::vector<std::string> args;
        // Null stands for an unset variable and "" for one set to nothing; both give no words.
        const char *keystow_ws;
        std::string containing;
        const char *wspath;
        // The spaces count. Each word from args is followed by a space and each wspath directory
        // has one before it, so /t/W with /t/a:/t/b gives "/t/W " + " /t/a" + " /t/b", two spaces
        // in the middle. An empty string means that the list itself must be empty.
        std::string words;  // between "P list " and " 2>/dev/null"
    } cases[] = {
        {{}, nullptr, "", nullptr, ""},
        {{}, "", "", nullptr, ""},
        {{"/t/W"}, "/t/X", "/t/C", "/t/a:/t/b", "/t/W  /t/a /t/b"},
        {{"/t/W", "/t/V"}, nullptr, "", nullptr, "/t/W /t/V "},
        {{}, "/t/X  /t/Y", "/t/C", nullptr, "/t/X /t/Y"},
        {{}, nullptr, "/t/C", "/t/a::/t/b:", "/t/C /t/a /t/b"},
        {{}, nullptr, "", "/t/a", " /t/a"},
        {{"W"}, nullptr, "", nullptr, here + "/W "},
        {{"/t/my ws"}, nullptr, "", nullptr, "/t/my\\ ws "},
        {{}, nullptr, "/t/a;touch x", nullptr, "/t/a\\;touch\\ x"},
        {{"/t/$(x)*"}, nullptr, "", nullptr, "/t/\\$\\(x\\)\\* "},
    };
    for (const Case &c : cases) {
        Ks_startup_list list = ks_startup_list(c.args, c.keystow_ws, c.containing, c.wspath);
        // No command is built for an empty list; the row ends here.
        if (c.words.empty()) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        EXPECT_EQ(ks_list_command("/p/workspace", list), "/p/workspace list " + c.words + " 2>/dev/null")
            << c.words;
    }
}

TEST(StartupList, ReadsListOutputByLines)
{
    // Only the check after the table needs it: the table's plain C strings cannot hold a path
    // known at run time.
    const std::string here = cwd();
    struct Case {
        const char *line;
        const char *word;  // null: no word
    } cases[] = {
        {"\t/t/W\n", "/t/W"},
        {"\t/t/my ws\n", "/t/my ws"},
        {"/t/W", "/t/W"},
        {"\n", nullptr},
        {"\t  \n", nullptr},
        {"x\n", "x"},
    };
    for (const Case &c : cases) {
        std::optional<std::string> word = ks_list_output_word(c.line);
        if (!c.word)
            EXPECT_FALSE(word) << c.line;
        else
            EXPECT_EQ(word.value_or("<none>"), c.word);
    }
    // A leading "./" is replaced by the working directory, while the bare "x" of the table comes
    // back unchanged.
    EXPECT_EQ(ks_list_output_word("\t./sub/W\n").value_or(""), here + "/sub/W");
}

// Gives each test its own directory as HOME, so that the settings of the user running the tests
// cannot change the results.
class RcReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp_ = std::make_unique<Wsk_test_dir>("ksrc", ::testing::TempDir());
        home_ = tmp_->str();
        setenv("HOME", home_.c_str(), 1);  // the resolve settings file's place
    }
    void TearDown() override { tmp_.reset(); }
    // Replaces the rc file by TEXT and loads it into the fixture's own props_, to which the result
    // refers.
    Wsk_gui_props &read(const std::string &text)
    {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // load_from opens the file.
        std::ofstream(home_ + "/.keystowtoolrc") << text;
        props_.load_from(home_ + "/.keystowtoolrc");
        return props_;
    }
    std::unique_ptr<Wsk_test_dir> tmp_;
    std::string home_;
    Wsk_gui_props props_;
};

TEST_F(RcReader, TakesExactWordsOnly)
{
    struct Case {
        // The remaining fields are the values expected after loading TEXT. A word in other case
        // ("horizontal", "TRUE") or with a trailing blank is not recognised and leaves the
        // default, which is true for auto_load and false for the other three.
        const char *text;
        bool horizontal, short_names, parents, auto_load;
    } cases[] = {
        {"", false, false, false, true},
        {"keystowtool.orientation: Horizontal\nkeystowtool.workspace_names: Short\n", true, true, false, true},
        {"keystowtool.orientation: horizontal\nkeystowtool.workspace_names: short\n", false, false, false, true},
        {"keystowtool.orientation: Horizontal \n", false, false, false, true},
        {"keystowtool.load_parents_and_children: True\nkeystowtool.auto_load_file_list: False\n", false, false,
         true, false},
        {"keystowtool.load_parents_and_children: TRUE\n", false, false, false, true},
    };
    for (const Case &c : cases) {
        // A new object for each row, so that no value of the row before can pass for a default.
        Wsk_gui_props props;
        std::ofstream(home_ + "/.keystowtoolrc") << c.text;
        EXPECT_EQ(props.load_from(home_ + "/.keystowtoolrc"), 1) << props.failure_text();
        EXPECT_EQ(props.horizontal(), c.horizontal) << c.text;
        EXPECT_EQ(props.short_names(), c.short_names) << c.text;
        EXPECT_EQ(props.load_parents_and_children(), c.parents) << c.text;
        EXPECT_EQ(props.auto_load_file_list(), c.auto_load) << c.text;
    }
}

TEST_F(RcReader, DefaultsAndCommands)
{
    // A line starting with "!" is a comment in X resource syntax: the file can be read but sets
    // nothing, which leaves the defaults to be checked.
    Wsk_gui_props &props = read("! nothing\n");
    EXPECT_EQ(props.ws_cmd(), "cwversion");
    EXPECT_EQ(props.conf_ws_cmd(), "<resolve pane>");
    EXPECT_TRUE(props.auto_display_output());
    EXPECT_FALSE(props.auto_ferryin_update());
    EXPECT_EQ(props.curr_dir(), cwd());
    // ASSERT ends the test here on null, as the next line dereferences the pointer.
    ASSERT_TRUE(props.resolve_settings());
    EXPECT_EQ(props.resolve_settings()->autoadvance, 1);

    Wsk_gui_props other;
    std::ofstream(home_ + "/.keystowtoolrc") << "keystowtool.normal_double_click: xterm -e vi\n"
                                                 "keystowtool.conflict_double_click: true\n";
    other.load_from(home_ + "/.keystowtoolrc");
    EXPECT_EQ(other.ws_cmd(), "xterm -e vi");
    EXPECT_EQ(other.conf_ws_cmd(), "true");
}

TEST_F(RcReader, MissingFileKeepsDefaultsAndSaysSo)
{
    Wsk_gui_props props;
    EXPECT_EQ(props.load_from(home_ + "/none"), 0);
    // The message names .keystowtoolrc although the path asked for ends in "none": its wording
    // does not follow the path.
    EXPECT_EQ(props.failure_text(), "Could not open tool properties file (.keystowtoolrc)");
    EXPECT_EQ(props.ws_cmd(), "cwversion");
    EXPECT_FALSE(props.horizontal());
}

}  // namespace
