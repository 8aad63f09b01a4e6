// The main window's error dialog on a real display.
#include <gtest/gtest.h>

#include <string>

#include <X11/Intrinsic.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>

#include "main_shell.h"
#include "mgui_util.h"

namespace {

// Builds the main window through Xt on a real display and reads the result back from widget
// resources. Both tests share the one connection that open_display keeps, and each creates its own
// main_shell_c on it. The menu test only creates the window and looks up cascade buttons and their
// menus by name; the dialog test also realizes it and raises two errors in a row. The text of a
// message box is fetched as a compound string and turned into plain text for the comparison.
std::string message_of(Widget box)
{
    XmString s = nullptr;
    XtVaGetValues(box, XmNmessageString, &s, nullptr);
    std::string text = gui_xmstring_text(s);
    // Motif returns a copy of this compound string, so it is freed here, once the text has been
    // taken out.
    XmStringFree(s);
    return text;
}

// The static initializer runs at the first call only, so toolkit start-up and connecting happen
// once. A failed open is kept as null in the same way, which is why each test asserts the result.
Display *open_display()
{
    static Display *display = [] {
        XtToolkitInitialize();
        XtAppContext app = XtCreateApplicationContext();
        static int argc = 1;
        static char name[] = "keystowtool";
        static char *argv[] = {name, nullptr};
        return XtOpenDisplay(app, nullptr, name, "XKeystow", nullptr, 0, &argc, argv);
    }();
    return display;
}

TEST(MainWindow, EveryCascadeHasItsNamedPulldown)
{
    Display *display = open_display();
    ASSERT_TRUE(display);
    int argc = 1;
    char name[] = "keystowtool";
    char *argv[] = {name, nullptr};
    main_shell_c window;
    window.create(display, "keystowtool", argc, argv);
    const struct {
        const char *cascade, *menu;
        bool radio;
    } cases[] = {
        {"main_file_cas", "main_file_menu", false}, {"main_edit_cas", "main_edit_menu", false},
        {"main_cas4", "main_menu4", false},         {"main_cas6", "main_menu6", false},
        {"main_view_cas", "main_view_menu", false}, {"main_cas2", "main_menu2", true},
        {"main_cas3", "main_menu3", true},          {"main_trans_cas", "main_trans_menu", false},
        {"main_cas5", "main_menu5", false},         {"main_options_cas", "main_options_menu", false},
    };
    for (const auto &c : cases) {
        // The leading "*" is a loose binding: the button is found at any depth below the shell.
        Widget cascade = XtNameToWidget(window.main_shell, (std::string("*") + c.cascade).c_str());
        ASSERT_TRUE(cascade) << c.cascade;
        Widget menu = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &menu, nullptr);
        ASSERT_TRUE(menu) << c.cascade;
        EXPECT_STREQ(XtName(menu), c.menu);
        unsigned char type = 0;
        Boolean radio = False;
        XtVaGetValues(menu, XmNrowColumnType, &type, XmNradioBehavior, &radio, nullptr);
        EXPECT_EQ(type, XmMENU_PULLDOWN) << c.menu;
        // Radio behaviour is expected of main_menu2 and main_menu3 alone; the other menus must
        // have it off.
        EXPECT_EQ(radio != False, c.radio) << c.menu;
    }
    // The connection outlives the test, so this test's widgets are destroyed here.
    XtDestroyWidget(window.main_shell);
}

TEST(MainWindow, ErrorDialogIsMadeOnceAndReused)
{
    Display *display = open_display();
    ASSERT_TRUE(display);
    int argc = 1;
    char name[] = "keystowtool";
    char *argv[] = {name, nullptr};
    main_shell_c window;
    window.create(display, "keystowtool", argc, argv);
    XtRealizeWidget(window.main_shell);

    window.issue_errdialog("first");
    // Without a leading "*" the name has to match a direct child of the main shell, popup children
    // included.
    Widget shell = XtNameToWidget(window.main_shell, "errorDialog");
    ASSERT_TRUE(shell);
    char *title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Error Dialog");
    Widget box = XtNameToWidget(shell, "dialog_box");
    EXPECT_EQ(message_of(box), "first");
    unsigned char style = 0;
    XtVaGetValues(box, XmNdialogStyle, &style, nullptr);
    EXPECT_EQ(style, XmDIALOG_PRIMARY_APPLICATION_MODAL);

    window.issue_errdialog("second");
    // The same widget after the second error shows that the dialog was reused; the message below
    // shows that it took the new text.
    EXPECT_EQ(XtNameToWidget(window.main_shell, "errorDialog"), shell);
    EXPECT_EQ(message_of(box), "second");
}

}  // namespace
