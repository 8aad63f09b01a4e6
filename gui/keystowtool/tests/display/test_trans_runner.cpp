// The runners' pane buttons, Stop label, log and output footer on a real display.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <memory>
#include <string>
#include <vector>

#include "ks_ferryin_pane.h"
#include "ks_ferryout_pane.h"
#include "ks_gui.h"
#include "ks_resolve_pane.h"
#include "ks_trans_shell.h"
#include "ks_undo_pane.h"
#include "mgui_util.h"

namespace {

// Checks the transaction window and the runners that work on it, by comparing what their accessors
// return with the widgets of each pane. The fixture makes one trans_shell_c for the whole suite,
// and every test works on that object, so each test first sets up the form, lists or output it
// depends on. Runners take the shell by reference and change its buttons, footers and sensitivity.
// The list tests fill the backing vectors, switch the list kind and then compare the list widget
// with the vectors.
std::vector<std::string> items_of(Widget list)
{
    // The list widget hands out its own item table here, not a copy, so nothing is freed; the
    // texts are copied before the list can change.
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(gui_xmstring_text(items[i]));
    return out;
}

std::string field_of(Widget w)
{
    char *text = XmTextFieldGetString(w);
    std::string out = text;
    // XmTextFieldGetString allocates its result, so it is released once the string has been
    // copied.
    XtFree(text);
    return out;
}

// Holds the toolkit state in static members, so that the tests use one connection and one
// transaction shell. Lists, footers and the shown form therefore carry over from one test to the
// next.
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
        // A fatal assertion leaves the function at once, so no shell is created on a null display.
        ASSERT_TRUE(display);
        top_ = XtAppCreateShell(name, "XKeystow", applicationShellWidgetClass, display, nullptr, 0);
        shell_ = new trans_shell_c(top_);
    }

    static XtAppContext app_;
    static Widget top_;
    static trans_shell_c *shell_;
};
// The static members need these definitions outside the class; they start as null until
// SetUpTestSuite fills them.
XtAppContext TransRunner::app_;
Widget TransRunner::top_;
trans_shell_c *TransRunner::shell_;

// Runs the same button cycle through the base class for three runners: before a run there is no
// abort button, during it the transaction button serves as one, and afterwards it gets its verb
// back.
TEST_F(TransRunner, EachPaneHasItsButtonsAndStopLabel)
{
    trans_shell_c &t = *shell_;
    struct Case {
        std::unique_ptr<Wsk_gui_trans> runner;
        Widget transaction, output, panel;
        const char *verb, *abort_label;
    };
    // The expected widgets are the pane's own members, so the checks below compare widget identity
    // and not names.
    Case cases[] = {
        {std::make_unique<Wsk_gui_ferryin>(t), t.ibc.data.action_button, t.ibc.output, t.ibc.form, "Ferryin", "Stop Ferryin"},
        {std::make_unique<Wsk_gui_ferryout>(t), t.ob.data.action_button, t.ob.output, t.ob.form, "Ferryout", "Stop Ferryout"},
        {std::make_unique<Wsk_gui_undo>(t), t.undo->trans_undo_undo, t.undo->trans_undo_output, t.undo->form, "Undo",
         "Stop Undo"},
    };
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
        // The button itself reads just "Stop"; the longer text, such as "Stop Ferryin", comes from
        // get_abort_label.
        EXPECT_EQ(gui_label_text(c.transaction), "Stop");
        EXPECT_TRUE(r.is_abort_button()) << c.verb;
        r.hide_abort_button();
        EXPECT_EQ(gui_label_text(c.transaction), c.verb);
        EXPECT_FALSE(r.is_abort_button()) << c.verb;
    }
}

TEST_F(TransRunner, LogAndOutputFooter)
{
    Wsk_gui_undo runner(*shell_);
    output_shell_c &out = shell_->ensure_output_shell();
    // The output shell belongs to the shared transaction shell, so text from an earlier user would
    // otherwise stand before "first".
    out.clear();
    runner.write_to_log("first\n");
    runner.write_to_log("second\n");
    char *text = XmTextGetString(out.output_text);
    EXPECT_STREQ(text, "first\nsecond\n");
    XtFree(text);
    runner.print_popup_footer(WSK_GUI_RIGHT_FOOTER, "2 removes, 1 restores");
    EXPECT_EQ(gui_label_text(out.output_status), "2 removes, 1 restores");
    // The text was printed as the right footer and is cleared as the left one: in the output
    // window both sides end in the same output_status label. A cleared footer holds one space, not
    // an empty string.
    runner.clear_popup_footer(WSK_GUI_LEFT_FOOTER);
    EXPECT_EQ(gui_label_text(out.output_status), " ");
}

TEST_F(TransRunner, PanelIsGrayedAndEnabledAgain)
{
    trans_shell_c &t = *shell_;
    t.show_form(KS_UNDO);
    Wsk_gui_undo runner(t);
    runner.disable_panel();
    EXPECT_FALSE(XtIsSensitive(t.undo->panel()));
    EXPECT_FALSE(XtIsSensitive(t.trans_option1));
    // The transaction button keeps its state: it is Stop.
    EXPECT_TRUE(XtIsSensitive(t.undo->trans_undo_undo));
    runner.enable_panel();
    EXPECT_TRUE(XtIsSensitive(t.undo->panel()));
    EXPECT_TRUE(XtIsSensitive(t.trans_option1));
}

// Goes through the categories on one shell and checks which form, list, list switch and directory
// fields belong to each. Both ferryin categories share one form; resolve has a list but no switch,
// and undo has neither.
TEST_F(TransRunner, EachCategoryHasItsFormListAndFields)
{
    trans_shell_c &t = *shell_;
    struct Case {
        int category;
        Widget form, list, list_switch, source, destination;
    };
    // Source and destination swap with the direction: ferryin goes from parent to child, ferryout
    // from child to parent.
    const Case cases[] = {
        {KS_FERRYIN_CREATE, t.ibc.form, t.ibc.list, t.ibc.option, t.ibc.parent, t.ibc.child},
        {KS_FERRYIN_UPDATE, t.ibc.form, t.ibc.list, t.ibc.option, t.ibc.parent, t.ibc.child},
        {KS_FERRYOUT, t.ob.form, t.ob.list, t.ob.option, t.ob.child, t.ob.parent},
        {KS_RESOLVE, t.resolve->form, t.resolve->trans_resolve_list, nullptr, nullptr, nullptr},
        {KS_UNDO, t.undo->form, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // Both footers are filled first, so that the single spaces found after show_form prove
        // that it clears them.
        t.print_footer(WSK_GUI_LEFT_FOOTER, "left");
        t.print_footer(WSK_GUI_RIGHT_FOOTER, "right");
        t.show_form(c.category);
        EXPECT_EQ(t.get_category_setting(), c.category);
        // Exactly the form of the category may be managed; the other three have to be unmanaged by
        // the same call.
        for (Widget form : {t.ibc.form, t.ob.form, t.resolve->form, t.undo->form})
            EXPECT_EQ(XtIsManaged(form), form == c.form) << c.category;
        EXPECT_EQ(gui_label_text(t.trans_status_label), " ") << c.category;
        EXPECT_EQ(gui_label_text(t.trans_status_label2), " ") << c.category;
        EXPECT_EQ(t.get_scroll_list(), c.list) << c.category;
        EXPECT_EQ(t.get_file_list_switch(), c.list_switch) << c.category;
        t.set_source_ws_dir("/from");
        t.set_destination_ws_dir("/to");
        // Resolve and undo have no directory fields: the setters above must accept the call and
        // the getters then return empty strings.
        if (!c.source) {
            EXPECT_EQ(t.get_source_ws_dir(), "") << c.category;
            EXPECT_EQ(t.get_destination_ws_dir(), "") << c.category;
            continue;
        }
        EXPECT_EQ(field_of(c.source), "/from") << c.category;
        EXPECT_EQ(t.get_destination_ws_dir(), "/to") << c.category;
        // A null directory empties the field.
        t.set_source_ws_dir(nullptr);
        EXPECT_EQ(t.get_source_ws_dir(), "") << c.category;
    }
}

// A pane keeps a file list and an flp list, while its list widget shows one of them. Switching
// must refill the widget and leave the hidden list as it was.
TEST_F(TransRunner, ListKindsKeepBothLists)
{
    trans_shell_c &t = *shell_;
    t.show_form(KS_FERRYOUT);
    t.ob.data.files = {"src/", "a.c"};
    t.ob.data.flps = {"/bin/flp"};
    t.set_file_list_switch();
    t.switch_to_file_list();
    EXPECT_TRUE(t.file_list_mode());
    EXPECT_EQ(items_of(t.ob.list), t.ob.data.files);
    EXPECT_TRUE(XtIsSensitive(t.ob.file_actions[0]));
    EXPECT_TRUE(XtIsSensitive(t.ob.data.action_button));
    // Moves the option menu to the flp entry; the list itself is changed by the explicit call that
    // follows.
    XtVaSetValues(t.ob.option, XmNmenuHistory, t.ob.flp_btn, nullptr);
    t.switch_to_flp_list();
    EXPECT_FALSE(t.file_list_mode());
    EXPECT_EQ(items_of(t.ob.list), t.ob.data.flps);
    EXPECT_FALSE(XtIsSensitive(t.ob.file_actions[1]));
    // An entry already in the list is refused with false; a new one is added to the backing list
    // and to the widget together.
    EXPECT_FALSE(t.add_flp_to_list("/bin/flp"));
    EXPECT_TRUE(t.add_flp_to_list("/bin/other"));
    EXPECT_EQ(items_of(t.ob.list), (std::vector<std::string>{"/bin/flp", "/bin/other"}));
    t.set_file_list_switch();
    t.switch_to_file_list();
    EXPECT_EQ(items_of(t.ob.list), (std::vector<std::string>{"src/", "a.c"}));
    EXPECT_EQ(t.flp_list(), (std::vector<std::string>{"/bin/flp", "/bin/other"}));
    EXPECT_FALSE(t.args_lists_empty());
    // Clears the files and the flps alike, and with no arguments left the transaction button is
    // grayed.
    t.clear_argument_lists();
    EXPECT_TRUE(t.args_lists_empty());
    EXPECT_FALSE(XtIsSensitive(t.ob.data.action_button));
    EXPECT_EQ(trans_shell_c::get_scroll_list_num_elems(t.ob.list), 0);
}

TEST_F(TransRunner, SelectedItemsAreDeletedFromBothLists)
{
    trans_shell_c &t = *shell_;
    t.show_form(KS_FERRYIN_UPDATE);
    t.set_file_list_switch();
    t.ibc.data.files = {"a", "b", "c", "d"};
    t.switch_to_file_list();
    Widget list = t.get_scroll_list();
    t.select_all_scroll_list(list);
    EXPECT_EQ(items_of(list).size(), 4u);
    int selected = 0;
    XtVaGetValues(list, XmNselectedItemCount, &selected, nullptr);
    EXPECT_EQ(selected, 4);
    t.unselect_all_scroll_list(list);
    XtVaGetValues(list, XmNselectedItemCount, &selected, nullptr);
    EXPECT_EQ(selected, 0);
    // List positions count from 1, so 1 and 3 pick "a" and "c". False keeps the selection
    // callbacks from being called.
    XmListSelectPos(list, 1, False);
    XmListSelectPos(list, 3, False);
    // The backing list goes first, as it takes the widget's selection as its guide; deleting the
    // items from the widget would take that selection away. Both lists must end as "b", "d".
    t.delete_selected_backing_files(list);
    t.delete_selection_scroll_list(list);
    EXPECT_EQ(t.file_list(), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(items_of(list), t.file_list());
}

}  // namespace
