// The main window's error dialog on a real display.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <Xm/MessageB.h>

#include "main_shell.h"
#include "mgui_util.h"

namespace {

// Opens the main window, raises its error dialog twice and reads the widgets back, to show that
// the second message goes into the dialog built for the first. The dialog object is private to the
// window, so the test finds its shell and message box by widget name. Message texts come out as
// compound strings, which are converted to plain text and freed.
std::string message_of(Widget box)
{
    XmString s = nullptr;
    XtVaGetValues(box, XmNmessageString, &s, nullptr);
    std::string text = gui_xmstring_text(s);
    XmStringFree(s);
    return text;
}

TEST(MainWindow, ErrorDialogIsMadeOnceAndReused)
{
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 1;
    char name[] = "keystowtool";
    char *argv[] = {name, nullptr};
    Display *display = XtOpenDisplay(app, nullptr, name, "XKeystow", nullptr, 0, &argc, argv);
    ASSERT_TRUE(display);
    main_shell_c window;
    window.create(display, "keystowtool", argc, argv);
    XtRealizeWidget(window.main_shell);

    window.issue_errdialog("first");
    Widget shell = XtNameToWidget(window.main_shell, "errorDialog");
    ASSERT_TRUE(shell);
    char *title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Error Dialog");
    Widget box = XtNameToWidget(shell, "dialog_box");
    EXPECT_EQ(message_of(box), "first");
    // XtVaGetValues stores as many bytes as the resource has, so the variable must be exactly an
    // unsigned char.
    unsigned char style = 0;
    XtVaGetValues(box, XmNdialogStyle, &style, nullptr);
    EXPECT_EQ(style, XmDIALOG_PRIMARY_APPLICATION_MODAL);

    window.issue_errdialog("second");
    EXPECT_EQ(XtNameToWidget(window.main_shell, "errorDialog"), shell);
    EXPECT_EQ(message_of(box), "second");
}

}  // namespace
