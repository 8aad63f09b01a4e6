// Reporting calls, message switches, tags, the fatal path and the two string builders,
// with the cpass table and default hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cpass_msgs.h"
#include "err.h"
#include "i18n.h"

namespace {
// Forces the table install during static initialisation; SetUp asserts it, which also keeps the
// constant in use.
const bool installed = (cpass_msgs_install(), true);

// SetUp installs file_hook, so the expected messages start with this name.
const char *current_file = "t.c";
const char *file_hook() { return current_file; }

// The diagnostics keep their state in globals, so each test starts by putting hooks, line format,
// switches, tag display, error count and line number back to known values.
class Err : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installed);
        // A fresh diag_hooks also drops the hooks that ProgramHooks installs; only the file name
        // is then replaced.
        diag_hooks h;
        h.current_file = file_hook;
        diag_set_hooks(h);
        error_init2(0, "line %d", nullptr, nullptr, "???");
        // Lifts suppressions left by an earlier test. The %warn item undoes suppress_all_warnings,
        // as the "w|rron=%warn" case below shows.
        msg_switch_parse("rron=%all,%warn");
        display_the_tags = 0;
        nerrors = 0;
        elineno = 3;
    }
};

}

TEST_F(Err, WarningAndErrorForms)
{
    testing::internal::CaptureStderr();
    ac_werr(E_BAD_O_OPT, 0);
    ac_uerr(E_BAD_SMALL_Q_OPT, 0);
    ulerr(9, E_BAD_X_OPT, 'q');
    wflerr(5, "u.c", E_BAD_SMALL_D_OPT, 'z');
    wflerr(0, "", E_BAD_SMALL_D_OPT, 'y');
    werrmsg(E_BAD_O_OPT, "ready %s", "format");
    uerrmsg(E_BAD_O_OPT, "%d%%", 50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\"t.c\", line 3: warning: unrecognized -O option value, optimization level 2 assumed\n"
              "\"t.c\", line 3: bad -Q\n"
              "\"t.c\", line 9: unknown language version 'q'\n"
              "\"u.c\", line 5: warning: -dz?\n"
              "\"t.c\", line 3: warning: -dy?\n"
              "\"t.c\", line 3: warning: ready format\n"
              "\"t.c\", line 3: 50%\n");
    // ac_uerr, ulerr and uerrmsg count as errors; the four warnings do not.
    EXPECT_EQ(nerrors, 3);
}

TEST_F(Err, InputTextIsNeverAFormat)
{
    // The argument is full of conversions and must come out unchanged. If it were used as a
    // format, %n would write through an argument that was never passed.
    testing::internal::CaptureStderr();
    ac_uerr(E_LANG_VER, 0, "%s%n%d");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\"t.c\", line 3: language version \"%s%n%d\"?\n");
}

// One sequence of switches with the state and stderr text expected after it. An item "w" stands
// for a call of suppress_all_warnings, not for a switch string.
struct SwitchCase {
    const char *options;  // applied in order, separated by '|'
    int result;           // of the last msg_switch_parse
    bool o_suppressed;    // warning 35
    bool d_suppressed;    // warning 30
    const char *messages;
};

// Err already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class Switches : public Err, public testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, Apply)
{
    const SwitchCase &c = GetParam();
    testing::internal::CaptureStderr();
    // Neither 0 nor 1, so a sequence without a msg_switch_parse call cannot match an expected
    // result by chance.
    int r = -1;
    std::string all = c.options;
    std::size_t pos = 0;
    // Splits at each bar. For "w|rron=%warn" the first bar is at 1, giving "w", then pos is 2 and
    // the rest is the last item. The <= lets an empty string still count as one item.
    while (pos <= all.size()) {
        std::size_t bar = all.find('|', pos);
        std::string one = all.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        if (one == "w")
            suppress_all_warnings();
        else
            r = msg_switch_parse(one.c_str());
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(warning_msg_suppressed(E_BAD_O_OPT), c.o_suppressed);
    EXPECT_EQ(warning_msg_suppressed(E_BAD_SMALL_D_OPT), c.d_suppressed);
}

// The result is 1 for a switch with "=" after rron or rroff, even when its list is empty or holds
// a bad tag, and 0 for the other forms. Items are split at commas or blanks and applied in order,
// a bad tag costs a warning but not the items after it, and the dashed help form is not taken as a
// tag.
INSTANTIATE_TEST_SUITE_P(Diag, Switches, testing::Values(
    SwitchCase{"rroff=E_BAD_O_OPT", 1, true, false, ""},
    SwitchCase{"rroff=E_BAD_O_OPT,no%E_BAD_SMALL_D_OPT", 1, true, false, ""},
    SwitchCase{"rroff=%all", 1, true, true, ""},
    SwitchCase{"rroff=%all,no%E_BAD_O_OPT", 1, false, true, ""},
    SwitchCase{"rroff=%none", 1, false, false, ""},
    SwitchCase{"rron=%none", 1, true, true, ""},
    SwitchCase{"rroff=%warn", 1, true, true, ""},
    SwitchCase{"w|rron=%warn", 1, false, false, ""},
    SwitchCase{"rroff=E_BAD_O_OPT E_BAD_SMALL_D_OPT", 1, true, true, ""},
    SwitchCase{"rroff=,,", 1, false, false, ""},
    SwitchCase{"rroff=", 1, false, false, ""},
    SwitchCase{"rroff=BOGUS,E_BAD_O_OPT", 1, true, false, "\"t.c\", line 3: warning: bad message tag: BOGUS\n"},
    SwitchCase{"rroff=E-BAD-O-OPT", 1, false, false, "\"t.c\", line 3: warning: bad message tag: E-BAD-O-OPT\n"},
    SwitchCase{"rroff=MESSAGENOZEROISNOTUSED", 1, false, false,
               "\"t.c\", line 3: warning: bad message tag: MESSAGENOZEROISNOTUSED\n"},
    SwitchCase{"rroff", 0, false, false, ""},
    SwitchCase{"rroffE_BAD_O_OPT", 0, false, false, ""},
    SwitchCase{"rrfoo", 0, false, false, ""}));

TEST_F(Err, TagsWithoutTextAreSearchable)
{
    // 467 has no text yet, but -erroff finds its tag.
    EXPECT_EQ(msg_switch_parse("rroff=E_UNRECOGNIZED_PRAGMA_IGNORED"), 1);
    EXPECT_TRUE(warning_msg_suppressed(467));
    // The neighbour 466 stays on, which shows that the switch touched just the one number; the
    // same switch also answers for errors.
    EXPECT_FALSE(error_msg_suppressed(466));
    EXPECT_TRUE(error_msg_suppressed(467));
}

TEST_F(Err, SuppressByNumber)
{
    msg_suppress_by_errnum(1043);
    EXPECT_TRUE(warning_msg_suppressed(1043));
    EXPECT_TRUE(error_msg_suppressed(1043));
    msg_suppress_by_errnum(5000);  // out of range: nothing
    EXPECT_FALSE(warning_msg_suppressed(5000));
}

TEST_F(Err, TagsOnlyOnWarnings)
{
    // The result is 0 although the switch takes effect, so callers cannot read 0 as "unknown
    // switch".
    EXPECT_EQ(msg_switch_parse("rrtags"), 0);
    EXPECT_EQ(display_the_tags, 1);
    testing::internal::CaptureStderr();
    ac_werr(E_BAD_O_OPT, 0);
    ac_uerr(E_BAD_SMALL_Q_OPT, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\"t.c\", line 3: warning: unrecognized -O option value, optimization level 2 assumed (E_BAD_O_OPT)\n"
              "\"t.c\", line 3: bad -Q\n");
    // The text needs 3 + 14 characters and a terminator, 18 in all, so nothing is added rather
    // than a cut tag.
    char buf[16] = "abc";
    display_tag(buf, sizeof buf, E_BAD_O_OPT);  // " (E_BAD_O_OPT)" does not fit
    EXPECT_STREQ(buf, "abc");
    char big[32] = "abc";
    display_tag(big, sizeof big, E_BAD_O_OPT);
    EXPECT_STREQ(big, "abc (E_BAD_O_OPT)");
    testing::internal::CaptureStdout();
    // print_tag goes by the number alone, so it also prints the tag of a message that was reported
    // as an error.
    print_tag(stdout, E_BAD_SMALL_Q_OPT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " (E_BAD_SMALL_Q_OPT)");
    display_the_tags = 0;
    char off[32] = "abc";
    display_tag(off, sizeof off, E_BAD_O_OPT);
    EXPECT_STREQ(off, "abc");
}

// The second argument is 0 to show a message, 1 to suppress it and -1 to return to the command
// line's choice. E_BAD_O_OPT starts suppressed and E_BAD_SMALL_D_OPT starts shown, so each must
// flip and then flip back.
TEST_F(Err, PragmaDefaultRestoresCommandLineState)
{
    msg_switch_parse("rroff=E_BAD_O_OPT");
    processing_errtag("E_BAD_O_OPT", 0);
    processing_errtag("E_BAD_SMALL_D_OPT", 1);
    EXPECT_FALSE(warning_msg_suppressed(E_BAD_O_OPT));
    EXPECT_TRUE(warning_msg_suppressed(E_BAD_SMALL_D_OPT));
    processing_errtag("E_BAD_O_OPT", -1);
    processing_errtag("E_BAD_SMALL_D_OPT", -1);
    EXPECT_TRUE(warning_msg_suppressed(E_BAD_O_OPT));
    EXPECT_FALSE(warning_msg_suppressed(E_BAD_SMALL_D_OPT));
    testing::internal::CaptureStderr();
    processing_errtag("NOPE", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\"t.c\", line 3: warning: bad message tag: NOPE\n");
}

// Each EXPECT_EXIT statement runs in a child process, so the exit and the raised error count do
// not reach this one.
TEST_F(Err, FatalPath)
{
    EXPECT_EXIT(ac_cerror("yargv[] overflowed"), testing::ExitedWithCode(10),
                "^\"t.c\", line 3: internal compiler error: yargv\\[\\] overflowed\n$");
    // The path holds a %d that must be printed as it stands.
    EXPECT_EXIT(ac_cerr(E_CANT_OPEN_IR_FILE, "/x/%d"), testing::ExitedWithCode(10),
                "^\"t.c\", line 3: internal compiler error: cannot open /x/%d\n$");
    // After an error has been counted, the internal error text gives way to "cannot recover from
    // previous errors".
    EXPECT_EXIT((ac_uerr(E_BAD_SMALL_Q_OPT, 0), ac_cerror("x")), testing::ExitedWithCode(10),
                "^\"t.c\", line 3: bad -Q\n\"t.c\", line 3: cannot recover from previous errors\n$");
    // Set in the parent so that the child inherits it; the child then aborts instead of exiting
    // with 10. SetUp does not clear it, so it is cleared by hand below.
    err_dump = 1;
    EXPECT_EXIT(ac_cerror("x"), testing::KilledBySignal(SIGABRT), "internal compiler error: x");
    err_dump = 0;
}

namespace {
int posted_23 = 0;
std::string posted_tags;
void lint_bad_tag(const char *tag) { posted_tags += std::string(tag) + ";"; }
void lint_bad_e() { posted_tags += "32;"; }
void lint_recover() { ++posted_23; }
const char *lint_file() { return ""; }
int lint_line() { return 0; }
// Adds 1 so that status 11 proves the hook ran in place of the normal exit with 10. _Exit does not
// promise to flush streams, hence the explicit fflush.
void lint_exit(int status)
{
    std::fflush(stderr);
    std::_Exit(status + 1);
}
}

TEST_F(Err, ProgramHooks)
{
    diag_hooks h;
    h.bad_tag = lint_bad_tag;
    h.bad_e_option = lint_bad_e;
    h.cannot_recover = lint_recover;
    h.current_file = lint_file;
    h.current_line = lint_line;
    h.early_exit = lint_exit;
    diag_set_hooks(h);
    testing::internal::CaptureStderr();
    EXPECT_EQ(msg_switch_parse("rroff=E_FOO,E_BAD_O_OPT"), 1);
    // Without "=" the string is a bad option, not a bad tag, so the bad_e_option hook runs and
    // appends "32;".
    EXPECT_EQ(msg_switch_parse("rroffE_FOO"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(posted_tags, "E_FOO;32;");
    EXPECT_TRUE(warning_msg_suppressed(E_BAD_O_OPT));
    EXPECT_EXIT(ac_cerror("impossible %d", 4), testing::ExitedWithCode(11),
                "^internal compiler error: impossible 4\n$");
    // With an earlier error the cannot_recover hook takes over the reporting, so stderr stays
    // empty.
    nerrors = 1;
    EXPECT_EXIT((ac_cerror("x"), 0), testing::ExitedWithCode(11), "^$");
}

TEST_F(Err, BufSprintfGrowsAndStopsAt1024)
{
    Err_buf b;
    std::string piece(1023, 'p');
    for (int i = 0; i < 5; ++i)
        buf_sprintf(&b, "%s", piece.c_str());
    buf_sprintf(&b, "%d", 7);
    // 1023 characters is the longest piece one call accepts, but the buffer itself grows: 5 * 1023
    // + 1 = 5116.
    EXPECT_EQ(b.used(), 5 * 1023 + 1u);
    EXPECT_EQ(std::strlen(b.data()), b.used());
    EXPECT_EQ(b.text.back(), '7');
    // One character more than a single call may add, which is fatal.
    std::string too_long(1024, 'q');
    EXPECT_EXIT(buf_sprintf(&b, "%s", too_long.c_str()), testing::ExitedWithCode(10),
                "internal compiler error: string overflow in buf_sprintf\n$");
}

TEST_F(Err, RingStringsAreCutAt127)
{
    str_buf_init();
    str_sprintf("int");
    str_sprintf(" %s", "x");
    EXPECT_STREQ(str_buf_cont(), "int x");
    // Kept to show below that starting a new string does not overwrite the previous one.
    const char *first = str_buf_cont();

    str_buf_init();
    std::string long_text(200, 'a');
    str_sprintf("%s", long_text.c_str());
    std::string cut = str_buf_cont();
    // 200 characters become 124 plus three dots, 127 in all.
    EXPECT_EQ(cut.size(), 127u);
    EXPECT_EQ(cut.substr(124), "...");
    EXPECT_EQ(cut.substr(0, 124), std::string(124, 'a'));
    str_sprintf("more");  // ignored once cut
    EXPECT_EQ(std::string(str_buf_cont()), cut);
    EXPECT_STREQ(first, "int x");  // the earlier string is still there

    // The limit holds for the whole string, not for a piece: 120 + 10 is over 127, so 120 b, 4 c
    // and the dots remain.
    str_buf_init();
    str_sprintf("%s", std::string(120, 'b').c_str());
    str_sprintf("%s", std::string(10, 'c').c_str());
    EXPECT_EQ(std::string(str_buf_cont()), std::string(120, 'b') + "cccc...");
}

// Writes up to 40 strings of 100 characters and takes an address below the first string's as proof
// of the wrap. The letter changes each time, so text left from an earlier string would show.
TEST_F(Err, RingWrapsToItsStart)
{
    const char *start = nullptr;
    bool wrapped = false;
    for (int i = 0; i < 40 && !wrapped; ++i) {
        str_buf_init();
        str_sprintf("%s", std::string(100, 'a' + i % 26).c_str());
        std::string s = str_buf_cont();
        EXPECT_EQ(s, std::string(100, 'a' + i % 26));
        if (!start)
            start = str_buf_cont();
        else if (str_buf_cont() < start)
            wrapped = true;
    }
    EXPECT_TRUE(wrapped);
    // A string that would run past the end moves to the start while it grows.
    for (int i = 0; i < 40; ++i) {
        // 12 pieces of 10 make 120 characters, below the cut at 127. Since the string grows in
        // steps, the ring's end can fall in its middle, and the pieces already written must then
        // move with it.
        str_buf_init();
        for (int k = 0; k < 12; ++k)
            str_sprintf("%s", "0123456789");
        std::string want;
        for (int k = 0; k < 12; ++k)
            want += "0123456789";
        EXPECT_EQ(std::string(str_buf_cont()), want);
    }
}
