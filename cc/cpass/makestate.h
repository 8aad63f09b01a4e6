// Makestate record of the compilation: the files it read, for make.
#pragma once
#include <string>
#include <vector>

// Adds PATH to LIST when MORVANE_DEPENDENCIES is set (nothing is recorded otherwise).
void nqr_makestate_add(std::vector<std::string> &list, const char *path);
// A file opened by #include; the paths are kept in nqr_makestate_files.
void nqr_makestate_cpp_add(const char *path);
std::vector<std::string> &nqr_makestate_files();
// After a successful run, appends "target:  PRIMARY file ...\n" (the files of LIST) to the file
// that MORVANE_DEPENDENCIES ("file target") names; exits with status 1 when it cannot be opened.
void nqr_makestate_done(const std::vector<std::string> &list, const char *primary);
void nqr_makestate_cpp_done(const char *primary);
