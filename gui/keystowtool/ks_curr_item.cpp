/*
 * Exports a path to child processes through the environment, null becoming empty.
 */
#include "ks_curr_item.h"

#include "wsk_exec.h"

void set_keystow_curr_item(const char *path) { wsk_setenv("KEYSTOW_CURR_ITEM", path ? path : ""); }
