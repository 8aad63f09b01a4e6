// Shell-style name patterns of the file lists.
#pragma once
#include <string>

// 1 when NAME matches the shell PATTERN as a whole ("*", "?", "[...]"), else 0. A pattern whose
// expression does not compile matches nothing.
int sh_match(const std::string &pattern, const std::string &name);
// 1 when NAME matches one of the patterns of TEXT (separated by blanks, tabs or newlines).
int full_filter_match(const std::string &text, const std::string &name);
