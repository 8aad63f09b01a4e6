#include "wsk_usage.h"

#include "libksm_cat.h"

const char *wsk_ferryin_usage() { return libksm_text(174); }
const char *wsk_ferryout_usage() { return libksm_text(175); }
const char *wsk_help_usage() { return libksm_text(176); }
const char *wsk_resolve_usage() { return libksm_text(177); }
const char *wsk_ws_rewind_usage() { return libksm_text(178); }
const char *wsk_workspace_usage() { return libksm_text(179); }
const char *wsk_keystowtool_usage() { return ""; }
