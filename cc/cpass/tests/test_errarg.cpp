// Message arguments made from names and tokens, and the parser's reports.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "err.h"
#include "errarg.h"
#include "opst.h"
#include "sym.h"
#include "trees.h"

namespace {
// Checks the text that message arguments turn into, and the reports the parser prints through
// them. The diagnostics are set up by this initialiser, which runs during the start-up of the
// binary and so before the tests. The comma expression gives the constant a value after the call
// has been made.
const bool set_up = (cpass_diag_setup(), true);
}

TEST(ErrArg, Names)
{
    ASSERT_TRUE(set_up);
    EXPECT_STREQ(err_arg_get_sym(0), "<unnamed>");
    EXPECT_EQ(err_arg_get_ident("x"), "x");
    EXPECT_EQ(err_arg_get_ident("..."), "...");
    // A label-like name starting with a dot is reported as unnamed, while "..." above is kept as
    // it is.
    EXPECT_EQ(err_arg_get_ident(".L12"), "<unnamed>");
    EXPECT_EXIT(err_arg_get_ident(nullptr), testing::ExitedWithCode(10),
                "^internal compiler error: amsg: NULL ident\n$");
}

TEST(ErrArg, TokenTextIsCutAt199)
{
    std::string text(300, 't');
    // The length argument counts as well as the limit: 300 characters are cut to 199, and a length
    // of 2 takes just "ab" from "abc".
    EXPECT_EQ(err_arg_get_token(text.c_str(), text.size()), std::string(199, 't'));
    EXPECT_EQ(err_arg_get_token("abc", 2), "ab");
}

TEST(ErrArg, ParserReports)
{
    // The error count is shared by the whole binary, so the test compares the increase and not the
    // total.
    int before = nerrors;
    testing::internal::CaptureStderr();
    yyerror("syntax error");
    yyerror("yacc stack overflow");
    // Format characters in the message must come out literally, which shows that the text is not
    // used as a format.
    yyerror("%s%n");
    // This call prints nothing and counts no error here, so three reports remain.
    undfmesg();  // the current token is no identifier
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "syntax error before or at: <EOF>\n"
              "yacc stack overflow before or at: <EOF>\n"
              "%s%n before or at: <EOF>\n");
    EXPECT_EQ(nerrors, before + 3);
}

TEST(ErrArg, NodeNames)
{
    mkdope();
    ND1 name = {};
    name.op = NAME;
    name.sym = sy_lookup(st_lookup("x"), 0, 1);
    EXPECT_STREQ(err_arg_get_node(&name), "x");
    name.sym = 0;
    EXPECT_STREQ(err_arg_get_node(&name), "<unnamed>");
    struct Case {
        int op;
        const char *text;
    } cases[] = {{STAR, "STAR"}, {CONV, "CONV"}, {DOT, "."}, {STRCPY, "STRCPY"}, {ASG_PLUS, "+="}};
    // Some operators are shown by their C spelling, such as "." and "+=", and others by the name
    // of the node, such as STAR.
    for (const Case &c : cases) {
        ND1 node = {};
        node.op = c.op;
        EXPECT_STREQ(err_arg_get_node(&node), c.text);
    }
}
