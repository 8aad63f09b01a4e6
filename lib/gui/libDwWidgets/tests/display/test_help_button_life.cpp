// A Help button destroyed before its start-up timers run: the timers never reach the freed
// widget, and the warning handler it silenced for its start-up is given back at once.
#include <gtest/gtest.h>

#include <Xm/RowColumn.h>
#include <X11/Shell.h>

#include "HelpCascadeButton.h"

namespace {
int warnings_seen = 0;
void count_warning(String) { ++warnings_seen; }

TEST(HelpButtonLife, DestroyedAtOnceGivesTheWarningHandlerBackAndRunsNoTimer)
{
    static int argc = 1;
    static char name[] = "help_button_life";
    static char *argv[] = {name, nullptr};
    XtAppContext app;
    Widget shell = XtOpenApplication(&app, "HelpButtonLife", nullptr, 0, &argc, argv, nullptr,
                                     applicationShellWidgetClass, nullptr, 0);
    XtAppSetWarningHandler(app, count_warning);
    Widget bar = XmCreateMenuBar(shell, const_cast<char *>("bar"), nullptr, 0);
    for (int round = 0; round < 3; ++round) {
        Widget help = XtVaCreateManagedWidget("help", dwHelpCascadeButtonWidgetClass, bar, nullptr);
        XtDestroyWidget(help);
        XtAppWarning(app, "after destroy");
        EXPECT_EQ(warnings_seen, round + 1);  // not silenced any more
    }
    // The 0 and 100 ms timers would have run by now; none may touch the freed buttons.
    bool done = false;
    XtAppAddTimeOut(app, 300, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &done);
    while (!done)
        XtAppProcessEvent(app, XtIMAll);
    EXPECT_EQ(warnings_seen, 3);
}
}  // namespace
