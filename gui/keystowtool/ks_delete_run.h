// A pending delete of workspaces, and the unload of the selected ones. Which workspaces of a
// delete have no children is display-free (ks_delete_run.cpp); the dialog, the commands and
// the canvas are the program's (ks_ws_commands.cpp).
#pragma once
#include <X11/Intrinsic.h>

#include "wsk_workspace.h"

class Wsk_gui_delete {
public:
    // The job of deleting WORKSPACES, COUNT of them; both flags clear.
    Wsk_gui_delete(Wsk_list_ptr<Wsk_wslist> workspaces, int count)
        : workspaces(std::move(workspaces)), count(count)
    {
    }
    // The Delete Confirmation dialog made by its owner (SHELL, its message box BOX and the
    // scrolled TEXT): the names one a line in TEXT, the dialog shown.
    void setup_delete_confirm_popup(Widget shell, Widget box, Widget text) const;
    // Deletes the job's workspaces; with more than one, the footer says how many went. 1.
    int command();
    // One workspace command per workspace of LIST, in order: each one deleted leaves the
    // canvas. DONE counts up from the number deleted so far, shown against TOTAL when TOTAL
    // is above 1; the new count.
    int delete_workspaces(Wsk_wslist *list, int total, int done);
    // True when WS's children file lists no child; false when it cannot be read.
    static bool is_ws_leaf(Wsk_workspace *ws);
    // Appends a copy of each leaf of LIST to LEAVES; true when LEAVES is not empty.
    static bool get_ws_leaves(const Wsk_wslist *list, Wsk_wslist *leaves);

    int force = 0;          // -f: no question on the terminal
    int metadata_only = 0;  // -d: only the metadata directory
    Wsk_list_ptr<Wsk_wslist> workspaces;
    int count;
};

struct Wsk_gui_unload {
    // The selected workspaces off the canvas, the footer says how many: 1, or 0 (and the
    // footer says so) when none is selected.
    int command();
};
