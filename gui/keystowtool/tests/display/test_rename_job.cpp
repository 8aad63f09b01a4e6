// The rename job of an in-place rename on a real display, with the staged workspace program:
// the names it takes, its short-name rule and the fields it leaves; the canvas renames its
// own node, so the job leaves it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "ks_canvas.h"
#include "ks_display_test.h"
#include "ks_gui.h"
#include "ks_widgets.h"
#include "ks_ws_commands.h"
#include "ks_ws_run.h"
#include "mgui_util.h"
#include "wsk_startup.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(RenameJob, InPlace)
{
    const Wsk_test_dir tmp("ks_rename", ::testing::TempDir());
    const std::string dir = tmp.str();
    wsk_find_run_dir_init(KS_STAGED_PROGRAM);
    const std::string program = fs::path(KS_STAGED_PROGRAM).parent_path() / "workspace";
    ASSERT_TRUE(ks_run_command({program, "create", dir + "/A"}).succeeded());
    ASSERT_EQ(chdir(dir.c_str()), 0);

    Ks_test_window test;
    ASSERT_TRUE(test.display);
    main_shell_c &window = test.window;
    {
        Wsk_gui gui(&window);
        const Wsk_workspace a((dir + "/A").c_str());
        Wsk_wslist loaded;
        loaded.add_new_copy(&a);
        ASSERT_EQ(gui.load_workspaces(&loaded), 1);
        Widget rename_btn = XtNameToWidget(window.main_shell, "*main_rename_btn");
        ASSERT_TRUE(rename_btn);
        XtCallCallbacks(rename_btn, XmNactivateCallback, nullptr);
        Widget old_field = XtNameToWidget(window.main_shell, "*rename_oldws");
        Widget new_field = XtNameToWidget(window.main_shell, "*rename_newws");
        ASSERT_TRUE(old_field && new_field);

        // Full names: the new text is the new name.
        std::unique_ptr<Wsk_workspace> renamed;
        std::string error;
        Wsk_gui_rename(WSK_RENAME_IN_PLACE, window.main_shell).command(&a, (dir + "/B").c_str(), &renamed, error);
        EXPECT_EQ(error, "");
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->wsname(), dir + "/B");
        EXPECT_TRUE(fs::is_directory(dir + "/B/Keystow_wsdata"));
        EXPECT_FALSE(fs::exists(dir + "/A"));
        EXPECT_EQ(ks_field_text(old_field), dir + "/B");
        EXPECT_EQ(ks_field_text(new_field), "");
        EXPECT_EQ(gui_label_text(window.main_left_label), "A renamed to B");
        EXPECT_NE(gui.canvas()->wsk_find_node(&a), nullptr);

        // Short names: the new text stays in the old name's directory and names no other one.
        gui.canvas()->set_name_style(WSK_CANVAS_SHORT_NAMES);
        const Wsk_workspace b((dir + "/B").c_str());
        Wsk_gui_rename(WSK_RENAME_IN_PLACE, window.main_shell).command(&b, "sub/C", &renamed, error);
        EXPECT_EQ(error, "Workspace renames across directories are not permitted when short names are displayed");
        EXPECT_TRUE(fs::exists(dir + "/B"));
        error.clear();
        Wsk_gui_rename(WSK_RENAME_IN_PLACE, window.main_shell).command(&b, "C", &renamed, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(renamed->wsname(), dir + "/C");
        EXPECT_TRUE(fs::is_directory(dir + "/C/Keystow_wsdata"));
        EXPECT_EQ(gui_label_text(window.main_left_label), "B renamed to C");
    }
}

}  // namespace
