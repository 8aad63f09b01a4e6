/*
 * Runs expand_word over a table of words: a leading tilde and variable references are replaced,
 * while command substitutions, wildcards and malformed references come back as written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>

#include "rlExpand.h"

TEST(ExpandWord, TildeAndVariablesOnly)
{
    setenv("HOME", "/h/me", 1);
    setenv("RL_X", "a b", 1);
    unsetenv("RL_UNSET");
    const struct {
        const char *in, *out;
    } cases[] = {
        {"~", "/h/me"},
        {"~/ws", "/h/me/ws"},
        {"~no_such_user_here/ws", "~no_such_user_here/ws"},
        {"a~/b", "a~/b"},
        {"$RL_X/w", "a b/w"},
        {"${RL_X}w", "a bw"},
        {"x$RL_UNSET.y", "x.y"},
        {"$(touch x)", "$(touch x)"},
        {"`id`;*", "`id`;*"},
        {"${bad name}", "${bad name}"},
        {"${RL_X", "${RL_X"},
        {"50$", "50$"},
        {"$1", "$1"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand_word(c.in), c.out) << c.in;
    // Root's home differs between systems, so the expected text comes from the password database.
    if (const passwd *root = getpwnam("root")) {
        EXPECT_EQ(expand_word("~root/ws"), std::string(root->pw_dir) + "/ws");
    }
}
