// The wrapper bases on real widgets.
#include <gtest/gtest.h>

#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <X11/Shell.h>

#include "xd_widget.h"

namespace {
class Wrappers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "xdtest";
        static char *argv[] = {name, nullptr};
        shell = XtOpenApplication(&app, "XdTest", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                  nullptr, 0);
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, XmNwidth, 200, XmNheight, 200, nullptr);
        // A bulletin board keeps its children outside its margins, so the margin must be 0 for a
        // child to be placed at x 0 in the zero value test.
        XtVaCreateManagedWidget("board", xmBulletinBoardWidgetClass, form, XmNmarginWidth, 0, nullptr);
        XtRealizeWidget(shell);
    }
    // These are static because each test gets a new fixture object, while the application is
    // opened once for the suite.
    static inline XtAppContext app;
    static inline Widget shell;
};

int destroyed = 0;
void count_destroy(Widget, XtPointer, XtPointer) { ++destroyed; }
}  // namespace

TEST_F(Wrappers, DestroyTwiceDestroysOnce)
{
    xd_ChildWidget_c w;
    w.widget = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, XtNameToWidget(shell, "form"), nullptr);
    XtAddCallback(w.widget, XmNdestroyCallback, count_destroy, nullptr);
    destroyed = 0;
    w.xd_destroy();
    // The first call has cleared the widget field, so this one returns before it reaches Xt.
    w.xd_destroy();
    // Pending events are handled before counting, so a callback that runs late is counted too.
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(w.widget, nullptr);
}

TEST_F(Wrappers, ShowOnADialogShellWithoutAChildDoesNothing)
{
    xd_XmDialog_c d;
    d.xd_show();  // no shell at all
    d.widget = XmCreateDialogShell(shell, const_cast<char *>("empty_shell"), nullptr, 0);
    d.xd_show();
    // An empty answer is not remembered, so the form created next is still found.
    EXPECT_EQ(d.xd_getchildwidget(), nullptr);
    Widget form = XmCreateForm(d.widget, const_cast<char *>("contents"), nullptr, 0);
    EXPECT_EQ(d.xd_getchildwidget(), form);
    d.xd_show();
    EXPECT_TRUE(XtIsManaged(form));
    d.xd_hide();
    EXPECT_FALSE(XtIsManaged(form));
    d.xd_destroy();
}

TEST_F(Wrappers, VaSetValuesSetsZeroValuesToo)
{
    xd_ChildWidget_c w;
    w.widget = XtVaCreateManagedWidget("zero", xmPushButtonWidgetClass, XtNameToWidget(shell, "*board"), XmNx, 30,
                                       nullptr);
    // VaSetValues reads each value as an XtArgVal, so plain integers are cast to that width.
    w.VaSetValues(XmNwidth, XtArgVal(40), XmNsensitive, XtArgVal(False), XmNx, XtArgVal(0), nullptr);
    Dimension width = 0;
    // Starting at -1 shows that the 0 checked below was really read from the widget.
    Position x = -1;
    // The first null is the address paired with XmNheight, a pair that is left out; the second
    // null ends the list.
    w.VaGetValues(XmNwidth, &width, XmNx, &x, XmNheight, nullptr, nullptr);
    EXPECT_EQ(width, 40);
    EXPECT_FALSE(XtIsSensitive(w.widget));
    EXPECT_EQ(x, 0);
    w.VaSetValues(nullptr);  // sets nothing
    w.xd_enable();
    EXPECT_TRUE(XtIsSensitive(w.widget));
    w.xd_disable();
    EXPECT_FALSE(XtIsSensitive(w.widget));
    w.SetValue(XmNwidth, 55);
    w.GetValue(XmNwidth, &width);
    EXPECT_EQ(width, 55);
}
