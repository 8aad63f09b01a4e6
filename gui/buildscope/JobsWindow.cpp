/*
 * Shows a hivebuild build's jobs as a chart of bars, with the details and output of a clicked job
 * below it. The start of a build makes a fresh Bs_build; messages go through handleMessage to it,
 * and it calls back for the chart, for keeping charted jobs alive and for new resources. The
 * widgets are made once, whereas each load replaces the chart, taking its rows from the last
 * resource message. Clicks reach showJob through the global jobsWindow, and chartTick moves the
 * chart's time on between messages.
 */
#include "JobsWindow.h"

#include <Xm/Frame.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <X11/Shell.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <libintl.h>

#include "BuildOutputWindow.h"
#include "BuildPickList.h"
#include "BuildRequest.h"
#include "ButtonBar.h"
#include "ChartWrapper.h"
#include "TargetDialog.h"
#include "DwTestDump.h"
#include "HTMLView.h"
#include "HelpCascadeButton.h"
#include "HelpSetup.h"
#include "MessageArea.h"
#include "ReadXpm.h"
#include "ShellUtil.h"
#include "Tool.h"
#include "ToolButton.h"
#include "WidgetKit.h"
#include "WindowLayout.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"
#include "rundir.h"

namespace {

// The one jobs window, which the chart's click procedure reaches.
Bs_graph *jobsWindow = nullptr;

std::string graphicsDirectory() { return std::string(getPrivateLocaleDirectory()) + "/graphics"; }

constexpr Dimension output_height = 100;  // the selected job's output

// PANE keeps the height of ROWS, one under the other in its FORM, as they ask for it, FIXED
// at FIXED_HEIGHT (a form asks nothing of that child): the chart's pane gives way when the
// window is small, and takes what a larger window adds, as PANE skips adjusting.
void keepPaneHeight(Widget pane, Widget form, std::initializer_list<Widget> rows, Widget fixed, int fixed_height)
{
    // With no proposed geometry, XtQueryGeometry reports the size the widget would like, not the
    // size it has now.
    auto preferred = [](Widget w) {
        XtWidgetGeometry reply{};
        XtQueryGeometry(w, nullptr, &reply);
        return static_cast<int>(reply.height);
    };
    // If the pane asks for 180 and its form for 150, title and shadows take 30; the wanted heights
    // of the rows are added to that, with fixed_height standing in for the fixed row.
    int needed = preferred(pane) - preferred(form);  // the pane's title and shadows around its form
    for (Widget row : rows)
        needed += row == fixed ? fixed_height : preferred(row);
    // The window keeps its size: the panes share it anew.
    Widget shell = XtParent(XtParent(pane));
    // Raising a pane's minimum can make the paned window ask its shell for more room. With
    // resizing off around the change, the shell refuses, and the space has to come from the other
    // pane.
    XtVaSetValues(shell, XmNallowShellResize, False, nullptr);
    XtVaSetValues(pane, XmNpaneMinimum, static_cast<Dimension>(needed), XmNskipAdjust, True, nullptr);
    XtVaSetValues(shell, XmNallowShellResize, True, nullptr);
}

ToolBBButton *jobsButtons()
{
    static const ToolBBButtonEntry entries[] = {
        {"Build", "build.graphbuild", "build", "Build - rebuild the program"},
        {"Stop Build", "build.stopbuild", "stopbuild", "Stop Build - stop building the program"},
    };
    return makeToolBBButtonChain(entries, std::size(entries), "buildscope", graphicsDirectory());
}

std::string clock(time_t t)
{
    // Zero is the end time of a job still running, not a moment to convert; without this test it
    // would show the local time of the epoch.
    if (t == 0)
        return "00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%T", std::localtime(&t));
    return text;
}

// Xt callbacks are plain functions with one client pointer. The method is a template argument, so
// that pointer is free to carry the window, and each method gets a callback function of its own.
template <void (Bs_graph::*Handler)()>
void menuCallback(Widget, XtPointer self, XtPointer)
{
    (static_cast<Bs_graph *>(self)->*Handler)();
}

// A caption row: a label and its value.
Widget pair(Widget parent, const char *labelName, const char *labelText, const char *valueName, const char *value)
{
    // The row-column places children in the order they are made, so the label must come before its
    // value. Only the value is returned, as the label's text stays the same.
    makeLabel(parent, labelName, labelText);
    return makeLabel(parent, valueName, value);
}

}  // namespace

Bs_graph::Bs_graph(Widget parent, Bs_build_output_window &window, EditorMarkControl &editor)
    : parent_(parent), window_(window), editor_(editor)
{
    // The click procedure and the hivebuild command each hold a single pointer, so a second
    // Bs_graph would take both over from the first. The destructor clears both, so neither is left
    // pointing at a destroyed window.
    jobsWindow = this;
    Bs_exec_hivebuild_cmd::setChartDriver(this);
}

Bs_graph::~Bs_graph()
{
    Bs_exec_hivebuild_cmd::setChartDriver(nullptr);
    jobsWindow = nullptr;
    // The output's links go through the agent: forget them first.
    if (jobOutput_)
        jobOutput_->reset();
    // The bars carry raw pointers to jobs, so the chart goes while the jobs in shown_ are still
    // there.
    chart_.reset();
}

bool Bs_graph::hivebuildPresent() { return window_.hivebuildPresent(); }

void Bs_graph::buildStarted()
{
    // Each build gets a new tracker, so its job lists and its start time begin empty. The chart is
    // not cleared here; jobs it still shows are kept by shown_, not by the old tracker.
    build_ = std::make_unique<Bs_build>(*this);
    if (hivebuildPresent())
        create_dialog();
}

// Makes the window on first need and does nothing after that, so callers may call it freely. It
// does not pop the window up; show_dialog does. The widgets must come before load, which fills
// their labels and puts the chart and the output view into their forms.
void Bs_graph::create_dialog()
{
    if (widgets_.widget)
        return;
    createWidgets();
    load();
}

void jobs_graph_shell_c::create(Widget parent, Bs_graph *graph, const char *title, Pixmap placeholder,
                                const char *name)
{
    // Closing from the window manager only unmaps the shell (XmUNMAP). The widgets survive, as the
    // rest of the class holds on to them and create_dialog would not make them again.
    widget = XtVaCreatePopupShell(name ? name : "jobs_graph_shell", topLevelShellWidgetClass, parent, XmNx, 956, XmNy, 750,
                                  XmNallowShellResize, True, XmNtitle, title, XmNiconName, gettext("Jobs Graph"),
                                  XmNdeleteResponse, XmUNMAP, nullptr);

    // The paned window, form3 and frame2 are created unmanaged and managed once their children
    // exist, so the layout is worked out for the full set rather than again for each child.
    Widget paned = XtVaCreateWidget("jobs_graph_window", xmPanedWindowWidgetClass, widget, nullptr);
    Widget form3 = XtVaCreateWidget("jobs_graph_form3", xmFormWidgetClass, paned, nullptr);
    Widget menubar = XmCreateMenuBar(form3, const_cast<char *>("jobs_graph_menubar"), nullptr, 0);
    XtVaSetValues(menubar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(menubar);
    buildMenu = makeCascade(menubar, "jobs_graph_build_cascade", "jobs_graph_build_menu", gettext("Build"));
    // A lambda without captures converts to the plain function pointer Xt wants; the window comes
    // in as client data. The target dialog belongs to the main window, but is given this shell to
    // show itself with.
    menu.newTarget = makePushButton(
        buildMenu, "jobs_graph_new_target", gettext("New Target..."),
        [](Widget, XtPointer self, XtPointer) {
            auto *graph = static_cast<Bs_graph *>(self);
            graph->window_.targetDialog().show_dialog(nullptr, graph->widgets_.widget);
        },
        graph);
    // The submenu starts empty. createWidgets hands it, with the Build menu and the Stop build
    // entry, to the main window's createMirrorPickLists.
    editMenu = XmCreatePulldownMenu(buildMenu, const_cast<char *>("jobs_graph_edit_menu"), nullptr, 0);
    menu.editTarget = XtVaCreateManagedWidget("jobs_graph_edit_target", xmCascadeButtonWidgetClass, buildMenu,
                                               XmNsubMenuId, editMenu, nullptr);
    setLabelText(menu.editTarget, gettext("Edit Target"));
    XtCreateManagedWidget("jobs_graph_sep1", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    menu.build = makePushButton(buildMenu, "jobs_graph_build", gettext("Build"), menuCallback<&Bs_graph::build>, graph);
    menu.stopBuild = makePushButton(
        buildMenu, "jobs_graph_stop_build", gettext("Stop build"),
        [](Widget, XtPointer self, XtPointer) { static_cast<Bs_graph *>(self)->window_.stop(); }, graph);
    // Both entries stay grey until createWidgets calls sensitivity, which sets them by whether a
    // build is running.
    XtSetSensitive(menu.build, False);
    XtSetSensitive(menu.stopBuild, False);
    XtCreateManagedWidget("jobs_graph_sep2", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    makePushButton(buildMenu, "jobs_graph_close", gettext("Close"), menuCallback<&Bs_graph::hide_dialog>, graph);
    Widget optionsMenu =
        makeCascade(menubar, "jobs_graph_options_cascade", "jobs_graph_options_menu", gettext("Options"));
    makePushButton(
        optionsMenu, "jobs_graph_options", gettext("Graph..."),
        [](Widget, XtPointer self, XtPointer) {
            auto graph = static_cast<Bs_graph *>(self);
            graph->options_->show_dialog(graph);
        },
        graph);
    makePushButton(optionsMenu, "jobs_graph_elapsed_time_btn", gettext("Show total elapsed time"),
                   menuCallback<&Bs_graph::showTotalElapsedTime>, graph);
    XmString help = XmStringCreateLocalized(gettext("Help"));
    helpButton = XtVaCreateManagedWidget("pshelp_cascade", dwHelpCascadeButtonWidgetClass, menubar,
                                                XmNlabelString, help, nullptr);
    // The button made its own copy of the label string, so this one can be freed.
    XmStringFree(help);
    // Motif puts the menu bar's help widget at the far end, apart from the other menus.
    XtVaSetValues(menubar, XmNmenuHelpWidget, helpButton, nullptr);
    static const HelpItem form_help_items[] = {
        {"jobs_graph_build_cascade", "JobBuildMenu"}, {"jobs_graph_options_cascade", "JobOptionsMenu"},
        {"jobs_graph_buttonbar_form", "JobToolBar"},  {"jobs_graph_form3", "JobGraphPane"},
        {"jobs_graph_form4", "JobOutputPane"},
    };
    // These are the form's own settings. configureWindowHelp runs later, from createWidgets, and
    // wins wherever both set the same thing, so the two calls must keep this order.
    configureFormHelp(helpButton, {"Examining Multiple Builds", "ExaminingMultipleJobs", "Release Notes",
                                   form_help_items, std::size(form_help_items)});

    // From the bottom up: button bar, separator, caption, separator, legend; the chart takes the rest.
    buttonBarForm = XtVaCreateManagedWidget("jobs_graph_buttonbar_form", xmFormWidgetClass, form3,
                                             XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                             XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form3, XmNbottomAttachment,
                                               XmATTACH_WIDGET, XmNbottomWidget, buttonBarForm, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget caption = XtVaCreateManagedWidget("jobs_graph_capt1", xmRowColumnWidgetClass, form3, XmNnumColumns, 2,
                                             XmNpacking, XmPACK_COLUMN, XmNorientation, XmVERTICAL,
                                             XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             nullptr);
    // With vertical orientation and two packed columns, children fill the first column from top to
    // bottom and then the second. So both captions are made first and both values after them:
    // directory lands beside "Directory:" and target beside "Target:".
    makeLabel(caption, "jobs_graph_label7", gettext("Directory:"));
    makeLabel(caption, "jobs_graph_label10", gettext("Target:"));
    directory = makeLabel(caption, "directory", "   ");
    target = makeLabel(caption, "target", gettext("<Default>"));
    Widget captionTop = XtVaCreateManagedWidget("jobs_graph_sep3", xmSeparatorWidgetClass, form3,
                                                XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, caption,
                                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                                nullptr);
    Widget legendFrame = XtVaCreateManagedWidget("legend_frame", xmFrameWidgetClass, form3, XmNbottomAttachment,
                                                 XmATTACH_WIDGET, XmNbottomWidget, captionTop, XmNleftAttachment,
                                                 XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget legendRow = XtVaCreateManagedWidget("jobs_graph_form2", xmRowColumnWidgetClass, legendFrame, XmNorientation,
                                            XmHORIZONTAL, nullptr);
    struct LegendEntry {
        const char *picture, *pixmapName, *labelName, *text;
    };
    static const LegendEntry entries[] = {
        {"bs-jl_succeeded.xpm", "succeeded_pixmap", "jobs_graph_label21", "Succeeded"},
        {"bs-jl_in_progress.xpm", "in_progress_pixmap", "jobs_graph_label23", "Building"},
        {"bs-jl_failed.xpm", "failed_pixmap", "jobs_graph_label24", "Failed"},
    };
    // entries and the legend array run in step: index 0 is succeeded, 1 building and 2 failed.
    // Each picture is a label of its own, followed in the row by its text.
    for (int i = 0; i < 3; ++i) {
        legend[i] = makeLabel(legendRow, entries[i].pixmapName, "");
        XtVaSetValues(legend[i], XmNlabelType, XmPIXMAP, XmNlabelPixmap, placeholder, nullptr);
        Pixel background = 0;
        XtVaGetValues(legend[i], XmNbackground, &background, nullptr);
        // The placeholder stays where the legend's own picture cannot be read.
        if (Pixmap own = wsk_XPM2Pixmap(entries[i].picture, legend[i], background))
            XtVaSetValues(legend[i], XmNlabelPixmap, own, nullptr);
        makeLabel(legendRow, entries[i].labelName, gettext(entries[i].text));
    }
    Widget chartFrame = XtVaCreateManagedWidget("jobs_graph_cframe", xmFrameWidgetClass, form3, XmNtopAttachment,
                                                XmATTACH_WIDGET, XmNtopWidget, menubar, XmNbottomAttachment,
                                                XmATTACH_WIDGET, XmNbottomWidget, legendFrame, XmNleftAttachment,
                                                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // This is only the size to begin with. The frame around it is attached above and below, so the
    // chart grows and shrinks with its pane.
    chartForm = XtVaCreateManagedWidget("jobs_graph_cform", xmFormWidgetClass, chartFrame, XmNheight, 325,
                                         XmNwidth, 560, nullptr);
    XtManageChild(form3);

    frame2 = XtVaCreateWidget("jobs_graph_frame2", xmFrameWidgetClass, paned, nullptr);
    Widget frameTitle = makeLabel(frame2, "jobs_graph_label9", gettext("Selected Job"));
    // A Motif frame draws a child of this type into its border as a title, leaving form4 as the
    // work area inside.
    XtVaSetValues(frameTitle, XmNchildType, XmFRAME_TITLE_CHILD, nullptr);
    form4 = XtVaCreateManagedWidget("jobs_graph_form4", xmFormWidgetClass, frame2, nullptr);
    // Three rows of two label and value pairs.
    sform = XtVaCreateManagedWidget("jobs_graph_sform", xmRowColumnWidgetClass, form4, XmNnumColumns, 3,
                                           XmNpacking, XmPACK_COLUMN, XmNorientation, XmHORIZONTAL,
                                           XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, nullptr);
    panel.target = pair(sform, "jobs_graph_label1", gettext("Target:"), "jobs_graph_target", "<target> ");
    panel.server = pair(sform, "jobs_graph_label2", gettext("Server:"), "jobs_graph_server", "<server> ");
    panel.startTime = pair(sform, "jobs_graph_label3", gettext("Start Time:"), "jobs_graph_start_time", "00:00:00");
    panel.elapseTime = pair(sform, "jobs_graph_label4", gettext("Elapse Time:"), "jobs_graph_elapse_time", "00:00");
    panel.endTime = pair(sform, "jobs_graph_label5", gettext("End Time:"), "jobs_graph_end_time", "00:00:00");
    panel.exitStatus = pair(sform, "jobs_graph_label6", gettext("Exit Status:"), "jobs_graph_exit_status", "0");
    outputLabel = makeLabel(form4, "jobs_graph_label8", gettext("Output:"));
    XtVaSetValues(outputLabel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sform, XmNleftAttachment,
                  XmATTACH_FORM, nullptr);
    // The message line is made before the output form, although it lies below it, because the
    // form's bottom attachment needs an existing widget to name.
    messageLabel = makeLabel(form4, "jobs_graph_message_area", "    ");
    XtVaSetValues(messageLabel, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    outputForm = XtVaCreateManagedWidget("jobs_graph_html", xmFormWidgetClass, form4, XmNheight, output_height,
                                          XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, outputLabel,
                                          XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, messageLabel,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    XtManageChild(frame2);
    XtManageChild(paned);
}

// Builds the window around the shell's widgets, in an order the steps depend on: the options
// dialog before load reads it, the message area before the buttons that are given it, and the
// button bar before sensitivity, which uses it unchecked.
void Bs_graph::createWidgets()
{
    char *mainTitle = nullptr;
    // The title is only read here and belongs to the shell, so it is not freed. snprintf cuts the
    // combined title off if it does not fit.
    XtVaGetValues(window_.shell(), XmNtitle, &mainTitle, nullptr);
    char title[1100];
    std::snprintf(title, sizeof title, gettext("%s Hivebuild Jobs Graph"), mainTitle ? mainTitle : "");
    const Pixmap placeholder = placeholderPixmap(parent_);
    widgets_.create(parent_, this, title, placeholder);
    registerTopLevelShell(widgets_.widget);
    // create_chart takes its time units and interval from this object through reload, so it must
    // exist before the first load.
    options_ = std::make_unique<Bs_graph_options>(widgets_.widget);
    // The recent requests mirror the main window's.
    window_.createMirrorPickLists(widgets_.buildMenu, widgets_.editMenu, widgets_.menu.stopBuild);
    static const HelpItem help_items[] = {
        {"jobs_graph_build_cascade", "JobBuildMenu"}, {"jobs_graph_options_cascade", "JobOptionsMenu"},
        {"tools_menu_cascade", "CWMenu"},           {"jobs_graph_buttonbar_form", "JobToolBar"},
        {"jobs_graph_form3", "JobGraphPane"},       {"jobs_graph_form4", "JobOutputPane"},
    };
    configureWindowHelp(widgets_.widget, widgets_.helpButton, help_items, std::size(help_items));

    messageArea_ = std::make_unique<MessageArea>(widgets_.messageLabel);
    buttonBar_ = std::make_unique<ButtonBar>(widgets_.buttonBarForm, nullptr, nullptr);
    buttonBar_->createButtons(jobsButtons(), this, messageArea_.get());
    // The window may be created in the middle of a build, so it takes its state from the main
    // window instead of assuming an idle one.
    sensitivity(window_.buildRunning() ? Bs_build_output_window::runningTable() : Bs_build_output_window::idleTable(),
                window_.buildRunning());
    if (!window_.buildRunning())
        window_.checkForErrors();
    placeShell(widgets_.widget, buildToolState.graph, buildToolState.graphShowing);
    // Realizing creates the X window that show_dialog raises, but does not show it, as this is a
    // popup shell.
    XtRealizeWidget(widgets_.widget);
    const jobs_graph_shell_c &w = widgets_;
    keepPaneHeight(w.frame2, w.form4, {w.sform, w.outputLabel, w.outputForm, w.messageLabel}, w.outputForm,
                   output_height);
    setIcon(widgets_.widget, "jobgraph48");
    // Tests read the selected job's output as it is shown.
    DwTestDumpAddSource([this](std::ostream &out) {
        // Each dump is one JSON object on a line of its own, with 0 links and empty text while
        // there is no output view.
        out << "{\"path\": " << DwTestDumpQuote(std::string(XtName(widgets_.widget)) + ".jobOutput")
            << ", \"class\": \"JobOutput\", \"links\": " << (jobOutput_ ? jobOutput_->getHREFCount() : 0)
            << ", \"text\": " << DwTestDumpQuote(view_ ? view_->getText(HTMLFormatPlain) : std::string()) << "}\n";
    });
}

void Bs_graph::issue_errdialog(const char *message, unsigned char dialog_style)
{
    // The error dialog is a child of this window's shell, so the window has to exist first, even
    // if it is not on screen. The dialog itself is made once and reused with a new message and
    // style.
    create_dialog();
    if (!errorDialog_) {
        errorDialog_ = std::make_unique<Wsk_mgui_dialogs>(widgets_.widget, "jobs_graph_error", XmDIALOG_ERROR);
        XtVaSetValues(errorDialog_->dialog_shell, XmNtitle, gettext("Error Dialog"), nullptr);
    }
    errorDialog_->show_dialog(message, dialog_style);
}

void Bs_graph::show_dialog()
{
    create_dialog();
    XtPopup(widgets_.widget, XtGrabNone);
    // After a close from the window manager, Xt still counts the shell as popped up, and XtPopup
    // alone would not map it again. Mapping it explicitly brings it back.
    XtMapWidget(widgets_.widget);
    XRaiseWindow(XtDisplay(widgets_.widget), XtWindow(widgets_.widget));
}

void Bs_graph::hide_dialog()
{
    // The options dialog goes too, so it is not left on screen without its window.
    if (options_)
        options_->unshow_dialog();
    if (widgets_.widget)
        XtPopdown(widgets_.widget);
}

void Bs_graph::hide_and_reload()
{
    // The hidden window is loaded again at once, so the next show finds a new chart and an empty
    // job panel. If nothing was loaded there is nothing to refresh.
    hide_dialog();
    if (loaded_)
        load();
}

void Bs_graph::minimize()
{
    if (widgets_.widget)
        minimizeShell(widgets_.widget);
}

void Bs_graph::maximize()
{
    if (widgets_.widget)
        maximizeShell(widgets_.widget);
}

void Bs_graph::build() { window_.build(); }

void Bs_graph::showRequest()
{
    const Bs_build_target &request = window_.firstRequest();
    setLabelText(widgets_.directory, request.directory().c_str());
    const std::string &makefile = request.makefile();
    // A request for "all" with makefile "sub.mk" shows as "all in sub.mk". An empty makefile or
    // the translated "<Default>" shows the target alone, so the comparison must use the same
    // translation as the request.
    if (!makefile.empty() && makefile != gettext("<Default>")) {
        char text[4096];
        std::snprintf(text, sizeof text, gettext("%s in %s"), request.target().c_str(), makefile.c_str());
        setLabelText(widgets_.target, text);
    } else {
        setLabelText(widgets_.target, request.target().c_str());
    }
}

void Bs_graph::load()
{
    // An existing chart is removed first, with its jobs and the panel showing one of them. The
    // output view below is made only the first time and then serves every later chart.
    if (chart_)
        unload();
    showRequest();
    if (!jobOutput_) {
        editorAgent_ =
            std::make_unique<EditorHREFAgent>(editor_, graphicsDirectory(), Bs_build_output_window::errorColour(widgets_.widget));
        // The resolver must know the "editor" agent before the view is created with it, as links
        // in the output find their agent by that name.
        resolver_.registerAgent("editor", editorAgent_.get());
        jobOutput_ = std::make_unique<BuildOutputHTML>(*this);
        view_ = &jobOutput_->createHTML(widgets_.outputForm, resolver_);
    }
    create_chart();
    loaded_ = true;
}

// The order matters: the chart goes first, because its bars point to jobs that shown_ may be the
// last to own. The panel is cleared as well, as it may describe a job that is now gone.
void Bs_graph::unload()
{
    chart_.reset();
    // The bars are gone: so are the last pointers to their jobs.
    shown_.clear();
    resetPanel();
    loaded_ = false;
}

void Bs_graph::reload()
{
    if (!chart_)
        return;
    // Applies the units and time span of the options dialog to the chart already there. The
    // interval is kept as text, and atof turns text that is no number into 0.
    chart_->setTimeUnits(options_->timeUnits());
    chart_->setViewableTime(static_cast<float>(std::atof(options_->timeInterval())));
}

void Bs_graph::create_chart()
{
    std::vector<std::string> labels = chartLabels();
    std::vector<char *> words;
    // The words point into the strings of labels, so labels must not be changed from here until
    // the chart is constructed. With no resource message yet, both are empty and the chart gets no
    // rows.
    for (std::string &label : labels)
        words.push_back(label.data());
    chart_ = std::make_unique<Bs_chart_wrapper>(widgets_.chartForm, words.data(), static_cast<int>(words.size()));
    chart_->setUserCallback(jobClicked);
    reload();
}

void Bs_graph::jobClicked(void *job)
{
    // The callback receives only the bar's user data, so the window comes from the global. That
    // data is the Bs_job pointer process_start gave the chart, which is what makes the cast valid.
    if (jobsWindow && job)
        jobsWindow->showJob(static_cast<const Bs_job *>(job));
}

void Bs_graph::showJob(const Bs_job *job)
{
    if (!job || !widgets_.widget)
        return;
    setLabelText(widgets_.panel.target, job->target.c_str());
    setLabelText(widgets_.panel.server, job->host.c_str());
    setLabelText(widgets_.panel.startTime, clock(job->startTime).c_str());
    setLabelText(widgets_.panel.endTime, clock(job->endTime).c_str());
    char text[64];
    // A set output marks a finished job, even when it holds no lines, because process_result fills
    // it together with the end time. Without it endTime is still 0 and the difference would be
    // negative.
    if (job->output) {
        const long elapse = static_cast<long>(job->endTime - job->startTime);
        // 3725 seconds give 3725/3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, shown as 01:02:05.
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(elapse / 3600),
                      static_cast<int>(elapse / 60 % 60), static_cast<int>(elapse % 60));
        setLabelText(widgets_.panel.elapseTime, text);
        std::snprintf(text, sizeof text, "%d", job->exitStatus);
        setLabelText(widgets_.panel.exitStatus, text);
    } else {
        setLabelText(widgets_.panel.elapseTime, "00:00:00");
        setLabelText(widgets_.panel.exitStatus, "00:00:00");
    }
    // The previous job's text and links go first. A job without output then leaves the view empty
    // after the update.
    jobOutput_->reset();
    if (job->output && !job->output->empty()) {
        // PRE keeps the line breaks, which are the "\n" each stored line ends in.
        jobOutput_->appendText("<HTML><PRE>");
        for (const std::string &line : *job->output)
            jobOutput_->processLine(line);
        jobOutput_->appendText("</PRE></HTML>");
    }
    jobOutput_->update();
}

void Bs_graph::resetPanel()
{
    if (!widgets_.widget)
        return;
    setLabelText(widgets_.panel.target, gettext("<target>"));
    setLabelText(widgets_.panel.server, gettext("<server>"));
    setLabelText(widgets_.panel.startTime, "00:00:00");
    setLabelText(widgets_.panel.endTime, "00:00:00");
    setLabelText(widgets_.panel.elapseTime, "0");
    setLabelText(widgets_.panel.exitStatus, "0");
    if (jobOutput_) {
        jobOutput_->reset();
        jobOutput_->update();
    }
}

void Bs_graph::showTotalElapsedTime()
{
    // options_ needs no check of its own: it is made before any chart.
    if (!chart_)
        return;
    const float elapsed = chart_->getElapsedTime();
    chart_->setViewableTime(elapsed);
    char text[16];
    // The chart gets the exact time and the options the nearest whole second, so 83.6 is stored as
    // "84". Were it not stored, the next reload would put the old interval back.
    std::snprintf(text, sizeof text, "%ld", std::lround(elapsed));
    options_->setTimeInterval(text);
}

void Bs_graph::sensitivity(const VerbSense *table, bool running)
{
    // Calls before the window exists are dropped without loss, since createWidgets asks for the
    // current state itself.
    if (!widgets_.widget)
        return;
    XtSetSensitive(widgets_.menu.stopBuild, running);
    for (Widget w : {widgets_.menu.build, widgets_.menu.newTarget, widgets_.menu.editTarget})
        XtSetSensitive(w, !running);
    buttonBar_->sensitivity(table);
}

void Bs_graph::resourcesChanged()
{
    // A new window loads its chart from the rows at once.
    if (widgets_.widget)
        load();
    else
        create_dialog();
    // The null verb ends the table. With resources known there are rows to show, so the main
    // window's verb for showing the chart is switched on.
    static const VerbSense chartShown[] = {{"build.show-jobloom", 1}, {nullptr, 0}};
    window_.set_graph_sensitivity(chartShown);
}

int Bs_graph::updateIntervalSeconds()
{
    // A timer of no time would tick without end.
    const int seconds = options_ ? std::atoi(options_->updateInterval()) : 1;
    // atoi gives 0 for text that is no number, so "5" stays 5, while "0", "abc" and "-3" all
    // become 1.
    return seconds > 0 ? seconds : 1;
}

void Bs_graph::handleMessage(std::unique_ptr<RWCollectable> message)
{
    // Without a build the message is simply destroyed on return.
    if (build_)
        build_->get_msgs(std::move(message));
    // The chart may have been redrawn outside the event loop's own flushing, so the queued
    // requests are sent now rather than waiting for the next event.
    if (widgets_.widget)
        XFlush(XtDisplay(widgets_.widget));
}

void Bs_graph::chartTick()
{
    // A start time of 0 means that no job has started yet; subtracting it would give the seconds
    // since the epoch as the elapsed time.
    if (!build_ || !chart_ || build_->startTime() == 0)
        return;
    const auto elapsed = static_cast<float>(now() - build_->startTime());
    chart_->setElapsedTime(elapsed);
    chart_->updateActiveJobs(elapsed);
}

void Bs_graph::warn(const std::string &text)
{
    if (messageArea_)
        messageArea_->postMessage("%s", text.c_str());
}

void Bs_graph::bell(int volume)
{
    // XBell takes the volume as a percentage from -100 to 100, relative to the keyboard's base
    // volume.
    if (widgets_.widget)
        XBell(XtDisplay(widgets_.widget), volume);
}

std::string Bs_graph::buildDirectory() { return window_.buildDirectory(); }
