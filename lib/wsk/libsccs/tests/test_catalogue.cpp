// The library's catalogue "libsccs_1" through NLSPATH, with built-in defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "libsccs_cat.h"

class SccsCatalogueTest : public testing::Test {
protected:
    // The catalogue is one object for the whole process, so it is closed here; otherwise a test
    // could get texts from the one an earlier test opened.
    void TearDown() override
    {
        libsccs_fini();
        unsetenv("NLSPATH");
    }
};

TEST_F(SccsCatalogueTest, UnsetNlspath)
{
    unsetenv("NLSPATH");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(libsccs_init());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "libsccs Internal error: Set NLSPATH before opening catalogue file\n");
    // Look-ups work even after a refused init: the text then comes from the built-in default.
    EXPECT_STREQ(libsccs_text(SCCS_SMID_LABEL), "SmID:");
}

TEST_F(SccsCatalogueTest, StagedCatalogueHoldsTheTexts)
{
    const char *stage = std::getenv("FORGEBAY_STAGE");
    ASSERT_NE(stage, nullptr);
    // %N in NLSPATH stands for the catalogue's name, so this path leads to libsccs_1.cat in the
    // staged tree.
    setenv("NLSPATH", (std::string(stage) + "/forgebay/lib/locale/C/LC_MESSAGES/%N.cat").c_str(), 1);
    EXPECT_FALSE(libsccs_init());
    EXPECT_STREQ(libsccs_text(SCCS_NOT_AN_SFILE),
                 "File \"%s\" is probably not an s-file\non line %d expected ^A, but got '%c' (0x%x)");
    EXPECT_STREQ(libsccs_text(SCCS_FAKE_DELTA_COMMENT),
                 "Fake Keystow delta to combine two files with no common deltas\n");
    EXPECT_STREQ(libsccs_text(SCCS_CANNOT_CREATE_LOCK), "SCCS error for file \"%s\" - cannot create lock file (cm4)");
}
