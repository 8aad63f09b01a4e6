// Help requests on real widgets, with a stand-in for the desktop help library: the warnings
// of bad requests, dialogs reused from the cache, the reuse-free flag, quick-dialog buttons.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <X11/Shell.h>
#include <map>
#include <string>
#include <vector>

#include "DwHelp.h"

namespace {
// Replaces the help library with functions that build plain Motif forms and note what they were
// asked for, so the help services can be tested without real help dialogs. A request goes from the
// service through the installed function table into the fake creator, which appends one record
// here and returns a form. Tests then compare the returned widgets, the number of records and the
// warning texts. The records, warnings and button map are globals shared by all tests, and the
// fixture clears the first two before each one.
struct Made {
    std::string name;
    std::map<std::string, XtArgVal> args;   // numbers
    std::map<std::string, std::string> texts;  // string resources, copied
};
// Resources whose value is a char pointer. A string resource missing here would be filed as a
// number in args, and a lookup in texts would throw.
const char *const string_resources[] = {"locationId", "manPage", "helpFile", "helpVolume", "title"};
std::vector<Made> made;
std::vector<std::string> warnings;
std::map<unsigned char, Widget> quick_children;

Widget create(Widget parent, String name, ArgList args, Cardinal count)
{
    Made m{name, {}, {}};
    for (Cardinal i = 0; i < count; ++i) {
        bool text = false;
        for (const char *r : string_resources)
            text = text || std::string(args[i].name) == r;
        if (text)
            m.texts[args[i].name] = reinterpret_cast<const char *>(args[i].value);
        else
            m.args[args[i].name] = args[i].value;
    }
    made.push_back(m);
    // A form stands in for the dialog; it has the dialog's callback lists.
    Widget shell = XtVaCreatePopupShell("helpShell", topLevelShellWidgetClass, parent, nullptr);
    Widget form = XtVaCreateWidget(name, xmFormWidgetClass, shell, nullptr);
    // Keyed by button code alone, so the map holds only the buttons of the dialog created last.
    for (unsigned char child : {HELP_QUICK_CLOSE, HELP_QUICK_PRINT, HELP_QUICK_HELP, HELP_QUICK_BACK})
        quick_children[child] = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, form, nullptr);
    return form;
}

Widget quick_child(Widget, unsigned char child) { return quick_children[child]; }
int select_widget(Widget, Cursor, Widget *) { return 1; }

// One function fills both creator slots, so tests tell the dialog types apart by widget name:
// "helpWidget" or "helptextWidget".
const HelpSvcLibrary stand_in = {create, create, quick_child, select_widget};

void record_warning(String name, String, String, String text, String *, Cardinal *)
{
    warnings.push_back(text ? text : name);
}

class HelpSeam : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "help_seam";
        static char *argv[] = {name, nullptr};
        shell_ = XtOpenApplication(&app_, "HelpSeam", nullptr, 0, &argc, argv, nullptr,
                                   applicationShellWidgetClass, nullptr, 0);
        XtAppSetWarningMsgHandler(app_, record_warning);
        HelpSvcUseLibrary(&stand_in);
    }
    // The shell outlives each test, so its help registration is ended and made anew. Tests that
    // read made.at(0) need a dialog created during that test; one reused from an earlier test
    // would leave no record and at() would throw.
    void SetUp() override
    {
        made.clear();
        warnings.clear();
        ExitHelpSvcs(shell_);
        InitHelpSvcs(shell_, "/run/bin", "Tool", "vol", 0);
    }
    static XtAppContext app_;
    static Widget shell_;
};
XtAppContext HelpSeam::app_;
Widget HelpSeam::shell_;

TEST_F(HelpSeam, BadRequestsWarnAndShowNothing)
{
    // The zeroed request has a null topic, which gives the first warning. The second call supplies
    // a topic, leaving type 7 as the only mistake.
    HelpSvcRequest r{};
    r.helpType = HELP_TYPE_TOPIC;
    EXPECT_EQ(HelpSvcGeneralHelpDialog(shell_, &r, HELP_KIND_BROWSER), nullptr);
    r.helpType = 7;
    r.topic = const_cast<char *>("x");
    EXPECT_EQ(HelpSvcGeneralHelpDialog(shell_, &r, HELP_KIND_BROWSER), nullptr);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Empty or NULL topic passed to HelpServices"), std::string::npos);
    EXPECT_NE(warnings[1].find("Invalid helpType passed to HelpServices"), std::string::npos);
    EXPECT_TRUE(made.empty());
}

TEST_F(HelpSeam, EqualRequestsReuseTheirDialog)
{
    Widget first = HelpOnTopic(shell_, "Overview", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(made.at(0).name, "helpWidget");
    EXPECT_EQ(made[0].texts.at("locationId"), "Overview");
    // A different topic still returns the same widget, and the count of created dialogs stays at
    // 1.
    EXPECT_EQ(HelpOnTopic(shell_, "Tasks", 0), first);
    EXPECT_EQ(made.size(), 1u);

    HelpSvcRequest r{};
    r.helpType = HELP_TYPE_TOPIC;
    r.topic = const_cast<char *>("Overview");
    r.reuseFree = 1;
    Widget second = GeneralHelpOnTopic(shell_, &r);
    EXPECT_NE(second, first);  // the cached one is showing
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(HelpSeam, QuickDialogsHideTheirButtonsAndPrefixFiles)
{
    Widget dialog = HelpOnText(shell_, "notes", 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(made.at(0).name, "helptextWidget");
    // The relative name is joined to the directory that SetUp registered: "/run/bin" and "notes"
    // give "/run/bin/notes".
    EXPECT_EQ(made[0].texts.at("helpFile"), "/run/bin/notes");
    EXPECT_EQ(made[0].args.at("rows"), 20);
    EXPECT_FALSE(XtIsManaged(quick_children[HELP_QUICK_HELP]));
    EXPECT_TRUE(XtIsManaged(quick_children[HELP_QUICK_CLOSE]));
    HelpOnText(shell_, "/tmp/notes", 0);
    EXPECT_EQ(made.size(), 1u);  // the same dialog, now on /tmp/notes
}

TEST_F(HelpSeam, UnregisteredShellGetsTheUninitializedContext)
{
    // This shell is never passed to InitHelpSvcs, so the request falls back to placeholder volume
    // and title values.
    Widget other = XtVaAppCreateShell("other", "Other", topLevelShellWidgetClass, XtDisplay(shell_), nullptr);
    ASSERT_NE(HelpOnTopic(other, "t", 0), nullptr);
    EXPECT_EQ(made.at(0).texts.at("helpVolume"), "NO_HELPVOLUME_FOUND");
    EXPECT_EQ(made[0].texts.at("title"), "UNITIALIZED HELP: Help");
    HelpSvcInfo *info = HelpSvcGetHelpInfo(other);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->title, "UNITIALIZED HELP");
    // SetUp resets only the shared shell, so this one's context is ended here.
    ExitHelpSvcs(other);
}
}
