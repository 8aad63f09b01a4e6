// Directive callback (stand-in): directives are ignored.
#include "sharp.h"

int sh_proc(int, tk_token *) { return 0; }
