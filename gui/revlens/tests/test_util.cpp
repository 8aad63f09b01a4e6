// Path helpers of the history browser that need no display.
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

#include "rlUtil.h"
#include "wsk_test_dir.h"

namespace {
std::string cwd()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}
}  // namespace

TEST(SetCwd, ChangesTheWorkingDirectoryOrReportsWhyNot)
{
    Wsk_test_dir dir{"revlens_cwd"};
    const std::string before = cwd();
    EXPECT_EQ(set_cwd(""), 0);  // none: nothing changes
    EXPECT_EQ(cwd(), before);
    EXPECT_EQ(set_cwd(dir.path("missing")), -1);
    EXPECT_EQ(cwd(), before);
    EXPECT_EQ(set_cwd(dir.str()), 0);
    EXPECT_EQ(cwd(), dir.str());
    EXPECT_EQ(set_cwd(before), 0);
}
