// What each option letter sets (the state behind the option table), and what it reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "cb_enter.h"
#include "driver.h"
#include "err.h"
#include "options.h"

namespace {
// Runs the set-up during static initialisation, before main starts the tests. The comma operator
// drops the call's result and leaves true.
const bool set_up = (cpass_diag_setup(), true);

// Returns what the option printed to standard error. The option's effect on the globals stays
// after the call, so tests reset what later ones depend on.
std::string run(int letter, const char *arg)
{
    testing::internal::CaptureStderr();
    cpass_option(letter, arg, nullptr);
    return testing::internal::GetCapturedStderr();
}
}

struct LoopCase {
    const char *arg;
    int doit, for_code, while_code;
    const char *message;
};

class LoopOption : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopOption, Codes)
{
    ASSERT_TRUE(set_up);
    sm_do_it_my_way_dammit = 0;
    // No valid code in the cases is 9, so a 9 afterwards means that the option left this loop kind
    // alone.
    sm_for_loop_code = sm_while_loop_code = 9;
    const LoopCase &c = GetParam();
    EXPECT_EQ(run('L', c.arg), c.message);
    EXPECT_EQ(sm_do_it_my_way_dammit, c.doit);
    EXPECT_EQ(sm_for_loop_code, c.for_code);
    EXPECT_EQ(sm_while_loop_code, c.while_code);
}

// Without a comma the code goes to both loop kinds, and with ",f" or ",w" to one. An unknown code
// changes nothing. In "b,x" the code is known but the loop kind isn't: the do-it flag is already
// set when the warning comes, and both codes stay 9.
INSTANTIATE_TEST_SUITE_P(Cpass, LoopOption, testing::Values(
    LoopCase{"b", 1, 1, 1, ""},
    LoopCase{"d,f", 1, 2, 9, ""},
    LoopCase{"t,w", 1, 9, 0, ""},
    LoopCase{"q", 0, 9, 9, "warning: loop code type q?\n"},
    LoopCase{"b,x", 1, 9, 9, "warning: loop type x?\n"},
    LoopCase{"", 0, 9, 9, "warning: loop code type  ?\n"}));

// A malformed value still counts as a maxopt option: it sets the level to 0, with a warning, and
// raises dalign_flag like a valid one.
TEST(Options, MaxoptAlwaysRaisesDalign)
{
    struct { const char *arg; int maxopt; const char *message; } cases[] = {
        {"maxopt=3", 3, ""}, {"maxopt=off", 0, ""}, {"maxopt=7", 0, "warning: bad -maxopt\n"},
        {"maxopt=", 0, "warning: bad -maxopt\n"}, {"maxopt=22", 0, "warning: bad -maxopt\n"}};
    for (const auto &c : cases) {
        // Starting from 5, which no case expects, shows that a bad value really writes 0 and
        // doesn't just leave the old level.
        maxopt = 5;
        int before = dalign_flag;
        EXPECT_EQ(run('x', c.arg), c.message) << c.arg;
        EXPECT_EQ(maxopt, c.maxopt) << c.arg;
        EXPECT_EQ(dalign_flag, before + 1) << c.arg;
    }
    int before = dalign_flag;
    maxopt = 5;
    EXPECT_EQ(run('x', "mfoo"), "");  // first letter matches, the rest not: ignored
    EXPECT_EQ(maxopt, 5);
    EXPECT_EQ(dalign_flag, before);
}

TEST(Options, XLetters)
{
    EXPECT_EQ(run('x', "uc"), "");
    EXPECT_EQ(char_is_signed, 0);
    EXPECT_EQ(run('x', "sc"), "");
    EXPECT_EQ(char_is_signed, 1);
    EXPECT_EQ(run('x', "sfpconst"), "");
    EXPECT_EQ(float_const, 1);
    EXPECT_EQ(run('x', "pGLOB"), "");
    EXPECT_STREQ(da_glob_prefix, "GLOB");
    EXPECT_EQ(globalize_flag, 2);
    // This letter raises both flags by one instead of setting them, so the test compares with the
    // values from before.
    int p = prot_flag, d = dvx_flag;
    EXPECT_EQ(run('x', "P"), "");
    EXPECT_EQ(prot_flag, p + 1);
    EXPECT_EQ(dvx_flag, d + 1);
    prot_flag = 0;
    // The word has to match to its end: one letter too many is ignored without a message, and the
    // flag stays 0.
    EXPECT_EQ(run('x', "intrinsics"), "");
    EXPECT_EQ(intrinsic_flag, 0);
    EXPECT_EQ(run('x', "intrinsic"), "");
    EXPECT_EQ(intrinsic_flag, 1);
    int c = CCflag;
    EXPECT_EQ(run('x', "C99"), "");
    EXPECT_EQ(CCflag, c + 1);
    CCflag = 0;
    EXPECT_EQ(run('x', "Dfoo"), "");  // the preprocessor's
    EXPECT_EQ(run('x', "ldummy"), "");
    EXPECT_EQ(run('x', "e"), "");
    EXPECT_EQ(syntax_only, 1);
    syntax_only = 0;
    EXPECT_EQ(run('x', "z"), "warning: Unknown flag: -xz ?\n");
}

// The order of the cases matters, because an unknown first letter leaves the version as it was:
// "q" still sees the 1 from "t", and "qz" the 9 from "sa". A surplus letter is an error of its
// own, so "sa" sets 9 and counts one error, while "qz" counts two.
TEST(Options, LanguageVersion)
{
    struct { const char *arg; int version; int errors; const char *message; } cases[] = {
        {"a", 2, 0, ""}, {"c", 6, 0, ""}, {"s", 9, 0, ""}, {"t", 1, 0, ""},
        {"q", 1, 1, "unknown language version 'q'\n"},
        {"sa", 9, 1, "language version \"sa\"?\n"},
        {"qz", 9, 2, "unknown language version 'q'\nlanguage version \"qz\"?\n"}};
    for (const auto &c : cases) {
        int before = nerrors;
        EXPECT_EQ(run('X', c.arg), c.message) << c.arg;
        EXPECT_EQ(version, c.version) << c.arg;
        EXPECT_EQ(nerrors - before, c.errors) << c.arg;
    }
    version = 2;
}

TEST(Options, OtherLetters)
{
    EXPECT_EQ(run('O', "4"), "");
    EXPECT_EQ(optimization_level, 4);
    // Text after the digit is ignored without a warning. Only a value without a leading digit
    // falls back to level 2.
    EXPECT_EQ(run('O', "4x"), "");
    EXPECT_EQ(optimization_level, 4);
    EXPECT_EQ(run('O', "x"), "warning: unrecognized -O option value, optimization level 2 assumed\n");
    EXPECT_EQ(optimization_level, 2);
    optimization_level = 0;

    EXPECT_EQ(run('2', "k"), "");
    EXPECT_EQ(picflag, 1);
    EXPECT_EQ(run('2', "K"), "");
    EXPECT_EQ(picflag, 2);
    // An unknown letter is silent and keeps the 2 set just before.
    EXPECT_EQ(run('2', "z"), "");
    EXPECT_EQ(picflag, 2);
    picflag = 0;

    int d = dvx_flag;
    // The letters are taken one by one: q is reported, but the ones before it have taken effect,
    // as the next two checks show.
    EXPECT_EQ(run('d', "gsq"), "warning: -dq?\n");
    EXPECT_EQ(dvx_flag, d + 1);
    EXPECT_EQ(sm_while_loop_code, 2);
    EXPECT_EQ(run('d', "epend"), "");
    dvx_flag = 0;

    EXPECT_EQ(run('1', "Ismxq"), "");
    EXPECT_EQ(ir_debug, 1);
    EXPECT_EQ(s1debug, 1);
    EXPECT_EQ(acceptoldasm, 1);

    EXPECT_EQ(run('e', "l3"), "");
    EXPECT_EQ(errlev, 3);
    EXPECT_EQ(errlev_given, 1);
    errlev = 0;
    errlev_given = 0;
    // Taken before both -e calls below, so the later check for one more error also proves that
    // xplicitpar adds none.
    int before = nerrors;
    EXPECT_EQ(run('e', "l"), "bad -e option\n");
    EXPECT_EQ(run('e', "xplicitpar"), "");
    EXPECT_EQ(explicitpar, 1);
    EXPECT_EQ(nerrors, before + 1);

    EXPECT_EQ(run('f', "d"), "");
    EXPECT_EQ(fdflag, 1);
    EXPECT_EQ(run('f', "param_ir"), "");
    EXPECT_EQ(ir_fparam, 1);

    EXPECT_EQ(run('s', "browse"), "");
    EXPECT_EQ(cb_flag, 1);
    cb_flag = 0;
    EXPECT_EQ(run('s', "promote"), "");
    EXPECT_EQ(float_return_double_flag, 1);

    EXPECT_EQ(run('a', "utopar"), "");
    EXPECT_EQ(autopar, 1);
    // An empty argument is the bare letter, which has a meaning of its own here.
    EXPECT_EQ(run('a', ""), "");
    EXPECT_EQ(err_dump, 1);
    err_dump = 0;

    EXPECT_EQ(run('t', "ransition"), "");
    EXPECT_EQ(transition_flag, 1);
    EXPECT_EQ(run('n', "oglobal"), "");
    EXPECT_EQ(noglobal_flag, 1);
    EXPECT_EQ(run('Q', "y"), "");
    EXPECT_EQ(ident_flag, 1);
    EXPECT_EQ(run('Q', "n"), "");
    EXPECT_EQ(ident_flag, 0);
}

// The arguments are stored in order, and the assembler's name among them also switches the two
// mode variables. These are checked after all three calls, so the test doesn't say which argument
// switched them.
TEST(Options, BackEndArguments)
{
    yargc = 0;
    useQuarn = 0;
    run('y', "-O2");
    run('y', "-asmx");
    run('y', "/path/to/asmx");
    EXPECT_EQ(yargc, 3);
    EXPECT_STREQ(yargv[1], "-asmx");
    EXPECT_EQ(useQuarn, 1);
    EXPECT_EQ(ir_one_pass, 2);
    // Reset because these globals outlive the test.
    useQuarn = 0;
    ir_one_pass = 0;
    yargc = 0;
}

TEST(Options, FwRunsTheSiblingOfThisProgram)
{
    char buf[4096];
    // The function readlink writes no terminating null, so the string below is built from the
    // returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(fw_program_path(), std::string(buf, n) + "egr");
}
