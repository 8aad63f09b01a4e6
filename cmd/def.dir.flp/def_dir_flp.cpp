// def.dir.flp: prints the absolute path of every s-file (a name beginning with "s." in a
// directory named SCCS) below the current directory, one a line, in name order. Metadata
// directories (Keystow_wsdata) are skipped and no symbolic link is followed. A directory that
// cannot be read, or a name that cannot be examined, is reported on standard error; the exit
// status is then 1.
#include <algorithm>
#include <cerrno>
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

// The entry names of DIR in name order, "." and ".." left out; false when it cannot be read.
bool read_names(const std::string &dir, std::vector<std::string> &names)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

// A name that cannot be looked at (too long, no permission) is reported, never passed over.
bool examine(const std::string &path, struct stat &st)
{
    if (lstat(path.c_str(), &st) == 0)
        return true;
    if (errno != ENOENT) {
        std::fprintf(stderr, "def.dir.flp: cannot examine \"%s\": %s\n", path.c_str(), std::strerror(errno));
        status = 1;
    }
    return false;
}

void list_sccs_dir(const std::string &dir)
{
    std::vector<std::string> names;
    if (!read_names(dir, names)) {
        complain(dir);
        return;
    }
    for (const std::string &n : names) {
        if (n.compare(0, 2, "s.") != 0 || n.size() == 2)
            continue;
        std::string path = dir + "/" + n;
        struct stat st;
        if (examine(path, st) && S_ISREG(st.st_mode))
            std::printf("%s\n", path.c_str());
    }
}

void walk(const std::string &dir)
{
    std::vector<std::string> names;
    if (!read_names(dir, names)) {
        complain(dir);
        return;
    }
    for (const std::string &n : names) {
        if (n == "Keystow_wsdata")
            continue;
        std::string path = dir == "/" ? "/" + n : dir + "/" + n;
        struct stat st;
        if (!examine(path, st) || !S_ISDIR(st.st_mode))
            continue;
        if (n == "SCCS")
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
