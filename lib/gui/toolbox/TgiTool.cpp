/*
 * Validates one tool's record and starts its program. launchNew and launchOpen both go through
 * start, which splits the command into words, appends the extra arguments and hands the list to
 * launch; that one forks and runs the program in a new session. putData sets the error flag when a
 * record fails, and both launch calls refuse a tool that carries it. Results come back as tool-box
 * codes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TgiToolbox.h"
#include "tgi_msgs.h"
#include "ut_support.h"

TGI_Tool::~TGI_Tool()
{
    error = true;
    next = nullptr;
}

// Members are copied as the checks proceed, so a failed record leaves the tool partly filled:
// without a command, name and label are already set while helpString is not. The error flag is set
// on failure but not cleared on success.
int TGI_Tool::putData(const tb_tool_struct &r)
{
    auto fail = [this](int code) {
        error = true;
        return code;
    };
    if (r.configVersion != "2.0")
        return fail(TGI_BAD_CONFIG_VERSION);
    if (r.name.empty())
        return fail(TGI_NO_NAME);
    name = r.name;
    group = r.group;
    if (r.label.empty())
        return fail(TGI_NO_LABEL);
    label = r.label;
    version = r.version;
    vendor = r.vendor;
    iconFile = r.iconFile;
    if (r.command.empty())
        return fail(TGI_NO_COMMAND);
    command = r.command;
    tvVersion = r.tvVersion;
    helpString = r.helpString;
    newSupport = r.newSupport != 0;
    openSupport = r.openSupport != 0;
    fileArgFormat = r.fileArgFormat;
    // The format is checked only for tools that can open files. It must hold "%s" and no other
    // percent sign: "-f %s" passes, "%d %s" fails because its first and last percent signs differ.
    if (openSupport) {
        std::size_t first = fileArgFormat.find('%');
        if (fileArgFormat.find("%s") == std::string::npos || first != fileArgFormat.rfind('%'))
            return fail(TGI_BAD_FILE_ARG_FORMAT);
    }
    fileType = r.fileType;
    fileFilter = r.fileFilter;
    addObjectLabel = r.addObjectLabel;
    openObjectLabel = r.openObjectLabel;
    deleteObjectsLabel = r.deleteObjectsLabel;
    removeFromMenuLabel = r.removeFromMenuLabel;
    filesListLabel = r.filesListLabel;
    return TGI_OK;
}

void TGI_Tool::putCommand(const char *text)
{
    command = text ? text : "";
}

// Cuts at the first white space only: "vi  -R x" gives "vi" and leaves " -R x" in *rest, whose
// leading blank get_cmdArgs skips. Without white space *rest is not written, so the caller should
// pass it in empty.
std::string TGI_Tool::get_baseName(const std::string &text, std::string *rest)
{
    std::size_t blank = text.find_first_of(" \t\n\v\f\r");
    if (blank == std::string::npos)
        return text;
    if (rest)
        *rest = text.substr(blank + 1);
    return text.substr(0, blank);
}

int TGI_Tool::get_cmdArgs(const std::string &text, std::vector<std::string> &words)
{
    static const char white[] = " \t\n\v\f\r";
    std::size_t at = 0;
    while ((at = text.find_first_not_of(white, at)) != std::string::npos) {
        // The limit counts what the list already held. start puts the program in first, which
        // leaves room for 510 further words. Words appended before the limit was hit stay in the
        // list.
        if (words.size() >= std::size_t(tgi_max_words))
            return TGI_TOO_MANY_WORDS;
        std::size_t end = text.find_first_of(white, at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return TGI_OK;
}

int TGI_Tool::start(const std::vector<std::string> &extra, pid_t *pid)
{
    std::string rest;
    std::string program = get_baseName(command, &rest);
    std::vector<std::string> words = {program};
    if (int code = get_cmdArgs(rest, words))
        return code;
    for (const std::string &w : extra) {
        if (words.size() >= std::size_t(tgi_max_words))
            return TGI_TOO_MANY_WORDS;
        words.push_back(w);
    }
    std::vector<char *> argv;
    // The pointers refer to the strings inside words, so the list must not change from here until
    // launch returns.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return launch(program.c_str(), argv.data(), pid);
}

int TGI_Tool::launchNew(pid_t *pid, int count, char **args)
{
    if (error)
        return TGI_TOOL_IN_ERROR;
    // With a null args the count is ignored and no extra words are passed.
    return start(std::vector<std::string>(args, args + (args ? count : 0)), pid);
}

int TGI_Tool::launchOpen(const char *file, pid_t *pid, int count, char **args)
{
    if (error)
        return TGI_TOOL_IN_ERROR;
    if (!openSupport)
        return TGI_NO_OPEN_SUPPORT;
    std::vector<std::string> extra(args, args + (args ? count : 0));
    std::string arg = fileArgFormat;
    // The file name is put in by text replacement, and extra words are not split again: "-f%s"
    // with "my file" becomes the single argument "-fmy file". The search finds its "%s" because
    // putData lets no open-capable tool through without one.
    arg.replace(arg.find("%s"), 2, file ? file : "");
    extra.push_back(arg);
    return start(extra, pid);
}

int TGI_Tool::launch(const char *program, char *const *argv, pid_t *pid)
{
    // Checks ahead of the fork so that a missing program and one that cannot be executed get
    // different codes. The path built from the search serves this check alone; execvp looks along
    // PATH again by itself.
    if (std::strchr(program, '/')) {
        if (access(program, X_OK) != 0)
            return TGI_NOT_EXECUTABLE;
    } else {
        char cwd[1024] = "", dir[1024];
        char *file = nullptr;
        if (fyu_find_exec_dir(program, cwd, dir, nullptr, &file, std::getenv("PATH")) != 0)
            return TGI_NOT_FOUND;
        std::string path = std::string(dir) + "/" + (file && *file ? file : program);
        if (access(path.c_str(), X_OK) != 0)
            return TGI_NOT_EXECUTABLE;
    }
    // The child reports a failed exec through a pipe that the exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return TGI_FORK_FAILED;
    // Text still buffered would be copied into the child by the fork and printed a second time by
    // the child's own flush.
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return TGI_FORK_FAILED;
    }
    if (child == 0) {
        close(report[0]);
        // The new session detaches the tool from the caller's controlling terminal and process
        // group.
        setsid();
        execvp(program, argv);
        int err = errno;
        std::printf("TGI_Tool::launch:  %s\n", Tgi_cat_text(tgi_set_errors, MSG_EXECVP_FAILED));
        std::fflush(stdout);
        if (write(report[1], &err, sizeof err) < 0) {
            // The parent then takes the start for a success; nothing more to do here.
        }
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(255);
    }
    // The parent's copy of the write end has to go first, or the read below would never see the
    // end of the pipe after a successful exec.
    close(report[1]);
    int err = 0;
    ssize_t n;
    do
        n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (pid)
        *pid = child;
    // Received bytes are the child's errno and mean that exec failed; end of file means that it
    // took place. *pid is filled in both cases.
    return n > 0 ? TGI_NOT_EXECUTABLE : TGI_OK;
}

void TGI_Tool::printMembers() const
{
    std::printf("\n\n");
    std::printf("error = %d \n", int(error));
    const std::pair<const char *, const std::string *> before[] = {
        {"name", &name}, {"group", &group}, {"label", &label}, {"version", &version}, {"vendor", &vendor},
        {"iconFile", &iconFile}, {"command", &command}, {"tvVersion", &tvVersion}, {"helpString", &helpString}};
    for (const auto &[key, value] : before)
        std::printf("%s = %s \n", key, value->c_str());
    std::printf("newSupport = %d \n", int(newSupport));
    std::printf("openSupport = %d \n", int(openSupport));
    const std::pair<const char *, const std::string *> after[] = {
        {"fileArgFormat", &fileArgFormat}, {"fileType", &fileType}, {"fileFilter", &fileFilter},
        {"addObjectLabel", &addObjectLabel}, {"openObjectLabel", &openObjectLabel},
        {"deleteObjectsLabel", &deleteObjectsLabel}, {"removeFromMenuLabel", &removeFromMenuLabel},
        {"filesListLabel", &filesListLabel}};
    for (const auto &[key, value] : after)
        std::printf("%s = %s \n", key, value->c_str());
    std::printf("this = %d,  next = %d \n", int(reinterpret_cast<std::intptr_t>(this)),
                int(reinterpret_cast<std::intptr_t>(next)));
}
