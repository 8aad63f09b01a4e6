// The application shell of the build GUI and the stored display.
#include "window_fixture.h"

#include <X11/ShellP.h>
#include <string>

#include "AppObject.h"

namespace {
class AppShellTest : public WindowTest {};

std::string shellClass(Widget shell)
{
    // The class name is read from the shell's private record, hence ShellP.h. The cast is
    // unchecked, so SHELL must be an application shell.
    return reinterpret_cast<ApplicationShellWidget>(shell)->application.c_class;
}
}  // namespace

TEST_F(AppShellTest, ShellsOfTheDefaultAndAGivenClass)
{
    Display *display = XtDisplay(top_);
    setDisplay(display);
    EXPECT_EQ(getDisplay(), display);
    static char name[] = "buildscope";
    static char *argv[] = {name, nullptr};
    // A null class falls back to "XBuildScope"; a given one is taken as it stands.
    struct Case {
        const char *given, *want;
    } cases[] = {{nullptr, "XBuildScope"}, {"OtherClass", "OtherClass"}};
    for (const Case &c : cases) {
        app_shell_c shell;
        shell.create(display, "buildscope", 1, argv, c.given);
        ASSERT_NE(shell.widget, nullptr);
        EXPECT_EQ(shellClass(shell.widget), c.want);
        char *title = nullptr;
        Boolean resize = False;
        XtVaGetValues(shell.widget, XmNtitle, &title, XmNallowShellResize, &resize, nullptr);
        EXPECT_STREQ(title, "Forgebay Building");
        EXPECT_TRUE(resize);
        // Outside event dispatch Xt destroys the widget at once, so title, which points into the
        // shell and is not freed, must be compared before this.
        XtDestroyWidget(shell.widget);
    }
}
