// Option words and what they set.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpass_msgs.h"
#include "lint_test_env.h"

namespace {
// Each test feeds a command line to lint_read_options and checks the global settings it leaves:
// lint_opts, msg_settings, the letter flags and the suppressed message numbers. Because these are
// shared and add up over calls, a test that reads more than one command line calls SetUp again in
// between.
class Options : public LintTest {
protected:
    void read(std::initializer_list<const char *> words)
    {
        args_.assign(1, "lintpass");
        args_.insert(args_.end(), words.begin(), words.end());
        std::vector<char *> argv;
        // Pointers are taken only once args_ is complete, since growing it could move the strings.
        // As a member it also keeps them alive after the call, until the next read.
        for (std::string &a : args_)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        lint_read_options(static_cast<int>(args_.size()), argv.data());
    }
    std::vector<std::string> args_;
};

TEST_F(Options, SuppressingOptions)
{
    struct Case {
        const char *option;
        std::vector<int> suppressed;
    };
    const std::vector<Case> cases = {
        {"-m", {E_GLOBAL_COULD_BE_STATIC}},
        {"-u", {E_NAME_USED_NOT_DEF, E_NAME_DEF_NOT_USED}},
        {"-x", {E_NAME_DECL_NOT_USED_DEF}},
        {"-erroff=E_BAD_FLAG,E_OPEN_F", {E_BAD_FLAG, E_OPEN_F}},
    };
    const std::vector<int> watched = {E_GLOBAL_COULD_BE_STATIC, E_NAME_USED_NOT_DEF, E_NAME_DEF_NOT_USED,
                                      E_NAME_DECL_NOT_USED_DEF, E_BAD_FLAG, E_OPEN_F};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        SetUp();
        read({c.option});
        for (int n : watched) {
            // Watched numbers that the case does not list must stay unsuppressed.
            bool expected = std::find(c.suppressed.begin(), c.suppressed.end(), n) != c.suppressed.end();
            EXPECT_EQ(warning_msg_suppressed(n), expected) << n;
        }
    }
    SetUp();
    // Words act from left to right, so -erron takes one message back out of %all.
    read({"-erroff=%all", "-erron=E_BAD_FLAG"});
    EXPECT_FALSE(warning_msg_suppressed(E_BAD_FLAG));
    EXPECT_TRUE(warning_msg_suppressed(E_OPEN_F));
}

TEST_F(Options, LibraryOutputSkipsLibraries)
{
    // -NL marks the inputs after it as libraries, so b.ln and c.ln are both dropped once -o is
    // given, even though -o follows b.ln.
    read({"a.ln", "-NL", "b.ln", "-o", "lib.ln", "c.ln"});
    ASSERT_EQ(lint_opts.inputs.size(), 1u);
    EXPECT_EQ(lint_opts.inputs[0].name, "a.ln");
    EXPECT_STREQ(lint_opts.library, "lib.ln");
    for (int n : {E_NAME_DECL_NOT_USED_DEF, E_GLOBAL_COULD_BE_STATIC, E_NAME_USED_NOT_DEF,
                  E_NAME_DEF_NOT_USED, E_ENUM_UNUSE, E_TYPEDEF_UNUSE})
        EXPECT_TRUE(warning_msg_suppressed(n)) << n;
    SetUp();
    read({"a.ln", "-NL", "b.ln"});
    ASSERT_EQ(lint_opts.inputs.size(), 2u);
    EXPECT_TRUE(lint_opts.inputs[1].library);
}

TEST_F(Options, SubOptionsAndFlags)
{
    read({"-Nv3", "-Nv5", "-Nv0", "-Npml", "-Nplx", "-Nu", "-Nu", "-Nzuc", "-Narch=v9x", "-NS",
          "-NI", "-Xab", "-F", "-k", "-NM", "-Nd"});
    // The 3 of -Nv3 survives the later -Nv5 and -Nv0.
    EXPECT_EQ((lint_opts.cl_opt[0] >> 2) & 7, 3);
    EXPECT_EQ(msg_settings.msg_print_level, 0);
    EXPECT_EQ(msg_settings.msg_warn_to_err, 2);
    EXPECT_EQ(lint_opts.char_is_signed, 0);
    EXPECT_EQ(lint_opts.v9_flag, 1);
    EXPECT_EQ(ln_flag('S'), 1);
    EXPECT_EQ(ln_flag('P'), 1);
    EXPECT_EQ(ln_flag('k'), 1);
    EXPECT_TRUE(msg_settings.full_names);
    EXPECT_EQ(lint_opts.version, 2);
    EXPECT_EQ(lint_opts.cl_opt[1], 0x3);
    SetUp();
    read({"-Npe", "-Npmz"});
    EXPECT_EQ(msg_settings.msg_print_level, 2);
    EXPECT_FALSE(msg_settings.msg_position_suppress);
}
}
