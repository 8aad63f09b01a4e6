// Posting with descriptors, message texts, sorting, table and source-order output, suppression.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "lint_test_env.h"
#include "i18n.h"

namespace {
// Messages are posted as descriptor strings followed by their values, with a null pointer ending
// the list, and land in the buffer that msg_list() exposes. The tests look at the stored arguments
// and positions directly, or call report() to compare the final text as a whole. Layout, tags and
// suppression depend on shared settings such as msg_settings and display_the_tags, so a test sets
// them before the calls they affect. SourceOrder extends the fixture with a real file, because
// that layout quotes source lines.
class Msgbuf : public LintTest {};

// One posting per case: the argument texts of the message and its primary line.
TEST_F(Msgbuf, DescriptorsGiveTextsAndPositions)
{
    fl_new_file("a.c");
    Lint_coord at{0, 5, 7, 3};
    ND1 node{};
    node.op = PLUS;
    node.coord = Lint_coord{0, 2, 9, 0};
    Msg_ident named{"counter", Lint_coord{0, 1, 4, 0}};
    Msg_ident dotted{".L12", Lint_coord{}};
    struct Case {
        const char *what;
        std::vector<std::string> texts;
        int line;
        int args;
    };
    // Rows stand in the order of the postings below, since the loop pairs them by index. The texts
    // hold string arguments alone, while args counts arguments of every kind: "d x" stores two and
    // has no text.
    std::vector<Case> expected = {
        {"0 s", {"text"}, 0, 1},
        {"c", {"a.c(7)"}, 0, 1},
        {"!c", {}, 7, 0},
        {"#c", {"a.c(7)"}, 7, 1},
        {"d x", {}, 0, 2},
        {"reuse", {"one", "one"}, 0, 2},
        {"!n n", {"+"}, 9, 1},
        {"#i", {"counter"}, 4, 1},
        {"i dotted", {"<unnamed>"}, 0, 1},
        {"!L after !c", {}, 7, 0},
        {"!L alone", {}, 0, 0},
        {"@c", {}, 0, 0},
    };
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "0", "s", "text", nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "c", &at, nullptr);
    // A plain c stores the position as an argument, "!c" makes it the message's position without
    // storing an argument, and "#c" does both.
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!c", &at, nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "#c", &at, nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "d", 12, "x", 13, nullptr);
    // A descriptor starting with \001 takes no value of its own from the list: here the text "one"
    // is stored a second time, and below the node given to "!n" supplies the operator name "+".
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "s", "one", "\001s", nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!n", &node, "\001n", nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "#i", &named, nullptr);
    // A name that begins with a dot is shown as "<unnamed>".
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "i", &dotted, nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!c", &at, "!L", nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!L", nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "@c", &at, nullptr);
    const auto &list = msg_list();
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].what);
        std::vector<std::string> texts;
        for (const Msg_arg &a : list[i].args)
            if (a.kind == MA_STR)
                texts.push_back(a.text);
        EXPECT_EQ(texts, expected[i].texts);
        EXPECT_EQ(static_cast<int>(list[i].args.size()), expected[i].args);
        EXPECT_EQ(list[i].has_primary ? list[i].primary.line : 0, expected[i].line);
        // Order numbers count from 1 in posting order.
        EXPECT_EQ(list[i].order, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(list[9].positions.size(), 2u);
}

TEST_F(Msgbuf, KindsOfArguments)
{
    Lint_coord at{0, 5, 7, 3};
    // Five of these descriptors store an argument: y, t, h, H and D. The others touch only
    // positions or add nothing to args.
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "y", 4, "t", 4, "h", 0x141, "H", 'q', "D", 2.5,
                     "!c", &at, "p", 3, "Q", nullptr);
    const Lint_msg &m = msg_list().back();
    ASSERT_EQ(m.args.size(), 5u);
    EXPECT_EQ(m.args[0].kind, MA_SID);
    EXPECT_EQ(m.args[1].kind, MA_TYP);
    EXPECT_EQ(m.args[1].extra, 16);
    EXPECT_EQ(m.args[2].kind, MA_INT);
    // Only the low byte is kept for h: 0x141 becomes 0x41.
    EXPECT_EQ(m.args[2].value, 0x41);
    EXPECT_EQ(m.args[3].kind, MA_CHR);
    EXPECT_EQ(m.args[4].kind, MA_DBL);
    // Column 5 of the coordinate plus the 3 given to p makes 8.
    EXPECT_EQ(m.positions.front().column, 8);  // p adds to the latest position
}

TEST_F(Msgbuf, TextPieces)
{
    struct Case {
        const char *format;
        std::vector<Msg_arg> args;
        const char *text;
    };
    // A conversion whose argument is missing vanishes together with the text between it and the
    // conversion before, so "x %s y %s z" with one argument loses " y ". A conversion that does
    // not suit its argument's kind is left as written. "%%" uses up no argument, and 2.25 prints
    // as 2.2 because an exact tie rounds to the even digit.
    const std::vector<Case> cases = {
        {"%2$s %1$s", {Msg_arg(MA_STR, 0, 0, 0, "a"), Msg_arg(MA_STR, 0, 0, 0, "b")}, "b a"},
        {"x %s y %s z", {Msg_arg(MA_STR, 0, 0, 0, "a")}, "x a z"},
        {"100%% of %d", {Msg_arg(MA_INT, 5)}, "100% of 5"},
        {"%d items", {Msg_arg(MA_STR, 0, 0, 0, "a")}, "%d items"},
        {"%s here", {Msg_arg(MA_INT, 7)}, "%s here"},
        {"%n!", {Msg_arg(MA_INT, 7)}, "%n!"},
        {"%s", {Msg_arg(MA_STR, 0, 1)}, "<?>"},
        {"%s", {Msg_arg(MA_SID, 3)}, "<unnamed>"},
        {"%s", {Msg_arg(MA_MCR)}, "<noname>"},
        {"%4.1f", {Msg_arg(MA_DBL, 0, 0, 2.25)}, " 2.2"},
        {"'%c'", {Msg_arg(MA_CHR, 'q')}, "'q'"},
        {"%40$s.", {Msg_arg(MA_STR, 0, 0, 0, "a")}, "$s."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(msg_expand(c.format, c.args), c.text);
    }
}

TEST_F(Msgbuf, FatalDescriptorsAndKinds)
{
    struct Case {
        int message;
        void (*post)();
    };
    // Three ways to a fatal error: a null identifier for i, a descriptor that is not known, and an
    // argument whose kind, 9, has no text form.
    const std::vector<Case> cases = {
        {E_NULL_IDENT, [] { msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "i", nullptr, nullptr); }},
        {E_MSG_BAD_FORMAT, [] { msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "eq", nullptr, nullptr); }},
        {E_MSG_BAD_ARG, [] { msg_expand("%s", {Msg_arg(9)}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        nerrors = 0;
        testing::internal::CaptureStderr();
        // A post that returns without throwing leaves 0 here and fails the comparison with 10.
        int status = 0;
        try {
            c.post();
        } catch (const Lint_exit &e) {
            status = e.status;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 10);
        EXPECT_EQ(err, std::string("internal compiler error: ") + get_msg(c.message) + "\n");
    }
}

TEST_F(Msgbuf, TableOutputSortsAndGroups)
{
    fl_new_file("dir/a.c");
    fl_new_file("b.c");
    // The same line numbers are spread over two files, so the expected order shows file before
    // line: a.c(9) comes ahead of b.c(1).
    Lint_coord late{0, 1, 9, 0}, early{0, 1, 2, 0}, other{1, 1, 1, 0};
    msg_put_warn_new(E_NAME_DEF_NOT_USED, "!c", &late, "s", "x", "s", "a.c", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &late, "s", "-Nq", nullptr);
    msg_put_err_new(E_BAD_FLAG, "!c", &early, "s", "-Nz", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &other, "s", "-Nb", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "0", "s", "-Nw", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &late, "s", "-Nr", nullptr);
    // With the long name below, eleven names go into one group and fill rows of four, four and
    // three.
    for (int i = 0; i < 10; ++i) {
        std::string name = "f" + std::to_string(i);
        msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!c", &early, "s", name.c_str(), nullptr);
    }
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!c", &early, "s", std::string(20, 'l').c_str(), nullptr);
    msg_put_warn_new(E_NAME_DEF_NOT_USED, "!c", &early, "s", "y", "s", "b.c", nullptr);
    EXPECT_EQ(report(),
              "warning: bad flag: -Nw\n"
              "a.c(2) error: bad flag: -Nz\n"
              "a.c(9) warning: bad flag: -Nq\n"
              "a.c(9) warning: bad flag: -Nr\n"
              "b.c(1) warning: bad flag: -Nb\n"
              "\nname defined but never used\n"
              "    y in b.c\n"
              "    x in a.c\n"
              "\nfunction value is used, but none returned\n"
              "    f0                  f1                  f2                  f3\n"
              "    f4                  f5                  f6                  f7\n"
              "    f8                  f9                  llllllllllllllllllll\n");
}

TEST_F(Msgbuf, WarningsAsErrorsAndTags)
{
    // With this set, a warning posted through msg_put_warn_new is printed as an error, is counted
    // in nerrors and makes the call return 1.
    msg_settings.msg_warn_to_err = 1;
    display_the_tags = 1;
    EXPECT_EQ(msg_put_warn_new(E_BAD_FLAG, "0", "s", "-Nq", nullptr), 1);
    EXPECT_EQ(nerrors, 1);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "0", "s", "f", nullptr);
    EXPECT_EQ(report(), "error: bad flag: -Nq (E_BAD_FLAG)\n"
                        "\nfunction value is used, but none returned (E_FUNC_VAL_USED_NONE_RET)\n"
                        "    f               \n");
}

TEST_F(Msgbuf, ImmediatePrintingLeavesNothingForTheEnd)
{
    // The message is written to stderr during the posting call itself and is not repeated by
    // report().
    msg_settings.immediate = true;
    testing::internal::CaptureStderr();
    msg_put_warn_new(E_BAD_FLAG, "0", "s", "-Nq", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: bad flag: -Nq\n");
    EXPECT_EQ(report(), "");
}

// Source-order output of positions in a file made by the test.
class SourceOrder : public Msgbuf {
protected:
    // The base SetUp runs first, so the file row and the print level set here are not lost to its
    // own preparation.
    void SetUp() override
    {
        Msgbuf::SetUp();
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array
        // and not a literal.
        char dir[] = "/tmp/lint_ctx.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/s.c";
        std::ofstream(path_) << "int a;\n\tx\001y = 1;\n" << std::string(99, 'c') << "Z tail\n";
        row_ = fl_new_file(path_.c_str());
        msg_settings.msg_print_level = 1;
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only an empty directory.
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_, path_;
    int row_ = 0;
};

TEST_F(SourceOrder, ContextCaretAndInclusion)
{
    Lint_coord second{row_, 4, 2, 0}, wide{row_, 100, 3, 0}, start{row_, 0, 1, 0};
    msg_put_warn_new(E_BAD_FLAG, "!c", &wide, "s", "w", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &second, "s", "s", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &start, "s", "z", nullptr);
    EXPECT_EQ(report(),
              "      |\n      |int a;\n      |  line 1, s.c\nbad flag: z\n"
              "      |\n      |\tx?y = 1;\n      |\t  ^  line 2, s.c\nbad flag: s\n"
              "      |\n   ...|" + std::string(39, 'c') + "Z tail\n      |" + std::string(39, ' ') +
                  "^  line 3, s.c\nbad flag: w\n");
}

TEST_F(SourceOrder, LinesThatCannotBeShown)
{
    // The path is that of the readable file, so it is the flag on this second row that keeps its
    // line from being quoted.
    int renumbered = fl_new_file(path_.c_str());
    fl_row(renumbered).flags |= FL_RENUMBERED;
    int gone = fl_new_file((dir_ + "/gone.h").c_str());
    fl_row(gone).level = 1;
    fl_row(gone).includer = row_;
    fl_row(gone).include_coord = Lint_coord{row_, 1, 1, 0};
    Lint_coord none{row_, 0, 0, 0}, renum{renumbered, 3, 2, 0}, missing{gone, 2, 5, 0};
    msg_put_warn_new(E_BAD_FLAG, "!c", &none, "s", "n", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &renum, "s", "r", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &missing, "s", "m", nullptr);
    EXPECT_EQ(report(),
              "      |\n******* command line is not accessible ...\n      |^  command line, s.c\nbad flag: n\n"
              "      |\n******* can not find source line because the file contains #line directives \n"
              "      |^  line 2, s.c\nbad flag: r\n"
              "      |\n******* source line is not accessible ...\n      | ^  line 5, gone.h\n"
              "      |    included in line 1, s.c\nbad flag: m\n");
}

TEST_F(Msgbuf, SuppressionByRegionHeaderAndSwitch)
{
    int c = fl_new_file("a.c");
    int h = fl_new_file("/usr/include/sys.h");
    fl_row(h).level = 1;
    fl_row(h).includer = c;
    Lint_coord in_region{c, 1, 3, 10}, outside{c, 1, 4, 30}, in_header{h, 1, 2, 5};
    ept_add_element(E_FUNC_VAL_USED_NONE_RET, 1, Lint_coord{c, 0, 1, 5}, Lint_coord{c, 0, 5, 20});
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!c", &in_region, "s", "r", nullptr);
    msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "!c", &outside, "s", "o", nullptr);
    msg_put_warn_new(E_NAME_DECL_NOT_USED_DEF, "!c", &in_header, "s", "h", "s", "a.c", nullptr);
    msg_suppress_by_errnum(E_BAD_FLAG);
    // A suppressed error still returns 1 and is still stored, as the fourth entry below, but it
    // does not raise nerrors.
    EXPECT_EQ(msg_put_err_new(E_BAD_FLAG, "0", "s", "-Nq", nullptr), 1);
    EXPECT_EQ(nerrors, 0);
    std::vector<bool> suppressed;
    for (const Lint_msg &m : msg_list())
        suppressed.push_back(msg_is_suppressed(m));
    EXPECT_EQ(suppressed, (std::vector<bool>{true, false, true, true}));
    // Until this call, a message placed in the header under /usr/include is suppressed; afterwards
    // the same posting is not.
    fl_save_sys_hdr_dir("%all");
    msg_put_warn_new(E_NAME_DECL_NOT_USED_DEF, "!c", &in_header, "s", "h", "s", "a.c", nullptr);
    EXPECT_FALSE(msg_is_suppressed(msg_list().back()));
}
}

namespace {
TEST_F(SourceOrder, TagsLeadTheLineAtLevelsOneAndTwo)
{
    display_the_tags = 1;
    Lint_coord start{row_, 0, 1, 0};
    msg_put_warn_new(E_BAD_FLAG, "!c", &start, "s", "z", nullptr);
    // The source layout puts the tag in front of the text, whereas the table layout puts it in
    // parentheses at the end.
    EXPECT_EQ(report(), "      |\n      |int a;\n      |  line 1, s.c\nE_BAD_FLAG, bad flag: z\n");
}

TEST_F(Msgbuf, PragmaRegionsOpenAndClose)
{
    Lint_coord open_at{0, 0, 1, 10}, close_at{0, 0, 9, 50}, inside{0, 1, 2, 20}, after{0, 1, 12, 60};
    // 1 opens a region for the tag and -1 closes it. The region runs from token 10 to 50, so token
    // 20 falls inside and 60 outside.
    ept_processing_errtag("E_BAD_FLAG", 1, open_at);
    ept_processing_errtag("E_BAD_FLAG", -1, close_at);
    ept_processing_errtag("E_NO_SUCH_TAG", 1, open_at);
    msg_put_warn_new(E_BAD_FLAG, "!c", &inside, "s", "in", nullptr);
    msg_put_warn_new(E_BAD_FLAG, "!c", &after, "s", "out", nullptr);
    const auto &list = msg_list();
    ASSERT_EQ(list.size(), 3u);
    // The unknown tag posts its own message at once, so it precedes the two posted by the test.
    EXPECT_EQ(list[0].number, E_BAD_MESSAGE_TAG);
    EXPECT_TRUE(msg_is_suppressed(list[1]));
    EXPECT_FALSE(msg_is_suppressed(list[2]));
}
}
