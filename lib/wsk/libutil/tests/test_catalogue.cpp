// A catalogue found through NLSPATH overrides the built-in defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cmdname.h"
#include "libutil_cat.h"
#include "wsk_err.h"
#include "wsk_test_dir.h"

class CatalogueTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The catalogue and the environment outlive each test, so both are reset here; otherwise a
        // later test could read this one's texts.
        libutil_fini();
        unsetenv("NLSPATH");
    }
};

TEST_F(CatalogueTest, UnsetNlspathKeepsDefaults)
{
    unsetenv("NLSPATH");
    testing::internal::CaptureStderr();
    EXPECT_EQ(libutil_init(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Set NLSPATH before opening catalogue file\n");
    EXPECT_FALSE(libutil_catd.is_open());
    EXPECT_STREQ(libutil_text(UTIL_ERROR_CODE_SUFFIX), "  (Error %d)");
}

TEST_F(CatalogueTest, CatalogueOverridesDefault)
{
    Wsk_test_dir tmp("libutil_cat");
    const std::string &dir = tmp.str();
    {
        // The inner scope closes the stream, so the whole source is on disk before gencat reads
        // it. The $quote line makes the double quotes delimiters instead of part of message 16.
        std::ofstream msg(dir + "/libutil_1.msg");
        msg << "$quote \"\n$set 1\n16 \"  (Fehler %d)\"\n";
    }
    std::string cmd = "gencat " + dir + "/libutil_1.cat " + dir + "/libutil_1.msg";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // catopen puts the catalogue's name in place of %N, so libutil_1 resolves to the libutil_1.cat
    // just built.
    setenv("NLSPATH", (dir + "/%N.cat").c_str(), 1);
    ASSERT_EQ(libutil_init(), 0);
    EXPECT_TRUE(libutil_catd.is_open());
    // With no command name recorded, the message starts at its own text, "x", without a "cmd: "
    // prefix.
    wsk_set_full_cmdname(nullptr);
    EXPECT_STREQ(wsk_make_err(WSK_E_LINE_TOO_LONG, 0, "x")->message(), "x  (Fehler 2000)\n");
    // A message the catalogue lacks keeps its default.
    EXPECT_STREQ(libutil_text(UTIL_WARNING_CODE_SUFFIX), "  (Warning %d)\n");
}

TEST_F(CatalogueTest, StagedCatalogueHoldsTheDefaults)
{
    // Needs the staged tree: without this variable the test fails, it is not skipped.
    const char *stage = std::getenv("FORGEBAY_STAGE");
    ASSERT_NE(stage, nullptr);
    setenv("NLSPATH", (std::string(stage) + "/forgebay/lib/locale/C/LC_MESSAGES/%N.cat").c_str(), 1);
    ASSERT_EQ(libutil_init(), 0);
    EXPECT_STREQ(libutil_text(UTIL_SYSTEM_ERROR_SUFFIX), " - %s  (System error %d)\n");
    EXPECT_STREQ(libutil_text(UTIL_COMMAND_NOT_FOUND_ANYWHERE),
                 "Could not find the \"%s\" command.  Executable \"%s\" does not exist.\n"
                 "Also, could not find the command in PATH \"%s\"");
}

TEST_F(CatalogueTest, MissingCatalogueFileGivesDefaults)
{
    setenv("NLSPATH", "/nonexistent/%N.cat", 1);
    // The result is 0 because only an unset NLSPATH counts as failure; the failed catopen just
    // leaves the catalogue closed.
    EXPECT_EQ(libutil_init(), 0);
    EXPECT_FALSE(libutil_catd.is_open());
    EXPECT_STREQ(libutil_text(UTIL_WRITING_FAILED), "Writing to \"%s\" failed");
}
