/*
 * Turns chosen paths into names relative to a workspace root and looks names up in the list,
 * taking a directory with and without its "/" as the same entry.
 */
#include "ks_file_list.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// PATH without symbolic links, "." or ".."; a last component that does not exist (a file
// known only by its s-file) is kept as it is.
std::string resolved(const std::string &path)
{
    char out[PATH_MAX];
    if (realpath(path.c_str(), out))
        return out;
    // The whole path did not resolve, so only its directory part is tried. With /ws linked to
    // /disk/ws, a missing /ws/gone.c becomes /disk/ws/gone.c.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    const std::string base = path.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return "";
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    if (!realpath(dir.c_str(), out))
        return "";
    const std::string parent = out;
    // A parent of "/" is dropped here, or the result would start with "//".
    return (parent == "/" ? "" : parent) + "/" + base;
}

}  // namespace

std::string ks_file_list_name(const std::string &root, const std::string &path)
{
    const std::string r = resolved(root), p = resolved(path);
    if (r.empty() || p.empty())
        return "";
    if (p == r)
        return ".";
    // The "/" at the end keeps a root of /ws from matching /ws2/a.c.
    const std::string prefix = r == "/" ? "/" : r + "/";
    if (p.compare(0, prefix.size(), prefix) != 0)
        return "";
    std::string name = p.substr(prefix.size());
    struct stat st;
    // A path that stat cannot find gets no "/" and counts as a file.
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        name += '/';
    return name;
}

bool ks_file_list_has(const std::vector<std::string> &items, const std::string &name)
{
    // Both forms are tried whichever one is given: "src/" finds "src" and "src" finds "src/".
    std::string bare = name;
    if (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();
    return std::find(items.begin(), items.end(), bare) != items.end() ||
           std::find(items.begin(), items.end(), bare + "/") != items.end();
}
