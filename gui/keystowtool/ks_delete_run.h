// Which workspaces of a delete have no children.
#pragma once
#include "wsk_workspace.h"

struct Wsk_gui_delete {
    // True when WS's children file lists no child; false when it cannot be read.
    static bool is_ws_leaf(Wsk_workspace *ws);
    // Appends a copy of each leaf of LIST to LEAVES; true when LEAVES is not empty.
    static bool get_ws_leaves(const Wsk_wslist *list, Wsk_wslist *leaves);
};
