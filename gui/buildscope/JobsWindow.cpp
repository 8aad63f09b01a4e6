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
    auto preferred = [](Widget w) {
        XtWidgetGeometry reply{};
        XtQueryGeometry(w, nullptr, &reply);
        return static_cast<int>(reply.height);
    };
    int needed = preferred(pane) - preferred(form);  // the pane's title and shadows around its form
    for (Widget row : rows)
        needed += row == fixed ? fixed_height : preferred(row);
    // The window keeps its size: the panes share it anew.
    Widget shell = XtParent(XtParent(pane));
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
    if (t == 0)
        return "00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%T", std::localtime(&t));
    return text;
}

template <void (Bs_graph::*Handler)()>
void menuCallback(Widget, XtPointer self, XtPointer)
{
    (static_cast<Bs_graph *>(self)->*Handler)();
}

// A caption row: a label and its value.
Widget pair(Widget parent, const char *labelName, const char *labelText, const char *valueName, const char *value)
{
    makeLabel(parent, labelName, labelText);
    return makeLabel(parent, valueName, value);
}

}  // namespace

Bs_graph::Bs_graph(Widget parent, Bs_build_output_window &window, EditorMarkControl &editor)
    : parent_(parent), window_(window), editor_(editor)
{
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
    chart_.reset();
}

bool Bs_graph::hivebuildPresent() { return window_.hivebuildPresent(); }

void Bs_graph::buildStarted()
{
    build_ = std::make_unique<Bs_build>(*this);
    if (hivebuildPresent())
        create_dialog();
}

void Bs_graph::create_dialog()
{
    if (shell_)
        return;
    createWidgets();
    load();
}

void Bs_graph::createWidgets()
{
    char *mainTitle = nullptr;
    XtVaGetValues(window_.shell(), XmNtitle, &mainTitle, nullptr);
    char title[1100];
    std::snprintf(title, sizeof title, gettext("%s Hivebuild Jobs Graph"), mainTitle ? mainTitle : "");
    const Pixmap placeholder = placeholderPixmap(parent_);
    shell_ = XtVaCreatePopupShell("jobs_graph_shell", topLevelShellWidgetClass, parent_, XmNx, 956, XmNy, 750,
                                  XmNallowShellResize, True, XmNtitle, title, XmNiconName, gettext("Jobs Graph"),
                                  XmNdeleteResponse, XmUNMAP, nullptr);
    registerTopLevelShell(shell_);
    options_ = std::make_unique<Bs_graph_options>(shell_);

    Widget paned = XtVaCreateWidget("jobs_graph_window", xmPanedWindowWidgetClass, shell_, nullptr);
    Widget form3 = XtVaCreateWidget("jobs_graph_form3", xmFormWidgetClass, paned, nullptr);
    Widget menubar = XmCreateMenuBar(form3, const_cast<char *>("jobs_graph_menubar"), nullptr, 0);
    XtVaSetValues(menubar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(menubar);
    Widget buildMenu = makeCascade(menubar, "jobs_graph_build_cascade", "jobs_graph_build_menu", gettext("Build"));
    menu_.newTarget = makePushButton(
        buildMenu, "jobs_graph_new_target", gettext("New Target..."),
        [](Widget, XtPointer self, XtPointer) {
            auto *graph = static_cast<Bs_graph *>(self);
            graph->window_.targetDialog().show_dialog(nullptr, graph->shell_);
        },
        this);
    Widget editMenu = XmCreatePulldownMenu(buildMenu, const_cast<char *>("jobs_graph_edit_menu"), nullptr, 0);
    menu_.editTarget = XtVaCreateManagedWidget("jobs_graph_edit_target", xmCascadeButtonWidgetClass, buildMenu,
                                               XmNsubMenuId, editMenu, nullptr);
    setLabelText(menu_.editTarget, gettext("Edit Target"));
    XtCreateManagedWidget("jobs_graph_sep1", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    menu_.build = makePushButton(buildMenu, "jobs_graph_build", gettext("Build"), menuCallback<&Bs_graph::build>, this);
    menu_.stopBuild = makePushButton(
        buildMenu, "jobs_graph_stop_build", gettext("Stop build"),
        [](Widget, XtPointer self, XtPointer) { static_cast<Bs_graph *>(self)->window_.stop(); }, this);
    XtSetSensitive(menu_.build, False);
    XtSetSensitive(menu_.stopBuild, False);
    XtCreateManagedWidget("jobs_graph_sep2", xmSeparatorWidgetClass, buildMenu, nullptr, 0);
    // The recent requests mirror the main window's.
    window_.createMirrorPickLists(buildMenu, editMenu, menu_.stopBuild);
    makePushButton(buildMenu, "jobs_graph_close", gettext("Close"), menuCallback<&Bs_graph::hide_dialog>, this);
    Widget optionsMenu =
        makeCascade(menubar, "jobs_graph_options_cascade", "jobs_graph_options_menu", gettext("Options"));
    makePushButton(
        optionsMenu, "jobs_graph_options", gettext("Graph..."),
        [](Widget, XtPointer self, XtPointer) {
            auto graph = static_cast<Bs_graph *>(self);
            graph->options_->show_dialog(graph);
        },
        this);
    makePushButton(optionsMenu, "jobs_graph_elapsed_time_btn", gettext("Show total elapsed time"),
                   menuCallback<&Bs_graph::showTotalElapsedTime>, this);
    XmString help = XmStringCreateLocalized(gettext("Help"));
    Widget helpButton = XtVaCreateManagedWidget("pshelp_cascade", dwHelpCascadeButtonWidgetClass, menubar,
                                                XmNlabelString, help, nullptr);
    XmStringFree(help);
    XtVaSetValues(menubar, XmNmenuHelpWidget, helpButton, nullptr);
    static const HelpItem form_help_items[] = {
        {"jobs_graph_build_cascade", "JobBuildMenu"}, {"jobs_graph_options_cascade", "JobOptionsMenu"},
        {"jobs_graph_buttonbar_form", "JobToolBar"},  {"jobs_graph_form3", "JobGraphPane"},
        {"jobs_graph_form4", "JobOutputPane"},
    };
    configureFormHelp(helpButton, {"Examining Multiple Builds", "ExaminingMultipleJobs", "Release Notes",
                                   form_help_items, std::size(form_help_items)});
    static const HelpItem help_items[] = {
        {"jobs_graph_build_cascade", "JobBuildMenu"}, {"jobs_graph_options_cascade", "JobOptionsMenu"},
        {"tools_menu_cascade", "CWMenu"},           {"jobs_graph_buttonbar_form", "JobToolBar"},
        {"jobs_graph_form3", "JobGraphPane"},       {"jobs_graph_form4", "JobOutputPane"},
    };
    configureWindowHelp(shell_, helpButton, help_items, std::size(help_items));

    // From the bottom up: button bar, separator, caption, separator, legend; the chart takes the rest.
    buttonBarForm_ = XtVaCreateManagedWidget("jobs_graph_buttonbar_form", xmFormWidgetClass, form3,
                                             XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                             XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form3, XmNbottomAttachment,
                                               XmATTACH_WIDGET, XmNbottomWidget, buttonBarForm_, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget caption = XtVaCreateManagedWidget("jobs_graph_capt1", xmRowColumnWidgetClass, form3, XmNnumColumns, 2,
                                             XmNpacking, XmPACK_COLUMN, XmNorientation, XmVERTICAL,
                                             XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             nullptr);
    makeLabel(caption, "jobs_graph_label7", gettext("Directory:"));
    makeLabel(caption, "jobs_graph_label10", gettext("Target:"));
    directory_ = makeLabel(caption, "directory", "   ");
    target_ = makeLabel(caption, "target", gettext("<Default>"));
    Widget captionTop = XtVaCreateManagedWidget("jobs_graph_sep3", xmSeparatorWidgetClass, form3,
                                                XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, caption,
                                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                                nullptr);
    Widget legendFrame = XtVaCreateManagedWidget("legend_frame", xmFrameWidgetClass, form3, XmNbottomAttachment,
                                                 XmATTACH_WIDGET, XmNbottomWidget, captionTop, XmNleftAttachment,
                                                 XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget legend = XtVaCreateManagedWidget("jobs_graph_form2", xmRowColumnWidgetClass, legendFrame, XmNorientation,
                                            XmHORIZONTAL, nullptr);
    struct LegendEntry {
        const char *picture, *pixmapName, *labelName, *text;
    };
    static const LegendEntry entries[] = {
        {"bs-jl_succeeded.xpm", "succeeded_pixmap", "jobs_graph_label21", "Succeeded"},
        {"bs-jl_in_progress.xpm", "in_progress_pixmap", "jobs_graph_label23", "Building"},
        {"bs-jl_failed.xpm", "failed_pixmap", "jobs_graph_label24", "Failed"},
    };
    for (int i = 0; i < 3; ++i) {
        legend_[i] = makeLabel(legend, entries[i].pixmapName, "");
        XtVaSetValues(legend_[i], XmNlabelType, XmPIXMAP, XmNlabelPixmap, placeholder, nullptr);
        Pixel background = 0;
        XtVaGetValues(legend_[i], XmNbackground, &background, nullptr);
        // The placeholder stays where the legend's own picture cannot be read.
        if (Pixmap own = wsk_XPM2Pixmap(entries[i].picture, legend_[i], background))
            XtVaSetValues(legend_[i], XmNlabelPixmap, own, nullptr);
        makeLabel(legend, entries[i].labelName, gettext(entries[i].text));
    }
    Widget chartFrame = XtVaCreateManagedWidget("jobs_graph_cframe", xmFrameWidgetClass, form3, XmNtopAttachment,
                                                XmATTACH_WIDGET, XmNtopWidget, menubar, XmNbottomAttachment,
                                                XmATTACH_WIDGET, XmNbottomWidget, legendFrame, XmNleftAttachment,
                                                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    chartForm_ = XtVaCreateManagedWidget("jobs_graph_cform", xmFormWidgetClass, chartFrame, XmNheight, 325,
                                         XmNwidth, 560, nullptr);
    XtManageChild(form3);

    Widget frame2 = XtVaCreateWidget("jobs_graph_frame2", xmFrameWidgetClass, paned, nullptr);
    Widget frameTitle = makeLabel(frame2, "jobs_graph_label9", gettext("Selected Job"));
    XtVaSetValues(frameTitle, XmNchildType, XmFRAME_TITLE_CHILD, nullptr);
    Widget form4 = XtVaCreateManagedWidget("jobs_graph_form4", xmFormWidgetClass, frame2, nullptr);
    // Three rows of two label and value pairs.
    Widget sform = XtVaCreateManagedWidget("jobs_graph_sform", xmRowColumnWidgetClass, form4, XmNnumColumns, 3,
                                           XmNpacking, XmPACK_COLUMN, XmNorientation, XmHORIZONTAL,
                                           XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, nullptr);
    panel_.target = pair(sform, "jobs_graph_label1", gettext("Target:"), "jobs_graph_target", "<target> ");
    panel_.server = pair(sform, "jobs_graph_label2", gettext("Server:"), "jobs_graph_server", "<server> ");
    panel_.startTime = pair(sform, "jobs_graph_label3", gettext("Start Time:"), "jobs_graph_start_time", "00:00:00");
    panel_.elapseTime = pair(sform, "jobs_graph_label4", gettext("Elapse Time:"), "jobs_graph_elapse_time", "00:00");
    panel_.endTime = pair(sform, "jobs_graph_label5", gettext("End Time:"), "jobs_graph_end_time", "00:00:00");
    panel_.exitStatus = pair(sform, "jobs_graph_label6", gettext("Exit Status:"), "jobs_graph_exit_status", "0");
    Widget outputLabel = makeLabel(form4, "jobs_graph_label8", gettext("Output:"));
    XtVaSetValues(outputLabel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sform, XmNleftAttachment,
                  XmATTACH_FORM, nullptr);
    messageLabel_ = makeLabel(form4, "jobs_graph_message_area", "    ");
    XtVaSetValues(messageLabel_, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    outputForm_ = XtVaCreateManagedWidget("jobs_graph_html", xmFormWidgetClass, form4, XmNheight, output_height,
                                          XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, outputLabel,
                                          XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, messageLabel_,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    XtManageChild(frame2);
    XtManageChild(paned);

    messageArea_ = std::make_unique<MessageArea>(messageLabel_);
    buttonBar_ = std::make_unique<ButtonBar>(buttonBarForm_, nullptr, nullptr);
    buttonBar_->createButtons(jobsButtons(), this, messageArea_.get());
    sensitivity(window_.buildRunning() ? Bs_build_output_window::runningTable() : Bs_build_output_window::idleTable(),
                window_.buildRunning());
    if (!window_.buildRunning())
        window_.checkForErrors();
    placeShell(shell_, buildToolState.graph, buildToolState.graphShowing);
    XtRealizeWidget(shell_);
    keepPaneHeight(frame2, form4, {sform, outputLabel, outputForm_, messageLabel_}, outputForm_, output_height);
    setIcon(shell_, "jobgraph48");
    // Tests read the selected job's output as it is shown.
    DwTestDumpAddSource([this](std::ostream &out) {
        out << "{\"path\": " << DwTestDumpQuote(std::string(XtName(shell_)) + ".jobOutput")
            << ", \"class\": \"JobOutput\", \"links\": " << (jobOutput_ ? jobOutput_->getHREFCount() : 0)
            << ", \"text\": " << DwTestDumpQuote(view_ ? view_->getText(HTMLFormatPlain) : std::string()) << "}\n";
    });
}

void Bs_graph::issue_errdialog(const char *message, unsigned char dialog_style)
{
    create_dialog();
    if (!errorDialog_) {
        errorDialog_ = std::make_unique<Wsk_mgui_dialogs>(shell_, "jobs_graph_error", XmDIALOG_ERROR);
        XtVaSetValues(errorDialog_->dialog_shell, XmNtitle, gettext("Error Dialog"), nullptr);
    }
    errorDialog_->show_dialog(message, dialog_style);
}

void Bs_graph::show_dialog()
{
    create_dialog();
    XtPopup(shell_, XtGrabNone);
    XtMapWidget(shell_);
    XRaiseWindow(XtDisplay(shell_), XtWindow(shell_));
}

void Bs_graph::hide_dialog()
{
    if (options_)
        options_->unshow_dialog();
    if (shell_)
        XtPopdown(shell_);
}

void Bs_graph::hide_and_reload()
{
    hide_dialog();
    if (loaded_)
        load();
}

void Bs_graph::minimize()
{
    if (shell_)
        minimizeShell(shell_);
}

void Bs_graph::maximize()
{
    if (shell_)
        maximizeShell(shell_);
}

void Bs_graph::build() { window_.build(); }

void Bs_graph::showRequest()
{
    const Bs_build_target &request = window_.firstRequest();
    setLabelText(directory_, request.directory().c_str());
    const std::string &makefile = request.makefile();
    if (!makefile.empty() && makefile != gettext("<Default>")) {
        char text[4096];
        std::snprintf(text, sizeof text, gettext("%s in %s"), request.target().c_str(), makefile.c_str());
        setLabelText(target_, text);
    } else {
        setLabelText(target_, request.target().c_str());
    }
}

void Bs_graph::load()
{
    if (chart_)
        unload();
    showRequest();
    if (!jobOutput_) {
        editorAgent_ =
            std::make_unique<EditorHREFAgent>(editor_, graphicsDirectory(), Bs_build_output_window::errorColour(shell_));
        resolver_.registerAgent("editor", editorAgent_.get());
        jobOutput_ = std::make_unique<BuildOutputHTML>(*this);
        view_ = &jobOutput_->createHTML(outputForm_, resolver_);
    }
    create_chart();
    loaded_ = true;
}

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
    chart_->setTimeUnits(options_->timeUnits());
    chart_->setViewableTime(static_cast<float>(std::atof(options_->timeInterval())));
}

void Bs_graph::create_chart()
{
    std::vector<std::string> labels = chartLabels();
    std::vector<char *> words;
    for (std::string &label : labels)
        words.push_back(label.data());
    chart_ = std::make_unique<Bs_chart_wrapper>(chartForm_, words.data(), static_cast<int>(words.size()));
    chart_->setUserCallback(jobClicked);
    reload();
}

void Bs_graph::jobClicked(void *job)
{
    if (jobsWindow && job)
        jobsWindow->showJob(static_cast<const Bs_job *>(job));
}

void Bs_graph::showJob(const Bs_job *job)
{
    if (!job || !shell_)
        return;
    setLabelText(panel_.target, job->target.c_str());
    setLabelText(panel_.server, job->host.c_str());
    setLabelText(panel_.startTime, clock(job->startTime).c_str());
    setLabelText(panel_.endTime, clock(job->endTime).c_str());
    char text[64];
    if (job->output) {
        const long elapse = static_cast<long>(job->endTime - job->startTime);
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(elapse / 3600),
                      static_cast<int>(elapse / 60 % 60), static_cast<int>(elapse % 60));
        setLabelText(panel_.elapseTime, text);
        std::snprintf(text, sizeof text, "%d", job->exitStatus);
        setLabelText(panel_.exitStatus, text);
    } else {
        setLabelText(panel_.elapseTime, "00:00:00");
        setLabelText(panel_.exitStatus, "00:00:00");
    }
    jobOutput_->reset();
    if (job->output && !job->output->empty()) {
        jobOutput_->appendText("<HTML><PRE>");
        for (const std::string &line : *job->output)
            jobOutput_->processLine(line);
        jobOutput_->appendText("</PRE></HTML>");
    }
    jobOutput_->update();
}

void Bs_graph::resetPanel()
{
    if (!shell_)
        return;
    setLabelText(panel_.target, gettext("<target>"));
    setLabelText(panel_.server, gettext("<server>"));
    setLabelText(panel_.startTime, "00:00:00");
    setLabelText(panel_.endTime, "00:00:00");
    setLabelText(panel_.elapseTime, "0");
    setLabelText(panel_.exitStatus, "0");
    if (jobOutput_) {
        jobOutput_->reset();
        jobOutput_->update();
    }
}

void Bs_graph::showTotalElapsedTime()
{
    if (!chart_)
        return;
    const float elapsed = chart_->getElapsedTime();
    chart_->setViewableTime(elapsed);
    char text[16];
    std::snprintf(text, sizeof text, "%ld", std::lround(elapsed));
    options_->setTimeInterval(text);
}

void Bs_graph::sensitivity(const VerbSense *table, bool running)
{
    if (!shell_)
        return;
    XtSetSensitive(menu_.stopBuild, running);
    for (Widget w : {menu_.build, menu_.newTarget, menu_.editTarget})
        XtSetSensitive(w, !running);
    buttonBar_->sensitivity(table);
}

void Bs_graph::resourcesChanged()
{
    // A new window loads its chart from the rows at once.
    if (shell_)
        load();
    else
        create_dialog();
    static const VerbSense chartShown[] = {{"build.show-jobloom", 1}, {nullptr, 0}};
    window_.set_graph_sensitivity(chartShown);
}

int Bs_graph::updateIntervalSeconds()
{
    // A timer of no time would tick without end.
    const int seconds = options_ ? std::atoi(options_->updateInterval()) : 1;
    return seconds > 0 ? seconds : 1;
}

void Bs_graph::handleMessage(std::unique_ptr<RWCollectable> message)
{
    if (build_)
        build_->get_msgs(std::move(message));
    if (shell_)
        XFlush(XtDisplay(shell_));
}

void Bs_graph::chartTick()
{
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
    if (shell_)
        XBell(XtDisplay(shell_), volume);
}

std::string Bs_graph::buildDirectory() { return window_.buildDirectory(); }
