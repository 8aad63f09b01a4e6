// List, menu and resource utilities on a real display.
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/Xresource.h>
#include <Xm/BulletinB.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "HelpCascadeButton.h"
#include "forgebay_config.h"
#include "mgui_dialogs.h"
#include "mgui_resources.h"
#include "mgui_util.h"
#include "mgui_xargs.h"
#include "wsk_startup.h"

namespace {
// Checks the list, menu, colour, resource and prompt helpers against live Motif widgets, so a
// reachable X display is required. The suite opens one application shell with a row column inside
// it, and the tests share both. Each fixture test gets a fresh list widget that is destroyed
// afterwards, while the kept command-line words and the resource database outlast a single test.
// The last test stands outside the fixture and works on the environment variable for resource
// files.
class Display_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setlocale(LC_ALL, "C");
        // The toolkit edits the count and the vector in place, hence writable storage rather than
        // literals.
        static int argc = 1;
        static char name[] = "mguitest";
        static char *argv[] = {name, nullptr};
        shell = XtOpenApplication(&app, "MguiTest", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                  nullptr, 0);
        box = XtVaCreateManagedWidget("box", xmRowColumnWidgetClass, shell, nullptr);
        XtRealizeWidget(shell);
    }
    void SetUp() override { list = XtVaCreateManagedWidget("list", xmListWidgetClass, box, nullptr); }
    void TearDown() override { XtDestroyWidget(list); }

    void fill(const std::vector<std::string> &items)
    {
        for (const auto &i : items)
            Gui_scrolling_list(list).add_item(i.c_str(), 0);
    }
    std::vector<std::string> items() const
    {
        XmStringTable table = nullptr;
        int count = 0;
        // Motif returns the widget's own item table here, not a copy, so it must not be freed and
        // is read before the list changes again.
        XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(gui_xmstring_text(table[i]));
        return out;
    }
    void select(std::initializer_list<int> positions)
    {
        // Under the single and browse policies, selecting one position drops the previous one;
        // multiple select lets the positions add up. False keeps the selection callbacks from
        // running.
        XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
        for (int p : positions)
            XmListSelectPos(list, p, False);
    }

    static inline XtAppContext app;
    static inline Widget shell, box;
    Widget list = nullptr;
};

using Strings = std::vector<std::string>;
}

TEST_F(Display_test, AlphabeticalInsertReplacesInPlace)
{
    // The inserts cover an empty list, then the front (c), the end (x) and the middle (f). The
    // second round reuses the names m and c, so the count must stay at four.
    Wsk_mgui_util::add_to_list_alphabetical(list, "m=1", "m");
    EXPECT_EQ(items(), Strings{"m=1"});
    Wsk_mgui_util::add_to_list_alphabetical(list, "c=2", "c");
    Wsk_mgui_util::add_to_list_alphabetical(list, "x=3", "x");
    Wsk_mgui_util::add_to_list_alphabetical(list, "f=4", "f");
    EXPECT_EQ(items(), (Strings{"c=2", "f=4", "m=1", "x=3"}));
    Wsk_mgui_util::add_to_list_alphabetical(list, "m=new", "m");
    Wsk_mgui_util::add_to_list_alphabetical(list, "c=new", "c");
    EXPECT_EQ(items(), (Strings{"c=new", "f=4", "m=new", "x=3"}));
}

TEST_F(Display_test, DeleteSelected)
{
    fill({"a", "b", "c", "d", "e"});
    EXPECT_EQ(Wsk_mgui_util::delete_selected_from_list(list), 0);
    // Positions 2 and 4 are b and d. Removing b first would move d to position 3, so this catches
    // a deletion that works with stale positions.
    select({4, 2});
    EXPECT_EQ(Wsk_mgui_util::delete_selected_from_list(list), 2);
    EXPECT_EQ(items(), (Strings{"a", "c", "e"}));
}

TEST_F(Display_test, ScrollingList)
{
    Gui_scrolling_list l(list);
    // A null text must add nothing; an extra entry would shift the positions expected below.
    l.add_item(nullptr, 1);
    fill({"a", "b", "c"});
    // With nothing selected, the first and last selection fall back to the ends of the list, here
    // 1 and 3.
    EXPECT_EQ(l.find_first_selection(), 1);
    EXPECT_EQ(l.find_last_selection(), 3);
    select({2});
    EXPECT_TRUE(l.member_of("c", 0));
    EXPECT_FALSE(l.member_of("c", 1));
    EXPECT_TRUE(l.member_of("b", 1));
    // The selection has to stay on b: "before" pushes it from position 2 to 3, and "after" then
    // lands at 4.
    l.insert_near_selection("before", GUI_BEFORE_SELECTION);
    l.insert_near_selection("after", GUI_AFTER_SELECTION);
    EXPECT_EQ(items(), (Strings{"a", "before", "b", "after", "c"}));
    char buffer[256] = "x";
    // The text is appended to what the buffer holds, "x" plus " b". No size is passed, so the
    // caller must provide enough room.
    l.append_selections_to_string(buffer);
    EXPECT_STREQ(buffer, "x b");
    buffer[0] = '\0';
    l.append_contents_to_string(buffer);
    EXPECT_STREQ(buffer, " a before b after c");
    // Only b is selected, so it alone goes; the argument 1 then asks for the first remaining item,
    // a, to be selected.
    l.delete_selection(1);
    EXPECT_EQ(items(), (Strings{"a", "before", "after", "c"}));
    EXPECT_TRUE(l.member_of("a", 1));
    l.delete_all();
    EXPECT_TRUE(items().empty());
}

TEST_F(Display_test, MenuItems)
{
    Widget menu = XmCreatePulldownMenu(shell, const_cast<char *>("menu"), nullptr, 0);
    EXPECT_EQ(Wsk_mgui_util::get_nth_menu_item(menu, 1), nullptr);
    Widget one = Wsk_mgui_util::add_menu_item(menu, "one", 1);
    Wsk_mgui_util::add_menu_item(menu, "two", 2);
    // The replacement goes to the end instead of taking the old place, so the order becomes two,
    // one and there is no third item.
    Wsk_mgui_util::add_menu_item(menu, "one", 3);  // replaces the first
    char *second = Wsk_mgui_util::get_nth_menu_item(menu, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "one");
    XtFree(second);
    EXPECT_EQ(Wsk_mgui_util::get_nth_menu_item(menu, 3), nullptr);
    EXPECT_NE(Wsk_mgui_util::get_menu_item_widget(menu, "one"), one);
    Wsk_mgui_util::remove_menu_item(menu, "two");
    EXPECT_EQ(Wsk_mgui_util::get_menu_item_widget(menu, "two"), nullptr);
    XtDestroyWidget(menu);
}

TEST_F(Display_test, GrayOutAndColours)
{
    // Created unmanaged on purpose: graying out is expected to manage the button as well as make
    // it insensitive.
    Widget b = XtVaCreateWidget("grey", xmPushButtonWidgetClass, box, nullptr);
    Wsk_mgui_util::gray_out_widget(b);
    EXPECT_TRUE(XtIsManaged(b));
    EXPECT_FALSE(XtIsSensitive(b));
    Wsk_mgui_util::ungray_out_widget(b);
    EXPECT_TRUE(XtIsManaged(b) && XtIsSensitive(b));
    Pixel fg = 0, bg = 0, want_fg = 0, want_bg = 0;
    XtVaGetValues(b, XmNforeground, &want_fg, XmNbackground, &want_bg, nullptr);
    wsk_get_fg_color(b, &fg);
    wsk_get_bg_color(b, &bg);
    EXPECT_EQ(fg, want_fg);
    EXPECT_EQ(bg, want_bg);
    // Depth decides, not the visual: 8 planes is the smallest depth that counts as colour.
    EXPECT_EQ(wsk_is_a_colorscreen(XtDisplay(b)), DefaultDepth(XtDisplay(b), DefaultScreen(XtDisplay(b))) > 7);
    XtDestroyWidget(b);
}

TEST_F(Display_test, ButtonsTakeTheWidestWidth)
{
    Widget board = XtVaCreateWidget("board", xmBulletinBoardWidgetClass, box, nullptr);  // no geometry talks
    // Without XmNrecomputeSize False, the buttons could size themselves from their labels and lose
    // the widths 40 and 90.
    Widget a = XtVaCreateManagedWidget("a", xmPushButtonWidgetClass, board, XmNwidth, 40, XmNrecomputeSize, False,
                                       nullptr);
    Widget b = XtVaCreateManagedWidget("b", xmPushButtonWidgetClass, board, XmNwidth, 90, XmNrecomputeSize, False,
                                       nullptr);
    Wsk_mgui_util::set_btn_size_to_max(2, a, b);
    // Xt writes exactly the size of the resource, so these must be Dimension; a wider int would be
    // only partly filled.
    Dimension wa = 0, wb = 0;
    XtVaGetValues(a, XmNwidth, &wa, nullptr);
    XtVaGetValues(b, XmNwidth, &wb, nullptr);
    EXPECT_EQ(wa, 90);
    EXPECT_EQ(wb, 90);
}

TEST_F(Display_test, AliasesKeepTheirQuotingInTheDatabase)
{
    std::vector<std::string> words{"prog", "-xrm", "*a: b;c"};
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    init_Xargs(3, argv.data());
    // A count of 1 leaves no word to remove, so both "-xrm" and "*a: b;c" stay as options. The
    // latter holds a blank, a colon and a semicolon, which makes it a hard case for quoting.
    set_Xargs(1, argv.data());
    const char *run = "/opt/my tools/forgebay/bin";
    cwConfigResources(XtDisplay(shell), "App", run);
    XrmDatabase db = XtDatabase(XtDisplay(shell));
    for (const auto &[specifier, value] : cw_alias_resources("App", run, "C")) {
        std::string name = specifier;
        // A lookup needs a full name without wildcards. The loose binding in "App*helpVolume"
        // matches any levels between, so an arbitrary middle component finds it.
        if (name == "App*helpVolume")
            name = "App.any.helpVolume";
        char *type = nullptr;
        XrmValue found{};
        ASSERT_TRUE(XrmGetResource(db, name.c_str(), name.c_str(), &type, &found)) << name;
        // The address points into the database and is compared without being freed.
        EXPECT_EQ(std::string(found.addr), value) << name;
    }
}

TEST_F(Display_test, HelpMenuSetUp)
{
    Widget bar = XmCreateMenuBar(box, const_cast<char *>("bar"), nullptr, 0);
    Widget help = XtVaCreateManagedWidget("help", dwHelpCascadeButtonWidgetClass, bar, nullptr);
    cwConfigHelp(help, "2.1", "/r/forgebay/bin");
    char *splash = nullptr, *version = nullptr, *video = nullptr;
    XmString header = nullptr, send = nullptr;
    XtVaGetValues(help, "splashVersionLabel", &splash, "appVersion", &version, "aboutToolnameVideoExecString", &video,
                  "commentHeaderText", &header, "commentSendText", &send, nullptr);
    EXPECT_STREQ(splash, "2.1");
    EXPECT_STREQ(version, "2.1");
    // Both sides use the same kept words and current locale, so options left by an earlier test do
    // not disturb the comparison.
    EXPECT_EQ(std::string(video), cw_video_command("/r/forgebay/bin", setlocale(LC_MESSAGES, nullptr)));
    // Searching backwards from index 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(gui_xmstring_text(header).rfind("Your comments and ideas about Orrel Forgebay 2.1", 0), 0u)
        << gui_xmstring_text(header);
    EXPECT_NE(gui_xmstring_text(send).find(FORGEBAY_COMMENT_ADDRESS), std::string::npos);
}

TEST_F(Display_test, PromptAnswersByReason)
{
    const Wsk_arg labels[] = {{"okLabelString", "OK"}, {"cancelLabelString", "Cancel"}};
    Wsk_mgui_prompt_dialogs prompt(shell, app, "prompt", labels, 2, XmDIALOG_QUESTION);
    // -1 means no button has answered yet.
    EXPECT_EQ(prompt.answer, -1);
    const std::pair<int, int> cases[] = {{XmCR_OK, 1}, {XmCR_CANCEL, 2}, {XmCR_HELP, 3}, {XmCR_ACTIVATE, 3}};
    for (const auto &[reason, answer] : cases) {
        XmAnyCallbackStruct cb{reason, nullptr};
        // The OK button is passed for every reason, so the answer must come from the callback's
        // reason and not from the widget. Help and activate both give 3.
        dialog_action_button(prompt.ok_button, &prompt, &cb);
        EXPECT_EQ(prompt.answer, answer) << reason;
    }
    EXPECT_TRUE(XtIsManaged(prompt.cancel_button));
    // No helpLabelString was passed, and a button without a label is expected to stay unmanaged.
    EXPECT_FALSE(XtIsManaged(prompt.help_button));
}

TEST(ResourcePath, AppendsTheLocaleAppDefaults)
{
    char self[1024];
    // readlink adds no terminator, so one byte is held back for it; a failure returns -1 and stops
    // the test at the next check.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    wsk_init_gui(self);
    setenv("XFILESEARCHPATH", "/old/%N", 1);
    gui_set_resource_file_path();
    const std::string path = std::getenv("XFILESEARCHPATH");
    const std::string tail = "/lib/locale/C/app-defaults/%N%S";
    // An existing search path must stay in front, followed by a colon and an absolute directory.
    ASSERT_EQ(path.rfind("/old/%N:/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    EXPECT_EQ(path.find("/../"), std::string::npos) << path;
    // With the variable unset, the result must start directly with the directory and not with a
    // separating colon.
    unsetenv("XFILESEARCHPATH");
    gui_set_resource_file_path();
    EXPECT_EQ(std::string(std::getenv("XFILESEARCHPATH")).rfind("/", 0), 0u);
}
