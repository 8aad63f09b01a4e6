// Stands in for the cxfe1 scheme until it exists: every "__1" name goes on to cfront.
#include "dem_internal.h"

namespace dem {

bool cxfe1_demangle(const char*, char*, int, int, dem_fatal_hook, int*) { return false; }

}  // namespace dem
