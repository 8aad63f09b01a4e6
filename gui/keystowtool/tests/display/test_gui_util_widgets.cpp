// The text field and list operations of the configuring GUI's helpers on a real display.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "ks_gui_util.h"
#include "ks_widgets.h"
#include "main_shell.h"
#include "mgui_util.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the text field, list and button helpers of Wsk_gui_util against live Motif widgets and
// reads each result back from the widget. The suite set-up builds one shell holding a text field,
// a list and a push button, kept in static members, so the cases share these widgets and each
// first sets the contents it depends on. Before each case a fresh directory gets one workspace
// with a conflicts file and one without, and becomes the current directory so that relative names
// resolve there.
class Widgets : public ::testing::Test {
protected:
    // One display for all the cases: Motif keeps per-display caches.
    static void SetUpTestSuite()
    {
        XtToolkitInitialize();
        XtAppContext app = XtCreateApplicationContext();
        int argc = 1;
        char name[] = "keystowtool";
        char *argv[] = {name, nullptr};
        Display *display = XtOpenDisplay(app, nullptr, name, "KsUtilTest", nullptr, 0, &argc, argv);
        ASSERT_TRUE(display);
        Widget shell = XtVaAppCreateShell(name, "KsUtilTest", applicationShellWidgetClass, display, nullptr);
        Widget column = XtVaCreateManagedWidget("column", xmRowColumnWidgetClass, shell, nullptr);
        field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, column, nullptr);
        list = XtVaCreateManagedWidget("list", xmListWidgetClass, column, nullptr);
        button = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, column, nullptr);
        XtRealizeWidget(shell);
    }
    void SetUp() override
    {
        // A failed assertion in SetUpTestSuite only leaves that function, before field is
        // assigned. A null field here therefore means no display, and the case stops before it
        // touches a widget.
        ASSERT_TRUE(field);
        tmp = std::make_unique<Wsk_test_dir>("kswidgets", ::testing::TempDir());
        dir = tmp->str();
        fs::create_directories(dir / "conflicted" / "Keystow_wsdata");
        fs::create_directories(dir / "clean" / "Keystow_wsdata");
        // The names stand out of alphabetical order, so that ConflictsList can tell rows kept in
        // file order from sorted ones.
        std::ofstream(dir / "conflicted" / "Keystow_wsdata" / "conflicts") << "VERSION 1\nsrc/b.c\nsrc/a.c\n";
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        // Step out before the directory's owner is released, so that the process does not stay in
        // a directory that may go away.
        ASSERT_EQ(chdir("/"), 0);
        tmp.reset();
    }

    static std::vector<std::string> items()
    {
        int count = 0;
        XmStringTable table = nullptr;
        // XmNitems yields the list's own table, not a copy: it must not be freed here, and the
        // texts are copied out before the list can change.
        XtVaGetValues(list, XmNitemCount, &count, XmNitems, &table, nullptr);
        std::vector<std::string> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(gui_xmstring_text(table[i]));
        return rows;
    }
    static int selected_count()
    {
        int count = 0;
        XtVaGetValues(list, XmNselectedItemCount, &count, nullptr);
        return count;
    }

    static inline Widget field = nullptr, list = nullptr, button = nullptr;
    std::unique_ptr<Wsk_test_dir> tmp;
    fs::path dir;
};

TEST_F(Widgets, FullyQualifyTextfield)
{
    // The temporary directory may be reached through a symbolic link; the expected names start
    // with its resolved form.
    const std::string d = fs::canonical(dir).string();
    struct Case {
        std::string typed, shown;
        int result;
    } cases[] = {
        {"", "", 0},
        {"   ", "   ", 0},
        {"clean", d + "/clean", 1},
        {"  clean/new", d + "/clean/new", 1},
        {"/", "/", 1},
    };
    for (const Case &c : cases) {
        ks_set_field(field, c.typed);
        // The preset value proves that the helper writes the output text even when it returns 0.
        // For a field of three blanks the field keeps its blanks, the result is 0 and text goes
        // from "stale" to empty.
        std::string text = "stale";
        EXPECT_EQ(Wsk_gui_util::fully_qualify_textfield(field, &text), c.result) << c.typed;
        EXPECT_EQ(ks_field_text(field), c.shown) << c.typed;
        EXPECT_EQ(text, c.result ? c.shown : "") << c.typed;
    }
    // Each name is qualified on its own and followed by one blank, so the expected text ends in a
    // blank as well.
    ks_set_field(field, "clean conflicted");
    EXPECT_EQ(Wsk_gui_util::fully_qualify_list_textfield(field), 1);
    EXPECT_EQ(ks_field_text(field), d + "/clean " + d + "/conflicted ");
    ks_set_field(field, "");
    EXPECT_EQ(Wsk_gui_util::fully_qualify_list_textfield(field), 0);
}

TEST_F(Widgets, SetTextfieldFromEnvvar)
{
    const std::string d = fs::canonical(dir).string();
    // The value is a relative name, so the expected text also shows that it is made absolute on
    // its way into the field.
    setenv("KS_TEST_WS", "clean", 1);
    unsetenv("KS_TEST_UNSET");
    struct Case {
        std::string before;
        const char *variable;
        bool force;
        int result;
        std::string after;
    } cases[] = {
        {"", "KS_TEST_WS", false, 1, d + "/clean"},
        {"/kept", "KS_TEST_WS", false, 0, "/kept"},
        {"/kept", "KS_TEST_WS", true, 1, d + "/clean"},
        {"", "KS_TEST_UNSET", true, 0, ""},
        {"/kept", "KS_TEST_UNSET", true, 0, "/kept"},
    };
    for (const Case &c : cases) {
        ks_set_field(field, c.before);
        // A filled field is replaced only with force: "/kept" stays and gives 0 without it, and
        // becomes the clean workspace's path with it. An unset variable leaves the field alone
        // even with force.
        EXPECT_EQ(Wsk_gui_util::set_textfield_from_envvar(field, c.variable, c.force), c.result) << c.before;
        EXPECT_EQ(ks_field_text(field), c.after) << c.before << " " << c.variable;
    }
}

TEST_F(Widgets, SetTextField)
{
    Wsk_gui_util::set_text_field(field, "/a/ws");
    EXPECT_EQ(ks_field_text(field), "/a/ws");
    Wsk_gui_util::set_text_field(field, nullptr);
    EXPECT_EQ(ks_field_text(field), "");
}

TEST_F(Widgets, ConflictsList)
{
    ks_list_set_items(list, {"earlier"});
    // Without conflicts the list keeps what it showed.
    EXPECT_EQ(Wsk_gui_util::set_conflicts_list_from_ws_dir(list, (dir / "clean").string()), 0);
    EXPECT_EQ(items(), std::vector<std::string>{"earlier"});
    EXPECT_EQ(Wsk_gui_util::set_conflicts_list_from_ws_dir(list, ""), 0);
    EXPECT_EQ(items(), std::vector<std::string>{"earlier"});

    // Select the row that is about to be replaced; otherwise the check for no selected rows below
    // would hold without proving anything.
    XmListSelectPos(list, 1, False);
    EXPECT_EQ(Wsk_gui_util::set_conflicts_list_from_ws_dir(list, (dir / "conflicted").string()), 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"src/b.c", "src/a.c"}));  // file order
    EXPECT_EQ(selected_count(), 0);

    Wsk_gui_util::scroll_list_remove_all_items(list);
    EXPECT_TRUE(items().empty());
    Wsk_gui_util::scroll_list_remove_all_items(nullptr);
}

TEST_F(Widgets, IsAbortButton)
{
    struct Case {
        const char *label;
        bool abort;
    } cases[] = {{"Stop", true}, {"Ferryin", false}, {"Stop ", false}};
    for (const Case &c : cases) {
        // The whole label has to match: "Stop" followed by a blank does not count as the abort
        // button.
        ks_set_label(button, c.label);
        EXPECT_EQ(Wsk_gui_util::is_abort_button(button), c.abort) << c.label;
    }
}

}  // namespace
