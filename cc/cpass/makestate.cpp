// Makestate record (stand-in): the paths given are kept.
#include "makestate.h"

std::vector<std::string> &nqr_makestate_files()
{
    static std::vector<std::string> files;
    return files;
}

void nqr_makestate_cpp_done() {}
void nqr_makestate_cpp_add(const char *path) { nqr_makestate_files().push_back(path); }
