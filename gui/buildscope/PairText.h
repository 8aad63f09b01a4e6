// NAME=VALUE texts of the name-value editors: one pair split at its first "=", and typed text
// of several pairs, one a line.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "MakefileMacros.h"

// {name, value} of TEXT split at its first "=" (the value empty without one).
std::pair<std::string, std::string> splitPair(const std::string &text);
// The pairs of TEXT, a line each (lines without "=" are skipped); none when TEXT holds no "=".
std::optional<Bs_pair_list> parseMultiplePairs(const std::string &text);
// TEXT without white space at either end.
std::string trimmed(const std::string &text);
