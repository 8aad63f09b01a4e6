// Subcommand tables: minimum unique prefixes and look-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdname.h"
#include "wsk_cmdvect.h"
#include "wsk_startup.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// A subcommand and the length its shortest unique prefix is expected to have.
struct Named {
    const char *name;
    int minlen;
};

std::vector<Wsk_cmdvect> table_of(const std::vector<Named> &names)
{
    std::vector<Wsk_cmdvect> t;
    // The expected minlen is left out on purpose: each entry starts at 0, so the lengths checked
    // later can only come from the look-up. The entry with the null name ends the table.
    for (const auto &n : names)
        t.push_back({n.name, nullptr, nullptr, 0});
    t.push_back({nullptr, nullptr, nullptr, 0});
    return t;
}

// "ferryin" and "ferryout" share the five letters "ferry", so each needs 6; "ws_rewind" and
// "workspace" share only "w" and need 2.
const std::vector<Named> keystow_names = {{"ferryin", 6}, {"keystowtool", 1}, {"help", 1}, {"ferryout", 6},
                                          {"resolve", 1}, {"ws_rewind", 2},   {"workspace", 2}};
const std::vector<Named> resolve_names = {
    {"accept", 1}, {"commit", 1}, {"diff", 1}, {"edit", 1}, {"weavediff", 1}, {"help", 2}, {"history", 2}, {"list", 1},
    {"names", 1},  {"merge", 2},  {"more", 2}, {"skip", 2}, {"sh", 2},        {"!", 1},    {"quit", 1}};
// "filemv" and "filerm" part after "file", hence 5, while "find" leaves both at its third letter,
// hence 3.
const std::vector<Named> workspace_names = {
    {"access", 1}, {"children", 2}, {"create", 2}, {"delete", 1}, {"filemv", 5}, {"filerm", 5},      {"help", 2},
    {"history", 2}, {"list", 2},    {"locks", 2},  {"move", 1},   {"name", 1},   {"parent", 1}, {"updatenames", 1},
    {"find", 3}};
const std::vector<Named> snapmk_names = {{"create", 1}, {"extract", 1}, {"update", 1}, {"smid", 2},
                                        {"sid", 2},    {"diff", 1},    {"help", 1}};
}

TEST(Cmdvect, MinimumPrefixesOfTheFourTables)
{
    for (const auto *names : {&keystow_names, &resolve_names, &workspace_names, &snapmk_names}) {
        auto table = table_of(*names);
        for (std::size_t i = 0; i < names->size(); ++i) {
            // Looking up the exact name computes every entry up to it and finds it.
            EXPECT_EQ(wsk_cmdvect_find(table.data(), (*names)[i].name), &table[i]) << (*names)[i].name;
        }
        // A separate loop, since the lengths are complete only after the look-up of the last name
        // has passed every entry.
        for (std::size_t i = 0; i < names->size(); ++i)
            EXPECT_EQ(table[i].minlen, (*names)[i].minlen) << (*names)[i].name;
    }
}

struct FindCase {
    const char *word;
    const char *found;  // null: nothing
};

TEST(Cmdvect, WorkspaceWords)
{
    auto table = table_of(workspace_names);
    // A word must reach the minimum length and be a prefix of the name. "fi" fits three names and
    // "file" still two, so neither finds anything, while "filem" settles on "filemv". "filemvx"
    // runs past the name's end. An empty or null word finds nothing.
    const FindCase cases[] = {
        {"f", nullptr},       {"fi", nullptr},        {"fin", "find"},    {"filem", "filemv"},
        {"filemvx", nullptr}, {"filer", "filerm"},    {"file", nullptr},  {"a", "access"},
        {"updatenamesx", nullptr}, {"h", nullptr},    {"hi", "history"},  {"", nullptr},
        {nullptr, nullptr},   {"find", "find"},       {"x", nullptr},
    };
    for (const auto &c : cases) {
        Wsk_cmdvect *e = wsk_cmdvect_find(table.data(), c.word);
        if (c.found) {
            ASSERT_NE(e, nullptr) << c.word;
            EXPECT_STREQ(e->name, c.found) << c.word;
        } else {
            EXPECT_EQ(e, nullptr) << (c.word ? c.word : "(null)");
        }
    }
}

TEST(Cmdvect, SameNameTwiceFirstWins)
{
    // The two equal names do not count against each other: only "cut" limits "copy", which makes
    // the minimum 2. "c" stays ambiguous.
    auto table = table_of({{"copy", 0}, {"copy", 0}, {"cut", 0}});
    Wsk_cmdvect *e = wsk_cmdvect_find(table.data(), "co");
    EXPECT_EQ(e, &table[0]);
    EXPECT_EQ(table[0].minlen, 2);
    EXPECT_EQ(wsk_cmdvect_find(table.data(), "c"), nullptr);
}

TEST(Cmdvect, ANameThatIsAPrefixOfAnotherStillMatchesExactly)
{
    // No length sets "sh" apart from "shell", so only the exact match can find it; "she" no longer
    // fits "sh" and goes to the second entry.
    auto table = table_of({{"sh", 0}, {"shell", 0}});
    EXPECT_EQ(wsk_cmdvect_find(table.data(), "sh"), &table[0]);
    EXPECT_EQ(wsk_cmdvect_find(table.data(), "she"), &table[1]);
}

namespace {
const char *usage_a() { return "[-a]"; }
const char *usage_empty() { return ""; }
const char *usage_null() { return nullptr; }
}

TEST(Cmdvect, HelpLines)
{
    // Only alpha and beta give a help line: an empty usage text still prints the name and a blank,
    // whereas a null text or a null function leaves the entry out.
    Wsk_cmdvect table[] = {{"alpha", nullptr, usage_a, 0},
                           {"beta", nullptr, usage_empty, 0},
                           {"gamma", nullptr, usage_null, 0},
                           {"delta", nullptr, nullptr, 0},
                           {nullptr, nullptr, nullptr, 0}};
    // The directory part must not show up: the lines below begin with "tool".
    wsk_set_full_cmdname("/some/where/tool");
    CaptureStderr();
    wsk_cmdvect_help_all(table);
    // A null entry prints nothing, so the expected output holds the table's two lines alone.
    wsk_cmdvect_help(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "tool alpha [-a]\ntool beta \n");
    CaptureStderr();
    wsk_cmdvect_help_all_nocmd(table);
    EXPECT_EQ(GetCapturedStderr(), "alpha [-a]\nbeta \n");

    // The program context's name comes first.
    char a0[] = "x";
    char *argv[] = {a0, nullptr};
    {
        Wsk_cleanup ctx(1);
        ctx.init("keystow", 1, argv);
        CaptureStderr();
        wsk_cmdvect_help(&table[0]);
        EXPECT_EQ(GetCapturedStderr(), "keystow alpha [-a]\n");
    }
    // The name is shared by the whole process; left set, it would prefix the messages of later
    // tests.
    wsk_set_full_cmdname(nullptr);
}
