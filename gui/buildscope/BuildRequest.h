// A build request: directory, makefile, target, macros, environment, options and make command,
// the shell line made from them and the executor that runs it. Also the options of the
// distributed make and their option string.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wsk_err.h"

class BuildExecutor;

// Full path of the distributed make "hivebuild" into OUT; error 2025 when found nowhere.
Wsk_errp bs_find_make_cmd(std::string &out);

using Bs_macro_list = std::vector<std::string>;                           // NAME=value
using Bs_environment = std::vector<std::pair<std::string, std::string>>;  // {name, value}

class Bs_build_target {
public:
    // The current directory with the default makefile and target; hivebuild when it is found.
    Bs_build_target();
    Bs_build_target(const std::string &directory, const std::string &makefile, const std::string &target,
                    const Bs_macro_list &macros, const Bs_environment &environment,
                    const std::optional<std::string> &options, const std::optional<std::string> &command);
    ~Bs_build_target();
    Bs_build_target(const Bs_build_target &) = delete;
    Bs_build_target &operator=(const Bs_build_target &) = delete;

    // Chooses plain make or hivebuild for COMMAND (none: hivebuild) and makes its executor.
    void check_for_hivebuild(const std::optional<std::string> &command);
    void verify_nonkey_items(const Bs_macro_list &macros, const Bs_environment &environment,
                             const std::optional<std::string> &options, const std::optional<std::string> &command);
    // Equal directory, makefile and target.
    bool compare(const Bs_build_target &other) const;
    // The shell line; for hivebuild MESSAGE_FD is the -O descriptor. On error (hivebuild not
    // found) the line stays as it was.
    Wsk_errp generate_command_line(int message_fd);
    void setenvs() const;

    const std::string &directory() const { return directory_; }
    const std::string &makefile() const { return makefile_; }
    const std::string &target() const { return target_; }
    const std::string &command() const { return command_; }
    const std::string &label() const { return label_; }
    const Bs_macro_list &macros() const { return macros_; }
    const Bs_environment &environment() const { return environment_; }
    const std::optional<std::string> &options() const { return options_; }
    const std::string &commandLine() const { return commandLine_; }
    BuildExecutor &executor() { return *executor_; }
    bool runsHivebuild() const { return flags_ & runs_hivebuild; }
    bool buildRunning() const { return flags_ & build_running; }
    void setBuildRunning(bool on) { flags_ = on ? flags_ | build_running : flags_ & ~build_running; }

    static std::string userTarget(const std::string &target);
    static std::string userMakefile(const std::string &makefile);
    static std::string defaultMakefileName();

private:
    enum : unsigned char { runs_hivebuild = 1, build_running = 2 };
    void setLabel();

    std::string directory_, makefile_, target_, command_, label_;
    Bs_macro_list macros_;
    Bs_environment environment_;
    std::optional<std::string> options_;
    std::string commandLine_;
    std::unique_ptr<BuildExecutor> executor_;
    // Replaced executors whose child has not been reported yet.
    std::vector<std::unique_ptr<BuildExecutor>> retired_;
    unsigned char flags_ = 0;
};

// The options of hivebuild.
struct Build_options {
    enum Mode { serial = 0, parallel = 1, distributed = 2 };
    static constexpr int flag_count = 14;
    static const char *const flag_names[flag_count];  // "-d" ... "-t", in the record's order

    int flags[flag_count] = {};
    std::string rcFile = "~/.hivebuildrc";
    std::string group;  // defaults to <Default>
    std::string outputDirectory = "~/.hivebuild";
    int jobs = 2;
    int mode = distributed;

    Build_options();
    // The option string appended to the hivebuild command line; the mode only for the bare
    // command "hivebuild" (or none).
    std::string get_options_string(const std::string &command) const;
    // The options that an option string names (the rest at their defaults).
    static Build_options parse(const std::string &text);
    // The same on words already split.
    static Build_options parse(const std::vector<std::string> &words);
};
