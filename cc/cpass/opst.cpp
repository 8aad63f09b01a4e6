// Operator table (stand-in).
#include "opst.h"

void mkdope() {}
