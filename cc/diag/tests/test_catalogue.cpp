// The cpass message table, tag look-up, NLSPATH handling and the staged catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "cpass_msgs.h"
#include "i18n.h"

namespace {
// The comma expression runs the install while statics are initialised, so the table is filled
// before a test body starts.
const bool installed = (cpass_msgs_install(), true);
}

TEST(Table, RowsAndTags)
{
    ASSERT_TRUE(installed);
    EXPECT_EQ(cpass_msg_row_count, 1113u);
    EXPECT_EQ(i18n_msg_count(), 1113);
    for (int n = 0; n < 1113; ++n)
        EXPECT_EQ(cpass_msg_rows[n].number, n);
    // Rows 2 to 9 exist but carry neither tag nor text; their look-ups must give empty strings and
    // a null help tag.
    for (int n = 2; n <= 9; ++n) {
        EXPECT_STREQ(get_msg_tag(n), "") << n;
        EXPECT_STREQ(get_msg(n), "") << n;
        EXPECT_EQ(get_help_tag(n), nullptr) << n;
    }
    int tags = 0, helps = 0;
    for (int n = 0; n < 1113; ++n) {
        tags += *get_msg_tag(n) != '\0';
        if (const char *h = get_help_tag(n)) {
            ++helps;
            std::string want = get_msg_tag(n);
            for (char &c : want)
                if (c == '_')
                    c = '-';
            EXPECT_EQ(h, want) << n;
            // find_msg_enum returns the first match, so getting n back also proves that no lower
            // entry has the same help tag. The tag check below does the same for mode 1.
            EXPECT_EQ(find_msg_enum(h, 2), n) << n;
        }
        if (*get_msg_tag(n)) {
            EXPECT_EQ(find_msg_enum(get_msg_tag(n), 1), n) << n;
        }
    }
    // 1113 rows less the eight blank ones, 2 to 9, leaves 1105: each other row has a tag.
    EXPECT_EQ(tags, 1105);
    EXPECT_EQ(helps, 587);
    EXPECT_STREQ(get_msg_tag(1112), "E_BAD_MAXOPT");
    EXPECT_STREQ(get_help_tag(E_CANNOT_RECOVER), "E-CANNOT-RECOVER");
    // Underscores are replaced one by one, so a doubled underscore becomes a doubled dash.
    EXPECT_STREQ(get_help_tag(155), "E-UNDEFINING--STDC--");
    EXPECT_EQ(get_help_tag(E_BAD_O_OPT), nullptr);
    EXPECT_EQ(get_msg_severity(0), 0);
    EXPECT_EQ(get_msg_severity(35), 1);
    EXPECT_STREQ(get_msg(5000), "");
}

// One look-up and its expected number, where 0 stands for not found.
struct FindCase {
    const char *name;
    int mode;
    int number;
};

class Find : public testing::TestWithParam<FindCase> {};

TEST_P(Find, Number)
{
    EXPECT_EQ(find_msg_enum(GetParam().name, GetParam().mode), GetParam().number);
}

// Matching is exact: the case counts, mode 1 wants underscores and mode 2 wants dashes, and a mode
// other than 1 or 2 finds nothing.
INSTANTIATE_TEST_SUITE_P(Diag, Find, testing::Values(
    FindCase{"E_BAD_O_OPT", 1, 35},
    FindCase{"E_CANNOT_RECOVER", 1, 23},
    FindCase{"E-CANNOT-RECOVER", 2, 23},
    FindCase{"E_CANNOT_RECOVER", 2, 0},
    FindCase{"E-BAD-O-OPT", 2, 0},  // 35 has no help tag
    FindCase{"E_BAD_MAXOPT", 1, 1112},
    FindCase{"E_IGNORE_MALFORMED_PRAGMA_OPT", 1, 1111},
    FindCase{"ERROR_LINE_SEP", 1, 10},
    FindCase{"E_BAD_O_OPT", 3, 0},
    FindCase{"", 1, 0},
    FindCase{"e_bad_o_opt", 1, 0}));

TEST(Table, DefaultTextsWithBlanksAndQuotes)
{
    EXPECT_STREQ(get_msg(68), "cannot open ");
    EXPECT_STREQ(get_msg(E_LANG_VER), "language version \"%s\"?");
    EXPECT_STREQ(get_msg(M_CATALOG_INSTALLED), "Message catalog %s/%s installed.\n");
    EXPECT_STREQ(get_msg(SPACE_LEFT_PAREN), " (");
}

class Nlspath : public testing::Test {
protected:
    // i18n_fini comes first because it writes the saved NLSPATH back; unsetting the variable
    // before it would leave that value for the next test.
    void TearDown() override
    {
        i18n_fini();
        unsetenv("NLSPATH");
    }
};

TEST_F(Nlspath, ExtendedAndRestored)
{
    unsetenv("NLSPATH");
    i18n_setnlspath("/r");
    const std::string own = "/r/../lib/locale/%L/LC_MESSAGES/%N.cat:/r/../lib/locale/C/LC_MESSAGES/%N.cat:"
                            "/r/../../lib/locale/%L/LC_MESSAGES/%N.cat:/r/../../lib/locale/C/LC_MESSAGES/%N.cat";
    EXPECT_EQ(std::getenv("NLSPATH"), own);
    i18n_fini();
    EXPECT_STREQ(std::getenv("NLSPATH"), "");

    setenv("NLSPATH", "/user/%N", 1);
    i18n_setnlspath("/r");
    EXPECT_EQ(std::getenv("NLSPATH"), "/user/%N:" + own);
    i18n_fini();
    EXPECT_STREQ(std::getenv("NLSPATH"), "/user/%N");

    // The directory goes into four path elements, so the value passes 12000 characters and would
    // show a fixed-size buffer.
    std::string longdir(3000, 'd');
    i18n_setnlspath(longdir.c_str());
    EXPECT_GT(std::strlen(std::getenv("NLSPATH")), 6000u);
}

TEST_F(Nlspath, StagedCatalogueHoldsEveryText)
{
    const char *stage = std::getenv("FORGEBAY_STAGE");
    if (!stage)
        GTEST_SKIP() << "FORGEBAY_STAGE not set";
    // %L is taken from LANG, so the caller's language must not choose the directory.
    unsetenv("LANG");
    std::string rundir = std::string(stage) + "/forgebay/bin";
    unsetenv("NLSPATH");
    i18n_init(rundir.c_str());
    // Stops here on failure, since the loop below reads from this descriptor directly.
    ASSERT_NE(get_catd(), reinterpret_cast<nl_catd>(-1));
    int texts = 0;
    for (std::size_t i = 0; i < cpass_msg_row_count; ++i) {
        const cpass_msg_row &r = cpass_msg_rows[i];
        if (!*r.text || r.number == 0)  // glibc keeps no message 0; it is never reported
            continue;
        ++texts;
        // Read from the catalogue itself: a different fallback shows a missing entry.
        EXPECT_STREQ(catgets(get_catd(), 1, r.number, "<missing>"), r.text) << r.number;
    }
    // Keeps the test from passing when the loop has skipped nearly all rows.
    EXPECT_GT(texts, 40);
    // Row 5 has no text, so the catalogue has no message for it and the fallback comes back.
    EXPECT_STREQ(catgets(get_catd(), 1, 5, "<missing>"), "<missing>");
}

TEST_F(Nlspath, MissingCatalogueKeepsDefaults)
{
    unsetenv("NLSPATH");
    i18n_init("/nonexistent");
    EXPECT_EQ(get_catd(), reinterpret_cast<nl_catd>(-1));
    EXPECT_STREQ(get_msg(E_BAD_O_OPT), "unrecognized -O option value, optimization level 2 assumed");
}
