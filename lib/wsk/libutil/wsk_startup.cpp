/*
 * Prepares a program of the suite to run and finds the files installed around it. Start-up records
 * the command name, notes the user's file-creation mask, searches for the program's own directory,
 * then extends PATH and NLSPATH. That directory is cached in one static string, from which the
 * paths of sibling programs, locale directory and message catalogues are built. The order matters:
 * the search reads PATH before it is extended, and NLSPATH is built from the directory found.
 */
#include "wsk_startup.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "forgebay_config.h"
#include "libutil_cat.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_path_util.h"

namespace {
constexpr std::size_t path_max = 1024;
constexpr int max_links = 64;

char stdout_buffer[1024];
char *run_dir = nullptr;           // never freed
// putenv keeps this very block as part of the environment, so it must stay allocated until another
// PATH=... has taken its place.
char *path_assignment = nullptr;   // last PATH=... given to putenv
char *nls_assignment = nullptr;    // last NLSPATH=... given to putenv
Wsk_cleanup *current_context = nullptr;

// Allocated once and never destroyed, so that a lookup made while static objects are being
// destroyed still finds a valid map.
std::unordered_map<std::string, std::string> &executable_cache()
{
    static auto *cache = new std::unordered_map<std::string, std::string>;
    return *cache;
}

void out_of_memory()
{
    const char *base = wsk_get_base_cmdname();
    std::fprintf(stderr, libutil_text(UTIL_OUT_OF_MEMORY), base ? base : "");
    std::exit(1);
}

// Hands NAME=... to putenv and frees the assignment it replaces.
void put_assignment(char *&owned, const std::string &assignment)
{
    char *s = static_cast<char *>(std::malloc(assignment.size() + 1));
    if (!s) {
        wsk_new_handler();
        return;
    }
    std::memcpy(s, assignment.c_str(), assignment.size() + 1);
    ::putenv(s);
    // The old block goes only after putenv has put the new one in its place; freed earlier, it
    // would still be read by getenv.
    std::free(owned);
    owned = s;
}

std::string assignment_of(const char *name)
{
    std::string a(name);
    a += '=';
    if (const char *v = std::getenv(name))
        a += v;
    return a;
}

// DIR/NAME when it is an owner-executable non-directory: links followed, cut into directory
// and file name in OUT.
bool try_dir(const std::string &dir, const char *name, char *out, char **file)
{
    errno = ENAMETOOLONG;
    if (dir.size() + std::strlen(name) + 2 > path_max)
        return false;
    std::string path = dir + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IXUSR)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    char target[path_max];
    // Only the last component is followed, one link per pass, until readlink reports EINVAL for
    // something that is not a link. A chain may have 64 links; the 65th gives ELOOP.
    for (int hops = 0;; ++hops) {
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) {
            if (errno != EINVAL)
                return false;
            break;
        }
        if (hops >= max_links) {
            errno = ELOOP;
            return false;
        }
        target[n] = '\0';
        if (target[0] == '/') {
            path = target;
        } else {
            // A relative target counts from the directory of the link: /a/bin/x pointing to
            // ../lib/y becomes /a/bin/../lib/y, with the ".." kept.
            std::size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        if (path.size() + 1 > path_max) {
            errno = ENAMETOOLONG;
            return false;
        }
    }
    std::size_t slash = path.rfind('/');
    std::string d = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string f = slash == std::string::npos ? path : path.substr(slash + 1);
    if (d.empty())
        d = "/";
    // A name such as ./prog started in /work gives /work/. here, which is cut to /work.
    if (d.size() > 1 && d.compare(d.size() - 2, 2, "/.") == 0)
        d.erase(d.size() - 2);
    // OUT holds two strings, each with its terminator: /opt/bin and prog take 8 + 4 + 2 = 14
    // bytes, and *FILE points at byte 9.
    if (d.size() + f.size() + 2 > path_max) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, d.c_str(), d.size() + 1);
    std::memcpy(out + d.size() + 1, f.c_str(), f.size() + 1);
    if (file)
        *file = out + d.size() + 1;
    return true;
}
}

void wsk_new_handler()
{
    if (std::new_handler h = std::get_new_handler())
        h();
    else
        out_of_memory();
}

// An absolute NAME is tested as it stands, one with an inner "/" is taken from CWD, and a bare one
// is tried in each PATH element until the first hit, or in "." without a PATH.
extern "C" int find_run_directory(const char *name, char *cwd, char *dir, const char **base,
                                  char **file, const char *path)
{
    if (!name || !*name || !cwd || !dir) {
        errno = EINVAL;
        return -1;
    }
    // The working directory is asked for only when a relative name needs it (it may be
    // longer than the buffer while the program lies on an absolute PATH element).
    auto here = [cwd]() -> const char * { return cwd[0] == '/' || ::getcwd(cwd, path_max) ? cwd : nullptr; };
    if (base) {
        const char *slash = std::strrchr(name, '/');
        *base = slash ? slash + 1 : name;
    }
    bool found = false;
    if (name[0] == '/') {
        found = try_dir("", name + 1, dir, file);
    } else if (std::strchr(name, '/')) {
        if (!here())
            return -1;
        found = try_dir(cwd, name, dir, file);
    } else if (path && *path) {
        errno = ENOENT;
        for (const std::string &elem : wsk_colon_list(path)) {
            if (elem.empty() || elem[0] != '/') {
                int saved = errno;
                // Without a readable working directory just this relative element is passed over;
                // absolute ones after it are still tried.
                if (!here())
                    continue;
                errno = saved;
            }
            std::string d = elem.empty() ? std::string(cwd)
                            : elem[0] == '/' ? elem
                                             : std::string(cwd) + "/" + elem;
            found = try_dir(d, name, dir, file);
            if (found)
                break;
        }
    } else {
        found = try_dir(".", name, dir, file);
    }
    return found ? 0 : -1;
}

const char *wsk_find_run_dir_init(const char *argv0)
{
    if (run_dir)
        return run_dir;
    char cwd[path_max] = "";
    char dir[path_max];
    if (find_run_directory(argv0, cwd, dir, nullptr, nullptr, std::getenv("PATH")) != 0) {
        if (errno == ENOMEM)
            wsk_new_handler();
        return nullptr;
    }
    char am[path_max];
    const char *use = wsk_path_thru_automounter(dir, am) ? am : dir;
    run_dir = ::strdup(use);
    return run_dir;
}

// When start-up found nothing, tries again with the recorded command name. The pointer given out
// is the cached string itself, so callers must not free it.
Wsk_errp wsk_find_run_dir(const char **dir)
{
    if (!run_dir) {
        if (const char *full = wsk_get_full_cmdname())
            wsk_find_run_dir_init(full);
    }
    if (run_dir) {
        if (dir)
            *dir = run_dir;
        return nullptr;
    }
    const char *base = wsk_get_base_cmdname();
    return wsk_make_err(WSK_E_RUN_DIR_UNKNOWN, 0, libutil_text(UTIL_RUN_DIR_NOT_INITIALISED),
                        base ? base : libutil_text(UTIL_THIS_PROGRAM));
}

// Only successes are cached, under PROG as written. A hit returns without looking at the disk,
// PATH or KEYSTOW_PATH_ONLY again, so later changes to these go unnoticed.
Wsk_errp wsk_find_executable(const char *prog, char *out)
{
    auto &cache = executable_cache();
    auto hit = cache.find(prog);
    if (hit != cache.end()) {
        std::memcpy(out, hit->second.c_str(), hit->second.size() + 1);
        return nullptr;
    }
    if (std::getenv("KEYSTOW_PATH_ONLY")) {
        if (auto err = wsk_find_cmd_in_path(prog, out))
            return err;
    } else {
        const char *dir = nullptr;
        if (auto err = wsk_find_run_dir(&dir))
            return err;
        // The run directory /opt/s/lib/x and PROG p give /opt/s/lib/x/../../bin/p, reduced below
        // to /opt/s/bin/p.
        std::string joined = std::string(dir) + "/../../bin/" + prog;
        char reduced[path_max];
        if (joined.size() >= path_max)
            joined.resize(path_max - 1);
        if (wsk_path_remove_dots(joined.c_str(), reduced))
            std::memcpy(reduced, joined.c_str(), joined.size() + 1);
        struct stat st;
        if (::access(reduced, R_OK | X_OK) == 0 && ::stat(reduced, &st) == 0 && S_ISREG(st.st_mode)) {
            std::memcpy(out, reduced, std::strlen(reduced) + 1);
        } else if (wsk_find_cmd_in_path(prog, out)) {
            const char *path = std::getenv("PATH");
            return wsk_make_err(WSK_E_NO_EXECUTABLE, 0, libutil_text(UTIL_COMMAND_NOT_FOUND_ANYWHERE), prog, reduced,
                                path ? path : "(null)");
        }
    }
    cache.emplace(prog, out);
    return nullptr;
}

char *wsk_get_locale_dir(char *out)
{
    const char *dir = nullptr;
    if (auto err = wsk_find_run_dir(&dir)) {
        out[0] = '\0';
        return out;
    }
    const char *loc = std::setlocale(LC_MESSAGES, nullptr);
    if (loc && *loc) {
        std::snprintf(out, path_max, "%s/../lib/locale/%s", dir, loc);
        struct stat st;
        if (::stat(out, &st) == 0 && S_ISDIR(st.st_mode) && ::access(out, R_OK | X_OK) == 0)
            return out;
    }
    std::snprintf(out, path_max, "%s/../lib/locale/%s", dir, "C");
    return out;
}

void maybe_append_str_to_env_var(std::string &assignment, const char *list)
{
    if (!list)
        return;
    std::size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        return;
    for (const std::string &item : wsk_colon_list(list)) {
        // The value is split anew for each item, so an element repeated within LIST is added once:
        // PATH=/bin with /usr/bin:/bin:/usr/bin ends as PATH=/bin:/usr/bin.
        std::string value = assignment.substr(eq + 1);
        // No ":" before the first element: a leading one would make an empty element, which in
        // PATH means the working directory.
        if (value.empty()) {
            assignment += item;
            continue;
        }
        std::vector<std::string> present = wsk_colon_list(value);
        if (std::find(present.begin(), present.end(), item) == present.end())
            assignment += ":" + item;
    }
}

void wsk_set_path()
{
    std::vector<std::string> additions{FORGEBAY_SCCS_DIR};
    if (const char *gh = std::getenv("GLASSHALLHOME"))
        additions.push_back(std::string(gh) + "/bin");
    additions.push_back("/usr/bin:/usr/sbin");
    // Each pass reads back the PATH that the pass before exported. The additions land behind the
    // user's own entries, which therefore win, and a repeated call finds them present.
    for (const auto &add : additions) {
        std::string a = assignment_of("PATH");
        maybe_append_str_to_env_var(a, add.c_str());
        put_assignment(path_assignment, a);
    }
}

void wsk_i18n_path_init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *dir = nullptr;
    if (auto err = wsk_find_run_dir(&dir))
        return;
    std::string d(dir);
    // %L and %N are left for catopen to replace by locale and catalogue name. The two calls below
    // look for "lib" one and two levels up; the /usr/dt entry, in both lists, is added once.
    auto list = [&](const char *up) {
        return d + up + "lib/locale/%L/LC_MESSAGES/%N.cat:" + d + up +
               "lib/locale/C/LC_MESSAGES/%N.cat:/usr/dt/lib/nls/msg/%L/%N.cat";
    };
    std::string a = assignment_of("NLSPATH");
    maybe_append_str_to_env_var(a, list("/../").c_str());
    maybe_append_str_to_env_var(a, list("/../../").c_str());
    put_assignment(nls_assignment, a);
    std::setlocale(LC_ALL, "");
}

namespace {
// Everything of the start-up but the process mask, which CLEAR_MASK sets to 0 (the user's
// stays the children's either way).
void startup(const char *argv0, bool clear_mask)
{
    std::setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
    wsk_set_full_cmdname(argv0);
    std::set_new_handler(out_of_memory);
    // umask can be read only by setting it, hence the 0 and, for the graphical programs, the
    // second call that puts the old mask back.
    mode_t user_mask = ::umask(0);
    if (!clear_mask)
        ::umask(user_mask);
    // Recorded once: after wsk_init has cleared the mask, a second start-up would read 0 and hand
    // that to the children.
    static bool mask_recorded = false;
    if (!mask_recorded) {
        wsk_set_child_umask(user_mask);
        mask_recorded = true;
    }
    if (argv0)
        wsk_find_run_dir_init(argv0);
    wsk_set_path();
    wsk_i18n_path_init();
}
}

void wsk_init(const char *argv0) { startup(argv0, true); }

void wsk_init_gui(const char *argv0) { startup(argv0, false); }

int wsk_check_if_invoked_for_version(int argc, char **argv, const char *version)
{
    for (int i = 0; i < argc && argv[i]; ++i) {
        if (std::strncmp(argv[i], "-V", 2) == 0) {
            std::printf("%s: %s\n", argv[0], version);
            std::fflush(stdout);
            return 1;
        }
    }
    return 0;
}

// One slot more than the arguments, all null, keeps argv() a null-terminated list even before
// init; a negative count makes a list of no arguments.
Wsk_cleanup::Wsk_cleanup(int argc)
    : argc_(argc), argv_(static_cast<std::size_t>(argc > 0 ? argc : 0) + 1, nullptr), start_(std::time(nullptr))
{
}

Wsk_cleanup::~Wsk_cleanup()
{
    argv_.clear();
    if (current_context == this)
        current_context = nullptr;
    libutil_fini();
}

// The argument strings are borrowed, so they must outlive the context. A null PROGNAME is stored
// as an empty name, for which name() gives null.
void Wsk_cleanup::init(const char *progname, int argc, char **argv)
{
    libutil_init();
    name_ = progname ? progname : "";
    argc_ = argc > 0 ? argc : 0;
    argv_.assign(static_cast<std::size_t>(argc_) + 1, nullptr);
    for (int i = 0; i < argc_; ++i)
        argv_[static_cast<std::size_t>(i)] = argv[i];
    current_context = this;
}

Wsk_cleanup *Wsk_cleanup::access() { return current_context; }
