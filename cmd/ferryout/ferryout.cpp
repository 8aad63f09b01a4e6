// ferryout: copies the changes of a child workspace up into its parent.
#include "wsk_ferryout.h"
#include "wsk_trans_main.h"

int main(int argc, char **argv) { return wsk_transaction_main<Wsk_ferryout>(argc, argv, "ferryout"); }
