// Global-name prefix (stand-in).
#include "gen_prefix.h"

const char *generate_prefix() { return ""; }
