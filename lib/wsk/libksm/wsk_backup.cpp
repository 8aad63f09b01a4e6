#include "wsk_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <sstream>
#include <functional>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_path.h"
#include "wsk_sccs_prog.h"
#include "wsk_sccslock.h"
#include "wsk_sfile.h"
#include "wsk_workspace.h"
#include "wsk_ws_file.h"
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

// PATH holds what WRITE puts out whole or is as it was: written to a temporary name beside it,
// forced to disk (unless LATER), then renamed over it.
Wsk_errp write_whole_with(const std::string &path, Wsk_durable durable, const std::function<void(FILE *)> &write)
{
    std::string tmp = path + ".XXXXXX";
    int fd = path.empty() ? -1 : ::mkstemp(tmp.data());
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_OPEN_WRITE_FAILED), tmp.c_str());
    FILE *out = ::fdopen(fd, "w");
    if (!out) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return wsk_make_err(WSK_E_OPEN_WRITE, err, libksm_text(KSM_MD_OPEN_WRITE_FAILED), tmp.c_str());
    }
    write(out);
    bool ok = std::fflush(out) == 0 && !std::ferror(out) && (durable == Wsk_durable::later || ::fsync(fd) == 0);
    int err = errno;
    ok = std::fclose(out) == 0 && ok;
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

Wsk_errp write_whole(const std::string &path, const std::string &text, Wsk_durable durable = Wsk_durable::now)
{
    return write_whole_with(path, durable, [&](FILE *out) { std::fwrite(text.data(), 1, text.size(), out); });
}

// The records of the area are read only as regular files: a FIFO in a record's place is no
// record, and never a wait for a writer.
std::istringstream regular_file(const std::string &path)
{
    std::string text;
    wsk_read_regular(path.c_str(), text);
    return std::istringstream(text);
}

std::string first_line(const std::string &path)
{
    std::istringstream in = regular_file(path);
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

// The states of paths asked for in their sorted order: a path whose directory holds many of
// them and was read without its name has nothing there; every other one is looked at. In that
// order a directory's paths come together but for those of its subdirectories, so the
// listings kept are those of the last path's directory and of its parents.
class Path_states {
public:
    explicit Path_states(const std::vector<std::string> &paths)
    {
        std::string dir, base;
        for (const std::string &path : paths) {
            wsk_parse_filename(path, dir, base);
            ++paths_in_[dir];
        }
    }

    // True when PATH's directory listing tells it has nothing there; else it is looked at.
    bool absent(const std::string &path)
    {
        wsk_parse_filename(path, dir_, base_);
        const Listing *listing = listing_of(dir_);
        return listing && !listing->names.count(base_);
    }

private:
    struct Listing {
        std::string dir;
        bool read = false;
        std::unordered_set<std::string> names;
    };

    static bool is_under(const std::string &dir, const std::string &parent)
    {
        if (parent == ".")
            return dir.empty() || dir[0] != '/';
        return dir.size() > parent.size() && dir.compare(0, parent.size(), parent) == 0 && dir[parent.size()] == '/';
    }

    const Listing *listing_of(const std::string &dir)
    {
        while (!listed_.empty() && listed_.back().dir != dir && !is_under(dir, listed_.back().dir))
            listed_.pop_back();
        if (listed_.empty() || listed_.back().dir != dir) {
            if (paths_in_[dir] < listed_dir_paths)
                return nullptr;
            Listing &l = listed_.emplace_back();
            l.dir = dir;
            l.read = names_in(dir, l.names);
        }
        return listed_.back().read ? &listed_.back() : nullptr;
    }

    std::unordered_map<std::string, std::size_t> paths_in_;
    std::vector<Listing> listed_;
    std::string dir_, base_;
};

}  // namespace

Wsk_errp make_backup_file(const char *relpath)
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
    int fd = wsk_open_regular(path.c_str(), O_RDONLY);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    int err = errno;
    if (fd >= 0)
        ::close(fd);
    return ok ? nullptr : wsk_make_err(WSK_E_OPEN_WRITE, err, libksm_text(KSM_MD_OPEN_WRITE_FAILED), path.c_str());
}

void wsk_clear_running(Wsk_workspace *ws) { ::unlink(md_path(ws, "running").c_str()); }

std::string wsk_running_id(Wsk_workspace *ws) { return first_line(md_path(ws, "running")); }

Wsk_errp wsk_mark_rechecking(Wsk_workspace *ws, const char *name)
{
    return write_whole(md_path(ws, "rechecking"), std::string(name) + "\n", Wsk_durable::later);
}

void wsk_clear_rechecking(Wsk_workspace *ws) { ::unlink(md_path(ws, "rechecking").c_str()); }

namespace {

// Every SCCS directory below ROOT (the directories named as WS keeps its s-files, every
// directory when it keeps them beside the clear files), metadata aside.
std::vector<std::string> sccs_dirs(Wsk_workspace *ws, const std::string &root)
{
    char probe[WSK_PATH_MAX];
    Wsk_ws_file(ws, "f").get_rel_sdotname(probe);
    const std::string layout = dname(probe);
    const std::string name = layout == "." ? std::string() : std::filesystem::path(layout).filename().string();
    std::vector<std::string> dirs;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec))
            continue;
        const std::string base = it->path().filename().string();
        if (base == WSK_METADATA_DIR)
            it.disable_recursion_pending();
        else if (name.empty() || base == name)
            dirs.push_back(it->path().string());
    }
    return dirs;
}

// The checkout named in rechecking taken again when the kill came between its giving up and
// its taking again; the mark goes once the p-file is there.
Wsk_errp take_back_checkout(Wsk_workspace *ws)
{
    const std::string name = first_line(md_path(ws, "rechecking"));
    if (name.empty())
        return nullptr;
    Wsk_ws_file view(ws, name.c_str());
    char sfile[WSK_PATH_MAX], pfile[WSK_PATH_MAX], clear[WSK_PATH_MAX], get[WSK_PATH_MAX];
    view.get_abs_sdotname(sfile);
    view.get_abs_clrname(clear);
    struct stat st;
    if (::stat(view.get_abs_pdotname(pfile), &st) != 0 && ::stat(sfile, &st) == 0) {
        // The file was checked out unchanged: a writable clear file is what the killed get
        // had written of it.
        if (::stat(clear, &st) == 0 && (st.st_mode & S_IWUSR))
            ::unlink(clear);
        if (Wsk_errp e = wsk_await_sccs_lock(sfile))
            return e;
        if (Wsk_errp e = wsk_find_sccs_program("get", get))
            return e;
        std::string g = std::string("-G") + clear;
        char *argv[] = {const_cast<char *>("get"), const_cast<char *>("-e"), const_cast<char *>("-s"), g.data(),
                        sfile, nullptr};
        if (Wsk_errp e = wsk_execute_cmd(get, argv))
            return e;
    }
    wsk_clear_rechecking(ws);
    return nullptr;
}

}  // namespace

void wsk_take_up_killed_transaction(Wsk_workspace *ws, bool checkout)
{
    const std::string root = ws->get_absname() ? ws->get_absname() : "";
    if (!wsk_running_id(ws).empty())
        for (const std::string &top : {root, first_line(md_path(ws, "backup/source"))})
            if (!top.empty())
                for (const std::string &dir : sccs_dirs(ws, top)) {
                    Wsk_dead_lock_scan scan(dir);
                    scan.break_all_dead_locks();
                    scan.drop_dead_temporaries();
                }
    if (checkout)
        if (Wsk_errp e = take_back_checkout(ws))
            e->print();
}

bool wsk_area_undoes_nothing(Wsk_workspace *ws)
{
    const std::string area = md_path(ws, "backup");
    struct stat st;
    if (::lstat(area.c_str(), &st) != 0)
        return errno == ENOENT;
    std::istringstream made = regular_file(area + "/new");
    std::string line;
    for (int n = 0; std::getline(made, line);)
        if (++n > 1 && !line.empty())
            return false;
    std::error_code ec;
    const std::filesystem::path files = area + "/files";
    for (auto it = std::filesystem::recursive_directory_iterator(files, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(files).string();
        if (rel != WSK_METADATA_DIR && rel != WSK_METADATA_DIR "/nametable")
            return false;
    }
    return !ec || ec == std::errc::no_such_file_or_directory;
}

Wsk_errp wsk_write_area_source(Wsk_workspace *ws, const char *root)
{
    return write_whole(md_path(ws, "backup/source"), std::string(root) + "\n", Wsk_durable::later);
}

Wsk_errp wsk_write_area_owner(Wsk_workspace *ws, const std::string &id, Wsk_durable durable)
{
    return write_whole(md_path(ws, "backup/owner"), id + "\n", durable);
}

std::string wsk_area_owner(Wsk_workspace *ws) { return first_line(md_path(ws, "backup/owner")); }

namespace {

// The form older areas recorded: inode, size, modification time and mode.
std::string stat_state(const char *path)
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

// A 64-bit hash of BYTES, eight at a time.
struct Content_hash {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(const char *bytes, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            mix(w);
        }
        for (; i < n; ++i)
            mix(static_cast<unsigned char>(bytes[i]));
    }
    void mix(std::uint64_t w)
    {
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
};

std::string hex(std::uint64_t v)
{
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

std::string wsk_file_state(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) != 0)
        return "-";
    Content_hash hash;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(st.st_size) + 1);
        ssize_t n = ::readlink(path, target.data(), target.size());
        if (n < 0)
            return "?";
        hash.add(target.data(), static_cast<std::size_t>(n));
        return "@" + hex(hash.h);
    }
    if (!S_ISREG(st.st_mode))
        return "t" + std::to_string(st.st_mode & S_IFMT);
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "?";
    char buf[65536];
    long long size = 0;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        hash.add(buf, static_cast<std::size_t>(n));
        size += n;
    }
    ::close(fd);
    if (n < 0)
        return "?";
    return "=" + std::to_string(size) + ":" + hex(hash.h);
}

bool wsk_state_holds(const std::string &recorded, const char *path)
{
    // "?": what could not be read is never taken as unchanged.
    if (recorded == "?")
        return false;
    if (!recorded.empty() && std::isdigit(static_cast<unsigned char>(recorded[0])))
        return recorded == stat_state(path);
    const std::string now = wsk_file_state(path);
    return now != "?" && now == recorded;
}

bool wsk_read_left(Wsk_workspace *ws, Wsk_left_states &out)
{
    std::string text;
    if (!wsk_read_regular(md_path(ws, "backup/left").c_str(), text))
        return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            out[line.substr(blank + 1)] = line.substr(0, blank);
    }
    return true;
}

namespace {

// The states of a batch of paths, those to be looked at on a few threads.
constexpr std::size_t left_batch = 1024;
constexpr unsigned left_threads = 4;

struct Left_entry {
    const std::string *path;
    std::string state;  // empty: to be looked at
};

void look_at(std::vector<Left_entry> &batch)
{
    auto work = [&batch](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < batch.size(); i += step)
            if (batch[i].state.empty())
                batch[i].state = wsk_file_state(batch[i].path->c_str());
    };
    // The threads take no signal: the transaction notes them on its own thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    std::vector<std::thread> threads;
    try {
        for (unsigned n = 1; n < left_threads; ++n)
            threads.emplace_back(work, n, left_threads);
    } catch (const std::system_error &) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    const std::size_t step = threads.size() + 1;
    if (step < left_threads)
        for (std::size_t n = step; n < left_threads; ++n)
            work(n, left_threads);
    work(0, left_threads);
    for (std::thread &th : threads)
        th.join();
}

}  // namespace

Wsk_errp wsk_record_left(Wsk_workspace *ws, const std::vector<std::string> &paths)
{
    Wsk_left_states recorded;
    wsk_read_left(ws, recorded);
    // The entries recorded and the new ones, written in the order of their paths, the new ones
    // looked at a batch at a time; of a path met twice the new entry holds, the last one given.
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });
    Path_states states(paths);
    return write_whole_with(md_path(ws, "backup/left"), Wsk_durable::now, [&](FILE *out) {
        auto entry = [out](const std::string &state, const std::string &path) {
            if (path.find('\n') == std::string::npos)
                std::fprintf(out, "%s %s\n", state.c_str(), path.c_str());
        };
        auto old = recorded.begin();
        std::vector<Left_entry> batch;
        batch.reserve(left_batch);
        auto write_batch = [&] {
            look_at(batch);
            for (const Left_entry &e : batch) {
                for (; old != recorded.end() && old->first < *e.path; ++old)
                    entry(old->second, old->first);
                if (old != recorded.end() && old->first == *e.path)
                    ++old;
                entry(e.state, *e.path);
            }
            batch.clear();
        };
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::string &path = paths[order[k]];
            if (k + 1 < order.size() && paths[order[k + 1]] == path)
                continue;
            batch.push_back({&path, states.absent(path) ? "-" : ""});
            if (batch.size() == left_batch)
                write_batch();
        }
        write_batch();
        for (; old != recorded.end(); ++old)
            entry(old->second, old->first);
    });
}
