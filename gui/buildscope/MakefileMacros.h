// The macro definitions of a makefile, as the macros editor offers them: NAME=value lines
// (also "+=" and definitions inside recipe lines), continuation lines joined, comments skipped.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Bs_pair_list = std::vector<std::pair<std::string, std::string>>;  // {name, value}

// Adds the definitions of one logical LINE to LIST.
void checkForMacro(std::string_view line, Bs_pair_list &list);
// The definitions of the makefile PATH in file order; empty when it cannot be read.
Bs_pair_list getMakefileMacros(const std::string &path);
