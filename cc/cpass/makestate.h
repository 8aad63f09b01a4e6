// Makestate record of the compilation: the files it read, for make.
#pragma once
#include <string>
#include <vector>

// A file opened by #include; the paths are kept in nqr_makestate_files.
void nqr_makestate_cpp_add(const char *path);
std::vector<std::string> &nqr_makestate_files();
// After a successful run, appends "target:  PRIMARY file ...\n" to the file that
// MORVANE_DEPENDENCIES ("file target") names; exits with status 1 when it cannot be opened.
void nqr_makestate_cpp_done(const char *primary);
