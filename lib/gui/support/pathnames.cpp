// Path names: base and directory names, and the canonical form of a path with "." and ".."
// resolved (".." through symbolic links where the component before it is one).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "ut_support.h"

namespace {

constexpr std::size_t path_max = 1024;
constexpr int max_restarts = 64;  // links followed for one path before it is given up

struct Cache_entry {
    std::string path;
    bool exists = false;
    bool is_link = false;
    std::string target;
};
std::deque<Cache_entry> cache;  // newest first, at most five

// A hit gives what was found earlier, even if the file system has changed since; canonicalizeReset
// drops such answers. Missing paths are kept too, with exists false. The reference lasts until its
// entry is pushed out, so canonical finishes with it before the next lookup.
const Cache_entry &canonicalizeLookup(const std::string &path)
{
    for (const Cache_entry &e : cache)
        if (e.path == path)
            return e;
    if (cache.size() == 5)
        cache.pop_back();
    Cache_entry e;
    e.path = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        e.exists = true;
        if (S_ISLNK(st.st_mode)) {
            char buf[path_max];
            ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
            if (n > 0) {
                e.is_link = true;
                e.target.assign(buf, static_cast<std::size_t>(n));
            }
        }
    }
    cache.push_front(std::move(e));
    return cache.front();
}

// The canonical form of SRC; false when a component before ".." does not exist.
bool canonical(std::string src, std::string &out)
{
    // Following a link rewrites src and starts a new pass. After 64 followed links one more gives
    // false, which also ends links that point in a circle.
    for (int restarts = 0; restarts <= max_restarts; ++restarts) {
        const bool abs = !src.empty() && src[0] == '/';
        out = abs ? "/" : "";
        // The part of out that ".." may not remove: "/" in an absolute path, the leading ".."
        // parts in a relative one. For "../../a" it grows from 0 to 2 to 5.
        std::size_t floor = out.size();
        std::size_t i = 0;
        bool restarted = false;
        while (i < src.size() && !restarted) {
            while (i < src.size() && src[i] == '/')
                ++i;
            if (i >= src.size())
                break;
            std::size_t end = src.find('/', i);
            if (end == std::string::npos)
                end = src.size();
            const std::string comp = src.substr(i, end - i);
            i = end;
            if (comp == ".")
                continue;
            if (comp != "..") {
                if (!out.empty() && out.back() != '/')
                    out += '/';
                out += comp;
                continue;
            }
            // Nothing is left to remove: at the root ".." is dropped, in a relative path it is
            // kept.
            if (out.size() <= floor) {
                if (!abs) {
                    if (!out.empty())
                        out += '/';
                    out += "..";
                    floor = out.size();
                }
                continue;
            }
            // Only a name before ".." is looked up, so a missing "/no/such" passes unchanged while
            // "/no/such/../x" fails.
            const Cache_entry &e = canonicalizeLookup(out);
            if (!e.exists)
                return false;
            std::size_t slash = out.rfind('/');
            if (slash == std::string::npos)
                out.clear();
            else
                out.resize(slash == 0 ? 1 : slash);
            if (out.size() < floor)
                out.resize(floor);
            // The ".." must apply to where the link leads. If /a/link points to d/e,
            // "/a/link/../x" becomes "/a/d/e/../x", and the next pass gives "/a/d/x".
            if (e.is_link) {
                const std::string rest = src.substr(i);
                if (e.target[0] == '/')
                    src = e.target + "/.." + rest;
                else
                    src = (out.empty() ? "" : out + "/") + e.target + "/.." + rest;
                restarted = true;
            }
        }
        if (!restarted)
            return true;
    }
    return false;
}

}  // namespace

// The result points into path; a path ending in a slash gives an empty string.
const char *getBasename(const char *path)
{
    if (!path)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The caller frees the result. "/usr/lib" gives "/usr" and "/a" gives "/", while "/" and names
// without a slash give null.
char *getDirname(const char *path)
{
    if (!path || std::strlen(path) <= 1)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    if (!slash)
        return nullptr;
    if (slash == path)
        return ::strdup("/");
    return ::strndup(path, static_cast<std::size_t>(slash - path));
}

// dest needs room for 1024 bytes, and source must not be null. The source itself is copied when it
// cannot be resolved or the result is too long, and an empty string when the source is too long as
// well.
char *canonicalizePath(const char *source, char *dest)
{
    std::string result;
    if (!canonical(source, result))
        result = source;
    if (result.size() >= path_max)
        result = std::strlen(source) < path_max ? source : "";
    std::memcpy(dest, result.c_str(), result.size() + 1);
    return dest;
}

// Returns how many entries were dropped, 0 to 5.
int canonicalizeReset()
{
    int n = static_cast<int>(cache.size());
    cache.clear();
    return n;
}
