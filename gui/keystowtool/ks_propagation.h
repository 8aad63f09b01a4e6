// The canvas's propagate handler (Wsk_canvas::setup_propagation hands it a workspace dropped
// without Control): the transaction the drop asks for, prepared in the Transactions window.
#pragma once

class Wsk_workspace;

// DROPPED on TARGET (none: on empty space): a ferryin update onto its child, a ferryout onto
// its parent, the user's choice between two unrelated workspaces, a ferryin create from it on
// empty space; nothing on itself.
void propagation_notify(const Wsk_workspace *dropped, const Wsk_workspace *target);
