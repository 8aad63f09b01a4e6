// Small helpers the dialogs, panes and canvas share: text fields filled from the canvas
// selection, the environment or a workspace's parent; absolute paths; telling workspaces and
// directories apart; conflicts, args and backup lists of a named workspace; command texts split
// into words. The widget operations live in ks_gui_util_x.cpp.
#pragma once
#include <X11/Intrinsic.h>
#include <string>
#include <vector>

#include "wsk_err.h"

class Wsk_canvas;
class Wsk_workspace;

// Transaction kinds (the Transactions window's categories, in the order of its Category menu).
enum Wsk_gui_util_trans_enum { KS_FERRYIN_CREATE = 0, KS_FERRYIN_UPDATE = 1, KS_FERRYOUT = 2, KS_RESOLVE = 3, KS_UNDO = 4 };

class Wsk_gui_util {
public:
    // --- selection and text fields ---
    // NAME becomes the first selected workspace's name (emptied when nothing is selected);
    // 1 only when exactly one workspace is selected.
    static int get_single_sel_ws_name(const Wsk_canvas &canvas, std::string &name);
    // When FORCE or FIELD is empty, and VARIABLE is set: FIELD gets its value made absolute; 1.
    static int set_textfield_from_envvar(Widget field, const char *variable, bool force);
    // When FORCE or FIELD is empty: the one selected workspace's name (1), else an empty field (0).
    static int set_textfield_from_ws_selection(Widget field, bool force);
    // Two selected workspaces into the parent and child fields of a transaction of KIND: the
    // related pair as it stands, an unrelated one as the direction question answers.
    static int set_textfields_from_ws_selection(Widget parent_field, Widget child_field, int kind);
    // For a ferryin update or ferryout (KIND) of A and B: A, B or an empty text for no answer.
    static std::string ask_transaction_direction(const std::string &a, const std::string &b, int kind);
    // FIELD gets the parent of CHILD (1); emptied without one, 0 on a read error (shown).
    static int set_textfield_from_childs_parent(Widget field, const std::string &child, int kind);
    // FIELD's text (leading blanks dropped) qualified (fully_qualified) and written back; 0 for
    // an empty field. TEXT, when given, gets what the field then holds.
    static int fully_qualify_textfield(Widget field, std::string *text = nullptr);
    // fully_qualify_list applied to FIELD; 1 when it was not empty.
    static int fully_qualify_list_textfield(Widget field);
    // FIELD gets TEXT, an empty text for a null one.
    static void set_text_field(Widget field, const char *text);
    // Whether BUTTON's label reads the translated "Stop".
    static bool is_abort_button(Widget button);

    // --- paths and workspaces ---
    // The text after the last "/" (the whole text without one), a pointer into PATH.
    static const char *basename(const char *path);
    static const char *basewsname(const Wsk_workspace *ws);
    // False for an empty path; else drops one trailing "/" from PATH (not from "/") and tells
    // whether it names a directory.
    static bool is_directory(std::string &path);
    // Drops one trailing "/" from NAME, then whether a workspace object can be made of it and
    // that workspace exists.
    static bool is_workspace(std::string &name);
    // The directory that holds PATH ("/" for a name at the root, "." for one without a slash).
    static std::string containing_directory(const std::string &path);
    // TEXT made absolute ("~" expanded), its directory part (the whole path when it has none) in
    // the automounter-independent form when there is one, the last component joined back on.
    // Empty stays empty.
    static std::string fully_qualified(const std::string &text);
    // Every blank-separated word of TEXT made absolute, each followed by one blank.
    static std::string fully_qualify_list(const std::string &text);
    static int empty_string(const char *text);
    // The valid_* tests: EMPTY is 1 for an empty name (result 0), else 0.
    static int valid_workspace(const std::string &name, int &empty);
    static int valid_directory(std::string &path, int &empty);
    // 1 when PATH is at most WSK_PATH_MAX characters (longer ones fail before any look at the
    // file system) and its directory part is a directory.
    static int valid_containing_directory(const std::string &path, int &empty);

    // --- conflicts and metadata lists ---
    // Whether WS lists a conflict; a read error goes to the Transactions error box (0).
    static int any_conflicts(Wsk_workspace *ws);
    // With a conflict in workspace WSNAME: LIST holds exactly its conflicts, unselected (1).
    // Without one the list is left as it was (0); errors go to the Transactions error box.
    static int set_conflicts_list_from_ws_dir(Widget list, const std::string &wsname);
    static void scroll_list_remove_all_items(Widget list);
    // The lines of WSNAME's args file (none when it has none) into LIST; nothing for an empty
    // name. Errors: a null LIST, a workspace that does not exist, the library's.
    static Wsk_errp args_strlist_from_wsname(const std::string &wsname, std::vector<std::string> *list);
    // The same for the file of files the last transaction made (backup/new).
    static Wsk_errp undo_strlist_from_wsname(const std::string &wsname, std::vector<std::string> *list);

    // --- command texts ---
    // ARGV gets the blank-separated words of TEXT, ARGC their number; 1.
    static int buffer_to_argc_argv(const std::string &text, int &argc, std::vector<std::string> &argv);
    // getopt (silent, stopping at the first operand) over ARGV from wherever optind stands:
    // the index of the first operand, -1 at an option letter not in OPTIONS.
    static int skip_args(const std::vector<std::string> &argv, const char *options);
    static bool string_is_list(const std::string &text);
    // The blank-separated words of TEXT (none for an empty text).
    static std::vector<std::string> string_to_str_list(const std::string &text);
    // The position in TEXT just after the first occurrence of PART; null when there is none.
    static const char *strip_substring_from_string(const char *text, const char *part);
    static void add_slash(std::string &path);
};

// A rename typed on the canvas: with short names shown (NAME_STYLE 1) a NEW_TEXT holding "/" is
// refused with this text; empty when the rename may go on.
std::string ks_drag_rename_refusal(int name_style, const std::string &new_text);
// The full new name of such a rename: with short names, OLD_NAME's directory, "/" and NEW_TEXT;
// otherwise NEW_TEXT.
std::string ks_drag_rename_full_name(int name_style, const std::string &old_name, const std::string &new_text);

// Whether the directory NAME holds an entry Keystow_wsdata, of whatever type.
bool is_workspace(const std::string &name);
// Whether WS lists a conflict; a read error goes to the main window's error box (false).
bool is_workspace_in_conflict(Wsk_workspace *ws);
