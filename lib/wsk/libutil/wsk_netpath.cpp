// Network names (host:path) and automounter paths over the mount table.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mnttab.h"
#include "wsk_path.h"
#include "wsk_path_util.h"

namespace {
// A loopback entry whose source lies under itself would rewrite forever.
constexpr int max_rewrites = 64;

// Mount points of the automounter; null until the mount table has been read for them.
std::unique_ptr<std::vector<std::string>> am_dirs;

// Compares whole components: "/home" holds "/home" and "/home/a" but not "/home2". The root needs
// its own case, since no second slash follows it.
bool is_under(const std::string &path, const std::string &dir)
{
    if (dir == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}

// Resource or mount point followed by the part of PATH below MOUNT_POINT.
std::string below(const std::string &head, const std::string &path, const std::string &mount_point)
{
    // With HEAD "srv:/export", "/mnt/a/b" under "/mnt/a" becomes "srv:/export/b". Under "/" the
    // whole path is kept, because its first slash is needed.
    std::string rest = mount_point == "/" ? path : path.substr(mount_point.size());
    if (head.size() > 1 && head.back() == '/' && !rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    if (head == "/" && !rest.empty())
        return rest;
    return head + rest;
}

const std::vector<std::string> &automounter_dirs()
{
    // The list is kept even when it is empty, so later mounts go unnoticed until
    // wsk_delete_am_dirlist is called.
    if (!am_dirs) {
        am_dirs = std::make_unique<std::vector<std::string>>();
        std::vector<Wsk_mntent> tab;
        wsk_mnttab_read(tab);
        for (const auto &e : tab) {
            // An entry of another type counts only if it has "ignore", "map" and one of "direct"
            // and "indirect".
            if (e.type == "autofs" ||
                (wsk_mnttab_has_option(e.options, "ignore") && wsk_mnttab_has_option(e.options, "map") &&
                 (wsk_mnttab_has_option(e.options, "direct") || wsk_mnttab_has_option(e.options, "indirect"))))
                am_dirs->push_back(e.mount_point);
        }
    }
    return *am_dirs;
}

bool under_automounter(const std::string &path)
{
    // The root is left out because it would match every absolute path.
    for (const auto &dir : automounter_dirs())
        if (dir != "/" && is_under(path, dir))
            return true;
    return false;
}

// Compares device and inode after following links; a path that cannot be examined makes the answer
// false.
bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
}

// Resolves PATH to an absolute one, finds the mount it lies in by device, and puts the mount's
// source in place of the mount point. Null when a step fails or the result does not fit in
// WSK_PATH_MAX.
char *wsk_path_to_netpath(const char *path, char *out)
{
    char absbuf[WSK_PATH_MAX];
    if (!wsk_abspath(path, absbuf, sizeof absbuf))
        return nullptr;
    std::string abs = absbuf;

    // The device of the path, or of its nearest existing ancestor.
    struct stat st;
    std::string probe = abs;
    // Lets a path that does not exist yet have a name: "/a/b/c" is tried as "/a/b", "/a" and then
    // "/". Erasing from 1 keeps the root's slash.
    while (stat(probe.c_str(), &st) != 0) {
        if (probe == "/")
            return nullptr;
        std::size_t slash = probe.rfind('/');
        probe.erase(slash == 0 ? 1 : slash);
    }
    dev_t dev = st.st_dev;

    std::vector<Wsk_mntent> tab;
    if (!wsk_mnttab_read(tab))
        return nullptr;

    // Several entries can share a device here (bind mounts): the deepest mount point that
    // holds the path is the one it is reached through; a later entry shadows an earlier one.
    const Wsk_mntent *found = nullptr;
    std::string found_mp;
    // Each round that ends on a loopback mount swaps the path for its source and searches again,
    // until another kind of mount holds it.
    for (int round = 0; round < max_rewrites; ++round) {
        found = nullptr;
        for (const auto &e : tab) {
            if (wsk_mnttab_has_option(e.options, "ignore") || e.device == 0 || e.device != dev)
                continue;
            struct stat mst;
            // The mount point now shows another device, so this entry is not what is reached
            // there.
            if (stat(e.mount_point.c_str(), &mst) != 0 || mst.st_dev != e.device)
                continue;
            std::string mp = e.mount_point;
            if (!is_under(abs, mp)) {
                // The table may name the mount point through a symbolic link, while the path has
                // its links resolved.
                char mpabs[WSK_PATH_MAX];
                if (!wsk_abspath(mp.c_str(), mpabs, sizeof mpabs) || !is_under(abs, mpabs))
                    continue;
                mp = mpabs;
            }
            // Equal lengths replace too; this is what lets a later entry win.
            if (!found || mp.size() >= found_mp.size()) {
                found = &e;
                found_mp = mp;
            }
        }
        if (!found || found->type != "lofs")
            break;
        std::string rewritten = below(found->special, abs, found_mp);
        // A rewrite that changes nothing would only repeat itself.
        if (rewritten == abs)
            break;
        abs = rewritten;
    }

    std::string result;
    // A source with a colon is already host:path; with "srv:/export" on "/mnt", "/mnt/a" gives
    // "srv:/export/a". Otherwise the path is local and gets this host's name.
    if (found && found->special.find(':') != std::string::npos) {
        result = below(found->special, abs, found_mp);
    } else {
        const char *host = wsk_hostname();
        if (!host)
            return nullptr;
        result = std::string(host) + ":" + abs;
    }
    return wsk_copy_out(result, out, WSK_PATH_MAX) ? out : nullptr;
}

// Tries three ways in order: this host's own name, the /net directory, then the mount table. Null
// when none gives a path.
char *wsk_netpath_to_path(const char *netpath, char *out)
{
    std::string name = netpath;
    const char *host = wsk_hostname();
    if (host) {
        std::string own = std::string(host) + ":";
        // For this host the rest is returned without a look at whether it exists.
        if (name.compare(0, own.size(), own) == 0)
            return wsk_copy_out(name.substr(own.size()), out, WSK_PATH_MAX) ? out : nullptr;
    }
    struct stat st;
    std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        // "srv:/export/a" is looked for as "/net/srv/export/a".
        std::string net = "/net/" + name.substr(0, colon) + name.substr(colon + 1);
        if (stat(net.c_str(), &st) == 0)
            return wsk_copy_out(net, out, WSK_PATH_MAX) ? out : nullptr;
    }
    std::vector<Wsk_mntent> tab;
    if (!wsk_mnttab_read(tab))
        return nullptr;
    for (const auto &e : tab) {
        if (wsk_mnttab_has_option(e.options, "ignore") || e.special.empty() || e.device == 0)
            continue;
        if (name.compare(0, e.special.size(), e.special) != 0)
            continue;
        std::string rest = name.substr(e.special.size());
        if (!rest.empty() && rest[0] != '/' && e.special.back() != '/')
            continue;  // server:/export does not hold server:/export2
        // REST has no leading slash when the source ends in one: "srv:/" leaves "a" of "srv:/a",
        // so the slash is put back.
        std::string candidate;
        if (e.mount_point == "/")
            candidate = rest.empty() ? "/" : (rest[0] == '/' ? rest : "/" + rest);
        else
            candidate = e.mount_point + (rest.empty() || rest[0] == '/' ? rest : "/" + rest);
        // The device shows that the candidate really lies in this mount; if not, later entries are
        // still tried.
        if (stat(candidate.c_str(), &st) == 0 && st.st_dev == e.device)
            return wsk_copy_out(candidate, out, WSK_PATH_MAX) ? out : nullptr;
    }
    return nullptr;
}

// Drops the first component of ABS when what follows is the same file under an automounter
// directory: with "/home" listed, "/tmp_mnt/home/ann/src" gives "/home/ann/src". The result points
// into ABS and lasts no longer than it.
const char *abs_under_automounter(const char *abs)
{
    if (!abs || abs[0] != '/')
        return nullptr;
    const char *second = std::strchr(abs + 1, '/');
    if (!second)
        return nullptr;
    std::string tail = second;
    for (const auto &dir : automounter_dirs()) {
        if (dir == "/" || !is_under(tail, dir))
            continue;
        // Cut both after the component that follows the mount point.
        std::size_t cut = tail.find('/', dir.size() + 1);
        if (cut == std::string::npos)
            cut = tail.size();
        // Here "/home/ann" is compared with "/tmp_mnt/home/ann"; the components below need not
        // exist.
        std::string short_form = tail.substr(0, cut);
        std::string long_form = std::string(abs, second - abs) + short_form;
        // The first listed directory that holds the tail decides; no later one is tried.
        if (same_file(short_form, long_form))
            return second;
        return nullptr;
    }
    return nullptr;
}

// An absolute PATH is used as written; a relative one is resolved first, links included. Null when
// the path has no automounter form.
char *wsk_path_thru_automounter(const char *path, char *out)
{
    char absbuf[WSK_PATH_MAX];
    const char *abs = path;
    if (path[0] != '/') {
        if (!wsk_abspath(path, absbuf, sizeof absbuf))
            return nullptr;
        abs = absbuf;
    }
    if (under_automounter(abs))
        return wsk_copy_out(abs, out, WSK_PATH_MAX) ? out : nullptr;
    const char *tail = abs_under_automounter(abs);
    if (!tail)
        return nullptr;
    std::string result = tail;  // abs may be out itself
    return wsk_copy_out(result, out, WSK_PATH_MAX) ? out : nullptr;
}

// To be called when mounts may have changed; the next lookup reads the table again.
void wsk_delete_am_dirlist() { am_dirs.reset(); }
