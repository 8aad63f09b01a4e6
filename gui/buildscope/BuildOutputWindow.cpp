/*
 * Runs a build request and shows its output in a Motif window. startRequest arms the state for a
 * new build and do_build writes the heading and spawns the command; processOutput then cuts the
 * arriving bytes into lines for the HTML output, and childExit closes the document with the
 * result. The widgets and the pick list exist only after createWindow, so the entry points that
 * need them call it first. Buttons, menus and the jobs graph are switched together between running
 * and idle, and the error commands follow the number of links found.
 */
#include "BuildOutputWindow.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <libintl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BuildExecutors.h"
#include "BuildRequest.h"
#include "ButtonBar.h"
#include "DwTestDump.h"
#include "EditorLink.h"
#include "ErrorDialog.h"
#include "FileChooserWindow.h"
#include "HTMLView.h"
#include "HelpSetup.h"
#include "HelpCascadeButton.h"
#include "JobsWindow.h"
#include "MessageArea.h"
#include "AppObject.h"
#include "ShellUtil.h"
#include "TargetDialog.h"
#include "Tool.h"
#include "ToolButton.h"
#include "WindowLayout.h"
#include "child_watch.h"
#include "rundir.h"

namespace {

// Both this table and the idle one switch the error verbs off; checkForErrors switches them on
// again once links exist. A null name ends a table.
const VerbSense running_table[] = {{"build.build", 0},     {"build.graphbuild", 0}, {"build.build-file", 0},
                                   {"build.stopbuild", 1}, {"build.prev-error", 0}, {"build.next-error", 0},
                                   {nullptr, 0}};
const VerbSense idle_table[] = {{"build.build", 1},     {"build.graphbuild", 1}, {"build.build-file", 1},
                                {"build.stopbuild", 0}, {"build.prev-error", 0}, {"build.next-error", 0},
                                {nullptr, 0}};
const VerbSense with_errors[] = {{"build.next-error", 1}, {"build.prev-error", 1}, {nullptr, 0}};
const VerbSense without_errors[] = {{"build.next-error", 0}, {"build.prev-error", 0}, {nullptr, 0}};

// The pseudo status of a build the user stopped.
constexpr int stop_status = 16;

std::string graphicsDirectory()
{
    return std::string(getPrivateLocaleDirectory()) + "/graphics";
}

XmString label(const char *text)
{
    return XmStringCreateLocalized(const_cast<char *>(text));
}

// Translates the text itself, so callers pass the untranslated message. The widget keeps its own
// copy of the label, hence the free right after creation.
Widget pushButton(Widget menu, const char *name, const char *text, XtCallbackProc proc, void *data)
{
    XmString s = label(gettext(text));
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, menu, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, proc, data);
    return w;
}

// The visible accelerator text is set as given, without translation, and must name the same key as
// the translation string.
void accelerate(Widget button, const char *translation, const char *text)
{
    XmString s = label(text);
    XtVaSetValues(button, XmNaccelerator, translation, XmNacceleratorText, s, nullptr);
    XmStringFree(s);
}

// Returns the pulldown menu and not the cascade button, so that callers can add their items to it.
// The menu has to exist first because the button refers to it.
Widget cascade(Widget menubar, const char *name, const char *menuName, const char *text)
{
    Widget menu = XmCreatePulldownMenu(menubar, const_cast<char *>(menuName), nullptr, 0);
    XmString s = label(gettext(text));
    XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, menubar, XmNlabelString, s, XmNsubMenuId, menu, nullptr);
    XmStringFree(s);
    return menu;
}

Widget textLabel(Widget parent, const char *name, const char *text)
{
    XmString s = label(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return w;
}

template <void (Bs_build_output_window::*Handler)()>
void menuCallback(Widget, XtPointer self, XtPointer)
{
    (static_cast<Bs_build_output_window *>(self)->*Handler)();
}

// Reads a wait status: 0 is done, 512 is exit code 2, which is "Stopped" for hivebuild and
// "Failed" for plain make, and 9 gives "Killed by signal 9".
std::string endText(int status, bool hivebuild)
{
    char text[64];
    if (status == 0)
        return gettext("Done\n");
    if (WIFEXITED(status))
        // Plain make exits 2 on any error; only hivebuild's 2 means it was interrupted.
        return WEXITSTATUS(status) == 2 && hivebuild ? gettext("Stopped\n") : gettext("Failed\n");
    // The low seven bits leave out the core dump flag, so 139 reports signal 11. The pseudo status
    // 16 is caught here before it could be named as a signal.
    int signal = status & 0x7f;
    if (signal == stop_status)
        return gettext("Build Stopped\n");
    std::snprintf(text, sizeof text, gettext("Killed by signal %d\n"), signal);
    return text;
}

// The line as the output shows it: for hivebuild without its -O option.
std::string shownCommandLine(const Bs_build_target &request)
{
    const std::string &line = request.commandLine();
    if (!request.runsHivebuild())
        return line;
    size_t at = line.find("-O ");
    if (at == std::string::npos)
        return gettext("hivebuild not found");
    // Cuts the option together with its argument: "hivebuild -O /tmp/x all" has the option at 10
    // and the next blank at 19, which leaves "hivebuild all". When the argument ends the line,
    // nothing follows the cut.
    size_t blank = line.find(' ', at + 3);
    return line.substr(0, at) + (blank == std::string::npos ? "" : line.substr(blank + 1));
}

// TEXT with its newlines as blanks.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

Widget create_build_output_shell(Widget parent)
{
    return XtVaCreatePopupShell("build_output_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                gettext("BuildScope"), XmNallowShellResize, True, nullptr);
}

Bs_build_output_window::Bs_build_output_window(Widget parent, Bs_editorcontrol &editor, bool embedded,
                                               Display *display)
    : parent_(parent),
      editorAgent_(std::make_unique<EditorHREFAgent>(editor, graphicsDirectory(), errorColour(parent))),
      output_(*this), embedded_(embedded), display_(display),
      graph_(std::make_unique<Bs_graph>(parent, *this, editor))
{
    if (!crewline_environ())
        embedded_ = true;
    std::string hivebuild;
    // A null result means the command was found; otherwise the function returns a non-null
    // pointer.
    hivebuildPresent_ = bs_find_make_cmd(hivebuild) == nullptr;
    // The agent names are the link schemes. "editor" must stay the same as in the links that the
    // output makes and in the test its error walk applies.
    resolver_.registerAgent("editor", editorAgent_.get());
    resolver_.registerAgent("help", &helpAgent_);
}

Bs_build_output_window::~Bs_build_output_window()
{
    // The output's links go through the agents; they are forgotten first.
    output_.reset();
}

// The second string of an entry is the verb that the sensitivity tables name. The jobs graph verb
// is in none of the tables above, so starting or ending a build leaves that button as it is.
ToolBBButton *Bs_build_output_window::create_button_list()
{
    static const ToolBBButtonEntry entries[] = {
        {"Build", "build.build", "build", "Build - rebuild the program [F3]"},
        {"Stop Build", "build.stopbuild", "stopbuild", "Stop Build - stop building the program"},
        {"Prev Error", "build.prev-error", "prev-error", "Previous Error - go to the previous error [Shift-F4]"},
        {"Next Error", "build.next-error", "next-error", "Next Error - go to the next error [F4]"},
        {"Jobs Graph", "build.show-jobloom", "loadgraph",
         "Hivebuild Jobs Graph - load distributed hivebuild jobs graph"},
    };
    return makeToolBBButtonChain(entries, std::size(entries), "buildscope", graphicsDirectory());
}

// The form is created unmanaged; createWindow manages it after the items that do not apply have
// been taken out. The widgets attach to one another, so each has to be created after those it
// names.
void build_output_form_c::create(Widget parent, Bs_build_output_window *window, const char *name)
{
    widget = XtVaCreateWidget(name ? name : "build_output_form", xmFormWidgetClass, parent, nullptr);
    Widget menubar = XmCreateMenuBar(widget, const_cast<char *>("menubar"), nullptr, 0);
    XtVaSetValues(menubar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(menubar);

    buildMenu = cascade(menubar, "build_cascade", "build_menu", "Build");
    newTarget = pushButton(buildMenu, "new_target", "New Target...",
                             menuCallback<&Bs_build_output_window::onNewTarget>, window);
    // Left empty here. createWindow passes it to the pick list together with the build menu.
    editMenu = XmCreatePulldownMenu(buildMenu, const_cast<char *>("edit_target_menu"), nullptr, 0);
    XmString s = label(gettext("Edit Target"));
    editTarget = XtVaCreateManagedWidget("edit_target", xmCascadeButtonWidgetClass, buildMenu, XmNlabelString, s,
                                           XmNsubMenuId, editMenu, nullptr);
    XmStringFree(s);
    XtCreateManagedWidget("sepbuild", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    doBuild = pushButton(buildMenu, "do_build", "Build", menuCallback<&Bs_build_output_window::onBuild>, window);
    accelerate(doBuild, "<Key>F3", "[F3]");
    stopBuild = pushButton(buildMenu, "stop_build", "Stop Build", menuCallback<&Bs_build_output_window::onStopBuild>, window);
    XtCreateManagedWidget("sepstop", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    pushButton(buildMenu, "saveas", "Save Output As...", menuCallback<&Bs_build_output_window::onSaveAs>, window);
    showForgebay = pushButton(buildMenu, "show_forgebay", "Show Forgebay Main Window",
                              menuCallback<&Bs_build_output_window::onShow>, window);
    XtCreateManagedWidget("sepclose", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    pushButton(buildMenu, "close", "Close", menuCallback<&Bs_build_output_window::onClose>, window);
    pushButton(buildMenu, "exit", "Exit Building", menuCallback<&Bs_build_output_window::onExitBuilding>, window);

    Widget editMenuBar = cascade(menubar, "edit_cascade", "edit_menu", "Edit");
    s = label(gettext("Accumulate Output"));
    Widget accumulate = XtVaCreateManagedWidget("accumulate", xmToggleButtonWidgetClass, editMenuBar, XmNlabelString,
                                                s, XmNset, False, nullptr);
    XmStringFree(s);
    // The callback hands over the toggle's new state, so the window need not query the widget.
    XtAddCallback(
        accumulate, XmNvalueChangedCallback,
        [](Widget, XtPointer self, XtPointer data) {
            static_cast<Bs_build_output_window *>(self)->onAccumulate(
                static_cast<XmToggleButtonCallbackStruct *>(data)->set);
        },
        window);
    pushButton(editMenuBar, "clear", "Clear Results", menuCallback<&Bs_build_output_window::onClear>, window);

    Widget viewMenu = cascade(menubar, "view_cascade", "view_menu", "View");
    previousErr = pushButton(viewMenu, "previous_err", "Previous Error",
                               menuCallback<&Bs_build_output_window::onPreviousErr>, window);
    accelerate(previousErr, "Shift<Key>F4", "[Shift-F4]");
    nextErr = pushButton(viewMenu, "next_err", "Next Error", menuCallback<&Bs_build_output_window::onNextErr>, window);
    accelerate(nextErr, "<Key>F4", "[F4]");
    currentErr = pushButton(viewMenu, "current_err", "Current Error",
                              menuCallback<&Bs_build_output_window::onCurrentErr>, window);
    // No output means no error to go to; checkForErrors enables these when the output has links.
    for (Widget w : {previousErr, nextErr, currentErr})
        XtSetSensitive(w, False);
    XtCreateManagedWidget("separator1", xmSeparatorWidgetClass, viewMenu, nullptr, 0);
    pushButton(viewMenu, "jobs_graph", "Hivebuild Jobs Graph", menuCallback<&Bs_build_output_window::onJobloom>,
               window);

    s = label(gettext("Help"));
    help = XtVaCreateManagedWidget("helpWidget", dwHelpCascadeButtonWidgetClass, menubar, XmNlabelString, s,
                                     nullptr);
    XmStringFree(s);
    // Tells the menu bar which button is Help, so that it is placed at the far end.
    XtVaSetValues(menubar, XmNmenuHelpWidget, help, nullptr);
    static const HelpItem help_items[] = {
        {"build_cascade", "BOWBuildMenu"},         {"edit_cascade", "BOWEditMenu"},   {"view_cascade", "BOWViewMenu"},
        {"buttonbar_form", "BuildWindowToolBar"}, {"message_form", "OutputInfo"}, {"output_form", "OutputDisplay"},
    };
    configureFormHelp(help, {"Building", "IXEBuilding", nullptr, help_items, std::size(help_items)});

    buttonbarForm = XtVaCreateManagedWidget("buttonbar_form", xmFormWidgetClass, widget, XmNtopAttachment,
                                              XmATTACH_WIDGET, XmNtopWidget, menubar, XmNleftAttachment,
                                              XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, widget, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, buttonbarForm, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget messageForm = XtVaCreateManagedWidget("message_form", xmFormWidgetClass, widget, XmNtopAttachment,
                                                 XmATTACH_WIDGET, XmNtopWidget, separator, XmNleftAttachment,
                                                 XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // With horizontal orientation the column count means rows, so the four labels form two rows
    // filled in creation order: the two captions, then the two values beneath them.
    Widget rows = XtVaCreateManagedWidget("widget1", xmRowColumnWidgetClass, messageForm, XmNnumColumns, 2,
                                          XmNpacking, XmPACK_COLUMN, XmNorientation, XmHORIZONTAL,
                                          XmNresizeWidth, False, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    textLabel(rows, "label1", gettext("Directory:"));
    textLabel(rows, "label2", gettext("Target:"));
    directory = textLabel(rows, "directory", "   ");
    target = textLabel(rows, "target", "   ");

    // The message line and its separator are fixed to the bottom before the output form is made.
    // The form is then attached on all four sides and takes up the height gained or lost in a
    // resize.
    messageLabel = textLabel(widget, "message_label", "   ");
    XtVaSetValues(messageLabel, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget separator3 = XtVaCreateManagedWidget("separator3", xmSeparatorWidgetClass, widget, XmNbottomAttachment,
                                                XmATTACH_WIDGET, XmNbottomWidget, messageLabel,
                                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                                XmATTACH_FORM, nullptr);
    outputForm = XtVaCreateManagedWidget("output_form", xmFormWidgetClass, widget, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, messageForm, XmNbottomAttachment,
                                           XmATTACH_WIDGET, XmNbottomWidget, separator3, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
}

// True only for the call that builds the window; later calls return false and change nothing, so
// callers can use it freely as a precondition.
bool Bs_build_output_window::createWindow()
{
    if (created_)
        return false;
    created_ = true;
    shell_ = createShellWidget(parent_);
    registerTopLevelShell(shell_);
    setIcon(shell_, "build48");
    widgets_.create(shell_, this);
    // Without an integrating environment the window has no way back and the program's own
    // "Exit" replaces "Close" and "Exit Building".
    if (!embedded_) {
        for (const char *item : {"show_forgebay", "sepclose", "close", "exit"})
            if (Widget w = XtNameToWidget(widgets_.buildMenu, item))
                XtDestroyWidget(w);
        // The pointer would otherwise refer to a destroyed widget.
        widgets_.showForgebay = nullptr;
    }
    XtManageChild(widgets_.widget);
    view_ = &output_.createHTML(widgets_.outputForm, resolver_);
    get_target(shell_);
    // The first call makes the main pick list, which build() and firstRequest() read; calls after
    // it make mirrors.
    createMirrorPickLists(widgets_.buildMenu, widgets_.editMenu, widgets_.stopBuild);
    postProcessWidgets();
    messageArea_ = std::make_unique<MessageArea>(widgets_.messageLabel);
    buttonBar_ = std::make_unique<ButtonBar>(widgets_.buttonbarForm, nullptr, nullptr);
    buttonBar_->createButtons(create_button_list(), this, messageArea_.get());
    // Comes after the button bar is made, so that the bar starts in the idle state too.
    sensitivity(idle_table, false);
    placeShell(shell_, buildToolState.frame, buildToolState.frameShowing);
    // Tests read the output as the user would save it.
    DwTestDumpAddSource([this](std::ostream &out) {
        out << "{\"path\": " << DwTestDumpQuote(std::string(XtName(shell_)) + ".buildOutput")
            << ", \"class\": \"BuildOutput\", \"colour\": " << (colour_ ? 1 : 0)
            << ", \"links\": " << output_.getHREFCount()
            << ", \"text\": " << DwTestDumpQuote(output_.plainText()) << "}\n";
    });
    return true;
}

bool Bs_build_output_window::showWindow()
{
    bool built = createWindow();
    XtPopup(shell_, XtGrabNone);
    // A window that already existed may be iconified or covered, so it is mapped and raised. The
    // realized test is needed because XtWindow has no window to give before that.
    if (!built && XtIsRealized(shell_)) {
        XtMapWidget(shell_);
        XRaiseWindow(display_, XtWindow(shell_));
    }
    return built;
}

Pixel Bs_build_output_window::errorColour(Widget widget)
{
    // Looked up once, with the first widget passed, and the same colour is returned for later
    // widgets whatever their resources. Without a setting it is yellow.
    static const Pixel colour = [widget] {
        Pixel pixel = 0;
        XtResource resource = {const_cast<char *>("errorColor"), const_cast<char *>(XtCForeground), XtRPixel,
                               sizeof(Pixel), 0, XtRString, const_cast<char *>("yellow")};
        XtGetApplicationResources(widget, &pixel, &resource, 1, nullptr, 0);
        return pixel;
    }();
    return colour;
}

void Bs_build_output_window::minimize()
{
    if (shell_)
        minimizeShell(shell_);
    graph_->minimize();
}

void Bs_build_output_window::maximize()
{
    if (shell_)
        maximizeShell(shell_);
    graph_->maximize();
}

// Records the frames of the shells that exist; the stored rectangle of one not yet created stays
// as it was.
void Bs_build_output_window::updateToolState()
{
    if (shell_)
        shellRectangle(shell_, &buildToolState.frame);
    if (graph_->shell())
        shellRectangle(graph_->shell(), &buildToolState.graph);
}

// Hides the window without stopping a running build or losing its output. The save dialog is
// destroyed, so the next save creates a new one.
void Bs_build_output_window::cancel()
{
    saveDialog_.reset();
    if (shell_)
        XtPopdown(shell_);
}

void Bs_build_output_window::startRequest(Bs_build_target &request)
{
    stopped_ = false;
    // Makes updateWindow look for links after each update until the first is found.
    checkErrors_ = true;
    // The window is registered before the build starts so that the executor knows where its output
    // belongs.
    request.executor().registerIOWindow(this, 0);
    sensitivity(running_table, true);
    buildTarget(request);
}

void Bs_build_output_window::build()
{
    if (current_ && current_->buildRunning())
        return;
    // The pick list exists only after this, and the default item must be added before first() is
    // dereferenced, as the list may be empty.
    createWindow();
    picklist_->addDefaultItem();
    startRequest(*picklist_->first());
}

void Bs_build_output_window::build(Bs_build_target &request)
{
    startRequest(request);
}

void Bs_build_output_window::buildFile(const char *file)
{
    // The text "NULL" is treated like a missing name. The window is shown first because the error
    // dialog needs its shell.
    if (!file || std::strcmp(file, "NULL") == 0) {
        showWindow();
        showError(shell_, gettext("There is no file to build"));
        return;
    }
    const std::string path = file;
    const size_t slash = path.rfind('/');
    // "/src/lib/main.cc" gives directory /src/lib, "/main.c" gives "/" and a bare "main.c" gives
    // ".".
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A suffix is needed to derive the object name, so "Makefile" and "main." are refused.
    if (base.empty() || dot == std::string::npos || dot + 1 == base.size()) {
        showWindow();
        showError(shell_, gettext("Cannot construct filename to build"));
        return;
    }
    // Keeps the dot and replaces the suffix after the last one: main.cc becomes main.o.
    const std::string object = base.substr(0, dot + 1) + "o";
    createWindow();
    // Read before the new target is added, so the command comes from the entry that led the list
    // until now. With an empty list a default request supplies it.
    const Bs_build_target *first = picklist_->first();
    Bs_build_target &request = picklist_->addTarget(std::make_unique<Bs_build_target>(
        directory, gettext("<Default>"), object, Bs_macro_list{}, Bs_environment{}, std::nullopt,
        first ? first->command() : Bs_build_target().command()));
    startRequest(request);
}

// Order matters: the request becomes current before its directory is needed for links, the
// environment is set before the child is spawned, and the heading is written before any output
// line. The tags left open here are closed by processUpdates when the build ends.
void Bs_build_output_window::do_build(Bs_build_target &request)
{
    stopped_ = false;
    current_ = &request;
    graph_->buildStarted();
    sensitivity(running_table, true);
    request.setenvs();
    showWindow();
    updateMessageArea(request);
    const int pid = request.executor().spawnShell(request.commandLine());
    // When accumulating, the old document stays and fresh_ is still false after an earlier build,
    // so a rule separates the two builds.
    if (!accumulate_)
        resetWindow();
    output_.appendText("<HTML>");
    if (!fresh_)
        output_.appendText("<HR>");
    output_.appendText("<B>");
    fresh_ = false;
    // The settings go both to the document and to the plain text, so a saved file shows the
    // environment as well.
    for (const auto &[name, value] : request.environment()) {
        output_.appendText("<B>setenv " + name + " " + value + "</B><BR>");
        output_.appendPlainLines("setenv " + name + " " + value + "\n");
    }
    const std::string command = shownCommandLine(request);
    output_.appendText(command);
    output_.appendText("</B><PRE>");
    // The window shows the command on one line.
    output_.appendPlainLines(oneLine(command) + "\n");
    // Without a child no exit will be reported, so the document is closed and the controls are
    // returned to idle right here, and the request is never marked as running.
    if (pid < 0) {
        output_.appendText("\n</PRE><B>Fork failed</B></HTML>\n");
        output_.appendPlainLines("Fork failed\n");
        sensitivity(idle_table, false);
    } else {
        request.setBuildRunning(true);
    }
    updateWindow();
}

// startRequest has already switched the controls to running; this takes them back when the build
// does not go ahead.
void Bs_build_output_window::buildCancelled()
{
    sensitivity(idle_table, false);
}

void Bs_build_output_window::stop()
{
    // Without a running executor the stored group could belong to a build that has ended, so
    // nothing is signalled.
    if (!current_ || !current_->executor().running())
        return;
    // Set before the kill so that childExit ignores the child's own status and the user does not
    // read "Killed by signal 9".
    stopped_ = true;
    // A negative number addresses the whole process group, so the compilers started by make end
    // with it.
    kill(-processGroup_, SIGKILL);
    childWatchSignalGroupAtEnd(processGroup_, SIGKILL);
    current_->executor().showStopped();
}

void Bs_build_output_window::registerProcessGroup(int processGroup, int)
{
    processGroup_ = processGroup;
}

// A "::" line never reaches processLine and so is missing from the plain text and a saved file as
// well. The view is updated only when the line added something to the document.
void Bs_build_output_window::passLine(const std::string &line)
{
    // Lines that begin with "::" are the make programs' own notes, never shown.
    if (line.compare(0, 2, "::") != 0 && output_.processLine(line))
        updateWindow();
}

void Bs_build_output_window::flushCarried()
{
    // Shows a last line that came without a newline. Both the end of the output and the child's
    // exit call this; whichever comes second finds nothing left.
    if (!carried_.empty())
        passLine(carried_);
    carried_.clear();
}

// True when bytes were read, so the caller may try again; false when nothing is waiting, the
// output has ended or a call failed. Asking for the waiting count first keeps the read from
// blocking the window.
bool Bs_build_output_window::processOutput(int fd)
{
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) < 0)
        return false;
    if (waiting == 0) {
        // The zero timeout tells silence from the end: a quiet pipe is not readable, while a
        // closed one is readable with no bytes waiting.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            return false;
        // Readable with nothing waiting: the end of the output.
        waiting = 1;
    }
    std::string data(static_cast<size_t>(waiting), '\0');
    ssize_t got = read(fd, data.data(), data.size());
    if (got < 0)
        return false;
    if (got == 0) {
        flushCarried();
        return false;
    }
    data.resize(static_cast<size_t>(got));
    // Lines may be split between reads: with "ab" carried over, "c\nde" passes "abc\n" on and
    // keeps "de" for next time.
    carried_ += data;
    size_t start = 0;
    for (size_t nl; (nl = carried_.find('\n', start)) != std::string::npos; start = nl + 1)
        passLine(carried_.substr(start, nl + 1 - start));
    carried_.erase(0, start);
    return true;
}

void Bs_build_output_window::childExit(int status)
{
    // The unfinished last line has to stand before the result text.
    flushCarried();
    // After a stop only the pseudo status ends the build on screen, so the result is not written a
    // second time for the killed child.
    if (stopped_ ? status == stop_status : true)
        processUpdates(status);
}

void Bs_build_output_window::processUpdates(int status)
{
    const std::string end = endText(status, current_ && current_->runsHivebuild());
    output_.appendText("</PRE><B>");
    output_.appendText(end);
    output_.appendText("</B><P></HTML>\n");
    output_.appendPlainLines(end);
    updateWindow();
    // Must come before checkForErrors, because the idle table switches off the error buttons that
    // the check may enable.
    sensitivity(idle_table, false);
    checkForErrors();
    notifyTestSync();
    if (current_) {
        current_->setBuildRunning(false);
        // Takes the request's variables out of this process, so that they do not carry over into
        // the next build.
        for (const auto &variable : current_->environment())
            unsetenv(variable.first.c_str());
    }
}

// TABLE and RUNNING must describe the same state, as the button bar follows the one and the menu
// items the other. The guards allow a call before the window has been created.
void Bs_build_output_window::sensitivity(const VerbSense *table, bool running)
{
    if (buttonBar_)
        buttonBar_->sensitivity(table);
    if (widgets_.widget) {
        XtSetSensitive(widgets_.stopBuild, running);
        for (Widget w : {widgets_.doBuild, widgets_.newTarget, widgets_.editTarget})
            XtSetSensitive(w, !running);
    }
    graph_->sensitivity(table, running);
    XFlush(display_);
    // Waits until the server has handled the requests, so the new state is out before the caller
    // goes on, for instance to start the build.
    XSync(display_, False);
}

void Bs_build_output_window::checkForErrors()
{
    // The count is -1 without a document, which also means no errors. It covers links of every
    // kind, not just those to the editor.
    const bool errors = output_.getHREFCount() > 0;
    if (widgets_.widget)
        for (Widget w : {widgets_.previousErr, widgets_.nextErr, widgets_.currentErr})
            XtSetSensitive(w, errors);
    // Once a link is found the state cannot change by adding lines, so updateWindow can stop
    // counting until the next request.
    if (errors)
        checkErrors_ = false;
    if (buttonBar_)
        buttonBar_->sensitivity(errors ? with_errors : without_errors);
}

void Bs_build_output_window::updateWindow()
{
    // The view must have the new text first, since the links are counted in the document it shows.
    output_.update();
    if (checkErrors_)
        checkForErrors();
}

void Bs_build_output_window::resetWindow()
{
    // A half line from before the reset must not be joined to output that follows it. The fresh
    // mark keeps the next build from starting with a rule.
    carried_.clear();
    output_.reset();
    fresh_ = true;
}

void Bs_build_output_window::updateMessageArea(const Bs_build_target &request)
{
    // Without a shell the labels do not exist yet.
    if (!shell_)
        return;
    auto show = [](Widget w, const std::string &text) {
        XmString s = label(text.c_str());
        XtVaSetValues(w, XmNlabelString, s, nullptr);
        XmStringFree(s);
    };
    show(widgets_.directory, request.directory());
    char text[4096];
    // The size limit cuts an overlong target or makefile name rather than writing past the buffer.
    std::snprintf(text, sizeof text, gettext("%s in %s"), Bs_build_target::userTarget(request.target()).c_str(),
                  Bs_build_target::userMakefile(request.makefile()).c_str());
    show(widgets_.target, text);
}

void Bs_build_output_window::warn(const std::string &text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is shown
    // literally. Before the window exists the message is dropped.
    if (messageArea_)
        messageArea_->postMessage("%s", text.c_str());
}

void Bs_build_output_window::bell(int volume)
{
    XBell(display_, volume);
}

std::string Bs_build_output_window::buildDirectory()
{
    return current_ ? current_->directory() : std::string();
}

void Bs_build_output_window::findError()
{
    HTMLLinkWalk *walk = view_ ? view_->links() : nullptr;
    // There may be links and yet no current one, for instance before the first step, so both are
    // tested.
    if (!walk || !walk->currentLink()) {
        warn(gettext("No current error"));
        return;
    }
    // Brings the view to the current link before showSource activates it.
    view_->findCurrentLink();
    showSource();
}

void Bs_build_output_window::showSource()
{
    if (view_)
        view_->activateLink();
}

Bs_target &Bs_build_output_window::get_target(Widget parent)
{
    // Created on first use with that caller's parent; the parent given in later calls has no
    // effect.
    if (!targetDialog_)
        targetDialog_ = std::make_unique<Bs_target>(parent, *this);
    return *targetDialog_;
}

// The first call creates the main list and returns it. Each further call creates a mirror, which
// the window owns and makes known to the main list.
Build_picklist &Bs_build_output_window::createMirrorPickLists(Widget menu, Widget editMenu, Widget position)
{
    if (!picklist_) {
        picklist_ = std::make_unique<Build_picklist>(menu, position, editMenu, false, *this);
        return *picklist_;
    }
    mirrors_.push_back(std::make_unique<Build_picklist>(menu, position, editMenu, true, *this));
    picklist_->setMirror(mirrors_.back().get());
    return *mirrors_.back();
}

void Bs_build_output_window::onNewTarget()
{
    clearMessage();
    get_target(shell_).show_dialog(nullptr, shell_);
}

void Bs_build_output_window::onBuild()
{
    clearMessage();
    build();
}

void Bs_build_output_window::onStopBuild() { stop(); }

void Bs_build_output_window::onSaveAs()
{
    clearMessage();
    save();
}

void Bs_build_output_window::onShow()
{
    clearMessage();
    showIXEWindow();
}

void Bs_build_output_window::onClose()
{
    clearMessage();
    cancel();
}

void Bs_build_output_window::onExitBuilding()
{
    // With a tool the whole tool is ended; without one the window is just hidden.
    if (tool_)
        tool_->exit();
    else
        cancel();
}

void Bs_build_output_window::onAccumulate(bool set)
{
    clearMessage();
    // Takes effect when the next build starts, and leaves the output shown now alone.
    accumulate_ = set;
}

void Bs_build_output_window::onClear()
{
    clearMessage();
    resetWindow();
}

void Bs_build_output_window::onPreviousErr()
{
    output_.setWrap(true);
    // Goes through the verb and not straight to the output, so the menu item takes the same route
    // as the toolbar button of that name.
    toolPerformVerb(nullptr, "build.prev-error", nullptr);
}

void Bs_build_output_window::onNextErr()
{
    output_.setWrap(true);
    toolPerformVerb(nullptr, "build.next-error", nullptr);
}

void Bs_build_output_window::onCurrentErr()
{
    clearMessage();
    findError();
}

void Bs_build_output_window::onJobloom()
{
    clearMessage();
    showJobsWindow();
}

std::string Bs_build_output_window::titleText() const
{
    char *title = nullptr;
    if (shell_)
        XtVaGetValues(shell_, XmNtitle, &title, nullptr);
    // The shell owns the title it hands out, so it is copied and not freed.
    return title ? title : "";
}

bool Bs_build_output_window::hivebuildFound() const
{
    std::string path;
    // Searches anew at each call, whereas hivebuildPresent_ keeps the answer from construction.
    return !bs_find_make_cmd(path);
}

void Bs_build_output_window::showJobsWindow()
{
    createWindow();
    graph_->show_dialog();
}

void Bs_build_output_window::closeJobsWindow() { graph_->hide_and_reload(); }

bool Bs_build_output_window::buildRunning() const
{
    return current_ && current_->buildRunning();
}

// Needs the same order as build(): window, default item, then the first entry. The pick list keeps
// ownership of the request returned.
Bs_build_target &Bs_build_output_window::firstRequest()
{
    createWindow();
    picklist_->addDefaultItem();
    return *picklist_->first();
}

void Bs_build_output_window::set_graph_sensitivity(const VerbSense *table)
{
    // Changes the button bar alone; the menu items and the graph keep their state.
    if (buttonBar_)
        buttonBar_->sensitivity(table);
}

const VerbSense *Bs_build_output_window::runningTable() { return running_table; }
const VerbSense *Bs_build_output_window::idleTable() { return idle_table; }

void Bs_build_output_window::save()
{
    // The dialog is kept for further saves until cancel() destroys it.
    if (!saveDialog_) {
        saveDialog_ = std::make_unique<FileChooserWindow>(shell_);
        saveDialog_->setTitle(gettext("Save Build Output"));
        saveDialog_->setOpenCallback(saveTo, this);
    }
    saveDialog_->show();
}

void Bs_build_output_window::saveTo(FileChooserWindow *, void *self, char *path)
{
    auto window = static_cast<Bs_build_output_window *>(self);
    const std::string &text = window->output_.plainText();
    // Truncates an existing file at once, so its old content is gone even if writing fails later.
    // Empty output leaves an empty file.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < text.size();) {
        // A write may take only part of the text, so the loop continues from what was written; a
        // result of 0 or less ends it as a failure.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // Some file systems report a failed write only on closing, so that result counts too.
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    // On failure the dialog stays open, which lets the user choose another path.
    if (!ok) {
        showPerror(window->shell_, path);
        return;
    }
    window->saveDialog_->hide();
}
