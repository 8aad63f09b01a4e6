// Small helpers the dialogs and the canvas share: the selected workspace's name, base names
// and telling workspaces and directories apart.
#pragma once
#include <string>

class Wsk_canvas;
class Wsk_workspace;

class Wsk_gui_util {
public:
    // NAME becomes the first selected workspace's name (emptied when nothing is selected);
    // 1 only when exactly one workspace is selected.
    static int get_single_sel_ws_name(const Wsk_canvas &canvas, std::string &name);
    // The text after the last "/" (the whole text without one), a pointer into PATH.
    static const char *basename(const char *path);
    static const char *basewsname(const Wsk_workspace *ws);
    // False for an empty path; else drops one trailing "/" from PATH (not from "/") and tells
    // whether it names a directory.
    static bool is_directory(std::string &path);
    // The directory that holds PATH ("/" for a name at the root, "." for one without a slash).
    static std::string containing_directory(const std::string &path);
};

// Whether the directory NAME holds an entry Keystow_wsdata, of whatever type.
bool is_workspace(const std::string &name);
