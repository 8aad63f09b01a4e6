/*
 * Appends one make rule, the target and the files it depends on, to the file named in
 * MORVANE_DEPENDENCIES. Paths gather in a list as files are opened, and the done call writes them
 * out, so it must come last. The cpp variants share one list for the whole process.
 */
#include "makestate.h"

#include <cstdio>
#include <cstdlib>

std::vector<std::string> &nqr_makestate_files()
{
    static std::vector<std::string> files;
    return files;
}

void nqr_makestate_add(std::vector<std::string> &list, const char *path)
{
    if (std::getenv("MORVANE_DEPENDENCIES"))
        list.push_back(path);
}

void nqr_makestate_cpp_add(const char *path) { nqr_makestate_add(nqr_makestate_files(), path); }

void nqr_makestate_done(const std::vector<std::string> &list, const char *primary)
{
    const char *value = std::getenv("MORVANE_DEPENDENCIES");
    std::string setting = value ? value : "";
    // "deps foo.o" splits into file deps and target foo.o. Without a blank nothing is written.
    std::size_t blank = setting.find(' ');
    if (blank == std::string::npos)
        return;
    std::string file = setting.substr(0, blank);
    std::string target = setting.substr(blank + 1);
    FILE *out = std::fopen(file.c_str(), "a");
    if (!out) {
        std::fprintf(stderr, "%s %s\n%s %s %s\n", "Error opening", file.c_str(),
                     ".make.state information for target", target.c_str(), "not written");
        std::exit(1);
    }
    std::string line = target + ":  " + primary;
    for (const std::string &f : list)
        line += " " + f;
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
}

void nqr_makestate_cpp_done(const char *primary) { nqr_makestate_done(nqr_makestate_files(), primary); }
