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
    // TEXT made absolute ("~" expanded), its directory part (the whole path when it has none) in
    // the automounter-independent form when there is one, the last component joined back on.
    // Empty stays empty.
    static std::string fully_qualified(const std::string &text);
    // Whether PATH is at most WSK_PATH_MAX characters (longer ones fail before any look at the
    // file system) and its directory part is a directory.
    static bool valid_containing_directory(const std::string &path);
};

// A rename typed on the canvas: with short names shown (NAME_STYLE 1) a NEW_TEXT holding "/" is
// refused with this text; empty when the rename may go on.
std::string ks_drag_rename_refusal(int name_style, const std::string &new_text);
// The full new name of such a rename: with short names, OLD_NAME's directory, "/" and NEW_TEXT;
// otherwise NEW_TEXT.
std::string ks_drag_rename_full_name(int name_style, const std::string &old_name, const std::string &new_text);

// Whether the directory NAME holds an entry Keystow_wsdata, of whatever type.
bool is_workspace(const std::string &name);
