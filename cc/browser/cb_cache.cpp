// Cache names and the current directory's database (see cb_cache.h).
#include "cb_cache.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

#include "cb_support.h"
#include "cb_text.h"

std::string cb_kelvo_cache = "Kelvo_cache";
std::string cb_kelvo_config = "Kelvo_config";

namespace {
std::string program_path;
std::map<std::string, int> &known_files()
{
    static std::map<std::string, int> files;
    return files;
}
bool scanned = false;

void scan(int subdir)
{
    std::string path = "./" + cb_kelvo_cache + "/" + cb_get_sub_dir_string(subdir);
    DIR *d = opendir(path.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() >= 4 && n.compare(n.size() - 3, 3, ".bd") == 0)
            known_files().emplace(n, subdir);
    }
    closedir(d);
}

std::string env_or(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return v ? v : fallback;
}
}

void cb_kelvo_cache_init() { cb_kelvo_cache = env_or("KELVO_CACHE_NAME", "Kelvo_cache"); }
void cb_kelvo_config_init() { cb_kelvo_config = env_or("KELVO_CONFIG_NAME", "Kelvo_config"); }
void cb_find_dir_init(const char *argv0) { program_path = argv0 ? argv0 : ""; }

const char *cb_get_sub_dir_string(int id)
{
    static const char *const names[] = {"xr_NewRoot", "xr_OldRoot", "xr_Refd", "xr_Locked"};
    if (id < 1 || id > 4)
        cb_abort(cb_ex_string(CB_ILLEGAL_SUBDIR), id);
    return cb_string_unique(names[id - 1]);
}

bool cb_directory_find_file(const std::string &name)
{
    if (!scanned) {
        scanned = true;
        for (int id : {1, 2, 4, 3})
            scan(id);
    }
    return known_files().count(name) != 0;
}

void cb_directory_enter_file(const std::string &name, int subdir) { known_files().emplace(name, subdir); }

void kelvo_create_dir(const std::string &dir, const char *sub)
{
    std::string cache = (dir.empty() ? "" : dir + "/") + cb_kelvo_cache;
    if (mkdir(cache.c_str(), 0777) == 0) {
        if (std::FILE *note = std::fopen((cache + "/@_WARNING").c_str(), "w")) {
            std::fputs("Warning: this is a system generated directory; do not edit any files in this directory.\n", note);
            std::fclose(note);
        }
    }
    if (sub && *sub)
        mkdir((cache + "/" + sub).c_str(), 0777);
}
