// The ". . ." chooser in directory mode on a real display: what a typed name writes into the
// target field.
#include <gtest/gtest.h>

#include <Xm/TextF.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "ks_display_test.h"
#include "ks_dotdot.h"
#include "wsk_startup.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

std::string field_text(Widget w)
{
    char *t = XmTextFieldGetString(w);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

TEST(DotDotChooser, DirectoryModeWritesTypedNamesAbsolute)
{
    const Wsk_test_dir tmp("ks_dotdot", ::testing::TempDir());
    const std::string dir = tmp.str();
    fs::create_directories(dir + "/D/Keystow_wsdata");
    wsk_find_run_dir_init(KS_STAGED_PROGRAM);

    Ks_test_window test;
    ASSERT_TRUE(test.display);
    main_shell_c &window = test.window;
    Widget target = XtVaCreateManagedWidget("target", xmTextFieldWidgetClass, window.main_form, nullptr);
    {
        dotdot_chooser chooser(window.main_draw, target, dotdot_chooser::directory_mode);
        chooser.chooser_show_directory(dir.c_str());
        ASSERT_EQ(chooser.currentDirectory(), dir);
        const struct {
            const char *typed;
            std::string written;
        } cases[] = {
            {"new-ws", dir + "/new-ws"},  // not there yet: made absolute
            {"D/", dir + "/D"},           // a workspace is a directory like any other here
            {"new/", dir + "/new"},       // one trailing slash dropped
            {"D//", dir + "/D"},          // and is_directory drops one more
            {"new//", dir + "/new"},
            {"~/x", std::string(getpwuid(getuid())->pw_dir) + "/x"},  // the password entry's home
        };
        for (const auto &c : cases) {
            chooser.dialog.setDirNameText(c.typed);
            chooser.choose_workspace();
            EXPECT_EQ(field_text(target), c.written) << c.typed;
        }
    }
}

}  // namespace
