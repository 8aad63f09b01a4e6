// The names of the Transactions window's file list: paths chosen in a workspace, kept
// relative to its root.
#pragma once
#include <string>
#include <vector>

// The list's name of PATH in the workspace ROOT, both resolved first: "." for the root, the
// relative path below it (with "/" after a directory); empty when PATH lies outside ROOT.
std::string ks_file_list_name(const std::string &root, const std::string &path);
// Whether NAME (or NAME with "/" after it) is already one of ITEMS.
bool ks_file_list_has(const std::vector<std::string> &items, const std::string &name);
