/*
 * Looks up the usage text of each command in the library's message texts; wsk_keystowtool_usage
 * alone returns an empty string, so its callers need no null test.
 */
#include "wsk_usage.h"

#include "libksm_cat.h"

const char *wsk_ferryin_usage() { return libksm_text(KSM_USAGE_FERRYIN); }
const char *wsk_ferryout_usage() { return libksm_text(KSM_USAGE_FERRYOUT); }
const char *wsk_help_usage() { return libksm_text(KSM_USAGE_HELP); }
const char *wsk_resolve_usage() { return libksm_text(KSM_USAGE_RESOLVE); }
const char *wsk_ws_rewind_usage() { return libksm_text(KSM_USAGE_WS_REWIND); }
const char *wsk_workspace_usage() { return libksm_text(KSM_USAGE_WORKSPACE); }
const char *wsk_keystowtool_usage() { return ""; }
