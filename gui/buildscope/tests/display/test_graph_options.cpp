// The chart options dialog: Apply turns the shown interval into seconds of the chosen unit,
// Reset shows the stored settings in their unit, Save settings writes the file.
#include "window_fixture.h"

#include <Xm/DialogS.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <string>

#include "BuildOutputWindow.h"
#include "GraphOptions.h"
#include "ReadXpm.h"
#include "../build_test_support.h"

namespace {

// Counts reload() calls, so the test can tell that Apply reached the client that was handed to
// show_dialog().
struct Recorder : GraphOptionsClient {
    int reloads = 0;
    void reload() override { ++reloads; }
};

class GraphOptionsDialog : public WindowTest {
protected:
    // Callers pass names with a leading "*", which lets XtNameToWidget() match at any depth below
    // the shell; a name that matches nothing gives a null widget.
    Widget child(const char *name) { return XtNameToWidget(options.shell(), name); }
    std::string field(const char *name)
    {
        // The text field returns an allocated copy that the caller owns, so it is copied into the
        // string before XtFree().
        char *text = XmTextFieldGetString(child(name));
        std::string s = text;
        XtFree(text);
        return s;
    }
    void setUnits(const char *unit)
    {
        // The last True asks for the toggle's value-changed callbacks, as a click would. The units
        // tag that the tests read next changes through them; setting the state silently would
        // leave the old unit on screen.
        XmToggleButtonSetState(child(("*" + std::string(unit)).c_str()), True, True);
    }

    // Declared before options, which is built on home.path: members are made in this order and
    // destroyed in reverse, so the directory outlasts the options.
    ScratchDir home;
    Bs_graph_options options{top_, home.path};
    Recorder graph;
};

TEST_F(GraphOptionsDialog, ApplyResetAndSave)
{
    options.show_dialog(&graph);
    ASSERT_TRUE(run_until([&] { return XtIsRealized(options.shell()); }));
    EXPECT_EQ(field("*time_interval"), "60");
    EXPECT_EQ(text_of(child("*time_interval_units_tag")), "Seconds");

    // 2 hours: stored as 7200 seconds; Reset shows 2 and "Hours".
    setUnits("hours");
    EXPECT_EQ(text_of(child("*time_interval_units_tag")), "Hours");
    XmTextFieldSetString(child("*time_interval"), const_cast<char *>("2"));
    XmTextFieldSetString(child("*update_interval"), const_cast<char *>("5"));
    press(child("*apply"));
    EXPECT_STREQ(options.timeInterval(), "7200");
    EXPECT_STREQ(options.updateInterval(), "5");
    EXPECT_EQ(options.timeUnits(), Bs_graph_options::hours);
    EXPECT_EQ(graph.reloads, 1);
    // 9 is typed but never applied, so Reset has to drop it and work from the stored 7200 seconds:
    // 7200 / 3600 = 2 hours.
    XmTextFieldSetString(child("*time_interval"), const_cast<char *>("9"));
    press(child("*reset"));
    EXPECT_EQ(field("*time_interval"), "2");
    EXPECT_EQ(text_of(child("*time_interval_units_tag")), "Hours");

    // 30 seconds shown in minutes is less than one: it shows as 1.
    options.setTimeInterval("30");
    setUnits("minutes");
    // Applying makes minutes the stored unit. The interval is then set to 30 seconds again,
    // because Apply has just stored the 0; 30 / 60 is 0 in whole minutes, and the field shows 1
    // instead.
    XmTextFieldSetString(child("*time_interval"), const_cast<char *>("0"));
    press(child("*apply"));
    options.setTimeInterval("30");
    press(child("*reset"));
    EXPECT_EQ(field("*time_interval"), "1");
    EXPECT_EQ(text_of(child("*time_interval_units_tag")), "Minutes");

    // Apply is not pressed here: saving takes the 3 from the field itself, and the file gets 3 *
    // 60 = 180 seconds. The update interval of 5 is still the one applied earlier.
    XmTextFieldSetString(child("*time_interval"), const_cast<char *>("3"));
    press(child("*save_settings_btn"));
    EXPECT_EQ(text_of(child("*footer_label")), "Settings saved.");
    const std::string text = home.read(".buildscoperc");
    for (const char *line : {"buildscope.jobloom.time_interval:\t180\n", "buildscope.jobloom.update_interval:\t5\n",
                             "buildscope.jobloom.time_units:\tminutes\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    press(child("*cancel"));
    EXPECT_EQ(text_of(child("*footer_label")), "");
}

}  // namespace

// The windows' placeholder picture, made once, and the shell of a window outside the
// application shell.
TEST_F(GraphOptionsDialog, PlaceholderAndBuildOutputShell)
{
    options.show_dialog(&graph);
    const Pixmap placeholder = placeholderPixmap(top_);
    ASSERT_NE(placeholder, XmUNSPECIFIED_PIXMAP);
    // A second call has to return the same pixmap id rather than a new picture.
    EXPECT_EQ(placeholderPixmap(top_), placeholder);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(XtDisplay(top_), placeholder, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 15u);
    EXPECT_EQ(height, 10u);

    Widget shell = create_build_output_shell(top_);
    EXPECT_STREQ(XtName(shell), "build_output_shell");
    EXPECT_TRUE(XmIsDialogShell(shell));
    char *title = nullptr;
    // The title read back belongs to the shell, so it is compared while the shell lives and is not
    // freed.
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "BuildScope");
    XtDestroyWidget(shell);
}
