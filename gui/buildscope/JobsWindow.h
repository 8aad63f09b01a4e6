// The jobs window of a hivebuild build: a timeline chart of the plug-in with one row per job
// slot of every build server, a legend, the request's directory and target, two buttons and
// the Selected Job panel. It keeps the current build's job tracking and drives it from the
// message pipe and the chart timer of the executor.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <vector>

#include "BuildExecutors.h"
#include "BuildOutputHTML.h"
#include "GraphOptions.h"
#include "HREFResolver.h"
#include "JobTracking.h"
#include "xd_widget.h"

class Bs_build_output_window;
class Bs_chart_wrapper;
class Build_picklist;
class ButtonBar;
class HTML;
class MessageArea;
class Wsk_mgui_dialogs;
struct VerbSense;

class Bs_graph;

// The jobs window "jobs_graph_shell", a top-level shell: menus, chart area, legend, caption,
// button bar and the selected job's panel and output, its items calling its Bs_graph.
class jobs_graph_shell_c : public xd_XtWidget_c {
public:
    // TITLE: the shell's; PLACEHOLDER: the legend's pictures until their own are read.
    void create(Widget parent, Bs_graph *graph, const char *title, Pixmap placeholder, const char *name = nullptr);

    struct Panel {
        Widget target = nullptr, server = nullptr, startTime = nullptr, endTime = nullptr, elapseTime = nullptr,
               exitStatus = nullptr;
    };
    struct Menu {
        Widget newTarget = nullptr, editTarget = nullptr, build = nullptr, stopBuild = nullptr;
    };
    Widget buildMenu = nullptr, editMenu = nullptr, helpButton = nullptr, chartForm = nullptr, directory = nullptr,
           target = nullptr, outputForm = nullptr, buttonBarForm = nullptr, messageLabel = nullptr, legend[3] = {},
           frame2 = nullptr, form4 = nullptr, sform = nullptr, outputLabel = nullptr;
    Panel panel;
    Menu menu;
};

class Bs_graph : public JobsDisplay, public BuildChartDriver, public GraphOptionsClient, public BuildOutputOwner {
public:
    Bs_graph(Widget parent, Bs_build_output_window &window, EditorMarkControl &editor);
    ~Bs_graph() override;
    Bs_graph(const Bs_graph &) = delete;
    Bs_graph &operator=(const Bs_graph &) = delete;

    void create_dialog();
    void show_dialog();
    void hide_dialog();
    // The tool's exit: the window is hidden and a loaded chart is made anew, empty.
    void hide_and_reload();
    void minimize();
    void maximize();
    void build();
    void load();
    void unload();
    void reload() override;
    void create_chart();
    // The start of every build: a new record of its jobs.
    void buildStarted();
    void sensitivity(const VerbSense *table, bool running);
    // Shows JOB in the Selected Job panel (none: nothing).
    void showJob(const Bs_job *job);
    void showTotalElapsedTime();
    // MESSAGE in the window's error dialog "Error Dialog" (made once) with DIALOG_STYLE.
    void issue_errdialog(const char *message, unsigned char dialog_style);

    Bs_build *currentBuild() const { return build_.get(); }
    Bs_graph_options *options() const { return options_.get(); }
    Widget shell() const { return widgets_.widget; }
    bool loaded() const { return loaded_; }

    // JobsDisplay
    bool hivebuildPresent() override;
    Bs_chart_wrapper *chart() override { return chart_.get(); }
    void keepShown(std::shared_ptr<Bs_job> job) override { shown_.push_back(std::move(job)); }
    void resourcesChanged() override;

    // BuildChartDriver
    int updateIntervalSeconds() override;
    void handleMessage(std::unique_ptr<RWCollectable> message) override;
    void chartTick() override;

    // BuildOutputOwner of the job output
    void warn(const std::string &text) override;
    void bell(int volume) override;
    std::string buildDirectory() override;

private:
    friend class jobs_graph_shell_c;  // its items call the window
    void createWidgets();
    void resetPanel();
    void showRequest();
    static void jobClicked(void *job);

    Widget parent_;
    Bs_build_output_window &window_;
    jobs_graph_shell_c widgets_;
    std::unique_ptr<Bs_graph_options> options_;
    std::unique_ptr<MessageArea> messageArea_;
    std::unique_ptr<Wsk_mgui_dialogs> errorDialog_;
    std::unique_ptr<ButtonBar> buttonBar_;
    // The selected job's output with its editor links.
    EditorMarkControl &editor_;
    HREFResolver resolver_;
    std::unique_ptr<EditorHREFAgent> editorAgent_;
    std::unique_ptr<BuildOutputHTML> jobOutput_;
    HTML *view_ = nullptr;  // the job output's
    std::unique_ptr<Bs_chart_wrapper> chart_;
    // The jobs that the chart's bars point to, kept until the chart goes.
    std::vector<std::shared_ptr<Bs_job>> shown_;
    std::unique_ptr<Bs_build> build_;
    bool loaded_ = false;
};
