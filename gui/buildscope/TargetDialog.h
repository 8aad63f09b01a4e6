// The target dialog: where a build request's directory, makefile, target and command are
// defined or edited, with choosers for the directory, the makefile and the makefile's targets
// (as hivebuild -T lists them), and the make options, macros and environment editors. OK,
// Apply and Build store the request in the target pick list; Build also starts it.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xd_widget.h"

class Bs_build_options;
class Bs_build_target;
class Bs_target;
class FileChooserWindow;
class NVPEditor;
class TargetOwner;
class Wsk_mgui_dialogs;

class target_shell_c : public xd_XmDialog_c {
public:
    virtual void create(Widget parent, Bs_target *target, const char *name = nullptr);
    Widget target_dialog = nullptr, dir = nullptr, dir_dotdot = nullptr, makefile = nullptr,
           makefile_dotdot = nullptr, target = nullptr, target_dotdot = nullptr, command = nullptr,
           make_options = nullptr, macros = nullptr, envvars = nullptr, ok_btn = nullptr, build_btn = nullptr,
           cancel = nullptr, help = nullptr;
};

// The help set-up of a target dialog: its window's help services on the build GUI's volume,
// whichever window it opens over.
void adjust_target(target_shell_c &dialog);

class target_chooser_shell_c : public xd_XmDialog_c {
public:
    // Gets the text (null for Cancel) and the data.
    using Procedure = void (*)(const char *text, void *data);
    virtual void create(Widget parent, const char *name = nullptr);
    void ok_btn_action();
    void cancel_btn_action();
    void close_dialog();

    Procedure okProc = nullptr, cancelProc = nullptr;
    void *okData = nullptr, *cancelData = nullptr;
    Widget target_chooser_dialog = nullptr, list = nullptr, text = nullptr, apply = nullptr, ok = nullptr,
           cancel = nullptr, help = nullptr;
};

// What the target dialog showed when it was last opened, for Cancel, and the request it was
// opened on (none for a new one).
class Bs_target_ui_info {
public:
    void set(std::string directory, std::string target, std::string makefile, std::string command);
    void set_current_build_target(Bs_build_target *request) { request_ = request; }
    Bs_build_target *get_current_build_target() const { return request_; }

    std::string directory, target, makefile, command;

private:
    Bs_build_target *request_ = nullptr;
};

class Bs_target {
public:
    Bs_target(Widget parent, TargetOwner &owner);
    ~Bs_target();
    Bs_target(const Bs_target &) = delete;
    Bs_target &operator=(const Bs_target &) = delete;

    // Edits REQUEST, or defines a new one without.
    void show_dialog(Bs_build_target *request, Widget parent);
    void close_dialog();
    void restore();
    void set_makefile();
    void sensitivity(bool on);
    bool buildInProgress();
    bool validateDirectory();
    void alertUser(const char *message);
    void apply_to_picklist();

    void show_dir_chooser();
    void dir_chooser_callback(FileChooserWindow *chooser, char *directory);
    void show_makefile_chooser();
    void makefile_chooser_callback(FileChooserWindow *chooser, char *file);
    void show_target_chooser();
    void target_chooser_callback(const char *text);

    // The dialog's buttons and fields.
    void onDir();
    // The "..." buttons beside the directory, the makefile and the target.
    void onDirChooser() { show_dir_chooser(); }
    void onMakefileChooser() { show_makefile_chooser(); }
    void onTargetChooser() { show_target_chooser(); }
    void onMakeOptions();
    void onMacros();
    void onEnvvars();
    void onOk();
    void onApply();
    void onBuild();
    void onCancel();
    void onHelp();

    target_shell_c *dialog() const { return dialog_.get(); }
    target_chooser_shell_c *targetChooser() const { return targetChooser_.get(); }
    FileChooserWindow *dirChooser() const { return dirChooser_.get(); }
    FileChooserWindow *makefileChooser() const { return makefileChooser_.get(); }
    NVPEditor *macrosEditor() const { return macrosEditor_.get(); }
    NVPEditor *envvarsEditor() const { return envvarsEditor_.get(); }
    Bs_build_options *buildOptions() const { return buildOptions_.get(); }
    Wsk_mgui_dialogs *alerts() const { return alerts_.get(); }
    const Bs_target_ui_info &uiInfo() const { return uiInfo_; }
    // REQUEST goes: the dialog no longer names it as the request it was opened on.
    void forget(const Bs_build_target *request);

private:
    void destroyDialog();
    void makeEditors();
    void setFields(const Bs_target_ui_info &info);
    void alertInit();
    void init_dir_chooser();
    void init_makefile_chooser();
    void init_target_chooser();
    std::string startDirectory() const;

    std::unique_ptr<target_shell_c> dialog_;
    Widget parent_;
    TargetOwner &owner_;
    std::unique_ptr<FileChooserWindow> dirChooser_, makefileChooser_;
    std::unique_ptr<target_chooser_shell_c> targetChooser_;
    std::unique_ptr<NVPEditor> macrosEditor_, envvarsEditor_;
    std::unique_ptr<Bs_build_options> buildOptions_;
    Bs_target_ui_info uiInfo_;
    std::unique_ptr<Wsk_mgui_dialogs> alerts_;
};

// Checks the directory field: not empty, "~" expanded, made absolute, existing; the field then
// shows the full path. Explains a refusal in ALERTS. The full path, or empty.
std::string bs_validate_directory(Wsk_mgui_dialogs &alerts, Widget field);
// The makefile field's text; none, explained in ALERTS, when it is empty.
std::optional<std::string> bs_validate_makefile(Wsk_mgui_dialogs &alerts, Widget field);
// Whether BUTTON is labelled "Stop".
bool bs_is_abort_button(Widget button);
