// The command name recorded at start-up; its last component prefixes every coded message.
#pragma once

void wsk_set_full_cmdname(const char *name);
const char *wsk_get_full_cmdname();  // null until set
const char *wsk_get_base_cmdname();  // null until set
