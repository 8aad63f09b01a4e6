// ws_rewind: undoes the last ferryin or ferryout that changed a workspace.
#include "wsk_trans_main.h"
#include "wsk_undo.h"

int main(int argc, char **argv) { return wsk_transaction_main<Wsk_undo>(argc, argv, "ws_rewind"); }
