// The per-user properties of revlens, kept in X resource syntax in ~/.revlensrc.
#pragma once
#include <X11/Xresource.h>
#include <string>

enum class List_method { all = 0, checked_out = 1, checked_in = 2 };
enum class Editor { padwrite = 0, vi = 1, emacs = 2, emacsclient = 3, other = 4 };
enum class Dbl_click { history = 0, toggle_state = 1 };

class RevlensProps {
public:
    RevlensProps();
    ~RevlensProps();
    RevlensProps(const RevlensProps &) = delete;
    RevlensProps &operator=(const RevlensProps &) = delete;

    // Writes every property to the file. False with MESSAGE the error text when the file exists
    // and cannot be written (nothing is written then); true with MESSAGE the footer text.
    bool store_defaults(std::string &message);
    const std::string &path() const { return path_; }
    // The editor command of a fixed choice ("" for Other).
    static const char *editor_command(Editor e);

    List_method list_method = List_method::all;
    int list_method_changed = 0;
    int fill_order = 1;
    Editor editor = Editor::padwrite;
    std::string editor_cmd;
    int graph_orientation = 1;
    int history_show_rmdel = 0, history_show_rmdel_changed = 0;
    int history_show_closure = 1, history_show_closure_changed = 0;
    int show_leafs = 0;
    int history_per_sid_info = 1, history_per_sid_info_changed = 0;
    Dbl_click dbl_click = Dbl_click::history;
    int dbl_click_changed = 0;
    int confirm_co = 1;
    std::string history_command = "sccs prt";
    int history_command_changed = 0;

private:
    void read();
    XrmDatabase db_ = nullptr;
    std::string path_;
};
