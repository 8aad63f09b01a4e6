// Makestate record of the compilation.
#pragma once
#include <string>
#include <vector>

// Writes the record of the files the preprocessor opened; called after a successful run.
void nqr_makestate_cpp_done();
// A file opened by #include (stand-in: the paths are kept in nqr_makestate_files).
void nqr_makestate_cpp_add(const char *path);
std::vector<std::string> &nqr_makestate_files();
