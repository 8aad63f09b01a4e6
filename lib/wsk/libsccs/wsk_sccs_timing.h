// Stopwatches of the s-file library, null until their init function runs (the transaction
// creates them when KEYSTOW_TIMING is set); the print functions print only existing ones.
#pragma once
#include "wsk_timing.h"

void wsk_smid_init_timing();
void wsk_smid_print_timing();
Wsk_timing *wsk_smid_timing();   // computing SmIDs
void wsk_table_init_timing();
void wsk_table_print_timing();
Wsk_timing *wsk_table_timing();  // build_tree_of_roots
