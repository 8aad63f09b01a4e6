// Usage texts of the commands, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "wsk_usage.h"

TEST(Usage, Texts)
{
    struct Case {
        // Each function is paired with its exact text, tabs and newlines included; EXPECT_STREQ
        // compares the characters and not the pointers.
        const char *(*fn)();
        const char *text;
    } cases[] = {
        {wsk_ferryin_usage,
         "[-w child_ws] [-p parent_ws] [-c comment] [-m comment_file]\n\t[[-f flp]...] [-n] [-g] [-q] [-v] [-B] [-C] "
         "[files and dirs]"},
        {wsk_ferryout_usage,
         "[-w child_ws] [-p parent_ws] [-c comment] [-m comment_file]\n\t[[-f flp]...] [-n] [-b] [-g] [-q] [-v] [-B] "
         "[files and dirs]"},
        {wsk_help_usage, "[subcommand ...]"},
        {wsk_resolve_usage, "[-f] [-n] [-w ws]"},
        {wsk_ws_rewind_usage, "[-w ws] [-n] [-q] [-f] [files ...]"},
        {wsk_workspace_usage, "[ws_subcommand ...]"},
        {wsk_keystowtool_usage, ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.fn(), c.text);
}

TEST(Usage, FerryoutDiffersFromFerryinOnlyInBAndC)
{
    std::string in = wsk_ferryin_usage(), out = wsk_ferryout_usage();
    std::string in2 = in;
    // Turns one text into the other. The five characters of " [-C]" go, then " [-b]" is inserted
    // just past the four of "[-n]", so "[-n] [-g]" becomes "[-n] [-b] [-g]". All else must match.
    in2.replace(in2.find(" [-C]"), 5, "");
    in2.replace(in2.find("[-n]") + 4, 0, " [-b]");
    EXPECT_EQ(in2, out);
}
