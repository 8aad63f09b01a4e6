// buildscope: the build GUI. One window, "Forgebay Building", beside its editor server.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libgen.h>
#include <libintl.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppObject.h"
#include "BuildExecutors.h"
#include "BuildOutputWindow.h"
#include "BuildPickList.h"
#include "ShellUtil.h"
#include "TargetDialog.h"
#include "BuildRequest.h"
#include "ChildNotifiers.h"
#include "DwHelp.h"
#include "DwTestDump.h"
#include "DwWmType.h"
#include "EditorLink.h"
#include "HelpSetup.h"
#include "HotKeys.h"
#include "Tgi.h"
#include "Tool.h"
#include "ToolButton.h"
#include "WindowLayout.h"
#include "mgui_children.h"
#include "mgui_resources.h"
#include "mgui_xargs.h"
#include "notifier_xt.h"
#include "rundir.h"
#include "ut_support.h"
#include "wsk_startup.h"

namespace {

// Help on item: the main window's parts and their topics in the help volume.
const HelpItem help_items[] = {
    {"build_cascade", "BOWBuildMenu"},          {"edit_cascade", "BOWEditMenu"},
    {"view_cascade", "BOWViewMenu"},            {"tools_menu_cascade", "CWMenu"},
    {"buttonbar_form", "BuildWindowToolBar"},   {"message_form", "OutputInfo"},
    {"output_form", "OutputDisplay"},
};
// The application class under which the display's resources are looked up and cwConfigResources is
// called.
const char *const app_class = "XBuildScope";

// F3 builds, F4 and Shift+F4 step through the errors. The strings are verbs that
// BuildTool::performVerb compares, and create_bow passes the count 3, so a new entry needs both
// changed.
HotKey hot_keys[] = {
    {XK_F3, 0, "build.build", 0},
    {XK_F4, 0, "build.next-error", 0},
    {XK_F4, ShiftMask, "build.prev-error", 0},
};

}  // namespace

// The main window in the application shell itself.
class Bs_bow : public Bs_build_output_window {
public:
    using Bs_build_output_window::Bs_build_output_window;
    // Adds the Exit item and the help topics to what the base class builds.
    bool createWindow() override;

protected:
    // Puts the question about unsaved edits before the build; do_build does the work.
    void buildTarget(Bs_build_target &request) override;
    Widget createShellWidget(Widget parent) override { return parent; }
    void postProcessWidgets() override {}
};

// Offers the window to the tool registry: verbs, session state and pick list requests are passed
// on to it. It keeps just a reference, so the window must outlive it.
class BuildTool : public Tool {
public:
    explicit BuildTool(Bs_build_output_window &window) : window_(window) {}
    void performVerb(void *clientData, const char *verb, FilePositions *positions) override;
    char *helpOnVerb(const char *verb) override;
    void minimizeWindows() override { window_.minimize(); }
    void maximizeWindows() override { window_.maximize(); }
    void saveSession(Session &session) override
    {
        // Comes first because saveLayout writes the shared buildToolState.
        window_.updateToolState();
        saveLayout(session, buildToolState);
    }
    void loadSessionParameter(const char *name, const char *value) override
    {
        loadLayoutParameter(buildToolState, name, value);
    }
    void reopenWindows() override;
    void resetWindowConfiguration() override { buildToolState = buildFactorySettings; }
    PickList *getPickList() override { return &window_.targetPicklist(); }
    void addNewItem(Widget widget) override { window_.targetDialog().show_dialog(nullptr, getTopShell(widget)); }
    void exit() override;

private:
    Bs_build_output_window &window_;
};

// The application object: one per process, reached through get_bs_gui.
struct Bs_gui {
    Widget shell = nullptr;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<NotifierXt> notifier;  // outlives the link that it drives
    std::unique_ptr<Bs_editorcontrol> editor;
    std::unique_ptr<Bs_bow> window;
    // Declared after the window it refers to, so that plain member destruction would also take it
    // first, in the order that destroy follows.
    std::unique_ptr<BuildTool> tool;
    bool colour = true;  // false when the screen's root depth is 1
};

// Ends the process, for both the Exit item and the window manager's close. The order follows the
// references: the tool points at the window, the window was built on the editor link, and the link
// was started with the notifier, so they go in that order. std::exit means that control does not
// return to the main loop.
static void destroy(Widget, XtPointer, XtPointer)
{
    Bs_gui &gui = *get_bs_gui();
    if (gui.tool)
        gui.tool->exit();
    // The registry tells the editor through the link: deregister while it exists.
    if (gui.tool)
        toolDeregister("build", gui.tool.get());
    ECtoolEditorControl(nullptr);
    gui.tool.reset();
    set_bow(nullptr);
    gui.window.reset();
    gui.editor.reset();
    gui.notifier.reset();
    gui.hotKeys.reset();
    Tgi_quit();
    std::exit(0);
}

// The verb must not be null, since a string is built from it. An unknown verb is reported on
// stderr and otherwise ignored. Positions matter to build.build-file alone, which passes a null
// name on when there are none.
void BuildTool::performVerb(void *, const char *verb, FilePositions *positions)
{
    const std::string v = verb;
    if (v == "build.next-error")
        window_.output().nextError();
    else if (v == "build.prev-error")
        window_.output().previousError();
    else if (v == "build.build")
        window_.build();
    else if (v == "build.build-file")
        window_.buildFile(positions ? positions->file.c_str() : nullptr);
    else if (v == "build.stopbuild")
        window_.stop();
    else if (v == "build.graphbuild")
        window_.build();
    else if (v == "build.show-jobloom")
        window_.showJobsWindow();
    else if (v == "workset.additem-hide")
        window_.targetDialog().close_dialog();
    else
        std::fprintf(stderr, "BuildTool::performVerb(\"%s\", ...\n", verb);
}

void BuildTool::reopenWindows()
{
    if (buildToolState.frameShowing)
        window_.showWindow();
    if (buildToolState.graphShowing)
        window_.showJobsWindow();
}

// The Build button names the request it builds: the first of the target pick list.
char *BuildTool::helpOnVerb(const char *verb)
{
    // Null stands for no special help: another verb, an empty pick list or an item without a
    // label.
    if (!verb || std::strcmp(verb, "build.build") != 0)
        return nullptr;
    PickListItem *first = window_.targetPicklist().getFirstItem();
    if (!first || first->label.empty())
        return nullptr;
    const char *format = gettext("Build the target %s");
    // The "%s" is replaced, so this has two bytes to spare: the English format is 19 characters,
    // and with the label "all" 23 bytes are reserved for 20 characters and the terminator.
    std::vector<char> text(std::strlen(format) + first->label.size() + 1);
    std::snprintf(text.data(), text.size(), format, first->label.c_str());
    // The vector ends with this call, so the text goes out as a malloc'd copy.
    return ::strdup(text.data());
}

void BuildTool::exit()
{
    window_.cancel();
    window_.stop();
    window_.resetWindow();
    window_.closeJobsWindow();
}

bool Bs_bow::createWindow()
{
    // The menu and the help button used below come from the base class, so it has to build its
    // window first.
    if (!Bs_build_output_window::createWindow())
        return false;
    XmString s = XmStringCreateLocalized(gettext("Exit"));
    Widget exitItem =
        XtVaCreateManagedWidget("exit_build", xmPushButtonWidgetClass, buildMenu(), XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(exitItem, XmNactivateCallback, destroy, nullptr);
    configureWindowHelp(shell(), helpButton(), help_items, std::size(help_items));
    return true;
}

// A request that is already running is left alone. If hasUnsavedEdits puts the question, it
// returns true and the build waits for the answer; otherwise the build starts at once.
void Bs_bow::buildTarget(Bs_build_target &request)
{
    if (request.executor().running())
        return;
    // The answer's handler keeps this pointer, so the request must still exist when the user
    // chooses.
    Bs_build_target *target = &request;
    const bool asked = get_bs_gui()->editor->hasUnsavedEdits(
        {gettext("Save, then Build"), gettext("Don't Save, then Build"), gettext("Cancel")}, [target](int choice) {
            // Choice 0 saves and then also meets the next test, so it builds; 1 builds without
            // saving; other answers report a cancelled build.
            if (choice == 0)
                get_bs_gui()->editor->saveAllFiles();
            if (choice == 0 || choice == 1)
                get_bs_gui()->window->do_build(*target);
            else
                get_bs_gui()->window->buildCancelled();
        });
    if (!asked)
        do_build(request);
}

// "<private locale directory>/graphics/%N%S" after any search path the user has.
static void extendSearchPath()
{
    // With "/a/%N" already set, the result is "/a/%N:" followed by this element, so the user's
    // files are found first.
    const std::string element = std::string(getPrivateLocaleDirectory()) + "/graphics/%N%S";
    const char *old = std::getenv("XFILESEARCHPATH");
    setenv("XFILESEARCHPATH", old ? (std::string(old) + ":" + element).c_str() : element.c_str(), 1);
}

// Creates the parts in the order in which they need one another: the notifier for the editor link,
// the link for the window, the window for the tool. Without the editor link there is no GUI, and
// the process exits with status 1.
static void create_bow(Display *display)
{
    Bs_gui &gui = *get_bs_gui();
    gui.hotKeys = std::make_unique<HotKeys>(hot_keys, 3, display, nullptr);
    gui.notifier = std::make_unique<NotifierXt>(getAppContext());
    const std::string libDirectory = std::string(getRunDirectory()) + "/../../lib";
    gui.editor = std::make_unique<Bs_editorcontrol>();
    std::string error;
    // The list has its own delete function, which the smart pointer calls when create_bow returns.
    std::unique_ptr<ToolBBButton, void (*)(ToolBBButton *)> buttons(
        Bs_build_output_window::create_button_list(), [](ToolBBButton *b) { ToolButton::deleteList(b); });
    if (gui.editor->startup(gui.notifier.get(), ServerOverride, libDirectory.c_str(), &error, buttons.get()) != 0) {
        if (!error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    gui.editor->setHotKeys(*gui.hotKeys);
    gui.colour = DefaultDepthOfScreen(XtScreen(gui.shell)) != 1;
    gui.window = std::make_unique<Bs_bow>(gui.shell, *gui.editor, false, display);
    gui.window->setColour(gui.colour);
    gui.tool = std::make_unique<BuildTool>(*gui.window);
    gui.window->setTool(gui.tool.get());
    gui.window->createWindow();
    // The window becomes generally reachable after it has been created; destroy clears this
    // pointer before it deletes the window.
    set_bow(gui.window.get());
    toolRegister("build", gui.tool.get());
    MyXtInitChildNotifiers(getAppContext());
}

int main(int argc, char **argv)
{
    // Answers a version request before anything touches the display.
    if (wsk_check_if_invoked_for_version(argc, argv, buildscopeVersion))
        return 0;
    initFindRunDirectory(argv[0]);
    // Static, because destroy works on it from a callback and leaves through std::exit.
    static Bs_gui application;
    set_bs_gui(&application);
    wsk_init_gui(argv[0]);
    DwSetResourceFilePath(getRunDirectory());
    gui_set_resource_file_path();
    gui_set_xerror_handler("buildscope");
    extendSearchPath();

    // Null arguments select Xt's default language procedure, which sets the locale when the
    // display is opened, so this must come before XtOpenDisplay.
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext context = getAppContext();
    textdomain("buildscope");
    char canonical[4096];
    const std::string localeDir = std::string(getRunDirectory()) + "/../lib/locale/";
    // Falls back to the path with its ".." when it cannot be made canonical.
    bindtextdomain("buildscope", canonicalizePath(localeDir.c_str(), canonical) ? canonical : localeDir.c_str());
    init_Xargs(argc, argv);
    // Copied before XtOpenDisplay takes the X options out of argv. For "buildscope -display :1 x"
    // argv keeps "buildscope x", while XSetCommand below still records the whole line for a
    // session manager's restart.
    std::vector<std::string> command(argv, argv + argc);

    Display *display = XtOpenDisplay(context, nullptr, argv[0], app_class, nullptr, 0, &argc, argv);
    if (!display) {
        std::printf("%s: can't open display, exiting...\n", argv[0]);
        return 255;
    }
    set_Xargs(argc, argv);
    setDisplay(display);
    // A copy with its terminator, because basename may change its argument.
    std::vector<char> name(argv[0], argv[0] + std::strlen(argv[0]) + 1);
    static app_shell_c shell;
    app_shell = &shell;
    app_shell->create(display, basename(name.data()), argc, argv, nullptr);
    application.shell = app_shell->widget;
    DwTestDumpInstall(context, application.shell);
    create_bow(display);

    // XSetCommand needs the shell's window, which exists from here on.
    XtRealizeWidget(application.shell);
    std::vector<char *> words;
    for (std::string &word : command)
        words.push_back(word.data());
    XSetCommand(display, XtWindow(application.shell), words.data(), static_cast<int>(words.size()));
    Atom deleteWindow = XmInternAtom(display, const_cast<char *>("WM_DELETE_WINDOW"), False);
    // Motif would otherwise destroy the shell itself on a close; this leaves the shutdown to
    // destroy and its order.
    XtVaSetValues(application.shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(application.shell, deleteWindow, destroy, nullptr);
    cwConfigResources(display, app_class, getRunDirectory());
    Tgi_motif_init("KTRX", "KTRX_Buildscope", "2.0", "4.0", nullptr, context, application.shell);
    XtAppMainLoop(context);
    return 0;
}
