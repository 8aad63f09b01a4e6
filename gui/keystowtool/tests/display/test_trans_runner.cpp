// The runners' pane buttons, Stop label, log and output footer on a real display.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <Xm/Text.h>
#include <memory>

#include "ks_ferryin_pane.h"
#include "ks_ferryout_pane.h"
#include "ks_gui.h"
#include "ks_trans_shell.h"
#include "ks_undo_pane.h"
#include "mgui_util.h"

namespace {

// Drives the ferryin, ferryout and undo runners over one shared transaction shell, without
// starting a transaction. The cases call the runners' methods directly and then look at the
// shell's widgets: the button whose label turns into Stop and back, the output window's text and
// status label, and the sensitivity of the controls.
std::string label_of(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string text = gui_xmstring_text(s);
    XmStringFree(s);
    return text;
}

// The shell is built once and stays for all the cases, so whatever a case changes in it is still
// there for the next one. A case must put back or reset the state it relies on.
class TransRunner : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        XtToolkitInitialize();
        app_ = XtCreateApplicationContext();
        int argc = 1;
        static char name[] = "keystowtool";
        static char *argv[] = {name, nullptr};
        Display *display = XtOpenDisplay(app_, nullptr, name, "XKeystow", nullptr, 0, &argc, argv);
        ASSERT_TRUE(display);
        top_ = XtAppCreateShell(name, "XKeystow", applicationShellWidgetClass, display, nullptr, 0);
        shell_ = new trans_shell_c(top_);
    }

    static XtAppContext app_;
    static Widget top_;
    static trans_shell_c *shell_;
};
XtAppContext TransRunner::app_;
Widget TransRunner::top_;
trans_shell_c *TransRunner::shell_;

TEST_F(TransRunner, EachPaneHasItsButtonsAndStopLabel)
{
    trans_shell_c &t = *shell_;
    struct Case {
        std::unique_ptr<Wsk_gui_trans> runner;
        Widget transaction, output, panel;
        const char *verb, *abort_label;
    };
    Case cases[] = {
        {std::make_unique<Wsk_gui_ferryin>(t), t.ibc.action, t.ibc.output, t.ibc.form, "Ferryin", "Stop Ferryin"},
        {std::make_unique<Wsk_gui_ferryout>(t), t.ob.action, t.ob.output, t.ob.form, "Ferryout", "Stop Ferryout"},
        {std::make_unique<Wsk_gui_undo>(t), t.undo->trans_undo_undo, t.undo->trans_undo_output, t.undo->form, "Undo",
         "Stop Undo"},
    };
    // Each runner goes through a whole cycle on its own button. For undo the label reads "Stop"
    // after show_abort_button and "Undo" again after hide_abort_button, and is_abort_button goes
    // from false to true to false.
    for (Case &c : cases) {
        Wsk_gui_trans &r = *c.runner;
        EXPECT_EQ(r.get_transaction_button(), c.transaction) << c.verb;
        EXPECT_EQ(r.get_output_button(), c.output) << c.verb;
        EXPECT_EQ(r.get_panel(), c.panel) << c.verb;
        EXPECT_STREQ(r.get_abort_label(), c.abort_label);
        // No button is the abort button until a run shows it.
        EXPECT_EQ(r.get_abort_button(), nullptr) << c.verb;
        EXPECT_FALSE(r.is_abort_button()) << c.verb;
        r.show_abort_button();
        EXPECT_EQ(r.get_abort_button(), c.transaction) << c.verb;
        EXPECT_EQ(label_of(c.transaction), "Stop");
        EXPECT_TRUE(r.is_abort_button()) << c.verb;
        r.hide_abort_button();
        EXPECT_EQ(label_of(c.transaction), c.verb);
        EXPECT_FALSE(r.is_abort_button()) << c.verb;
    }
}

TEST_F(TransRunner, LogAndOutputFooter)
{
    Wsk_gui_undo runner(*shell_);
    output_shell_c &out = shell_->output();
    // The output window belongs to the shared shell, so it is emptied first; the comparison below
    // expects exactly the two lines written here.
    out.clear();
    runner.write_to_log("first\n");
    runner.write_to_log("second\n");
    char *text = XmTextGetString(out.output_text);
    EXPECT_STREQ(text, "first\nsecond\n");
    XtFree(text);
    runner.print_popup_footer(WSK_GUI_RIGHT_FOOTER, "2 removes, 1 restores");
    EXPECT_EQ(label_of(out.output_status), "2 removes, 1 restores");
    // The text was written as the right footer and is cleared as the left one, yet both calls
    // reach the same status label. A cleared label holds one blank, not an empty string.
    runner.clear_popup_footer(WSK_GUI_LEFT_FOOTER);
    EXPECT_EQ(label_of(out.output_status), " ");
}

TEST_F(TransRunner, PanelIsGrayedAndEnabledAgain)
{
    trans_shell_c &t = *shell_;
    t.show_form(KS_UNDO);
    Wsk_gui_undo runner(t);
    runner.disable_panel();
    // XtIsSensitive also looks at the ancestors, so the transaction button can only pass its check
    // below if it does not sit inside the grayed panel.
    EXPECT_FALSE(XtIsSensitive(t.undo->panel()));
    EXPECT_FALSE(XtIsSensitive(t.trans_option1));
    // The transaction button keeps its state: it is Stop.
    EXPECT_TRUE(XtIsSensitive(t.undo->trans_undo_undo));
    runner.enable_panel();
    EXPECT_TRUE(XtIsSensitive(t.undo->panel()));
    EXPECT_TRUE(XtIsSensitive(t.trans_option1));
}

}  // namespace
