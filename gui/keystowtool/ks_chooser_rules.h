// What the Load Workspaces chooser makes of its Name field and says after a load.
#pragma once
#include <string>

// TEXT of the Name field as a path: kept when it begins with "/", "~" names fully qualified,
// anything else appended after a "/" to the chooser's directory DIR (not cleaned of "..").
std::string ks_name_field_path(const std::string &text, const std::string &dir);

// The line after a load: how many workspaces were drawn, were already drawn and could not
// be reached, each part only when its number is above 0.
std::string ks_load_report(int loaded, int already, int not_loaded);
