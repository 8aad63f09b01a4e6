/*
 * Converts path names between forms: absolute, free of dots, home-qualified, split, joined, and to
 * and from SCCS file names. It also changes directory and looks up the host, user and time zone.
 * One walk serves both absolute forms, and one routine serves both kinds of home qualification.
 * Fixed output buffers are mostly filled through wsk_copy_out, which leaves an empty string when
 * the text is too long. The user entry, the host name and the fchdir test are kept in static
 * storage after first use.
 */
#include "wsk_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "libutil_cat.h"
#include "wsk_startup.h"
#include "wsk_path_util.h"

// SIZE includes the terminator, so five characters need a SIZE of 6. A string that does not fit is
// not cut: OUT becomes empty and the result is false.
bool wsk_copy_out(const std::string &s, char *out, std::size_t size)
{
    if (s.size() >= size) {
        if (size > 0)
            out[0] = '\0';
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// Empty items are kept: "a::b" gives "a", "" and "b", and an empty list gives one empty item.
std::vector<std::string> wsk_colon_list(const std::string &list)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) {
            items.push_back(list.substr(start));
            return items;
        }
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

bool wsk_current_dir(std::string &dir)
{
    char buf[WSK_PATH_MAX];
    if (!getcwd(buf, sizeof buf)) {
        // Only lack of memory goes to the handler; other failures, such as a removed directory,
        // are left to the caller.
        if (errno == ENOMEM)
            wsk_new_handler();
        return false;
    }
    dir = buf;
    return true;
}

namespace {
// Bounds the links expanded in one walk, so that links pointing at each other come to an end.
constexpr int max_links = 20;

void strip_trailing_slashes(std::string &s)
{
    // The slash of the root itself stays.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
}

// ".." on a result: drop trailing slashes, then everything from the last "/" on.
void remove_last_component(std::string &s)
{
    // "/a/b/" becomes "/a", and "/" becomes empty; the walk restores the slash, so going above the
    // root stays at the root.
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    std::size_t slash = s.rfind('/');
    s.erase(slash == std::string::npos ? 0 : slash);
}

// The walk shared by both absolute forms; FOLLOW expands symbolic links.
bool absolute_walk(const char *path, bool follow, std::string &result)
{
    // WORK holds the text still to be read from index I, RESULT what has been resolved so far.
    std::string work = path;
    result.clear();
    if (work.empty() || work[0] != '/') {
        if (!wsk_current_dir(result))
            return false;
    }
    int links = 0;
    bool unresolved = false;  // past a component that does not exist: lexical from here on
    std::size_t i = 0;
    while (true) {
        while (i < work.size() && work[i] == '/')
            ++i;
        if (i >= work.size())
            break;
        // The slash is added before the component is known, so a final "." or ".." can leave one
        // over; it is stripped at the end.
        if (result.empty() || result.back() != '/')
            result += '/';
        std::size_t end = work.find('/', i);
        if (end == std::string::npos)
            end = work.size();
        std::string comp = work.substr(i, end - i);
        if (comp == ".") {
            i = end;
            continue;
        }
        if (comp == "..") {
            remove_last_component(result);
            i = end;
            continue;
        }
        std::string candidate = result + comp;
        struct stat st;
        // lstat shows the link itself so that it can be expanded. stat looks through it, so a link
        // to a directory is walked like a directory and keeps its name. After the first failure no
        // more calls are made.
        if (unresolved || (follow ? lstat(candidate.c_str(), &st) : stat(candidate.c_str(), &st)) != 0) {
            // The rest stays as written, except that "." and ".." are taken lexically.
            unresolved = true;
            result = candidate;
            i = end;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            result = candidate;
            i = end;
            continue;
        }
        if (follow && S_ISLNK(st.st_mode)) {
            // Past the limit the link is kept by name and the walk goes on.
            if (links >= max_links) {
                result = candidate;
                i = end;
                continue;
            }
            char target[WSK_PATH_MAX + 1];
            ssize_t n = readlink(candidate.c_str(), target, sizeof target - 1);
            if (n < 0) {
                // An unreadable link ends the walk, with the rest of the path appended as written.
                result += work.substr(i);
                break;
            }
            target[n] = '\0';
            ++links;
            // The target takes the place of the link. For "/a/l/f" with "l" pointing to "x/y",
            // WORK becomes "x/y//f" while RESULT is still "/a/", so a relative target starts from
            // the link's directory; an absolute one starts afresh.
            work = std::string(target) + "/" + work.substr(end);
            if (target[0] == '/')
                result.clear();
            i = 0;
            continue;
        }
        // Nothing can be walked below something that is not a directory, so the rest is appended
        // as it stands, dots included.
        result += work.substr(i);
        break;
    }
    strip_trailing_slashes(result);
    if (result.empty())
        result = "/";
    return true;
}

// FILLED says that the lookup was made, FOUND that it succeeded; a failed lookup is not repeated.
struct User_cache {
    bool filled = false;
    bool found = false;
    std::string login, home;
};

User_cache &user_cache()
{
    static User_cache c;
    if (!c.filled) {
        c.filled = true;
        // Looks up the real user ID. The strings are copied because a later passwd call may
        // overwrite the entry.
        if (struct passwd *pw = getpwuid(getuid())) {
            c.found = true;
            c.login = pw->pw_name;
            c.home = pw->pw_dir;
        }
    }
    return c;
}

// OUT is emptied when PATH cannot be qualified (no working directory, no home, an unknown
// login), never left as the caller's buffer happened to be.
char *qualify(const char *path, char *out, bool use_home)
{
    auto fail = [out] {
        out[0] = '\0';
        return out;
    };
    std::string result;
    if (path[0] == '/') {
        result = path;
    } else if (path[0] != '~') {
        std::string cwd;
        if (!wsk_current_dir(cwd))
            return fail();
        // In the root, "x" becomes "/x" and not "//x".
        result = cwd == "/" ? "/" + std::string(path) : cwd + "/" + path;
    } else {
        // "~ann/src" splits into login "ann" and rest "/src". In "~/src" and "~" the login is
        // empty, which means the current user.
        const char *name = path + 1;
        const char *rest = std::strchr(name, '/');
        if (!rest)
            rest = name + std::strlen(name);
        std::string home;
        if (rest == name) {
            // Only the current user's home can come from HOME; the passwd entry serves when it is
            // unset or not wanted.
            const char *env = use_home ? std::getenv("HOME") : nullptr;
            if (env) {
                home = env;
            } else {
                const User_cache &u = user_cache();
                if (!u.found)
                    return fail();
                home = u.home;
            }
        } else {
            std::string login(name, rest);
            struct passwd *pw = getpwnam(login.c_str());
            if (!pw)
                return fail();
            home = pw->pw_dir;
        }
        result = home + rest;
    }
    wsk_copy_out(result, out, WSK_PATH_MAX);
    return out;
}

// Unknown until the first question, so the test is made once.
enum class Probe { unknown, yes, no };
Probe fchdir_state = Probe::unknown;
}

// The form with symbolic links expanded. PATH is copied before OUT is written, so both may be the
// same buffer. Null when the working directory cannot be found or the result does not fit in SIZE.
char *wsk_abspath(const char *path, char *out, int size)
{
    std::string result;
    if (std::strcmp(path, "/") == 0)
        result = "/";
    else if (!absolute_walk(path, true, result))
        return nullptr;
    return size > 0 && wsk_copy_out(result, out, size) ? out : nullptr;
}

// Like wsk_abspath, but links keep their names, so ".." after a link removes the link's name and
// does not go to the parent of its target.
char *wsk_labspath(const char *path, char *out, int size)
{
    std::string result;
    if (!absolute_walk(path, false, result))
        return nullptr;
    return size > 0 && wsk_copy_out(result, out, size) ? out : nullptr;
}

// Works on the text alone and looks at no files: "/a/./b//../c" gives "/a/c" and "a/.." gives ".".
// A ".." with nothing before it to remove is an error, in absolute and relative paths alike.
Wsk_errp wsk_path_remove_dots(const char *path, char *out)
{
    std::string built;  // "/component" for each one kept
    built.reserve(std::strlen(path) + 1);
    const char *p = path;
    while (*p) {
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        const char *end = std::strchr(p, '/');
        if (!end)
            end = p + std::strlen(p);
        const std::string_view comp(p, static_cast<std::size_t>(end - p));
        p = end;
        if (comp == ".")
            continue;
        if (comp == "..") {
            std::size_t slash = built.rfind('/');
            if (slash == std::string::npos) {
                out[0] = '\0';
                return wsk_make_err(WSK_E_TOO_MANY_DOTDOTS, 0, libutil_text(UTIL_TOO_MANY_DOTDOTS), path);
            }
            built.erase(slash);
            continue;
        }
        built += '/';
        built += comp;
    }
    std::string_view result = built;
    // BUILT begins with a slash whenever it is not empty; a relative path drops it, and an empty
    // result becomes "/" or ".".
    if (path[0] == '/')
        result = built.empty() ? std::string_view("/") : result;
    else
        result = built.empty() ? std::string_view(".") : result.substr(1);
    if (result.size() >= WSK_PATH_MAX) {
        out[0] = '\0';
        return wsk_make_err(WSK_E_NAME_TOO_LONG, ENAMETOOLONG, libutil_text(UTIL_PATH_TOO_LONG), path, WSK_PATH_MAX - 1);
    }
    // OUT is written after PATH has been read to its end, so it may be PATH itself.
    std::memmove(out, result.data(), result.size());
    out[result.size()] = '\0';
    return nullptr;
}

// Appends in place with one slash at the joint: "a/" and "/b" give "a/b", as do "a" and "b". An
// empty BUF takes PATH unchanged. The caller provides room for both texts, a slash and the
// terminator.
char *wsk_path_cat(char *buf, const char *path)
{
    std::size_t len = std::strlen(buf);
    if (len == 0) {
        std::strcpy(buf, path);
        return buf;
    }
    bool ends = buf[len - 1] == '/';
    bool begins = path[0] == '/';
    if (ends && begins)
        ++path;
    else if (!ends && !begins)
        std::strcat(buf, "/");
    std::strcat(buf, path);
    return buf;
}

namespace {

// The directory ("." without a "/") and base name of PATH.
void split_filename(std::string_view path, std::string_view *dir, std::string_view *base)
{
    // A final slash leaves an empty base: "/a/" gives "/a" and "", and "/" gives "/" and "".
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        *dir = ".";
        *base = path;
    } else {
        *dir = slash == 0 ? std::string_view("/") : path.substr(0, slash);
        *base = path.substr(slash + 1);
    }
}

// S into OUT of WSK_PATH_MAX bytes; empty when it does not fit.
void copy_piece(std::string_view s, char *out)
{
    if (s.size() >= WSK_PATH_MAX) {
        out[0] = '\0';
        return;
    }
    std::memmove(out, s.data(), s.size());
    out[s.size()] = '\0';
}

}  // namespace

void wsk_parse_filename(const std::string &path, std::string &dir, std::string &base)
{
    std::string_view d, b;
    split_filename(path, &d, &b);
    std::string whole_dir(d);  // PATH may be one of the outputs
    // Both views may point into an output, so the base is stored while its text is intact; the
    // directory already has its own copy.
    base.assign(b);
    dir = std::move(whole_dir);
}

// Either output may be null when it is not wanted.
void wsk_parse_filename(const char *path, char *dir, char *base)
{
    // An output over PATH itself: the pieces are taken from a copy.
    std::string copy;
    std::string_view whole = path;
    if (dir == path || base == path) {
        copy = path;
        whole = copy;
    }
    std::string_view d, b;
    split_filename(whole, &d, &b);
    if (dir)
        copy_piece(d, dir);
    if (base)
        copy_piece(b, base);
}

// Joins prefix, directory, SCCS_DIR and letter with base name. "/p/f.c" with 's' and "SCCS" gives
// "/p/SCCS/s.f.c"; with the prefix "/r" in use, "src/f.c" gives "/r/src/SCCS/s.f.c". OUT needs
// WSK_PATH_MAX bytes and is empty when the name is too long.
char *wsk_make_sccs_name(const char *path, char *out, char letter, int use_prefix,
                         const char *sccs_dir, const char *prefix)
{
    std::string_view dir, base;
    split_filename(path, &dir, &base);
    char result[WSK_PATH_MAX];
    std::size_t len = 0;
    bool fits = true;
    auto add = [&](std::string_view s) {
        // One byte is kept for the terminator. A single piece that does not fit makes the whole
        // result empty, not just shorter.
        if (len + s.size() >= sizeof result) {
            fits = false;
            return;
        }
        std::memcpy(result + len, s.data(), s.size());
        len += s.size();
    };
    auto piece = [&](std::string_view s) {
        if (len > 0 && result[len - 1] != '/')
            add("/");
        add(s);
    };
    if (use_prefix && prefix)
        add(prefix);
    // "." stands for no directory, so "f.c" gives "SCCS/s.f.c" without a leading "./".
    if (dir != ".")
        piece(dir);
    if (sccs_dir)
        piece(sccs_dir);
    const char head[] = {letter, '.'};
    piece(std::string_view(head, 2));
    add(base);
    result[fits ? len : 0] = '\0';
    // The pieces may point into PATH, so OUT is filled at the end and may be the same buffer.
    std::memcpy(out, result, (fits ? len : 0) + 1);
    return out;
}

// The way back from wsk_make_sccs_name: drops the last directory and the first two characters of
// the name, so "/p/src/SCCS/s.f.c" gives "/p/src/f.c".
char *wsk_make_gname(const char *sfile, char *out, const char *prefix)
{
    std::string dir, name, parent, unused;
    wsk_parse_filename(std::string(sfile), dir, name);
    wsk_parse_filename(dir, parent, unused);
    std::string gname = name.size() > 2 ? name.substr(2) : "";
    std::string result;
    std::size_t plen = prefix ? std::strlen(prefix) : 0;
    // The prefix must end at a component: "/p" turns the parent "/p/src" into "src" but leaves
    // "/project" whole. A parent equal to the prefix gives the bare name.
    if (prefix && parent.compare(0, plen, prefix) == 0 && (parent.size() == plen || parent[plen] == '/')) {
        std::string rest = parent.substr(parent.size() == plen ? plen : plen + 1);
        result = !rest.empty() ? rest + "/" + gname : gname;
    } else {
        result = parent + "/" + gname;
    }
    wsk_copy_out(result, out, WSK_PATH_MAX);
    return out;
}

char *wsk_fully_qualify(const char *path, char *out) { return qualify(path, out, false); }

// Differs from wsk_fully_qualify only for "~" without a login, where HOME is asked first.
char *wsk_fully_qualify_using_home(const char *path, char *out) { return qualify(path, out, true); }

int wsk_is_readable_dir(const char *path)
{
    struct stat st;
    // Listing a directory takes read permission and reaching its entries takes search permission;
    // access checks both for the real user.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, R_OK | X_OK) == 0;
}

int wsk_fchdir_supported()
{
    if (fchdir_state == Probe::unknown) {
        // Set before the test, so that a failure at either step leaves the answer at no.
        fchdir_state = Probe::no;
        int fd = open(".", O_RDONLY);
        if (fd >= 0) {
            // Goes to the directory the process is already in, so the test moves nothing.
            if (fchdir(fd) == 0)
                fchdir_state = Probe::yes;
            close(fd);
        }
    }
    return fchdir_state == Probe::yes;
}

Wsk_errp wsk_chdir(const char *path, int fd)
{
    // An FD of -1 means there is no descriptor and PATH is used. When FD is used, PATH serves only
    // the error message.
    if (wsk_fchdir_supported() && fd != -1) {
        if (fchdir(fd) != 0)
            return wsk_make_err(WSK_E_FCHDIR, errno, libutil_text(UTIL_FCHDIR_FAILED), path);
        return nullptr;
    }
    if (chdir(path) != 0)
        return wsk_make_err(WSK_E_CHDIR, errno, libutil_text(UTIL_CHDIR_FAILED), path);
    return nullptr;
}

const char *wsk_hostname()
{
    static std::string host;
    static bool filled = false;
    if (!filled) {
        struct utsname u;
        if (uname(&u) < 0)
            return nullptr;
        host = u.nodename;
        // Set after success only, so a failed call is tried again next time.
        filled = true;
    }
    return host.c_str();
}

// Either buffer may be null; one that is given needs WSK_PATH_MAX bytes and is left empty if the
// value does not fit.
Wsk_errp wsk_get_user(char *login, char *home)
{
    const User_cache &u = user_cache();
    if (!u.found)
        return wsk_make_err(WSK_E_NO_USERNAME, 0, libutil_text(UTIL_NO_USERNAME_FOR_UID), static_cast<int>(getuid()));
    if (login)
        wsk_copy_out(u.login, login, WSK_PATH_MAX);
    if (home)
        wsk_copy_out(u.home, home, WSK_PATH_MAX);
    return nullptr;
}

const char *wsk_get_timezone(const struct tm *tm)
{
    // Sets tzname from the TZ variable before it is read. A negative tm_isdst, meaning unknown,
    // counts as standard time.
    tzset();
    return tzname[tm->tm_isdst > 0 ? 1 : 0];
}
