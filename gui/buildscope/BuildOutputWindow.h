// The build GUI's main window: starts a build request through its executor, shows the child's
// output line by line as the build output, shows the end of the build, stops builds, steps
// through the error links, saves the output and builds a single source file.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <vector>

#include "BuildOutputHTML.h"
#include "BuildPickList.h"
#include "HREFResolver.h"
#include "IOWindow.h"
#include "xd_widget.h"

class Bs_build_target;
class Bs_target;
class Bs_editorcontrol;
class Bs_graph;
class ButtonBar;
class FileChooserWindow;
class HTML;
class MessageArea;
class Tool;
class ToolBBButton;
struct VerbSense;

class Bs_build_output_window;

// The main window's form "build_output_form": menus, button bar, message area and output area,
// its items calling the window's operations.
class build_output_form_c : public xd_NonShellWidget_c {
public:
    void create(Widget parent, Bs_build_output_window *window, const char *name = nullptr);

    Widget buildMenu = nullptr, help = nullptr, buttonbarForm = nullptr, outputForm = nullptr, directory = nullptr,
           target = nullptr, messageLabel = nullptr, stopBuild = nullptr, doBuild = nullptr, newTarget = nullptr,
           editTarget = nullptr, editMenu = nullptr, previousErr = nullptr, nextErr = nullptr, currentErr = nullptr,
           showForgebay = nullptr;
};

class Bs_build_output_window : public IOWindow, public BuildOutputOwner, public QuickHelp, public TargetOwner {
public:
    // EMBEDDED windows keep their own ways back and out of the Build menu.
    Bs_build_output_window(Widget parent, Bs_editorcontrol &editor, bool embedded, Display *display);
    ~Bs_build_output_window() override;
    Bs_build_output_window(const Bs_build_output_window &) = delete;
    Bs_build_output_window &operator=(const Bs_build_output_window &) = delete;

    // The main window's buttons (a new chain), also announced to the editor server.
    static ToolBBButton *create_button_list();

    // True when the window was built by this call.
    bool createWindow() override;
    bool showWindow();
    void cancel();
    void build() override;
    void build(Bs_build_target &request);
    void buildFile(const char *file);
    // The start of every build.
    void do_build(Bs_build_target &request);
    void stop();
    void resetWindow();
    void updateWindow();
    void checkForErrors();
    void findError();
    void save();
    void setTool(Tool *tool) { tool_ = tool; }
    // False on a monochrome screen.
    void setColour(bool colour) { colour_ = colour; }
    bool colour() const { return colour_; }
    void minimize();
    void maximize();
    // The windows' places and sizes into the layout record.
    void updateToolState();
    BuildOutputHTML &output() { return output_; }
    Widget shell() const { return shell_; }
    // The running state goes back to idle without a build (the user cancelled it).
    void buildCancelled();

    // The jobs window of hivebuild builds.
    void showJobsWindow();
    // The tool's exit: the jobs window is hidden and its loaded chart made anew.
    void closeJobsWindow();
    bool hivebuildPresent() const { return hivebuildPresent_; }
    bool buildRunning() const;
    // The first recent request (the default one when there is none yet).
    Bs_build_target &firstRequest();
    // The main button bar's sensitivity (TABLE), as the jobs window sets it.
    void set_graph_sensitivity(const VerbSense *table);
    // The target dialog, created over PARENT on first use.
    Bs_target &get_target(Widget parent);
    // A pick list of the recent requests in MENU after POSITION, mirrored in EDIT_MENU: the first
    // one is the window's target pick list, every later one (the jobs window's) its mirror. The
    // window keeps them all.
    Build_picklist &createMirrorPickLists(Widget menu, Widget editMenu, Widget position);
    // Follows the view's current link.
    void showSource();
    // Called at the end of every build shown; nothing here.
    virtual void notifyTestSync() {}

    // The menu items of the form. All but Next Error, Previous Error, Stop Build and Exit
    // Building clear the message line first.
    void onNewTarget();
    void onBuild();
    void onStopBuild();
    void onSaveAs();
    void onShow();
    void onClose();
    void onExitBuilding();
    void onAccumulate(bool set);
    void onClear();
    void onPreviousErr();
    void onNextErr();
    void onCurrentErr();
    void onJobloom();
    // The application's "errorColor" (default yellow), read once: the current error's highlight.
    static Pixel errorColour(Widget widget);
    static const VerbSense *runningTable();
    static const VerbSense *idleTable();

    // IOWindow
    void registerProcessGroup(int processGroup, int inputFd) override;
    bool processOutput(int fd) override;
    void childExit(int status) override;

    // BuildOutputOwner
    void warn(const std::string &text) override;
    void bell(int volume) override;
    std::string buildDirectory() override;

    // QuickHelp: no help browser in this program.
    void showTopic(const std::string &, const std::string &, const std::string &) override {}

    // TargetOwner
    std::string titleText() const override;
    Bs_build_target *currentRequest() const override { return current_; }
    Build_picklist &targetPicklist() override { return *picklist_; }
    Bs_target &targetDialog() override { return get_target(shell_); }
    void updateMessageArea(const Bs_build_target &request) override;
    void clearMessage() override { warn(""); }
    bool hivebuildFound() const override;
    Tool *tool() const override { return tool_; }

protected:
    virtual void buildTarget(Bs_build_target &request) = 0;
    virtual Widget createShellWidget(Widget parent) = 0;
    virtual void postProcessWidgets() = 0;
    // The Build menu, where the program adds its own items.
    Widget buildMenu() const { return widgets_.buildMenu; }
    Widget helpButton() const { return widgets_.help; }

private:
    void sensitivity(const VerbSense *table, bool running);
    void startRequest(Bs_build_target &request);
    void passLine(const std::string &line);
    void flushCarried();
    void processUpdates(int status);
    static void saveTo(FileChooserWindow *, void *self, char *path);

    Widget shell_ = nullptr;
    Widget parent_;
    HREFResolver resolver_;
    std::unique_ptr<EditorHREFAgent> editorAgent_;
    HelpHREFAgent helpAgent_{*this};
    HTML *view_ = nullptr;  // the output's, once the window exists
    BuildOutputHTML output_;
    bool embedded_;
    bool colour_ = true;
    bool accumulate_ = false;
    bool fresh_ = true;
    bool stopped_ = false;
    bool checkErrors_ = true;
    bool created_ = false;
    Display *display_;
    build_output_form_c widgets_;
    std::unique_ptr<ButtonBar> buttonBar_;
    std::unique_ptr<MessageArea> messageArea_;
    // Recent requests, the last built first, and the dialog that defines them.
    std::unique_ptr<Build_picklist> picklist_;
    std::vector<std::unique_ptr<Build_picklist>> mirrors_;  // go before the list they mirror
    std::unique_ptr<Bs_target> targetDialog_;
    Bs_build_target *current_ = nullptr;
    Tool *tool_ = nullptr;
    int processGroup_ = 1;
    std::unique_ptr<FileChooserWindow> saveDialog_;
    std::string carried_;  // the partial line carried between reads
    bool hivebuildPresent_;
    std::unique_ptr<Bs_graph> graph_;
};

// The dialog shell "build_output_shell", titled "BuildScope", of a build output window that does
// not live in the application shell: its createShellWidget gives it, and the window's form
// "build_output_form" goes into it.
Widget create_build_output_shell(Widget parent);
