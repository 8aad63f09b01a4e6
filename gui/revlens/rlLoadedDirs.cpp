/*
 * Reads directories into lists of entries with their SCCS state and keeps the directories in one
 * registry, made on first use. A scan takes names from the SCCS subdirectory first and then from
 * the directory itself, so a file present only as its history file still gets an entry. The
 * registry owns the directories, the latest added or re-added last, and gives each new one a menu
 * item when it has a menu.
 */
#include "rlLoadedDirs.h"

#include <Xm/Xm.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "mgui_util.h"

namespace {
bool collate_equal(const std::string &a, const std::string &b) { return std::strcoll(a.c_str(), b.c_str()) == 0; }
}  // namespace

Stfile::Stfile(const std::string &p, bool scan) : path(p)
{
    // Drops one trailing slash so that entry paths get no double slash; "/" itself stays whole.
    std::string work = p.size() > 1 && p.back() == '/' ? p.substr(0, p.size() - 1) : p;
    if (stat(work.c_str(), &status) != 0) {
        // A missing file can still have a history file, so it gets its Sfile; after other errors
        // sfile stays null.
        if (errno == ENOENT)
            sfile = std::make_unique<Sfile>(work, Sfile::state_only);
        return;
    }
    exists = true;
    is_dir = S_ISDIR(status.st_mode);
    if (!is_dir)
        sfile = std::make_unique<Sfile>(work, Sfile::state_only);
    else if (scan)
        get_dir_contents(work);
}

bool Stfile::find_stfile(const std::string &p) const
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return collate_equal(e->path, p); });
}

// Entries are made without a scan, so reading a directory never descends into its subdirectories.
void Stfile::add_to_dir(const std::string &p) { entries.push_back(std::make_unique<Stfile>(p, false)); }

std::string Stfile::materialize_gfile(const std::string &sfile_path) const
{
    const auto slash = sfile_path.rfind('/');
    const std::string name = sfile_path.substr(slash + 1);
    if (slash == std::string::npos || name.compare(0, 2, "s.") != 0 || name.size() < 3)
        return "";
    const std::string sccs_dir = sfile_path.substr(0, slash);
    // "/a/SCCS/s.foo.c" gives "/a/foo.c"; a path already listed gives an empty string.
    const std::string clear = sccs_dir.substr(0, sccs_dir.rfind('/')) + "/" + name.substr(2);
    return find_stfile(clear) ? "" : clear;
}

void Stfile::get_dir_contents(const std::string &dir)
{
    const std::string sccs = dir + "/SCCS";
    if (DIR *d = opendir(sccs.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string clear = materialize_gfile(sccs + "/" + e->d_name);
            if (!clear.empty())
                add_to_dir(clear);
        }
        closedir(d);
    }
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0)
                continue;
            const std::string p = dir + "/" + e->d_name;
            // Skips files the SCCS pass has already entered.
            if (!find_stfile(p))
                add_to_dir(p);
        }
        closedir(d);
    }
}

Entry_state entry_state(const Stfile &e)
{
    if (e.is_dir)
        return Entry_state::directory;
    if (!e.sfile || !e.sfile->under_sccs())
        return Entry_state::not_under_sccs;
    return e.sfile->pfile_present() ? Entry_state::checked_out : Entry_state::checked_in;
}

std::vector<std::unique_ptr<Stfile>>::iterator Loaded_dirs::find(const std::string &path)
{
    return std::find_if(dirs_.begin(), dirs_.end(), [&](const auto &d) { return collate_equal(d->path, path); });
}

Stfile *Loaded_dirs::find_file(const std::string &path) const
{
    for (const auto &d : dirs_)
        for (const auto &e : d->entries)
            if (e->path == path)
                return e.get();
    return nullptr;
}

Stfile *Loaded_dirs::find_dir(const std::string &path) const
{
    auto it = const_cast<Loaded_dirs *>(this)->find(path);
    return it == dirs_.end() ? nullptr : it->get();
}

void Loaded_dirs::add_dir(std::unique_ptr<Stfile> dir)
{
    auto it = find(dir->path);
    if (it != dirs_.end()) {
        // Moves the known directory to the end, [a, b, c] becoming [b, c, a] for a; the old scan
        // is kept and the one passed in is freed.
        std::rotate(it, it + 1, dirs_.end());
        return;
    }
    dirs_.push_back(std::move(dir));
    if (menu_) {
        // The callback data points into the path of the heap-held Stfile, so growth of dirs_
        // leaves it valid, but freeing the directory does not.
        const char *label = dirs_.back()->path.c_str();
        Widget item = Wsk_mgui_util::add_menu_item(menu_, label, count());
        XtAddCallback(item, XmNactivateCallback, load_, const_cast<char *>(label));
    }
}

std::unique_ptr<Stfile> Loaded_dirs::unlink_dir(const std::string &path)
{
    auto it = find(path);
    if (it == dirs_.end())
        return nullptr;
    std::unique_ptr<Stfile> dir = std::move(*it);
    dirs_.erase(it);
    return dir;
}

void Loaded_dirs::free_dir(const std::string &path) { unlink_dir(path); }

void Loaded_dirs::remove_dir(const std::string &path)
{
    // The item goes first, since its callback data points into the directory freed next.
    if (menu_)
        Wsk_mgui_util::remove_menu_item(menu_, path.c_str());
    free_dir(path);
}

namespace {
std::unique_ptr<Loaded_dirs> registry;
}

void init_loaded_dirs() { registry = std::make_unique<Loaded_dirs>(); }

Loaded_dirs &get_loaded_dirs()
{
    if (!registry)
        init_loaded_dirs();
    return *registry;
}

void destroy_loaded_dirs() { registry.reset(); }

