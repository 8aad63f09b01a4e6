// def.dir.flp: prints the absolute path of every s-file (a name beginning with "s." in a
// directory named SCCS) below the current directory, one a line, in name order. Metadata
// directories (Keystow_wsdata) are skipped and no symbolic link is followed. A directory that
// cannot be read, or a name that cannot be examined, is reported on standard error; the exit
// status is then 1.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int status = 0;

void complain(const std::string &path)
{
    std::fprintf(stderr, "def.dir.flp: cannot read directory \"%s\": %s\n", path.c_str(), std::strerror(errno));
    status = 1;
}

struct Entry {
    std::string name;
    unsigned char type;  // the directory entry's d_type
};

// The entries of DIR in name order, "." and ".." left out; false when it cannot be read.
bool read_names(const std::string &dir, std::vector<Entry> &entries)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            entries.push_back({e->d_name, e->d_type});
    }
    closedir(d);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return true;
}

// Whether the names in DIR can be looked at: then an entry's own type is taken as it is.
bool searchable(const std::string &dir)
{
    struct stat st;
    return lstat((dir + "/.").c_str(), &st) == 0;
}

// The file type (S_IFMT bits) of the entry E at PATH, 0 when it is gone. The directory's
// type is used when DIR_OK and the path is not too long; otherwise lstat tells, and a name
// that cannot be looked at (too long, no permission) is reported, never passed over.
mode_t type_of(const std::string &path, const Entry &e, bool dir_ok)
{
    if (dir_ok && path.size() < PATH_MAX) {
        switch (e.type) {
        case DT_DIR:
            return S_IFDIR;
        case DT_REG:
            return S_IFREG;
        case DT_LNK:
            return S_IFLNK;
        case DT_UNKNOWN:
            break;
        default:
            return S_IFIFO;  // neither a directory nor a file: only passed over
        }
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        return st.st_mode & S_IFMT;
    if (errno != ENOENT) {
        std::fprintf(stderr, "def.dir.flp: cannot examine \"%s\": %s\n", path.c_str(), std::strerror(errno));
        status = 1;
    }
    return 0;
}

void list_sccs_dir(const std::string &dir)
{
    std::vector<Entry> entries;
    if (!read_names(dir, entries)) {
        complain(dir);
        return;
    }
    const bool dir_ok = searchable(dir);
    for (const Entry &e : entries) {
        if (e.name.compare(0, 2, "s.") != 0 || e.name.size() == 2)
            continue;
        std::string path = dir + "/" + e.name;
        if (type_of(path, e, dir_ok) == S_IFREG)
            std::printf("%s\n", path.c_str());
    }
}

void walk(const std::string &dir)
{
    std::vector<Entry> entries;
    if (!read_names(dir, entries)) {
        complain(dir);
        return;
    }
    const bool dir_ok = searchable(dir);
    for (const Entry &e : entries) {
        if (e.name == "Keystow_wsdata")
            continue;
        std::string path = dir == "/" ? "/" + e.name : dir + "/" + e.name;
        if (type_of(path, e, dir_ok) != S_IFDIR)
            continue;
        if (e.name == "SCCS")
            list_sccs_dir(path);
        else
            walk(path);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strncmp(argv[1], "-V", 2) == 0) {
        std::printf("def.dir.flp: Crewline 2.1 12/16/98\n");
        return 0;
    }
    if (argc > 1) {  // it lists the current directory and takes nothing else
        std::fprintf(stderr, "usage: def.dir.flp [-V]\n");
        return 1;
    }
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE) {
            std::fprintf(stderr, "def.dir.flp: cannot determine the current directory: %s\n", std::strerror(errno));
            return 1;
        }
        cwd.resize(cwd.size() * 2);
    }
    std::string top = cwd.data();
    if (top.size() > 1 && top.back() == '/')
        top.pop_back();
    walk(top);
    if (std::fflush(stdout) != 0)
        return 1;
    return status;
}
