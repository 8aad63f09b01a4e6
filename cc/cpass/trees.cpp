// Node store (stand-in).
#include "trees.h"

void t1check() {}
