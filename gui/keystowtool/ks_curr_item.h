// KEYSTOW_CURR_ITEM, the workspace the user last pointed at, for the tools the GUI starts.
#pragma once

// Sets it to PATH, or to the empty value for none; any length.
void set_keystow_curr_item(const char *path);
