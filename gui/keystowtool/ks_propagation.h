// A workspace dropped on the canvas without Control: the transaction it asks for, prepared in
// the Transactions window.
#pragma once

class Wsk_workspace;

// DROPPED on TARGET (none: on empty space): a ferryin update onto its child, a ferryout onto
// its parent, the user's choice between two unrelated workspaces, a ferryin create from it on
// empty space; nothing on itself.
void ks_setup_propagation(const Wsk_workspace *dropped, const Wsk_workspace *target);
