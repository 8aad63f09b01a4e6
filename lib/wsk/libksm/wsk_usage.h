// Usage texts of the code-management commands (the part after the command or subcommand word).
#pragma once

const char *wsk_ferryin_usage();
const char *wsk_ferryout_usage();
const char *wsk_help_usage();
const char *wsk_resolve_usage();
const char *wsk_ws_rewind_usage();
const char *wsk_workspace_usage();
const char *wsk_keystowtool_usage();  // empty
