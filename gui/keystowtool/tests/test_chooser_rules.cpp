// The Load Workspaces chooser's report line and Name field paths, and the path tests behind
// its workspace marks and directory checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "ks_chooser_rules.h"
#include "ks_gui_util.h"

namespace {

namespace fs = std::filesystem;

TEST(ChooserRules, LoadReport)
{
    struct Case {
        int loaded, already, not_loaded;
        const char *report;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, "1 workspace loaded"},
        {2, 0, 0, "2 workspaces loaded"},
        {0, 1, 0, "1 workspace was already loaded"},
        {0, 2, 0, "2 workspaces were already loaded"},
        {0, 0, 1, "1 workspace not loaded"},
        {0, 0, 2, "2 workspaces not loaded"},
        {1, 1, 0, "1 workspace loaded, 1 was already loaded"},
        {2, 2, 0, "2 workspaces loaded, 2 were already loaded"},
        {1, 0, 1, "1 workspace loaded, 1 not found"},
        {0, 2, 2, "2 workspaces were already loaded, 2 not found"},
        {2, 1, 2, "2 workspaces loaded, 1 was already loaded, 2 not found"},
        {1, 2, 1, "1 workspace loaded, 2 were already loaded, 1 not found"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ks_load_report(c.loaded, c.already, c.not_loaded), c.report)
            << c.loaded << " " << c.already << " " << c.not_loaded;
}

TEST(ChooserRules, NameFieldPath)
{
    const std::string home = getpwuid(getuid())->pw_dir;
    struct Case {
        std::string text, path;
    } cases[] = {
        {"/abs/ws", "/abs/ws"},
        {"/", "/"},
        {"~", home},
        {"~/ws", home + "/ws"},
        {"ws", "/shown/dir/ws"},
        {"ws/..", "/shown/dir/ws/.."},
        {"a b", "/shown/dir/a b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ks_name_field_path(c.text, "/shown/dir"), c.path) << c.text;
}

class PathTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kspathXXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directories(dir / "ws" / "Keystow_wsdata");
        fs::create_directories(dir / "plain");
        fs::create_directories(dir / "filed");
        std::ofstream(dir / "filed" / "Keystow_wsdata") << "x\n";
        std::ofstream(dir / "file") << "x\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PathTests, IsWorkspace)
{
    EXPECT_TRUE(is_workspace(dir / "ws"));
    EXPECT_TRUE(is_workspace(dir / "filed"));  // a plain file as its metadata entry
    EXPECT_FALSE(is_workspace(dir / "plain"));
    EXPECT_FALSE(is_workspace(dir / "gone"));
}

TEST_F(PathTests, IsDirectory)
{
    struct Case {
        std::string path, after;
        bool directory;
    } cases[] = {
        {"", "", false},
        {"/", "/", true},
        {dir / "plain/", dir / "plain", true},
        {dir / "ws" / "..", dir / "ws" / "..", true},
        {dir / "file", dir / "file", false},
        {dir / "gone/", dir / "gone", false},
    };
    for (Case &c : cases) {
        EXPECT_EQ(Wsk_gui_util::is_directory(c.path), c.directory) << c.path;
        EXPECT_EQ(c.path, c.after);
    }
}

}  // namespace
