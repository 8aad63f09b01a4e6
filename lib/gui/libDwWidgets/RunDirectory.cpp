/*
 * Finds the directory of the running program from the command word stored on the top-level
 * widget's window. DwGetRunDirectory climbs to the top widget, resolves the word against the
 * current directory and PATH, follows symbolic links, canonicalizes the path and cuts off its last
 * component. The outcome sits in a function static, so the first call settles it for the whole
 * process.
 */
#include "RunDirectory.h"

#include <X11/Xutil.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "DwPath.h"

namespace {
std::string current_directory()
{
    char buf[DW_PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

// The root is a special case so that "/" and "x" give "/x" and not "//x".
std::string joined(const std::string &dir, const std::string &rest)
{
    return dir == "/" ? "/" + rest : dir + "/" + rest;
}

// stat follows links, so a link to a program counts. The test reads the owner's execute bit,
// whoever the caller is.
bool owner_executable(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & S_IXUSR);
}

// The first word of the top widget's WM_COMMAND, or empty.
std::string command_name(Widget top)
{
    // The property is read from a window, which an unrealized widget does not have yet.
    if (!XtIsRealized(top))
        return "";
    char **argv = nullptr;
    int argc = 0;
    if (!XGetCommand(XtDisplay(top), XtWindow(top), &argv, &argc))
        return "";
    std::string name = argc > 0 && argv[0] ? argv[0] : "";
    XFreeStringList(argv);
    return name;
}
}

std::string DwResolveCommand(const std::string &name, const std::string &cwd, const char *search)
{
    if (name.empty())
        return "";
    if (name[0] == '/')
        return name;
    if (name.compare(0, 2, "./") == 0)
        return joined(cwd, name.substr(2));
    if (name.find('/') != std::string::npos)
        return joined(cwd, name);
    const std::string path = search ? search : "";
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = path.find(':', start);
        std::string element = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (element == ".")
            element = cwd;
        const std::string candidate = element + "/" + name;
        if (owner_executable(candidate))
            return candidate;
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

std::string DwFollowLinks(const std::string &path)
{
    std::string current = path;
    for (int step = 0; step < 20; ++step) {
        char target[PATH_MAX];
        // readlink writes no terminator, so one byte is held back for it.
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        // EINVAL means that the path exists but is no link, which ends the chain successfully.
        if (n < 0)
            return errno == EINVAL ? current : (step == 0 ? "" : current);
        target[n] = '\0';
        if (target[0] == '/') {
            current = target;
        } else {
            const std::string::size_type slash = current.rfind('/');
            // "/usr/bin/x" linked to "../lib/x" becomes "/usr/bin/../lib/x"; the dots are left in
            // for the caller.
            current = (slash == std::string::npos ? "" : current.substr(0, slash + 1)) + target;
        }
    }
    return current;
}

const char *DwGetRunDirectory(Widget widget)
{
    static std::string result;
    static bool computed = false;
    if (computed)
        return result.c_str();
    // Set before the work, so a fallback result is kept too and later calls ignore their widget.
    computed = true;
    Widget top = widget;
    while (top && XtParent(top))
        top = XtParent(top);
    // Serves both as the base for relative names and as the answer when there is no command name.
    result = current_directory();
    const std::string name = top ? command_name(top) : "";
    if (result.empty() || name.empty())
        return result.c_str();
    const std::string program = DwFollowLinks(DwResolveCommand(name, result, std::getenv("PATH")));
    char canonical[DW_PATH_MAX];
    std::string dir = DwCanonicalizePath(program.c_str(), canonical) ? canonical : program;
    const std::string::size_type slash = dir.rfind('/');
    result = slash == std::string::npos ? "" : dir.substr(0, slash);
    return result.c_str();
}
