// The "Make Options" dialog of a build request: make's flags by category and the settings of
// the distributed make, read into a Build_options record and written as its option string.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "BuildRequest.h"
#include "xd_widget.h"

class Bs_build_options;

class buildop_shell_c : public xd_XmDialog_c {
public:
    virtual void create(Widget parent, Bs_build_options *options, const char *name = nullptr);
    // Shows the form of CATEGORY (0 to 4), the others unmapped.
    void showCategory(int category);

    static constexpr int category_count = 5;
    Widget buildop_dialog = nullptr, forms[category_count] = {}, flags[Build_options::flag_count] = {},
           buildop_maxjobs = nullptr, buildop_rcfile = nullptr, buildop_defgroup = nullptr,
           buildop_outputdir = nullptr, buildop_serial = nullptr, buildop_parallel = nullptr,
           buildop_distributed = nullptr, buildop_pulldown = nullptr;
    // Greyed without the distributed make.
    std::vector<Widget> distributedOnly;
};

class Bs_build_options {
public:
    // DISTRIBUTED: hivebuild was found, so its settings can be used.
    Bs_build_options(Widget parent, bool distributed, std::string title);
    virtual ~Bs_build_options();
    Bs_build_options(const Bs_build_options &) = delete;
    Bs_build_options &operator=(const Bs_build_options &) = delete;

    void create_dialog();
    void show_dialog();
    void close_dialog();
    void get_dialog_values(Build_options &record) const;
    void set_saved_options(bool takeSnapshot);
    std::string get_options_string(const std::string &command);
    // None: every setting at its default.
    void set_dialog_values_string(const std::optional<std::string> &options);
    // The options of an argument vector (ARGV[0] the program).
    void set_dialog_values(char *const *argv, int argc);
    virtual void ok() {}
    virtual void apply() {}

    // The buttons.
    void onOk();
    void onApply();
    void onCancel();
    void onHelp();

    buildop_shell_c *dialog() const { return dialog_.get(); }

private:
    void show(const Build_options &record);

    std::unique_ptr<buildop_shell_c> dialog_;
    Widget parent_;
    Build_options saved_, current_;
    bool distributed_;
    std::string title_;
};
