// Typed paths made clean and absolute, without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ShellUtil.h"

namespace {
// Takes over a malloc'ed string and frees it once the result has been copied. Null becomes
// "(null)", because a std::string cannot be made from a null pointer.
std::string taken(char *s)
{
    std::unique_ptr<char, decltype(&std::free)> owner(s, std::free);
    return s ? s : "(null)";
}
}

TEST(ShellPaths, NormalizePath)
{
    const std::string pwd = std::filesystem::temp_directory_path() / "shell_paths_pwd";
    std::filesystem::create_directories(pwd + "/b");
    ::setenv("PWD", pwd.c_str(), 1);
    ::setenv("SHELL_PATHS_DIR", "/v", 1);
    ::unsetenv("SHELL_PATHS_NONE");
    const std::string tooLong(1100, 'x');
    struct Case {
        // Relative paths are resolved against PWD, not the process's working directory, which
        // stays elsewhere. An unset variable is kept as typed and then counts as a relative name.
        std::string path, want;
    } cases[] = {{"b/../c", pwd + "/c"},
                 {"/x//y/./z/", "/x/y/z"},
                 {"  $SHELL_PATHS_DIR/w ", "/v/w"},
                 {"$SHELL_PATHS_NONE/w", pwd + "/$SHELL_PATHS_NONE/w"},
                 {tooLong, tooLong}};  // the expansion fails: unchanged
    for (const Case &c : cases)
        EXPECT_EQ(taken(normalizePath(c.path.c_str())), c.want) << c.path;
    std::filesystem::remove_all(pwd);
}

TEST(ShellPaths, NormalizeToAbsPath)
{
    const std::string dir = std::filesystem::temp_directory_path() / "shell_paths";
    std::filesystem::create_directories(dir + "/real");
    // A link left by an interrupted run would make create_directory_symlink throw.
    std::filesystem::remove(dir + "/link");
    std::filesystem::create_directory_symlink(dir + "/real", dir + "/link");
    ::setenv("PWD", dir.c_str(), 1);
    // The link is resolved even though f itself does not exist.
    EXPECT_EQ(taken(normalizeToAbsPath("link/f")), dir + "/real/f");
    EXPECT_EQ(taken(normalizeToAbsPath(nullptr)), "(null)");
    EXPECT_EQ(isDirectory(dir.c_str()), 1);
    EXPECT_EQ(isDirectory((dir + "/none").c_str()), 0);
    EXPECT_EQ(isDirectory(nullptr), 0);
    std::filesystem::remove_all(dir);
}
