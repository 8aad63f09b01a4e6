/*
 * Turns the name a user gives into the several forms of a workspace's name and answers questions
 * about its root from them. set_name fills the name strings; get_absname picks the usable one, on
 * which the metadata path, the existence test, the owner lookup and the directory scan are built.
 * The creator and the emptiness of the root are remembered in the object, and copy() carries both
 * over. The two free functions at the end work the other way round: they climb from a path to the
 * root that holds it, and choose the workspace a command works on.
 */
#include "wsk_workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ksm_services.h"
#include "libksm_cat.h"
#include "wsk_links.h"
#include "wsk_path_util.h"
#include "wsk_startup.h"

namespace {
// stat follows symbolic links, so a link to a directory counts; a failing stat of any kind gives
// false.
bool is_dir(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// PATH begins with ROOT and goes on with "/" or ends there; REST gets what follows the slash.
bool under(const std::string &path, const std::string &root, std::string &rest)
{
    // Without the test for an empty root, a name that is unset would match every path.
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        return false;
    if (path.size() == root.size()) {
        rest = ".";
        return true;
    }
    // Keeps siblings apart: with root "/a/ws", the path "/a/ws2/x" has "2" at index 5 and is
    // refused, while "/a/ws/x" gives "x".
    if (path[root.size()] != '/')
        return false;
    rest = path.substr(root.size() + 1);
    return true;
}
}

Wsk_workspace::Wsk_workspace() { set_ws_options(); }

Wsk_workspace::Wsk_workspace(const char *name, Wsk_errp *err)
{
    // Comes first so that the options are set even when set_name fails; set_name leaves them
    // alone.
    set_ws_options();
    Wsk_errp e = set_name(name, nullptr);
    if (err)
        *err = std::move(e);
}

Wsk_workspace::~Wsk_workspace() = default;

bool Wsk_workspace::is_writelocked() const { return flags_ & writelocked; }

Wsk_errp Wsk_workspace::new_md_parent(Wsk_workspace *ws, std::unique_ptr<Wsk_md_parent> &out)
{
    return (ws ? ws : this)->get_md_parent(out);
}

void Wsk_workspace::set_ws_options()
{
    def_flp_simplename_ = "def.dir.flp";
    sccs_dir_ = "SCCS";
    pre_dir_.clear();
}

void Wsk_workspace::set_nqr_options()
{
    def_flp_simplename_ = "nqr.dir.flp";
    sccs_dir_.clear();
    pre_dir_ = "../Shared_Source/working";
}

void Wsk_workspace::set_netname(const char *name) { netname_ = name ? name : ""; }
void Wsk_workspace::set_netpath(const char *name) { netpath_ = name ? name : ""; }

// With netpath and absname cleared, a name such as "hostA:/ws" gives get_absname nothing that
// begins with "/", so it returns null and exists() is false without touching the disk.
void Wsk_workspace::set_unreachable(const char *name)
{
    wsname_ = netname_ = name ? name : "";
    absname_.clear();
    netpath_.clear();
    determine_metadata_dir();
}

void Wsk_workspace::set_def_flp(const char *name) { def_flp_simplename_ = name ? name : ""; }
void Wsk_workspace::set_sccs_dir(const char *name) { sccs_dir_ = name ? name : ""; }
void Wsk_workspace::set_pre_dir(const char *name) { pre_dir_ = name ? name : ""; }
void Wsk_workspace::determine_metadata_dir() { metadata_dir_ = WSK_METADATA_DIR; }

Wsk_errp Wsk_workspace::set_name(const char *name, const char *absname)
{
    wsname_.clear();
    absname_.clear();
    netname_.clear();
    netpath_.clear();
    if (!name)
        name = "";

    std::string here;
    if (!wsk_current_dir(here))
        return wsk_make_err(WSK_E_GETCWD, errno, "%s", libksm_text(KSM_WS_GETCWD_FAILED));
    // Entering the directory and asking where we are yields the physical path. The current
    // directory belongs to the whole process, so it is changed for a moment for every thread, and
    // relative paths must not be used meanwhile.
    if (*name && ::chdir(name) == 0) {
        std::string phys;
        bool ok = wsk_current_dir(phys);
        // Saved at once, because the chdir back may overwrite errno. Failing to get back is an
        // error too, but an earlier failure keeps its own errno.
        int e = errno;
        if (::chdir(here.c_str()) != 0 && ok)
            ok = false, e = errno;
        if (!ok)
            return wsk_make_err(WSK_E_GETCWD, e, libksm_text(KSM_WS_GETCWD_IN_FAILED), name);
        wsname_ = phys;
    } else {
        // A name that cannot be entered is kept as written and is no error here; that lets callers
        // name a workspace that does not exist yet.
        wsname_ = name;
    }
    determine_metadata_dir();

    char buf[WSK_PATH_MAX];
    if (!wsname_.empty() && wsk_path_to_netpath(wsname_.c_str(), buf))
        netpath_ = buf;
    if (!wsname_.empty() && wsk_path_thru_automounter(wsname_.c_str(), buf))
        netname_ = buf;
    else
        netname_ = netpath_;
    // An empty name also ends here, since neither lookup is tried for it. On this return wsname
    // stays set while absname is still empty.
    if (netname_.empty())
        return wsk_make_err(WSK_E_MOUNT_UNKNOWN, 0, libksm_text(KSM_WS_MOUNT_UNKNOWN), name);

    if (absname && *absname)
        absname_ = absname;
    else if (wsk_abspath(wsname_.c_str(), buf, sizeof buf))
        absname_ = buf;
    else
        return wsk_make_err(WSK_E_NO_ABSOLUTE_PATH, 0, libksm_text(KSM_WS_NO_ABSOLUTE_PATH), name);
    return nullptr;
}

// For a missing directory given as "ws", wsname is relative and a netname like "hostA:/a/ws"
// begins with the host, so both are passed over and absname answers.
const char *Wsk_workspace::get_absname() const
{
    for (const std::string *s : {&wsname_, &netname_, &absname_})
        if (!s->empty() && (*s)[0] == '/')
            return s->c_str();
    return absname();
}

Wsk_errp Wsk_workspace::get_full_metadata_dir(char *buf) const
{
    const char *abs = get_absname();
    if (!abs) {
        buf[0] = '\0';
        return wsk_make_err(WSK_E_UNUSABLE_NAME, 0, libksm_text(KSM_CANNOT_ACCESS_WS), wsname() ? wsname() : "");
    }
    // snprintf returns the length it needed, so a result of WSK_PATH_MAX or more means the path
    // was cut; BUF is then emptied rather than left holding a wrong path.
    if (std::snprintf(buf, WSK_PATH_MAX, "%s/%s", abs, WSK_METADATA_DIR) >= WSK_PATH_MAX) {
        buf[0] = '\0';
        return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_CANNOT_ACCESS_WS),
                            wsname() ? wsname() : "");
    }
    return nullptr;
}

const char *Wsk_workspace::get_creator()
{
    if (!creator_.empty())
        return creator_.c_str();
    const char *abs = get_absname();
    struct stat st;
    if (!abs || ::stat(abs, &st) != 0)
        return nullptr;
    struct passwd *pw = ::getpwuid(st.st_uid);
    if (!pw || !pw->pw_name || !*pw->pw_name)
        return nullptr;
    // Copied because getpwuid's result may be overwritten by the next lookup. Failures above are
    // not remembered, so a later call tries again.
    creator_ = pw->pw_name;
    return creator_.c_str();
}

const char *Wsk_workspace::get_def_flp()
{
    if (def_flp_simplename_.empty()) {
        def_flp_cmdname.clear();
        return nullptr;
    }
    char buf[WSK_PATH_MAX];
    // An error here only means that no full path was found; it is dropped and the simple name is
    // used. The returned pointer lasts until the next call assigns the string again.
    if (Wsk_errp e = wsk_find_executable(def_flp_simplename_.c_str(), buf))
        def_flp_cmdname = def_flp_simplename_;
    else
        def_flp_cmdname = buf;
    return def_flp_cmdname.c_str();
}

std::unique_ptr<Wsk_workspace> Wsk_workspace::copy() const
{
    auto w = std::make_unique<Wsk_workspace>();
    w->wsname_ = wsname_;
    w->absname_ = absname_;
    w->netname_ = netname_;
    w->netpath_ = netpath_;
    w->metadata_dir_ = metadata_dir_;
    w->def_flp_simplename_ = def_flp_simplename_;
    w->def_flp_cmdname = def_flp_cmdname;
    w->sccs_dir_ = sccs_dir_;
    w->pre_dir_ = pre_dir_;
    w->creator_ = creator_;
    // The not_real and writelocked marks stay behind: they belong to the original handle, and the
    // copy holds no lock.
    w->flags_ = flags_ & (empty_known | root_empty);
    return w;
}

int Wsk_workspace::compare(const Wsk_workspace *other) const
{
    if (other == this)
        return 1;
    return other && netpath_ == other->netpath_;
}

void Wsk_workspace::print() const
{
    auto s = [](const std::string &v) { return v.empty() ? "(null)" : v.c_str(); };
    std::printf("Wsk_workspace:\n");
    std::printf("\twsname = %s\n", s(wsname_));
    std::printf("\tnetname = %s\n", s(netname_));
    std::printf("\tdef_flp_simplename = %s\n", s(def_flp_simplename_));
    std::printf("\tdef_flp_cmdname = %s\n", s(def_flp_cmdname));
    std::printf("\tsccs_dir = %s\n", s(sccs_dir_));
    std::printf("\tpre_dir = %s\n", s(pre_dir_));
}

// moved_away is asked last, only once the metadata directory has been found.
bool Wsk_workspace::exists() const
{
    const char *abs = get_absname();
    if (wsname_.empty() || !abs)
        return false;
    struct stat st;
    return ::stat((std::string(abs) + "/" + WSK_METADATA_DIR).c_str(), &st) == 0 && !moved_away();
}

Wsk_errp Wsk_workspace::not_real_warning()
{
    if (exists())
        return nullptr;
    const char *abs = get_absname();
    struct stat st;
    if (!abs || ::stat(abs, &st) != 0)
        return wsk_make_err(WSK_E_NOT_WORKSPACE_OR_DIR, 0, libksm_text(KSM_NOT_WS_OR_DIR), wsname() ? wsname() : "");
    wsk_issue_warning(WSK_E_DASHP_NOT_WORKSPACE, 0, libksm_text(KSM_NOT_A_WS), wsname());
    // The null returned below lets the command go on; this mark is what tells later operations
    // that there is no real workspace.
    set_not_real(true);
    return nullptr;
}

bool Wsk_workspace::root_is_empty()
{
    // Once answered, the result stands for the life of the object and its copies, even if files
    // are added to the root later.
    if (flags_ & empty_known)
        return flags_ & root_empty;
    bool empty = true;
    if (exists()) {
        std::string root = get_absname();
        if (DIR *d = ::opendir(root.c_str())) {
            while (struct dirent *de = ::readdir(d)) {
                const char *n = de->d_name;
                if (!std::strcmp(n, ".") || !std::strcmp(n, ".."))
                    continue;
                if (!std::strncmp(n, "s.", 2)) {
                    empty = false;
                    break;
                }
                if (!std::strcmp(n, WSK_METADATA_DIR))
                    continue;
                struct stat st;
                // lstat does not follow links, so a symbolic link to a directory leaves the root
                // empty, as does a plain file such as "README".
                if (::lstat((root + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    empty = false;
                    break;
                }
            }
            ::closedir(d);
        } else {
            empty = false;
        }
    }
    set_flag(empty_known, true);
    set_flag(root_empty, empty);
    return empty;
}

bool Wsk_workspace::is_under_ws(const char *path, char *relname) const
{
    if (!path)
        return false;
    std::string rest;
    // The comparison is by text alone, with no links resolved, so each absolute spelling of the
    // root is tried in turn. RELNAME is written only on a match.
    bool found = under(path, absname_, rest) ||
                 (!wsname_.empty() && wsname_[0] == '/' && under(path, wsname_, rest)) ||
                 (!netname_.empty() && netname_[0] == '/' && under(path, netname_, rest));
    if (found && relname)
        wsk_copy_out(rest, relname, WSK_PATH_MAX);
    return found;
}

bool Wsk_workspace::is_under_dir(const char *dir, const char *path) const
{
    if (!dir || !path || dir[0] == '/')
        return false;
    std::string rel;
    if (path[0] == '/') {
        char buf[WSK_PATH_MAX];
        if (!is_under_ws(path, buf))
            return false;
        rel = buf;
    } else {
        rel = path;
    }
    // Trailing slashes go so that "src/" and "src" mean the same directory in the tests below.
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    if (d == "." || d == rel)
        return true;
    // The slash must follow directly: "src" holds "src/a.c" but not "srcs/a.c", where index 3 is
    // "s".
    return rel.size() > d.size() && rel.compare(0, d.size(), d) == 0 && rel[d.size()] == '/';
}

void wsk_find_containing_ws(char *out, const char *path)
{
    out[0] = '\0';
    if (!path)
        return;
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        std::string cwd;
        if (!wsk_current_dir(cwd))
            return;
        // A current directory of "/" is dropped before joining, which gives "/x" and not "//x".
        full = full == "." ? cwd : (cwd == "/" ? "" : cwd) + "/" + full;
    }
    // Dots go first, so that the walk upwards follows the path's meaning ("a/ws/../x" is
    // not inside a/ws).
    char clean[WSK_PATH_MAX];
    if (full.size() >= sizeof clean || wsk_path_remove_dots(full.c_str(), clean))
        return;
    full = clean;
    // Cuts one component per turn, so the innermost root wins: "/a/b/c" tries itself, "/a/b" and
    // "/a", then becomes empty and the loop ends with OUT still "".
    while (!full.empty() && full != "/") {
        if (is_dir(full + "/" + WSK_METADATA_DIR)) {
            char am[WSK_PATH_MAX];
            if (wsk_path_thru_automounter(full.c_str(), am))
                wsk_copy_out(am, out, WSK_PATH_MAX);
            else
                wsk_copy_out(full, out, WSK_PATH_MAX);
            return;
        }
        std::size_t slash = full.rfind('/');
        if (slash == std::string::npos)
            break;
        full.erase(slash);
    }
}

Wsk_errp wsk_determine_default_ws(const char *name, std::unique_ptr<Wsk_workspace> &out)
{
    out.reset();
    // Declared outside the block below because name may point into it until the workspace is
    // built.
    char buf[WSK_PATH_MAX];
    if (!name || !*name) {
        getenv_keystow_ws(buf);
        if (!buf[0])
            wsk_find_containing_ws(buf, ".");
        if (!buf[0])
            return wsk_make_err(WSK_E_NO_WORKSPACE_GIVEN, 0, libksm_text(KSM_NO_WS_GIVEN), "KEYSTOW_WS");
        name = buf;
    }
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(name, &err);
    if (err)
        return err;
    // OUT is filled only after every name was resolved; on an error it stays null from the reset
    // above.
    out = std::move(ws);
    return nullptr;
}
