// The target dialog on a stand-in window: its fields and their checks, the choosers, the
// macros and environment editors, the make options and the menus of recent requests.
#include "window_fixture.h"

#include <X11/Xatom.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libgen.h>
#include <unistd.h>

#include "BuildExecutors.h"
#include "DwHelp.h"
#include "rundir.h"
#include "BuildOptionsDialog.h"
#include "BuildPickList.h"
#include "BuildRequest.h"
#include "ChildNotifiers.h"
#include "FileChooserWindow.h"
#include "ListChooserWindow.h"
#include "MotifText.h"
#include "NVPEditor.h"
#include "ShellUtil.h"
#include "TargetDialog.h"
#include "Tool.h"
#include "build_test_support.h"
#include "wsk_startup.h"
#include "mgui_dialogs.h"

namespace {

// The fixture's helpers for the free functions below.
struct Kit : WindowTest {
    using WindowTest::press;
    using WindowTest::text_of;
    static Widget top() { return top_; }
};

// The build output window as the dialog sees it: a Build menu with its Edit Target pane.
// The workset calls that the tool hears from the recent-target lists: "add", "push" or
// "delete" and the label.
struct WorksetRecorder : Tool {
    void performVerb(void *, const char *, FilePositions *) override {}
    void worksetSectionAdd(const char *const *labels, int count) override { record("add", labels, count); }
    void worksetSectionPush(const char *const *labels, int count) override { record("push", labels, count); }
    void worksetSectionDelete(const char *const *labels, int count) override { record("delete", labels, count); }
    // Adds one entry per label, so a call with two labels leaves two entries in the order given
    // and a test can compare one flat list.
    void record(const char *change, const char *const *labels, int count)
    {
        for (int i = 0; i < count; ++i)
            calls.push_back(std::string(change) + " " + labels[i]);
    }
    std::vector<std::string> calls;
};

// Owns the menus, the dialog and the recent-target list, and records what they ask of their owner:
// the labels built and the last message. Tests steer it through current and distributed.
class StandInWindow : public TargetOwner {
public:
    // The menus come first because the list is handed them when it is made. The dialog and the
    // list both keep to this object as their owner and reach each other through targetDialog() and
    // targetPicklist().
    explicit StandInWindow(Widget parent) : parent_(parent)
    {
        Widget bar = XmCreateMenuBar(parent, const_cast<char *>("menubar"), nullptr, 0);
        buildMenu = XmCreatePulldownMenu(bar, const_cast<char *>("build_menu"), nullptr, 0);
        editMenu = XmCreatePulldownMenu(buildMenu, const_cast<char *>("edit_target_menu"), nullptr, 0);
        // The two buttons frame the recent targets: the list is told of stop_build and puts its
        // entries after it, ahead of "saveas".
        stopBuild = XtCreateManagedWidget("stop_build", xmPushButtonWidgetClass, buildMenu, nullptr, 0);
        XtCreateManagedWidget("saveas", xmPushButtonWidgetClass, buildMenu, nullptr, 0);
        dialog = std::make_unique<Bs_target>(parent, *this);
        list = std::make_unique<Build_picklist>(buildMenu, stopBuild, editMenu, true, *this);
    }
    ~StandInWindow() override
    {
        // The list goes while the dialog still exists, because a request that leaves the list also
        // has to leave the dialog's record of its current request. The widgets go last, after both
        // users of the menus.
        list.reset();
        dialog.reset();
        // A pulldown menu's parent is its menu shell, and the shell's parent is the menu bar.
        // Destroying the bar takes both menus and their buttons along.
        XtDestroyWidget(XtParent(XtParent(buildMenu)));
    }
    std::string titleText() const override { return "Forgebay Building"; }
    Bs_build_target *currentRequest() const override { return current; }
    Build_picklist &targetPicklist() override { return *list; }
    Bs_target &targetDialog() override { return *dialog; }
    bool createWindow() override { return false; }
    // Records the first label in the list. A target chosen from the menu is moved to the top
    // before the build starts, so the first one is the one to build.
    void build() override { built.push_back(list->first()->label()); }
    void updateMessageArea(const Bs_build_target &request) override { message = request.label(); }
    void clearMessage() override { message.clear(); }
    bool hivebuildFound() const override { return distributed; }
    Tool *tool() const override { return &workset; }

    Widget parent_, buildMenu, editMenu, stopBuild;
    // Mutable because tool() is const yet hands out a pointer through which the recorder is
    // changed.
    mutable WorksetRecorder workset;
    std::unique_ptr<Bs_target> dialog;
    std::unique_ptr<Build_picklist> list;
    // What currentRequest() reports. It is not owned: a test that points it at a local request
    // must set it back to null before that request goes away.
    Bs_build_target *current = nullptr;
    std::vector<std::string> built;
    std::string message;
    // The answer of hivebuildFound(); a test that wants false sets it before the dialog is shown.
    bool distributed = true;
};

// The first live, managed widget named NAME under WIDGET, popups included.
Widget findLive(Widget widget, const char *name)
{
    // A widget marked for destruction can still hang in the tree until the toolkit completes the
    // destruction, and it must not be found then.
    if (widget->core.being_destroyed)
        return nullptr;
    // Shells are popped up rather than managed, so the managed test applies to other widgets only.
    if (std::strcmp(XtName(widget), name) == 0 && (XtIsShell(widget) || XtIsManaged(widget)))
        return widget;
    // Only real widgets have a popup list; gadgets lack that part of the record, which is why
    // XtIsWidget() is tested before num_popups is read. Popups are searched before ordinary
    // children.
    for (Cardinal i = 0; XtIsWidget(widget) && i < widget->core.num_popups; ++i)
        if (Widget w = findLive(widget->core.popup_list[i], name))
            return w;
    if (XtIsComposite(widget)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(widget);
        for (Cardinal i = 0; i < c->composite.num_children; ++i)
            if (Widget w = findLive(c->composite.children[i], name))
                return w;
    }
    return nullptr;
}

// The text of the error dialog on screen, which is then dismissed.
std::string takeError()
{
    // With no such dialog up the result is an empty string. Pressing OK matters as much as the
    // text: a dialog left on screen would be found again by the next call.
    Widget box = findLive(Kit::top(), "showError");
    if (!box)
        return "";
    std::string text = Kit::text_of(box, XmNmessageString);
    Kit::press(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
    return text;
}

// The message box is kept and reused, so its text outlives its showing; only a managed box counts
// as an alert. The dialog must have been shown once, since the alerts are used without a null
// check.
std::string alertText(Bs_target &t)
{
    Wsk_mgui_dialogs *a = t.alerts();
    return XtIsManaged(a->message_box) ? Kit::text_of(a->message_box, XmNmessageString) : "";
}

// The labels of the buttons in MENU in their menu order.
std::vector<std::string> menuLabels(Widget menu)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    // This returns the menu's own child array, which must not be freed or kept past a change of
    // the menu.
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::pair<short, std::string>> ordered;
    for (Cardinal i = 0; i < count; ++i) {
        // Cascade buttons, separators and buttons already marked for destruction are left out, so
        // the result has only the entries a user could choose.
        if (children[i]->core.being_destroyed || !XtIsSubclass(children[i], xmPushButtonWidgetClass))
            continue;
        short position = 0;
        XtVaGetValues(children[i], XmNpositionIndex, &position, nullptr);
        ordered.emplace_back(position, Kit::text_of(children[i]));
    }
    // Child order is not relied on: the pairs sort by position index first, and by label only
    // between equal positions.
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> out;
    for (auto &o : ordered)
        out.push_back(o.second);
    return out;
}

// Selects the items at POSITIONS as a user's extended selection would.
void selectPositions(Widget list, std::initializer_list<int> positions)
{
    // Under the extended policy XmListSelectPos() drops the earlier selection, so {2, 3} would end
    // as 3 alone. The policy is switched to multiple for the calls and then put back.
    unsigned char policy = 0;
    XtVaGetValues(list, XmNselectionPolicy, &policy, nullptr);
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    XmListDeselectAllItems(list);
    // False keeps the list's callbacks quiet; a test that needs them calls them itself.
    for (int p : positions)
        XmListSelectPos(list, p, False);
    XtVaSetValues(list, XmNselectionPolicy, policy, nullptr);
}

// The full name of a font, or of the first font of a widget's font list.
std::string fontName(XFontStruct *font)
{
    // The FONT property holds an atom whose text is the full name. A null font or one without the
    // property gives an empty string.
    unsigned long atom = 0;
    if (!font || !XGetFontProperty(font, XA_FONT, &atom))
        return "";
    char *name = XGetAtomName(XtDisplay(Kit::top()), atom);
    std::string out = name ? name : "";
    XFree(name);
    return out;
}

// Loads the pattern and asks the server for the resulting font's full name, so that a short alias
// such as "9x15" can be compared with the font a widget uses.
std::string fontName(const char *pattern)
{
    XFontStruct *font = XLoadQueryFont(XtDisplay(Kit::top()), pattern);
    std::string out = fontName(font);
    if (font)
        XFreeFont(XtDisplay(Kit::top()), font);
    return out;
}

std::string fontName(Widget w)
{
    // Walks only to the first entry of the font list and leaves its name to the XFontStruct
    // overload.
    XmFontList list = nullptr;
    XtVaGetValues(w, XmNfontList, &list, nullptr);
    XmFontContext context;
    if (!XmFontListInitFontContext(&context, list))
        return "";
    XmStringCharSet charset = nullptr;
    XFontStruct *font = nullptr;
    XmFontListGetNextFont(context, &charset, &font);
    // The character set is an allocated copy and is freed here; the font belongs to the font list
    // and is not.
    XtFree(charset);
    XmFontListFreeFontContext(context);
    return fontName(font);
}

// Runs each test on a fresh window and scratch directory, with the directory of the hivebuild
// program for tests put at the front of PATH.
class TargetDialog : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The base class has to run first: the resource database below is found through the
        // display of top_.
        WindowTest::SetUpTestSuite();
        XrmDatabase db = XtDatabase(XtDisplay(top_));
        // Goes into the display's database before any dialog is made, since widgets and fonts look
        // up their resources on creation. It holds for the whole suite.
        XrmPutStringResource(&db, "*ThreeDotsFont", "9x15");
    }
    void SetUp() override
    {
        wsk_find_run_dir_init(program_invocation_name);
        initFindRunDirectory(program_invocation_name);
        // dirname() may write into its argument, so it gets a copy of the constant.
        std::string stand_in = HIVEBUILD_STAND_IN;
        // Copied into a string at once, because the pointer from getenv() need not survive the
        // setenv() below.
        path_ = getenv("PATH");
        standInPath_ = std::string(dirname(stand_in.data())) + ":" + path_;
        setenv("PATH", standInPath_.c_str(), 1);
        // Made after PATH is set, so that whatever looks for hivebuild from here on meets the
        // test's own first.
        window = std::make_unique<StandInWindow>(top_);
    }
    void TearDown() override
    {
        // The window goes before PATH is put back and before the scratch directory is removed, so
        // nothing of the dialog is left to use either.
        window.reset();
        setenv("PATH", path_.c_str(), 1);
    }
    Bs_target &dialog() { return *window->dialog; }
    // Looks up the widgets on every call and keeps no reference: showing the dialog over another
    // parent makes them again. It is valid only after show_dialog().
    target_shell_c &w() { return *dialog().dialog(); }
    std::string field(Widget f) { return fieldText(f); }
    void set(Widget f, const std::string &v) { setFieldText(f, v); }
    std::string title(Widget shell)
    {
        char *t = nullptr;
        XtVaGetValues(shell, XmNtitle, &t, nullptr);
        return t ? t : "";
    }
    void dismissAlert()
    {
        // Can be called before the dialog was ever shown; there is then no message box to take
        // down.
        if (dialog().alerts())
            XtUnmanageChild(dialog().alerts()->message_box);
    }
    // Defines the request of the fields through OK.
    void define(const std::string &directory, const std::string &target = "<Default>")
    {
        set(w().dir, directory);
        set(w().target, target);
        // Calls the handler of OK directly; with valid fields the request ends up first in the
        // window's list.
        dialog().onOk();
    }

    std::string path_, standInPath_;
    ScratchDir work;
    std::unique_ptr<StandInWindow> window;
};

// First: the program's search for hivebuild keeps what it once found.
TEST_F(TargetDialog, WithoutHivebuild)
{
    // PATH is replaced, not extended: its one directory is empty, so no hivebuild can be found and
    // the command falls back to "make".
    setenv("PATH", work.path.c_str(), 1);
    dialog().show_dialog(nullptr, top_);
    EXPECT_EQ(field(w().command), "make");
    // The finder's error shows and the chooser opens all the same.
    set(w().dir, work.path);
    dialog().show_target_chooser();
    EXPECT_NE(alertText(dialog()), "");
    EXPECT_TRUE(XtIsManaged(dialog().targetChooser()->target_chooser_dialog));
    // Both the chooser and the alert are taken down, so neither stays up when the window is
    // destroyed.
    press(dialog().targetChooser()->cancel);
    dismissAlert();
}

TEST_F(TargetDialog, NewAndEditedTargets)
{
    // A new target starts in the directory the process runs in, which the directory field is
    // compared with.
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    dialog().show_dialog(nullptr, top_);
    ASSERT_TRUE(run_until([&] { return XtIsRealized(w().widget); }));
    EXPECT_EQ(title(w().widget), "Forgebay Building: Define New Target");
    EXPECT_EQ(field(w().dir), cwd);
    EXPECT_EQ(field(w().makefile), "<Default>");
    EXPECT_EQ(field(w().target), "<Default>");
    EXPECT_EQ(field(w().command), "hivebuild");
    // The "..." buttons take the font list of ThreeDotsFont (set for this test program).
    for (Widget dots : {w().dir_dotdot, w().makefile_dotdot, w().target_dotdot})
        EXPECT_EQ(fontName(dots), fontName("9x15"));
    // The OK button shows that the resource reaches the "..." buttons alone and does not change
    // the font of the whole dialog.
    EXPECT_NE(fontName(w().ok_btn), fontName("9x15"));
    dialog().close_dialog();

    // The options carry a leading space and two spaces before the 4, to show that the string comes
    // back unchanged while the jobs field gets the bare number.
    Bs_build_target request(work.path, "Mk", "all", {"A=1"}, {{"E", "v"}}, std::string(" -j  4"), std::nullopt);
    dialog().show_dialog(&request, top_);
    EXPECT_EQ(title(w().widget), "Forgebay Building: Edit Target");
    EXPECT_EQ((std::vector<std::string>{field(w().dir), field(w().makefile), field(w().target)}),
              (std::vector<std::string>{work.path, "Mk", "all"}));
    EXPECT_EQ(dialog().macrosEditor()->getDialogValues(), std::vector<std::string>{"A=1"});
    EXPECT_EQ(dialog().buildOptions()->get_options_string("hivebuild"), " -j  4");
    EXPECT_EQ(field(dialog().buildOptions()->dialog()->buildop_maxjobs), "4");
    set(w().dir, "/elsewhere");
    // Cancel puts the request's own directory back over the one typed but never accepted.
    dialog().onCancel();
    EXPECT_EQ(field(w().dir), work.path);

    // Another parent: the widgets are made again.
    Widget first = w().widget;
    Widget other = XtVaAppCreateShell("other", "Other", topLevelShellWidgetClass, XtDisplay(top_), nullptr);
    dialog().show_dialog(nullptr, other);
    EXPECT_NE(w().widget, first);
    // Shown over top_ again before the other shell is destroyed; widgets still hanging below that
    // shell would be destroyed with it.
    dialog().show_dialog(nullptr, top_);
    XtDestroyWidget(other);
}

TEST_F(TargetDialog, DirectoryFieldAndBusyBuilds)
{
    dialog().show_dialog(nullptr, top_);
    ASSERT_TRUE(run_until([&] { return XtIsRealized(w().widget); }));
    // The focus starts in the directory field, because each case below checks whether it stayed
    // there.
    XmProcessTraversal(w().dir, XmTRAVERSE_CURRENT);
    // The text typed, the field's text afterwards and the alert expected. An empty alert means
    // that the directory is accepted.
    struct Case {
        std::string typed, field, alert;
    } cases[] = {
        {"nope/x", "nope/x", "Directory \"nope/x\" does not exist."},
        {"", "", "You must specify a directory"},
        {"~/d", work.path + "/d", ""},
    };
    // The third case needs this directory to exist: "~/d" is expanded with the HOME set below.
    ASSERT_EQ(mkdir((work.path + "/d").c_str(), 0755), 0);
    const char *home = getenv("HOME");
    // Kept as a string, since the pointer from getenv() may no longer be valid once HOME is
    // changed.
    const std::string oldHome = home ? home : "";
    setenv("HOME", work.path.c_str(), 1);
    for (const Case &c : cases) {
        set(w().makefile, "Mk");
        set(w().dir, c.typed);
        // An accepted directory also resets the makefile to "<Default>", while a refused one
        // leaves "Mk". That is why the makefile is set anew in each round.
        dialog().onDir();
        EXPECT_EQ(field(w().dir), c.field) << c.typed;
        EXPECT_EQ(alertText(dialog()), c.alert) << c.typed;
        EXPECT_EQ(field(w().makefile), c.alert.empty() ? "<Default>" : "Mk") << c.typed;
        // A valid directory moves the focus on; a refused one keeps it.
        EXPECT_EQ(XmGetFocusWidget(w().dir) == w().dir, !c.alert.empty()) << c.typed;
        dismissAlert();
        // An accepted directory has moved the focus away, so it is brought back for the next case.
        XmProcessTraversal(w().dir, XmTRAVERSE_CURRENT);
    }
    setenv("HOME", oldHome.c_str(), 1);

    Bs_build_target running(work.path, "<Default>", "all", {}, {}, std::nullopt, std::string("make"));
    // Marks the request as busy without starting any process; the buttons look only at the
    // window's current request.
    running.setBuildRunning(true);
    window->current = &running;
    // OK, Apply and Build share the same check, so the loop goes over pointers to the three
    // handlers and expects the same alert from each.
    for (void (Bs_target::*button)() : {&Bs_target::onOk, &Bs_target::onApply, &Bs_target::onBuild}) {
        (dialog().*button)();
        EXPECT_EQ(alertText(dialog()), "Please wait for the current build operation to complete");
        dismissAlert();
    }
    // A refused button must not have defined a request on the way.
    EXPECT_EQ(window->list->count(), 0);
    // The request is a local object and must not be reachable from the window once this test
    // returns.
    window->current = nullptr;
}

TEST_F(TargetDialog, Choosers)
{
    dialog().show_dialog(nullptr, top_);
    ASSERT_EQ(mkdir((work.path + "/b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((work.path + "/b/sub").c_str(), 0755), 0);
    // The name "b2" begins with "b", to catch a comparison of paths that stops at the common text
    // instead of at a directory boundary.
    ASSERT_EQ(mkdir((work.path + "/b2").c_str(), 0755), 0);
    std::ofstream(work.path + "/b/sub/Makefile") << "x:\n";
    std::ofstream(work.path + "/b2/Makefile") << "x:\n";
    const std::string dir = work.path + "/b";
    set(w().dir, dir + "/");
    dialog().show_makefile_chooser();
    FileChooserWindow *chooser = dialog().makefileChooser();
    // The file lies below the directory in the field, so the name becomes relative: "/b/" is cut
    // from "/b/sub/Makefile" and "sub/Makefile" remains. The trailing slash in the field must not
    // disturb this.
    dialog().makefile_chooser_callback(chooser, strdup((dir + "/sub/Makefile").c_str()));
    EXPECT_EQ(field(w().makefile), "sub/Makefile");
    // "/b2/Makefile" shares the leading text "/b" but is not below that directory, so the full
    // path stays.
    dialog().makefile_chooser_callback(chooser, strdup((work.path + "/b2/Makefile").c_str()));
    EXPECT_EQ(field(w().makefile), work.path + "/b2/Makefile");
    // A null name means that no file was chosen, and the field returns to "<Default>".
    dialog().makefile_chooser_callback(chooser, nullptr);
    EXPECT_EQ(field(w().makefile), "<Default>");
    chooser->hide();

    set(w().dir, "");
    dialog().show_dir_chooser();
    EXPECT_EQ(title(dialog().dirChooser()->shell), "Set Build Directory");
    dialog().dir_chooser_callback(dialog().dirChooser(), strdup((work.path + "/b2").c_str()));
    EXPECT_EQ(field(w().dir), work.path + "/b2");
    dialog().dirChooser()->hide();

    // The targets that hivebuild -T lists, once per directory and makefile.
    std::ofstream(dir + "/Makefile") << "x.o:\n\ttouch x.o\nclean:\n\trm -f x.o\nall: x.o\n";
    // The hivebuild run here writes its arguments to this file, which is how the end of the test
    // counts the runs.
    const std::string log = work.path + "/log";
    setenv("HIVEBUILD_LOG", log.c_str(), 1);
    set(w().dir, dir);
    set(w().makefile, "<Default>");
    set(w().target, "<Default>");
    dialog().show_target_chooser();
    target_chooser_shell_c *targets = dialog().targetChooser();
    EXPECT_EQ(title(targets->widget), "Forgebay Building: Target Chooser");
    // "<Default>" always heads the list, and the targets follow sorted by name, not in the order
    // of the makefile.
    EXPECT_EQ(listItems(targets->list), (std::vector<std::string>{"<Default>", "all", "clean", "x.o"}));
    EXPECT_FALSE(XtIsManaged(targets->apply));
    // List positions start at 1, and "<Default>" has that one, so 2 and 3 are "all" and "clean".
    selectPositions(targets->list, {2, 3});
    // The positions were selected silently, so the callback that copies the selection into the
    // text field is called by hand.
    XtCallCallbacks(targets->list, XmNextendedSelectionCallback, nullptr);
    press(targets->ok);
    EXPECT_EQ(field(w().target), "all clean");
    dialog().show_target_chooser();
    set(targets->text, "");
    // OK with an empty text leaves the target field as it was.
    press(targets->ok);
    EXPECT_EQ(field(w().target), "all clean");
    unsetenv("HIVEBUILD_LOG");
    // One line for two openings: the second used the targets already listed for this directory and
    // makefile.
    EXPECT_EQ(work.read("log"), "-T\n");

}

// The makefile whose macros the editor offers, by the dialog's directory and makefile fields.
TEST_F(TargetDialog, MacrosOfTheNamedMakefile)
{
    dialog().show_dialog(nullptr, top_);
    // The sibling directory is named by an absolute path, which must be used as it stands and not
    // joined to the dialog's directory.
    const std::string dir = work.path + "/m", sibling = work.path + "/m2";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(sibling.c_str(), 0755), 0);
    // Both spellings exist at first, each with its own macro, so the pane tells which one was
    // read; "makefile" is preferred, as make itself does.
    std::ofstream(dir + "/makefile") << "LOWER=1\n";
    std::ofstream(dir + "/Makefile") << "UPPER=1\n";
    std::ofstream(dir + "/other.mk") << "OTHER=1\n";
    std::ofstream(sibling + "/Makefile") << "SIBLING=1\n";
    // The makefile field's text and the macros the pane should offer for it; a makefile that does
    // not exist offers none.
    struct Case {
        std::string makefile;
        std::vector<std::string> offered;
    } cases[] = {
        {"<Default>", {"LOWER=1"}},
        {"other.mk", {"OTHER=1"}},
        {sibling + "/Makefile", {"SIBLING=1"}},
        {"missing.mk", {}},
    };
    set(w().dir, dir);
    for (const Case &c : cases) {
        set(w().makefile, c.makefile);
        // The editor stays open from round to round, so each call has to replace the offered
        // macros and not add to them.
        dialog().onMacros();
        NVPEditor &e = *dialog().macrosEditor();
        EXPECT_TRUE(e.showing()) << c.makefile;
        EXPECT_EQ(listItems(e.nvp_pane_items), c.offered) << c.makefile;
    }
    // Without a "makefile", the default is "Makefile".
    unlink((dir + "/makefile").c_str());
    set(w().makefile, "<Default>");
    dialog().onMacros();
    EXPECT_EQ(listItems(dialog().macrosEditor()->nvp_pane_items), std::vector<std::string>{"UPPER=1"});
    dialog().macrosEditor()->closeWindow();
}

TEST_F(TargetDialog, MacrosEditor)
{
    dialog().show_dialog(nullptr, top_);
    // The line "all:" is a rule and not a macro, so the pane shall offer only the two definitions.
    std::ofstream(work.path + "/Makefile") << "CC=cc\nLD=ld\nall:\n";
    set(w().dir, work.path);
    dialog().onMacros();
    NVPEditor &e = *dialog().macrosEditor();
    ASSERT_TRUE(run_until([&] { return e.showing() && XtIsRealized(e.widget); }));
    EXPECT_EQ(title(e.widget), "Forgebay Building: Make Macros");
    EXPECT_EQ(text_of(e.heading_label), "Enter macro definitions for your make command");
    EXPECT_EQ(text_of(e.list_label), "Persistent Build Macros:");
    // The pane with the makefile's macros is hidden until this button opens it.
    press(e.moreless_button);
    EXPECT_TRUE(XtIsManaged(e.nvp_expand_form));
    EXPECT_EQ(text_of(e.expand_list_label), "Makefile Macros:");
    EXPECT_EQ(listItems(e.nvp_pane_items), (std::vector<std::string>{"CC=cc", "LD=ld"}));

    auto message = [&] { return text_of(e.footer_label); };
    set(e.nvp_name_text, "CFLAGS=-g\nDEBUG=1");
    // The name field holds two whole definitions on separate lines; each becomes an item, and both
    // fields are emptied.
    press(e.nvp_add_button);
    EXPECT_EQ(listItems(e.nvp_items), (std::vector<std::string>{"CFLAGS=-g", "DEBUG=1"}));
    EXPECT_EQ(field(e.nvp_name_text) + field(e.nvp_value_text), "");
    set(e.nvp_name_text, "PWD");
    press(e.nvp_add_button);
    EXPECT_EQ(message(), "PWD is read-only.");
    // The message outlasts the first Clear and goes with the second.
    press(e.nvp_clear_button);
    EXPECT_EQ(message(), "PWD is read-only.");
    press(e.nvp_clear_button);
    EXPECT_EQ(message(), "");
    // The fields are empty by now, so Change has no name to work with and says so in the footer.
    press(e.nvp_change_button);
    EXPECT_EQ(message(), "The name cannot be empty.");

    set(e.filter_text, "CC");
    // Runs the field's activate callback, as the Return key would.
    XtCallCallbacks(e.filter_text, XmNactivateCallback, nullptr);
    EXPECT_EQ(listItems(e.nvp_pane_items), std::vector<std::string>{"CC=cc"});
    set(e.filter_text, "(");
    // A lone "(" is not a valid regular expression. The error shows in the footer and the pane
    // stays usable: its first line is still "CC=cc", which is put into the list next.
    XtCallCallbacks(e.filter_text, XmNactivateCallback, nullptr);
    EXPECT_EQ(message(), "Incorrect filter expression.");
    XmListSelectPos(e.nvp_pane_items, 1, False);
    press(e.put_button);
    // The entry is sorted in and not appended: "CC" comes before "CFLAGS".
    EXPECT_EQ(listItems(e.nvp_items), (std::vector<std::string>{"CC=cc", "CFLAGS=-g", "DEBUG=1"}));

    // A typed pair not in the list: the question, answered from a timer.
    set(e.nvp_name_text, "NEW");
    set(e.nvp_value_text, "1");
    // Carries the button's name through the timer's untyped pointer. The objects are locals of the
    // test and outlive both timers.
    struct Answer {
        const char *button;
    } cancel{"QuestionWindowButton2"}, discard{"QuestionWindowButton1"};
    // Has to be called before Apply is pressed: the question is answered from inside the event
    // loop that runs while it is up, where the test itself cannot act.
    auto answerWith = [&](Answer *a) {
        XtAppAddTimeOut(app_, 100, [](XtPointer data, XtIntervalId *) {
            if (Widget b = findLive(Kit::top(), static_cast<Answer *>(data)->button))
                Kit::press(b);
        }, a);
    };
    answerWith(&cancel);
    press(XtNameToWidget(e.widget, "*nvp_apply_button"));
    // Cancelling the question cancels Apply as well, so no value has been taken over yet.
    EXPECT_EQ(e.count(), 0);
    answerWith(&discard);
    press(XtNameToWidget(e.widget, "*nvp_apply_button"));
    // With the typed pair discarded, Apply goes on and takes the three listed items; NEW=1 is not
    // among them.
    EXPECT_EQ(e.getDialogValues(), (std::vector<std::string>{"CC=cc", "CFLAGS=-g", "DEBUG=1"}));

    // Selecting, deleting, cancelling.
    XmListDeselectAllItems(e.nvp_items);
    // With nothing selected, this error comes in a dialog of its own and not in the footer, so
    // takeError() both reads and dismisses it.
    press(e.nvp_delete_button);
    EXPECT_EQ(takeError(), "First select an item to delete.");
    set(e.nvp_name_text, "ZZ");
    // Here a name is typed but no entry is selected, which is a different error from the empty
    // name above.
    press(e.nvp_change_button);
    EXPECT_EQ(takeError(), "First select an entry to change.");
    // The list is emptied but then cancelled, so the values applied earlier must survive.
    press(e.nvp_delete_all_button);
    press(XtNameToWidget(e.widget, "*nvp_cancel_button"));
    EXPECT_FALSE(e.showing());
    // The editor counts as closed at once, but the server unmaps the window later, so the test
    // waits for it.
    EXPECT_TRUE(run_until([&] { return !isMapped(e.widget); }));
    EXPECT_EQ(e.getDialogValues(), (std::vector<std::string>{"CC=cc", "CFLAGS=-g", "DEBUG=1"}));
}

TEST_F(TargetDialog, EnvironmentReachesTheBuild)
{
    // Set before the editor is opened, which then lists it with the current environment.
    setenv("BS_TEST_SEEN", "1", 1);
    dialog().show_dialog(nullptr, top_);
    dialog().onEnvvars();
    NVPEditor &e = *dialog().envvarsEditor();
    EXPECT_EQ(text_of(e.expand_list_label), "Current Environment:");
    const std::vector<std::string> pane = listItems(e.nvp_pane_items);
    EXPECT_NE(std::find(pane.begin(), pane.end(), "BS_TEST_SEEN=1"), pane.end());
    set(e.nvp_name_text, "A=B=C");
    // The definition is split at the first "=" only: the name is A and the value "B=C".
    press(e.nvp_add_button);
    // True runs the selection callback, which copies the entry into the two fields.
    XmListSelectPos(e.nvp_items, 1, True);
    EXPECT_EQ(field(e.nvp_name_text), "A");
    EXPECT_EQ(field(e.nvp_value_text), "B=C");
    set(e.nvp_name_text, "A");
    set(e.nvp_value_text, "x=y");
    // A is in the list already, so its value is replaced. After three additions there is still one
    // entry, with the last value.
    press(e.nvp_add_button);
    set(e.nvp_name_text, "A=B=C");
    press(e.nvp_add_button);
    EXPECT_EQ(listItems(e.nvp_items), std::vector<std::string>{"A=B=C"});
    // The request takes only what the editor has applied, so OK comes before the request is
    // defined.
    press(XtNameToWidget(e.widget, "*nvp_ok"));
    std::ofstream(work.path + "/Makefile") << "all:\n\t@echo \"A=$$A\"\n";
    define(work.path);
    Bs_build_target *request = window->list->first();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->environment(), (Bs_environment{{"A", "B=C"}}));
    EXPECT_EQ(window->message, request->label());
}

// The Distributed Make fields as the option string gives them.
TEST_F(TargetDialog, MakeOptionFieldsGiveTheOptionString)
{
    // The default file names lie below HOME, so pointing it at the scratch directory makes the
    // expected strings known.
    const char *home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", work.path.c_str(), 1);
    dialog().show_dialog(nullptr, top_);
    Bs_build_options &o = *dialog().buildOptions();
    buildop_shell_c &d = *o.dialog();
    // The texts of the four fields, the mode, and the options that result for hivebuild and for
    // plain make.
    struct Case {
        const char *jobs, *rcFile, *group, *outputDirectory;
        int mode;  // 0 serial, 1 parallel, 2 distributed
        std::string hivebuild, make;  // the option strings for these commands
    } cases[] = {
        {"<Default>", "", "", "", 2, "", ""},
        {"4", "~/my.rc", "g1", "/o", 0, " -c " + work.path + "/my.rc -o /o -g g1 -j  4 -m serial ",
         " -c " + work.path + "/my.rc -o /o -g g1 -j  4"},
        {"abc", "~/.hivebuildrc", "<Default>", "~/.hivebuild", 1, " -j  0 -m parallel", " -j  0"},
        {"", "", "", "", 2, "", ""},
    };
    for (const Case &c : cases) {
        set(d.buildop_maxjobs, c.jobs);
        set(d.buildop_rcfile, c.rcFile);
        set(d.buildop_defgroup, c.group);
        set(d.buildop_outputdir, c.outputDirectory);
        // Exactly one of the three comparisons is true in each round. All three are set, so the
        // choice of the previous round is always undone.
        XmToggleButtonSetState(d.buildop_serial, c.mode == 0, True);
        XmToggleButtonSetState(d.buildop_parallel, c.mode == 1, True);
        XmToggleButtonSetState(d.buildop_distributed, c.mode == 2, True);
        // Only what differs from the default is written: "<Default>", "~/.hivebuildrc",
        // "~/.hivebuild" and the distributed mode add nothing, and "abc" as a number of jobs gives
        // 0.
        EXPECT_EQ(o.get_options_string("hivebuild"), c.hivebuild) << c.jobs;
        // For make the same fields give the same string without the -m part.
        EXPECT_EQ(o.get_options_string("make"), c.make) << c.jobs;
    }
    // Empty fields read as the defaults.
    Build_options read;
    // The last case has left every field empty, so this reads what the dialog puts in their place.
    o.get_dialog_values(read);
    EXPECT_EQ((std::vector<std::string>{read.rcFile, read.group, read.outputDirectory}),
              (std::vector<std::string>{work.path + "/.hivebuildrc", "<Default>", work.path + "/.hivebuild"}));
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(TargetDialog, MakeOptions)
{
    // Has to precede show_dialog(), since the option fields are enabled or disabled from it.
    window->distributed = false;
    dialog().show_dialog(nullptr, top_);
    Bs_build_options &o = *dialog().buildOptions();
    dialog().onMakeOptions();
    buildop_shell_c &d = *o.dialog();
    EXPECT_EQ(title(d.widget), "Forgebay Building: Options");
    EXPECT_FALSE(XtIsSensitive(d.buildop_maxjobs));
    EXPECT_FALSE(XtIsSensitive(d.buildop_distributed));
    // The fourth category button shows the fourth form, which is index 3 below.
    press(XtNameToWidget(d.widget, "*buildop_option4"));
    for (int i = 0; i < buildop_shell_c::category_count; ++i) {
        Boolean mapped = False;
        // The forms are switched by their mapping alone, so exactly one of them may have this set.
        XtVaGetValues(d.forms[i], XmNmappedWhenManaged, &mapped, nullptr);
        EXPECT_EQ(mapped, i == 3) << i;
    }
    // Set without callbacks: the toggles count only when OK reads them, and Cancel has to bring
    // the old state back.
    XmToggleButtonSetState(XtNameToWidget(d.widget, "*dashk"), True, False);
    press(XtNameToWidget(d.widget, "*buildop_cancel"));
    EXPECT_FALSE(XmToggleButtonGetState(XtNameToWidget(d.widget, "*dashk")));
    dialog().onMakeOptions();
    XmToggleButtonSetState(XtNameToWidget(d.widget, "*dashk"), True, False);
    XmToggleButtonSetState(XtNameToWidget(d.widget, "*dashn"), True, False);
    press(XtNameToWidget(d.widget, "*buildop_ok"));
    define(work.path, "all");
    Bs_build_target *request = window->list->first();
    ASSERT_NE(request, nullptr);
    // The options are those accepted with OK, each with a space before it, so they can be appended
    // to the command as they are.
    EXPECT_EQ(request->options(), std::optional<std::string>(" -k -n"));
    // A null result means success; the command line is then ready to be read from the request.
    ASSERT_EQ(request->generate_command_line(7), nullptr);
    EXPECT_NE(request->commandLine().find(" -k -n all"), std::string::npos) << request->commandLine();
}

// Operations that no window of the program calls yet.
TEST_F(TargetDialog, MakefileCheckStopButtonPanePairsAndOptionVectors)
{
    dialog().show_dialog(nullptr, top_);
    Wsk_mgui_dialogs &alerts = *dialog().alerts();
    Widget makefile = dialog().dialog()->makefile;
    set(makefile, "Mk");
    // Returns the field's text if there is any; an empty field gives no value and raises the
    // alert.
    EXPECT_EQ(bs_validate_makefile(alerts, makefile), std::optional<std::string>("Mk"));
    EXPECT_EQ(alertText(dialog()), "");
    set(makefile, "");
    EXPECT_EQ(bs_validate_makefile(alerts, makefile), std::nullopt);
    EXPECT_EQ(alertText(dialog()), "You must specify a makefile");
    dismissAlert();

    // Only the exact label counts, so "Stop " with a trailing space is not a stop button.
    for (const char *label : {"Stop", "Build", "Stop "}) {
        XmString s = XmStringCreateLocalized(const_cast<char *>(label));
        Widget b = XtVaCreateWidget("b", xmPushButtonWidgetClass, top_, XmNlabelString, s, nullptr);
        // The button keeps its own copy of the label, so the string can be freed at once.
        XmStringFree(s);
        EXPECT_EQ(bs_is_abort_button(b), std::string(label) == "Stop") << label;
        XtDestroyWidget(b);
    }
    EXPECT_FALSE(bs_is_abort_button(nullptr));

    dialog().onMacros();
    NVPEditor &e = *dialog().macrosEditor();
    const std::pair<std::string, std::string> cc{"CC", "cc"}, ar{" AR ", "ar"};
    // The pairs go in sorted by name and with the blanks around the name removed: " AR " becomes
    // AR and stands before CC, although it was added second.
    e.addStringToPaneList(&cc);
    e.addStringToPaneList(&ar);
    EXPECT_EQ(listItems(e.nvp_pane_items), (std::vector<std::string>{"AR=ar", "CC=cc"}));
    // A null pair empties the pane instead of adding to it.
    e.addStringToPaneList(nullptr);
    EXPECT_EQ(listItems(e.nvp_pane_items), std::vector<std::string>{});
    e.setSavedPairs(true);
    EXPECT_TRUE(e.applied());
    e.setSavedPairs(false);
    EXPECT_FALSE(e.applied());

    Bs_build_options &o = *dialog().buildOptions();
    const char *argv[] = {"hivebuild", "-k", "-j", "5", "-dd", "-c", "/w/rc"};
    // The count includes the program's name. -j and -c each take the word after them.
    o.set_dialog_values(const_cast<char *const *>(argv), 7);
    Build_options read;
    o.get_dialog_values(read);
    EXPECT_EQ(read.jobs, 5);
    EXPECT_EQ(read.rcFile, "/w/rc");
    // The flags are added up so that one line checks both: the sum is 2 only if -dd and -k are
    // both on.
    EXPECT_EQ(read.flags[1] + read.flags[6], 2);  // -dd and -k
    EXPECT_EQ(read.flags[0] + read.flags[7], 0);
    // With nothing after the program's name everything returns to its default, so the -k and the 5
    // jobs of the earlier call must not linger.
    o.set_dialog_values(const_cast<char *const *>(argv), 1);  // the program alone
    o.get_dialog_values(read);
    EXPECT_EQ(read.jobs, 2);
    EXPECT_EQ(read.flags[6], 0);
}

TEST_F(TargetDialog, RecentTargetMenus)
{
    dialog().show_dialog(nullptr, top_);
    define(work.path, "all");
    const std::string label = "all in " + work.path + ":<Default> makefile";
    // The target stands directly after stop_build and the delete entry after the targets. The Edit
    // Target pane mirrors the targets but has no delete entry.
    EXPECT_EQ(menuLabels(window->buildMenu),
              (std::vector<std::string>{"stop_build", label, "Remove targets from menu...", "saveas"}));
    EXPECT_EQ(menuLabels(window->editMenu), std::vector<std::string>{label});
    define(work.path, "clean");
    // The newest target comes first in both menus.
    EXPECT_EQ(menuLabels(window->editMenu).front(), "clean in " + work.path + ":<Default> makefile");
    // Choosing in Build builds it; in Edit Target opens the dialog on it.
    press(window->list->findItemByLabel(label.c_str())->button);
    // The window records the first label in the list, so this also shows that the target was moved
    // to the top before the build was asked for.
    EXPECT_EQ(window->built, std::vector<std::string>{label});
    EXPECT_EQ(menuLabels(window->editMenu).front(), label);
    set(w().target, "changed");
    // The dialog is opened on the request again, and its stored "all" replaces the text typed
    // above.
    press(window->list->editList().findItemByLabel(label.c_str())->button);
    EXPECT_EQ(field(w().target), "all");

    // The delete chooser: Remove with nothing selected, then a selection.
    press(window->list->deleteEntry());
    ListChooserWindow *chooser = window->list->deleteChooser();
    ASSERT_NE(chooser, nullptr);
    // Button 1 of the chooser is Remove.
    press(chooser->getButton(1));
    EXPECT_EQ(takeError(), "Need to select items to delete");
    // The request of a running build stays while the build runs.
    Bs_build_target *kept = window->list->find_target(label);
    ASSERT_NE(kept, nullptr);
    // Must come before the process is started; the event loop learns of the child's end through
    // it.
    MyXtInitChildNotifiers(app_);
    // Any long-lived command would do: the request only has to be busy while it is being deleted.
    const int pid = kept->executor().spawnShell("sleep 30");
    ASSERT_GT(pid, 0);
    selectPositions(chooser->list, {1, 2});
    press(chooser->getButton(1));
    // Both lists are empty, yet the request object still answers below: it is kept until its build
    // is over, or the executor would go away under a running process.
    EXPECT_EQ(window->list->count(), 0);
    EXPECT_EQ(window->list->editList().count(), 0);
    EXPECT_TRUE(kept->executor().running());
    // The negative number addresses the whole process group, so the sleep dies together with the
    // shell that started it.
    kill(-pid, SIGKILL);
    EXPECT_TRUE(run_until([&] { return !kept->executor().running(); }, 5000));
    chooser->hide();
    // The tool heard of every change; choosing in either menu brings the target to the top.
    const std::string clean = "clean in " + work.path + ":<Default> makefile";
    // Each change is reported once, although two menus show it. The two pushes are the choice in
    // Build and the choice in Edit Target, and the deletions follow the menu order.
    EXPECT_EQ(window->workset.calls,
              (std::vector<std::string>{"add " + label, "add " + clean, "push " + label, "push " + label,
                                        "delete " + label, "delete " + clean}));
}

TEST_F(TargetDialog, RequestsByKeyAndTheEditedRequest)
{
    Build_picklist &list = *window->list;
    // The list takes ownership; the reference stays valid as long as the request is in the list.
    Bs_build_target &stored = list.addTarget(std::make_unique<Bs_build_target>(
        work.path, "Mk", "all", Bs_macro_list{"A=1"}, Bs_environment{}, std::nullopt, std::string("make")));
    // The same directory, makefile and target: the stored request, with the other settings.
    const Bs_build_target sameKey(work.path, "Mk", "all", {"B=2"}, {{"E", "v"}}, std::string(" -k"),
                                  std::string("gmake"));
    // More than a search: on a match it copies macros, environment, options and command into the
    // stored request and returns that one, so pointers to it stay good.
    EXPECT_EQ(list.find_target(sameKey), &stored);
    EXPECT_EQ(stored.macros(), Bs_macro_list{"B=2"});
    EXPECT_EQ(stored.environment(), (Bs_environment{{"E", "v"}}));
    EXPECT_EQ(stored.options(), std::optional<std::string>(" -k"));
    EXPECT_EQ(stored.command(), "gmake");
    // Each of these differs from the stored request in just one part of the key: the target, the
    // makefile or the directory.
    const Bs_build_target others[] = {
        Bs_build_target(work.path, "Mk", "clean", {}, {}, std::nullopt, std::nullopt),
        Bs_build_target(work.path, "<Default>", "all", {}, {}, std::nullopt, std::nullopt),
        Bs_build_target("/", "Mk", "all", {}, {}, std::nullopt, std::nullopt)};
    for (const Bs_build_target &other : others)
        EXPECT_EQ(list.find_target(other), nullptr) << other.label();
    // Neither the match nor the failed searches have added a request.
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.getFirstItemCreate()->data, &stored);

    // The dialog names the request it was opened on until that request leaves the list.
    dialog().show_dialog(&stored, top_);
    // The dialog refers to the stored request itself and not to a copy, so the reference has to be
    // dropped when the request is deleted.
    EXPECT_EQ(dialog().uiInfo().get_current_build_target(), &stored);
    EXPECT_EQ(dialog().uiInfo().target, "all");
    dialog().show_dialog(nullptr, top_);
    EXPECT_EQ(dialog().uiInfo().get_current_build_target(), nullptr);
    dialog().show_dialog(&stored, top_);
    // Closing the dialog does not end the reference; deleting the request does, even with the
    // dialog hidden. Otherwise the dialog would keep a pointer to a destroyed object.
    dialog().close_dialog();
    list.deleteAllItems();
    EXPECT_EQ(dialog().uiInfo().get_current_build_target(), nullptr);
}

// Records the changes of a plain list.
struct Recording : PickList {
    using PickList::PickList;
    // Stores one pair per label, so the order of deletions and additions can be compared directly.
    void changeCallback(int change, const char *const *labels, int count) override
    {
        for (int i = 0; i < count; ++i)
            changes.emplace_back(change, labels[i]);
    }
    std::vector<std::pair<int, std::string>> changes;
};

TEST_F(TargetDialog, PickListLimitsAndMirrors)
{
    Recording list(window->editMenu, "Remove", 0);
    Recording mirror(window->buildMenu);
    // A list refuses to mirror itself, which would pass every change round without end.
    list.setMirror(&list);
    EXPECT_EQ(list.mirrorNext(), nullptr);
    list.setMirror(&mirror);
    // One more than a list holds: the twenty-first item pushes out item1, and the mirror follows
    // and stays at 20.
    for (int i = 1; i <= 21; ++i)
        list.addItem(("item" + std::to_string(i)).c_str(), nullptr);
    EXPECT_EQ(list.count(), 20);
    EXPECT_EQ(mirror.count(), 20);
    // The oldest goes before the new item is reported.
    const std::vector<std::pair<int, std::string>> last(list.changes.end() - 2, list.changes.end());
    EXPECT_EQ(last, (std::vector<std::pair<int, std::string>>{{PickList::items_deleted, "item1"},
                                                              {PickList::items_added, "item21"}}));
    EXPECT_EQ(list.getFirstItem()->label, "item21");
    Recording other(window->editMenu);
    other.setMirror(&mirror);  // mirror already follows list
    EXPECT_EQ(other.mirrorNext(), nullptr);
    // Emptying the list empties its mirror too and leaves the delete entry with nothing to delete,
    // so it goes insensitive.
    list.deleteAllItems();
    EXPECT_EQ(mirror.count(), 0);
    EXPECT_FALSE(XtIsSensitive(list.deleteEntry()));
}

TEST_F(TargetDialog, PickListOrderLabelsAndDeleteEntry)
{
    // Panes of the test's own, empty at first, so that the labels read below come from these lists
    // alone.
    Widget pane = XmCreatePulldownMenu(window->buildMenu, const_cast<char *>("recent_pane"), nullptr, 0);
    Widget mirrorPane = XmCreatePulldownMenu(window->buildMenu, const_cast<char *>("mirror_pane"), nullptr, 0);
    {
        // The inner block ends the lists before their panes are destroyed further down.
        Recording list(pane, nullptr, 0);
        Recording mirror(mirrorPane);
        list.setMirror(&mirror);
        Recording other(pane);
        other.setMirror(&mirror);  // mirror has a predecessor already
        EXPECT_EQ(other.mirrorNext(), nullptr);
        // The delete entry waits for the first item.
        EXPECT_FALSE(XtIsSensitive(list.deleteEntry()));
        EXPECT_EQ(menuLabels(pane), std::vector<std::string>{"Remove items from menu..."});
        // Only the addresses matter: they are the keys by which push() finds an item.
        int data[3];
        list.addItem("one", &data[0]);
        EXPECT_TRUE(XtIsSensitive(list.deleteEntry()));
        list.addItem("two", &data[1]);
        list.addItem("three", &data[2]);
        // Choosing the oldest moves it up in its own menu only.
        press(list.findItemByLabel("one")->button);
        // Choosing an item reorders just the menu it was chosen in; the mirror keeps newest first.
        EXPECT_EQ(menuLabels(pane), (std::vector<std::string>{"one", "three", "two", "Remove items from menu..."}));
        EXPECT_EQ(menuLabels(mirrorPane), (std::vector<std::string>{"three", "two", "one"}));
        // A push by data reaches the mirror too.
        list.push(&data[1], 0);
        // From three, two, one, the push of "two" gives two, three, one: the others keep their
        // order.
        EXPECT_EQ(menuLabels(mirrorPane), (std::vector<std::string>{"two", "three", "one"}));
        // One label twice: two items, and the newer one is found.
        int again = 0;
        list.addItem("one", &again);
        EXPECT_EQ(list.count(), 4);
        // The search starts at the newest item, so the older "one" is hidden by the newer but
        // remains in the list.
        EXPECT_EQ(list.findItemByLabel("one")->data, &again);
        // Data and labels that no item has change nothing.
        int none = 0;
        // False tells the caller that no item has this data.
        EXPECT_FALSE(list.push(&none, 1));
        const auto changes = list.changes.size();
        list.deleteItemByLabel("missing");
        list.deleteItem(nullptr);
        EXPECT_EQ(list.count(), 4);
        // No change may be reported either, or a listener would act on a deletion that did not
        // happen.
        EXPECT_EQ(list.changes.size(), changes);
        list.deleteAllItems();
        EXPECT_FALSE(XtIsSensitive(list.deleteEntry()));
        EXPECT_EQ(mirror.count(), 0);
        // A list without a delete entry has no chooser to make.
        Recording plain(mirrorPane);
        // The list was made without the delete entry, so both the entry and its chooser stay null
        // even once it has an item.
        EXPECT_EQ(plain.deleteEntry(), nullptr);
        plain.addItem("x", nullptr);
        EXPECT_EQ(plain.deleteChooser(), nullptr);
        EXPECT_EQ(menuLabels(mirrorPane), std::vector<std::string>{"x"});
    }
    XtDestroyWidget(pane);
    XtDestroyWidget(mirrorPane);
}

}  // namespace

namespace {

TEST_F(TargetDialog, HelpOnTheBuildVolumeOverAnyWindow)
{
    // A window of another program's kind, without help services of its own.
    Widget other = XtVaCreatePopupShell("other", topLevelShellWidgetClass, top_, XtNwidth, 50, XtNheight, 50, nullptr);
    // The dialog is shown over this window next, so the window is given a real X window first.
    XtRealizeWidget(other);
    dialog().show_dialog(nullptr, other);
    // The help information hangs on the dialog's help widget, and it has to be there although the
    // parent offers no help services.
    const HelpSvcInfo *info = HelpSvcGetHelpInfo(w().help);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->volume, "help");
    EXPECT_EQ(info->title, "Forgebay Building");
    dialog().close_dialog();
    // Moves the dialog back under top_ before the other shell and everything below it is
    // destroyed.
    dialog().show_dialog(nullptr, top_);
    XtDestroyWidget(other);
}

}  // namespace
