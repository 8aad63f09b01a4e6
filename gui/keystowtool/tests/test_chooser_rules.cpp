// The Load Workspaces chooser's report line and Name field paths, and the path tests behind
// its workspace marks and directory checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ks_canvas.h"
#include "ks_chooser_rules.h"
#include "ks_gui_util.h"
#include "mnttab.h"
#include "wsk_path.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the text and path rules behind the chooser without opening a display. The first tests
// compare pure functions with tables of inputs and expected strings. The PathTests fixture builds
// a small directory tree for each test, so that workspace marks, directory checks and path
// qualification meet real entries. The automounter test also replaces the mount table source and
// the working directory, both of which are process-wide, and sets them again before it ends.
TEST(ChooserRules, LoadReport)
{
    // Zero counts leave no part in the report. The noun appears in the first part only, and
    // workspaces that were not loaded read "not loaded" when alone but "not found" after another
    // part: {2, 1, 2} gives "2 workspaces loaded, 1 was already loaded, 2 not found".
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
        // Absolute texts stay, "~" becomes the home directory, and the rest is joined to the shown
        // directory. The joined text is not tidied: "ws/.." keeps its dots, and "a b" is one name
        // with a space in it.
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

// Gives each test a fresh tree: "ws" has a metadata directory, "filed" a plain file of that name,
// "plain" no metadata, and "file" is no directory at all.
class PathTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp = std::make_unique<Wsk_test_dir>("kspath", ::testing::TempDir());
        dir = tmp->str();
        fs::create_directories(dir / "ws" / "Keystow_wsdata");
        fs::create_directories(dir / "plain");
        fs::create_directories(dir / "filed");
        std::ofstream(dir / "filed" / "Keystow_wsdata") << "x\n";
        std::ofstream(dir / "file") << "x\n";
    }
    std::unique_ptr<Wsk_test_dir> tmp;
    fs::path dir;
};

// What counts is that the metadata entry exists, whatever its kind; a path that does not exist is
// simply no workspace.
TEST_F(PathTests, IsWorkspace)
{
    EXPECT_TRUE(is_workspace(dir / "ws"));
    EXPECT_TRUE(is_workspace(dir / "filed"));  // a plain file as its metadata entry
    EXPECT_FALSE(is_workspace(dir / "plain"));
    EXPECT_FALSE(is_workspace(dir / "gone"));
}

// is_directory also edits its argument: a trailing slash is dropped even when the answer is false,
// as for "gone/", while "/" stays whole.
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
    // The loop variable is a non-const reference because the call rewrites c.path, which is
    // compared with c.after next.
    for (Case &c : cases) {
        EXPECT_EQ(Wsk_gui_util::is_directory(c.path), c.directory) << c.path;
        EXPECT_EQ(c.path, c.after);
    }
}

// With short names the new text replaces the last component, so "b" for "/w/dir/a" gives
// "/w/dir/b". With full names the text is taken as it stands, even a relative one.
TEST(DragRename, ShortNamesKeepTheDirectory)
{
    const char *refused = "Workspace renames across directories are not permitted when short names are displayed";
    struct Case {
        int style;
        const char *text, *refusal, *full;
    } cases[] = {
        {WSK_CANVAS_SHORT_NAMES, "b", "", "/w/dir/b"},
        {WSK_CANVAS_SHORT_NAMES, "x/b", refused, "/w/dir/x/b"},
        {WSK_CANVAS_FULL_NAMES, "/v/b", "", "/v/b"},
        {WSK_CANVAS_FULL_NAMES, "b", "", "b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ks_drag_rename_refusal(c.style, c.text), c.refusal) << c.text;
        // The full name is computed for a refused text too ("x/b" gives "/w/dir/x/b"), so the
        // refusal has to be asked for separately.
        EXPECT_EQ(ks_drag_rename_full_name(c.style, "/w/dir/a", c.text), c.full) << c.text;
    }
}

TEST_F(PathTests, FullyQualifiedTakesTheDirectoryThroughTheAutomounter)
{
    // DIR as an automounter point: "/./DIR" names it too, "/./DIR/new" does not exist yet.
    const std::string d = dir.string();
    // One line in the format of Linux's mountinfo, with the test directory as an autofs mount
    // point.
    std::ofstream(dir / "mountinfo") << "1 1 0:77 / " << d << " rw - autofs auto.test rw,indirect\n";
    wsk_mnttab_set_source((dir / "mountinfo").c_str());
    // Drops the remembered automounter directories, so that the next lookup works from the source
    // just set.
    wsk_delete_am_dirlist();
    struct Case {
        std::string text, qualified;
    } cases[] = {
        {"", ""},
        {"/./" + d.substr(1) + "/new", d + "/new"},       // only the directory part has to exist
        {"/./" + d.substr(1) + "/plain", d + "/plain"},
        {d + "/plain/x", d + "/plain/x"},                  // already in its own form
        {"/usr/no/such/dir/x", "/usr/no/such/dir/x"},      // no automounter form: the absolute path
        {"/", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Wsk_gui_util::fully_qualified(c.text), c.qualified) << c.text;
    // A relative text is resolved against the working directory. The test then moves to "/", so
    // that the process is not left inside a directory that is about to be removed.
    ASSERT_EQ(chdir(d.c_str()), 0);
    EXPECT_EQ(Wsk_gui_util::fully_qualified("plain/y"), d + "/plain/y");
    ASSERT_EQ(chdir("/"), 0);
    wsk_mnttab_set_source(nullptr);
    wsk_delete_am_dirlist();
}

TEST_F(PathTests, ValidContainingDirectory)
{
    const std::string d = dir.string();
    std::string at_limit = d + "/plain/";
    // Pads the last component until the whole path is exactly WSK_PATH_MAX characters long, the
    // longest still accepted; the prefix itself has to be shorter than that.
    at_limit += std::string(WSK_PATH_MAX - at_limit.size(), 'n');
    // Over the limit with an existing directory part: refused all the same.
    std::string over = at_limit + "n";
    struct Case {
        std::string path;
        int valid, empty;
    } cases[] = {
        {"", 0, 1},
        {d + "/plain/new", 1, 0},
        {d + "/new", 1, 0},
        {d + "/gone/new", 0, 0},
        {d + "/file/new", 0, 0},
        {"/new", 1, 0},
        {at_limit, 1, 0},
        {over, 0, 0},
    };
    for (const Case &c : cases) {
        // Starts at -1, which is neither expected value, so the comparison fails unless the call
        // sets it.
        int empty = -1;
        EXPECT_EQ(Wsk_gui_util::valid_containing_directory(c.path, empty), c.valid) << c.path.size() << " " << c.path;
        EXPECT_EQ(empty, c.empty) << c.path;
    }
}

}  // namespace
