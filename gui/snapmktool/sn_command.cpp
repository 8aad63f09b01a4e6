/*
 * Builds snapmk command lines, names paths relative to a workspace and writes lists of names to a
 * temporary file. The two command builders extend argv and the shown text side by side, so an
 * option added to one has to be added to the other. Nothing is kept between calls. Failure comes
 * back as an empty string from sn_full_path and as a non-null Wsk_errp from sn_write_list_file.
 */
#include "sn_command.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "wsk_comment.h"
#include "wsk_path.h"

namespace {
// The loop stops at one character, so "/" stays "/", while "src//" becomes "src"; an empty string
// comes back unchanged.
std::string without_trailing_slash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string quoted_comment(const std::string &comment)
{
    // Four characters per comment byte plus two: 42 for a 10-byte comment, and still two for an
    // empty one, so the buffer never has size zero.
    std::vector<char> out(comment.size() * 4 + 2);
    wsk_quote_comment(comment.c_str(), out.data(), static_cast<int>(out.size()));
    return out.data();
}
}  // namespace

Sn_command sn_create_command(const std::string &snapmk, bool update, const std::string &comment,
                             const std::string &workspace, const std::string &file,
                             const std::vector<std::string> &items)
{
    const char *verb = update ? "update" : "create";
    Sn_command c;
    // The comment goes in unquoted as a single argument, since no shell will split it;
    // quoted_comment serves only the shown text.
    c.argv = {snapmk, verb, "-c", comment, "-w", workspace, "-k", file};
    c.shown = snapmk + " " + verb + " -c '" + quoted_comment(comment) + "' -w " + workspace + " -k " + file + " ";
    for (const std::string &item : items) {
        std::string word = without_trailing_slash(item);
        c.argv.push_back(word);
        c.shown += word + " ";
    }
    c.shown += " \n";
    return c;
}

Sn_command sn_extract_command(const std::string &snapmk, const std::string &workspace,
                              const std::string &destination, const std::string &file,
                              const Sn_extract_options &options)
{
    Sn_command c;
    c.argv = {snapmk, "extract", "-w", workspace, "-d", destination, "-k", file};
    c.shown = snapmk + " extract -w " + workspace + " -d " + destination + " -k " + file + " ";
    if (options.allow_nonempty) {
        c.argv.push_back("-o");
        c.shown += "-o ";
    }
    if (options.exact) {
        c.argv.push_back("-x");
        c.shown += "-x ";
    }
    if (!options.list_file.empty()) {
        c.argv.insert(c.argv.end(), {"-f", options.list_file});
        c.shown += "-f " + options.list_file;
    }
    c.shown += " \n";
    return c;
}

std::string get_list_name(const std::string &path, std::string workspace)
{
    workspace = without_trailing_slash(workspace);
    if (path == workspace || path == ".")
        return ".";
    // The "/" is part of the comparison, so with workspace /w/a the path /w/ab does not count as
    // below it.
    if (path.compare(0, workspace.size() + 1, workspace + "/") == 0) {
        std::string rest = path.substr(workspace.size() + 1);
        return rest.empty() ? "." : rest;
    }
    std::string up;
    std::string base = workspace;
    // Climbs from the workspace until the path lies below base, adding one "../" per step. For
    // path /a/x/f and workspace /a/b/c, base becomes /a/b and then /a, and the result is
    // "../../x/f".
    while (!base.empty() && base != "/" && path.compare(0, base.size() + 1, base + "/") != 0) {
        std::size_t slash = base.rfind('/');
        // Cutting "/a" at its slash would leave an empty base, so the root is set by name; the
        // loop and the choice of rest both test for "/".
        base = slash == 0 || slash == std::string::npos ? "/" : base.substr(0, slash);
        up += "../";
    }
    std::string rest = base == "/" ? path.substr(path.empty() || path[0] != '/' ? 0 : 1)
                                   : path.substr(base.size() + 1);
    std::string out = up + rest;
    return out.empty() ? "." : out;
}

std::string sn_full_path(const std::string &path)
{
    char absolute[WSK_PATH_MAX] = "", through[WSK_PATH_MAX] = "";
    if (!wsk_fully_qualify(path.c_str(), absolute) || !*absolute)
        return {};
    // When the automounter step reports failure, the plainly qualified path is still a usable
    // answer.
    return wsk_path_thru_automounter(absolute, through) ? through : absolute;
}

Wsk_errp sn_write_list_file(const std::vector<std::string> &names, std::string &path)
{
    // Must be a writable array: mkstemp replaces the X's in place with the name it chose.
    char name[] = "/tmp/snapmark.tmpXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        path.clear();
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, "Open of temporary file \"%s\" for writing failed", name);
    }
    // Set before the first write, because after a write error the file still exists and the caller
    // needs its name to remove it.
    path = name;
    std::string text;
    for (const std::string &n : names)
        text += n + "\n";
    const char *p = text.data();
    std::size_t left = text.size();
    // write may take only part of the text, so p and left advance together by the count written.
    // With no names the loop is skipped and the file stays empty.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, since close may overwrite errno before the message is made.
            int e = errno;
            close(fd);
            return wsk_make_err(WSK_E_OPEN_WRITE, e, "Write to \"%s\" failed", name);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (close(fd) != 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, "Write to \"%s\" failed", name);
    return nullptr;
}
