// The Delete and Move confirmation dialogs of revlens: the files selected in the base window
// handed to "workspace filerm" or "workspace filemv".
#pragma once
#include <X11/Intrinsic.h>
#include <string>
#include <vector>

class RL_wsfiles_dialog {
public:
    enum Kind { remove, move };
    RL_wsfiles_dialog(Widget parent, Kind kind);

    // Shows PATHS, one a line; OK acts on them.
    void show(std::vector<std::string> paths);
    void unshow();
    void busy(bool on);
    // The move dialog's footer (the delete dialog has none).
    void write_footer(const char *text);
    // OK (and Return in the destination field): runs the program on the list.
    void ok();

    Kind kind;
    Widget shell, top, text, ok_btn, dest_text = nullptr, footer = nullptr;

private:
    friend void delete_cleanup(RL_wsfiles_dialog &d);
    std::vector<std::string> paths_;
};

// After a successful run: the dialog's list goes, and the move dialog's footer is blanked.
void delete_cleanup(RL_wsfiles_dialog &d);
void mv_cleanup(RL_wsfiles_dialog &d);

// The Delete and the Move Confirmation dialog, each made on first use.
RL_wsfiles_dialog &get_sccs_del_popup();
RL_wsfiles_dialog &get_sccs_mv_popup();
// Workspace > Delete Files... and Move Files...: the dialog filled with the base window's selection.
void RL_basewin_show_delete_popup();
void RL_basewin_show_move_popup();
