/*
 * Checks the run directory getters in both states of the process: before initFindRunDirectory,
 * when each ends the program with status 1, and after it. That state is global and not reset here,
 * so the death test has to run first; googletest arranges this for suites whose names end in
 * DeathTest.
 */
#include <gtest/gtest.h>

#include <errno.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "rundir.h"

// Each getter before initFindRunDirectory ends the program with its own message.
TEST(RunDirectoryDeathTest, GettersNeedInitialisation)
{
    const std::pair<const char *(*)(), const char *> getters[] = {
        {getRunDirectory, "getRunDirectory"},
        {getPrivateLocaleDirectory, "getPrivateLocaleDirectory"},
        {getPublicLocaleDirectory, "getPublicLocaleDirectory"},
        {getCurDirectory, "getCurDirectory"},
        {getCommandName, "getCommandName"},
    };
    // Each getter runs in a child process, so its exit does not end the test. The message is a
    // regular expression, hence the escaped parentheses.
    for (const auto &[getter, name] : getters)
        EXPECT_EXIT(getter(), testing::ExitedWithCode(1),
                    std::string("internal error: ") + name +
                        "\\(\\) called without initFindRunDirectory\\(\\) being called first")
            << name;
}

TEST(RunDirectory, LocaleDirectoriesAndCommandName)
{
    // This test's own program, named through "." and ".." components.
    std::string self = program_invocation_name;
    std::string dir = self.substr(0, self.rfind('/'));
    std::string base = self.substr(self.rfind('/') + 1);
    // For /x/tests/t this gives /x/tests/./../tests/t, the same file.
    std::string odd = dir + "/./../" + dir.substr(dir.rfind('/') + 1) + "/" + base;
    std::setlocale(LC_ALL, "C.UTF-8");
    initFindRunDirectory(odd.c_str());
    EXPECT_EQ(std::string(getCommandName()), base);
    const std::string run = getRunDirectory();
    // The codeset is dropped: C.UTF-8 gives the directory C.
    EXPECT_EQ(std::string(getPrivateLocaleDirectory()), run + "/../lib/locale/C");
    EXPECT_EQ(std::string(getPublicLocaleDirectory()), run + "/../../lib/locale/C");
    // Kept on later calls, whatever the locale is then.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(std::string(getPrivateLocaleDirectory()), run + "/../lib/locale/C");
    setCurDirectory("/somewhere");
    EXPECT_EQ(std::string(getCurDirectory()), "/somewhere");
}
