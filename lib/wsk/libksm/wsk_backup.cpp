#include "wsk_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_path.h"
#include "wsk_workspace.h"
#include "wsk_wslife.h"

const char wsk_backup_files_dir[] = WSK_METADATA_DIR "/backup/files";

namespace {

std::string md_path(Wsk_workspace *ws, const char *name)
{
    char md[WSK_PATH_MAX];
    if (Wsk_errp e = ws->get_full_metadata_dir(md))
        return std::string();  // then nothing is read, and writing is error 1017
    return std::string(md) + "/" + name;
}

// PATH holds TEXT whole or is as it was: written to a temporary name beside it, forced to
// disk (unless LATER), then renamed over it.
Wsk_errp write_whole(const std::string &path, const std::string &text, Wsk_durable durable = Wsk_durable::now)
{
    std::string tmp = path + ".XXXXXX";
    int fd = path.empty() ? -1 : ::mkstemp(tmp.data());
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_OPEN_WRITE_FAILED), tmp.c_str());
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              (durable == Wsk_durable::later || ::fsync(fd) == 0);
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return wsk_make_err(WSK_E_OPEN_WRITE, err, libksm_text(KSM_MD_OPEN_WRITE_FAILED), tmp.c_str());
    }
    if (Wsk_errp e = wsk_rename_over(tmp.c_str(), path.c_str(), libksm_text(KSM_RENAME_TMP_FAILED))) {
        ::unlink(tmp.c_str());
        return e;
    }
    return nullptr;
}

std::string first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A directory holding at least this many of the paths recorded is read once.
constexpr std::size_t listed_dir_paths = 16;

// The names of DIR; false when it cannot be read.
bool names_in(const std::string &dir, std::unordered_set<std::string> &out)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return false;
    while (struct dirent *ent = ::readdir(d))
        out.insert(ent->d_name);
    ::closedir(d);
    return true;
}

// The state of each of PATHS: a path whose directory holds many of them and was read without
// its name has nothing there; every other one is looked at.
std::vector<std::string> states_of(const std::vector<std::string> &paths)
{
    std::unordered_map<std::string, std::vector<std::size_t>> by_dir;
    std::vector<std::string> bases(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string dir;
        wsk_parse_filename(paths[i], dir, bases[i]);
        by_dir[dir].push_back(i);
    }
    std::vector<std::string> states(paths.size());
    for (const auto &[dir, indexes] : by_dir) {
        std::unordered_set<std::string> names;
        const bool listed = indexes.size() >= listed_dir_paths && names_in(dir, names);
        for (std::size_t i : indexes)
            states[i] = listed && !names.count(bases[i]) ? "-" : wsk_file_state(paths[i].c_str());
    }
    return states;
}

}  // namespace

Wsk_errp wsk_make_backup_file(const char *relpath)
{
    char dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
    wsk_parse_filename(relpath, dir, base);
    std::string area = wsk_backup_files_dir;
    std::string tmp = std::string(dir) == "." ? area + "/T." + base + ".XXXXXX"
                                              : area + "/" + dir + "/T." + base + ".XXXXXX";
    std::string target = area + "/" + relpath;
    if (Wsk_errp e = wsk_create_file_dirs(tmp.c_str()))
        return e;
    if (Wsk_errp e = wsk_copy_to_temp(tmp, relpath))
        return e;
    wsk_test_kill_point("backup-copy");
    if (Wsk_errp e = wsk_rename_over(tmp.c_str(), target.c_str(), libksm_text(KSM_RENAME_TMP_FAILED))) {
        ::unlink(tmp.c_str());
        return e;
    }
    return nullptr;
}

Wsk_errp wsk_restore_backup_file(const char *saved, const char *relpath)
{
    char dir[WSK_PATH_MAX], base[WSK_PATH_MAX];
    wsk_parse_filename(relpath, dir, base);
    std::string tmp = std::string(dir) + "/T." + base + ".XXXXXX";
    if (Wsk_errp e = wsk_create_file_dirs(relpath))
        return e;
    if (Wsk_errp e = wsk_copy_to_temp(tmp, saved))
        return e;
    if (Wsk_errp e = wsk_rename_over(tmp.c_str(), relpath, libksm_text(KSM_RENAME_TMP_FAILED))) {
        ::unlink(tmp.c_str());
        return e;
    }
    return nullptr;
}

Wsk_errp wsk_remove_backup(Wsk_workspace *ws)
{
    char md[WSK_PATH_MAX];
    if (Wsk_errp e = ws->get_full_metadata_dir(md))
        return e;
    std::string backup = std::string(md) + "/backup";
    struct stat st;
    if (::lstat(backup.c_str(), &st) != 0)
        return nullptr;
    Wsk_errp removed = wsk_remove_tree(backup.c_str());
    if (::lstat(backup.c_str(), &st) != 0)
        return nullptr;
    for (int n = 1; n <= 10; ++n) {
        std::string aside = backup + "." + std::to_string(n);
        if (::rename(backup.c_str(), aside.c_str()) == 0) {
            wsk_issue_warning(WSK_E_BACKUP_RENAMED, 0, libksm_text(KSM_BACKUP_RENAMED), backup.c_str(), aside.c_str());
            return nullptr;
        }
    }
    return wsk_make_err(WSK_E_BACKUP_NOT_REMOVED, 0, libksm_text(KSM_BACKUP_NOT_REMOVED), backup.c_str());
}

std::string wsk_transaction_id()
{
    const char *cmd = wsk_get_base_cmdname();
    const char *host = wsk_hostname();
    return std::string(cmd && *cmd ? cmd : "-") + " " + std::to_string(::getpid()) + " " +
           (host && *host ? host : "-") + " " + std::to_string(static_cast<long>(std::time(nullptr)));
}

Wsk_errp wsk_mark_running(Wsk_workspace *ws, const std::string &id)
{
    return write_whole(md_path(ws, "running"), id + "\n", Wsk_durable::later);
}

Wsk_errp wsk_sync_running(Wsk_workspace *ws)
{
    const std::string path = md_path(ws, "running");
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    int err = errno;
    if (fd >= 0)
        ::close(fd);
    return ok ? nullptr : wsk_make_err(WSK_E_OPEN_WRITE, err, libksm_text(KSM_MD_OPEN_WRITE_FAILED), path.c_str());
}

void wsk_clear_running(Wsk_workspace *ws) { ::unlink(md_path(ws, "running").c_str()); }

std::string wsk_running_id(Wsk_workspace *ws) { return first_line(md_path(ws, "running")); }

Wsk_errp wsk_write_area_owner(Wsk_workspace *ws, const std::string &id, Wsk_durable durable)
{
    return write_whole(md_path(ws, "backup/owner"), id + "\n", durable);
}

std::string wsk_area_owner(Wsk_workspace *ws) { return first_line(md_path(ws, "backup/owner")); }

std::string wsk_file_state(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) != 0)
        return "-";
    char state[128];
    std::snprintf(state, sizeof state, "%llu:%lld:%lld.%lld:%llu", static_cast<unsigned long long>(st.st_ino),
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long long>(st.st_mtim.tv_nsec), static_cast<unsigned long long>(st.st_mode));
    return state;
}

bool wsk_read_left(Wsk_workspace *ws, Wsk_left_states &out)
{
    std::ifstream in(md_path(ws, "backup/left"));
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            out[line.substr(blank + 1)] = line.substr(0, blank);
    }
    return true;
}

Wsk_errp wsk_record_left(Wsk_workspace *ws, const std::vector<std::string> &paths)
{
    Wsk_left_states states;
    wsk_read_left(ws, states);
    const std::vector<std::string> now = states_of(paths);
    // The entries recorded, then the new ones, in the order of their paths; the last entry of
    // a path is the one that holds.
    std::vector<std::pair<std::string_view, std::string_view>> entries(states.begin(), states.end());
    for (std::size_t i = 0; i < paths.size(); ++i)
        entries.emplace_back(paths[i], now[i]);
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto &[path, state] = entries[i];
        if ((i + 1 == entries.size() || entries[i + 1].first != path) && path.find('\n') == std::string_view::npos)
            text.append(state).append(" ").append(path).append("\n");
    }
    return write_whole(md_path(ws, "backup/left"), text);
}
