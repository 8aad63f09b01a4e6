/*
 * Turns a directory, makefile, target, macros, options and command into a shell line and chooses
 * the executor that goes with it. Both constructors and verify_nonkey_items end up in
 * check_for_hivebuild, which settles the command, the flag and the executor. A plain make gets its
 * line there, while hivebuild's line stays empty until generate_command_line is called with a
 * message descriptor. Directory, makefile and target form the key that compare and the label use;
 * the other settings may change during the life of a request. Build_options separately converts
 * hivebuild's settings to and from an option string.
 */
#include "BuildRequest.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <sstream>
#include <unistd.h>

#include "BuildExecutors.h"
#include "expand_path.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

std::string defaultName() { return text("<Default>"); }

// An empty name and the translated placeholder both mean that make chooses, so neither reaches the
// command line.
bool isDefault(const std::string &name) { return name.empty() || name == defaultName(); }

// Splits at white space only; quotes have no meaning here, so a quoted phrase with a blank becomes
// two words.
std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Each blank-separated word of TEXT as a literal shell word, each after a blank.
std::string escapedWords(const std::string &text)
{
    std::string out;
    for (const std::string &word : words(text))
        out += " " + shell_escape(word);
    return out;
}

// A single quote inside the macro closes the quoting, adds an escaped quote and opens it again:
// A=it's becomes 'A=it'\''s'.
std::string quotedMacro(const std::string &macro)
{
    std::string out = "'";
    for (char c : macro)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// No command or a blank one counts as hivebuild. With a slash present, the nine characters after
// the last one are compared, so /opt/bin/hivebuild -k matches as well.
bool namesHivebuild(const std::optional<std::string> &command)
{
    if (!command || words(*command).empty() || *command == "hivebuild")
        return true;
    std::string::size_type slash = command->rfind('/');
    return slash != std::string::npos && command->compare(slash + 1, 9, "hivebuild") == 0;
}

// The buffer doubles for as long as getcwd reports ERANGE; any other error gives ".". The
// automounter's answer is used only when it is not empty.
std::string currentDirectory()
{
    std::vector<char> buf(1024);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return ".";
        buf.resize(buf.size() * 2);
    }
    char automounted[1024];
    const char *through = wsk_path_thru_automounter(buf.data(), automounted);
    return through && *through ? through : buf.data();
}
}

// OUT is written only on success, so a caller's value survives an error.
Wsk_errp bs_find_make_cmd(std::string &out)
{
    char path[1024];
    Wsk_errp err = wsk_find_executable("hivebuild", path);
    if (!err)
        out = path;
    return err;
}

// The path found here only decides between make and hivebuild. The command stays the bare name,
// and generate_command_line looks the path up again.
Bs_build_target::Bs_build_target()
    : directory_(currentDirectory()), makefile_(defaultName()), target_(defaultName())
{
    std::string found;
    check_for_hivebuild(bs_find_make_cmd(found) ? std::optional<std::string>("make") : std::nullopt);
    setLabel();
}

Bs_build_target::Bs_build_target(const std::string &directory, const std::string &makefile,
                                 const std::string &target, const Bs_macro_list &macros,
                                 const Bs_environment &environment, const std::optional<std::string> &options,
                                 const std::optional<std::string> &command)
    : directory_(directory), makefile_(makefile), target_(target), macros_(macros), environment_(environment),
      options_(options)
{
    // This may already build the command line, before setLabel replaces empty names. That works
    // because generate_command_line treats empty names as defaults itself.
    check_for_hivebuild(command);
    setLabel();
}

// Defined here because the header only declares BuildExecutor, and unique_ptr needs the complete
// type to delete it.
Bs_build_target::~Bs_build_target() = default;

void Bs_build_target::check_for_hivebuild(const std::optional<std::string> &command)
{
    // A running executor must outlive its replacement, so it is parked in retired_. The loop below
    // drops parked ones that have finished; an idle executor_ is destroyed when the new one is
    // assigned.
    if (executor_ && executor_->running())
        retired_.push_back(std::move(executor_));
    for (auto it = retired_.begin(); it != retired_.end();)
        it = (*it)->running() ? it + 1 : retired_.erase(it);
    if (namesHivebuild(command)) {
        command_ = command && !words(*command).empty() ? *command : "hivebuild";
        flags_ |= runs_hivebuild;
        executor_ = std::make_unique<Bs_exec_hivebuild_cmd>(*this);
        commandLine_.clear();
    } else {
        // COMMAND has a value here, since namesHivebuild is true without one. The flag must be
        // cleared before the line is generated, because generate_command_line reads it; the
        // descriptor 0 is then unused.
        command_ = *command;
        flags_ &= ~runs_hivebuild;
        executor_ = std::make_unique<Bs_exec_other_cmd>();
        generate_command_line(0);
    }
}

// The settings are stored before check_for_hivebuild runs, because for a plain make it builds the
// line from them.
void Bs_build_target::verify_nonkey_items(const Bs_macro_list &macros, const Bs_environment &environment,
                                          const std::optional<std::string> &options,
                                          const std::optional<std::string> &command)
{
    macros_ = macros;
    environment_ = environment;
    options_ = options;
    check_for_hivebuild(command);
}

// Names are compared as exact strings. An empty makefile still equals a default one, since
// setLabel has turned both into the placeholder.
bool Bs_build_target::compare(const Bs_build_target &other) const
{
    return directory_ == other.directory_ && makefile_ == other.makefile_ && target_ == other.target_;
}

Wsk_errp Bs_build_target::generate_command_line(int message_fd)
{
    // The user's command and options go to the shell as written; what the program puts in
    // (the directory, a found program, the makefile, the targets) is escaped.
    std::string make;
    if (runsHivebuild()) {
        std::string program = command_;
        // A command that is not absolute gives way to the path found by the search; an absolute
        // one is used as written, with its arguments.
        if (program.empty() || program[0] != '/') {
            if (Wsk_errp err = bs_find_make_cmd(program))
                return err;
            program = shell_escape(program);
        }
        make = program + " -O " + std::to_string(message_fd);
    } else {
        make = command_;
    }
    if (!isDefault(makefile_))
        make += " -f " + shell_escape(makefile_);
    for (const std::string &macro : macros_)
        make += " " + quotedMacro(macro);
    // The string from get_options_string already starts with a blank, so one is added only when it
    // is missing.
    if (options_ && !options_->empty())
        make += (std::isspace(static_cast<unsigned char>(options_->front())) ? "" : " ") + *options_;
    // The target may name several: "all install" becomes two arguments.
    if (!isDefault(target_))
        make += escapedWords(target_);
    // The && keeps make from running in the wrong directory when cd fails.
    commandLine_ = "cd " + shell_escape(directory_.empty() ? "." : directory_) + " &&\n" + make;
    return nullptr;
}

// Changes the environment of the calling process and overwrites existing values; for a repeated
// name the last pair wins.
void Bs_build_target::setenvs() const
{
    for (const auto &[name, value] : environment_)
        setenv(name.c_str(), value.c_str(), 1);
}

std::string Bs_build_target::userTarget(const std::string &target)
{
    return isDefault(target) ? text("<Default> target") : target;
}

std::string Bs_build_target::userMakefile(const std::string &makefile)
{
    return isDefault(makefile) ? text("<Default> makefile") : makefile;
}

std::string Bs_build_target::defaultMakefileName() { return defaultName(); }

// Also normalises empty names, on which compare relies.
void Bs_build_target::setLabel()
{
    if (directory_.empty())
        directory_ = ".";
    if (makefile_.empty())
        makefile_ = defaultName();
    if (target_.empty())
        target_ = defaultName();
    std::string format = text("%s in %s:%s");
    // The 64 spare bytes make room for the display texts, which can be longer than the stored
    // names: "<Default> makefile" has 18 characters, "<Default>" 9. Untranslated, target all in
    // /src gives "all in /src:<Default> makefile".
    std::vector<char> buf(format.size() + directory_.size() + makefile_.size() + target_.size() + 64);
    snprintf(buf.data(), buf.size(), format.c_str(), userTarget(target_).c_str(), directory_.c_str(),
             userMakefile(makefile_).c_str());
    label_ = buf.data();
}

// Entry i names flags[i], so the order here must not change on its own.
const char *const Build_options::flag_names[flag_count] = {"-d", "-dd", "-D", "-DD", "-e", "-i", "-k",
                                                           "-n", "-p", "-P", "-q", "-r", "-s", "-t"};

Build_options::Build_options() : group(defaultName()) {}

namespace {
// PATH is the home file NAME ("~/..."), typed or expanded.
bool isHomeFile(const std::string &path, const char *name)
{
    char expanded[1024];
    return path == name || (expand_path(name, expanded, sizeof expanded) == 0 && path == expanded);
}
}

// Only what differs from the defaults is written: -k set and 4 jobs give " -k -j  4", and the
// distributed mode adds nothing.
std::string Build_options::get_options_string(const std::string &command) const
{
    std::string out;
    for (int i = 0; i < flag_count; ++i)
        if (flags[i])
            out += std::string(" ") + flag_names[i];
    if (!isHomeFile(rcFile, "~/.hivebuildrc"))
        out += " -c " + rcFile;
    if (!isHomeFile(outputDirectory, "~/.hivebuild"))
        out += " -o " + outputDirectory;
    if (group != defaultName())
        out += " -g " + group;
    if (jobs != 2)
        out += " -j  " + std::to_string(jobs);
    if (command.empty() || command == "hivebuild") {
        if (mode == serial)
            out += " -m serial ";
        else if (mode == parallel)
            out += " -m parallel";
    }
    return out;
}

Build_options Build_options::parse(const std::string &text) { return parse(words(text)); }

Build_options Build_options::parse(const std::vector<std::string> &list)
{
    Build_options options;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string &word = list[i];
        if (word.size() < 2 || word[0] != '-')
            continue;
        // Takes the following word and moves the loop past it; at the end of the list the value is
        // empty.
        auto value = [&]() -> std::string { return i + 1 < list.size() ? list[++i] : std::string(); };
        auto flag = [&](const char *name) {
            for (int f = 0; f < flag_count; ++f)
                if (std::strcmp(flag_names[f], name) == 0)
                    options.flags[f] = 1;
        };
        switch (word[1]) {
        case 'c': options.rcFile = value(); break;
        case 'g': options.group = value(); break;
        case 'o': options.outputDirectory = value(); break;
        case 'j': options.jobs = std::atoi(value().c_str()); break;
        case 'm': {
            std::string mode = value();
            // An empty value has a null character at index 0 and so selects distributed.
            options.mode = mode[0] == 'p' ? parallel : mode[0] == 's' ? serial : distributed;
            break;
        }
        case 'd': flag(word == "-dd" ? "-dd" : "-d"); break;
        case 'D': flag(word == "-DD" ? "-DD" : "-D"); break;
        case 'e': case 'i': case 'k': case 'n': case 'p': case 'P': case 'q': case 'r': case 's': case 't':
            flag(std::string(1, '-').append(1, word[1]).c_str());
            break;
        // An unknown option ends the parse, and the options read so far are kept.
        default:
            return options;
        }
    }
    return options;
}
