// Type table (stand-in).
#include "types.h"

void tt_init() {}
